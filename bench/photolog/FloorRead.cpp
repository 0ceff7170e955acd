// The floor of an output run: lists a photo folder the way the run does and
// only opens each photo and reads its first 16 KiB. The harness times it as a
// whole process, as it times the command line.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("Usage: bench_floor_read FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    static char buffer[16 * 1024];
    long long photos = 0;
    long long bytes = 0;
    while (const dirent* entry = readdir(dir)) {
        if (std::strstr(entry->d_name, "JPG") == nullptr &&
            std::strstr(entry->d_name, "jpg") == nullptr)
            continue;
        const int fd = open((folder + '/' + entry->d_name).c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        close(fd);
        ++photos;
        bytes += got > 0 ? got : 0;
    }
    closedir(dir);
    std::printf("%lld photos, %lld bytes\n", photos, bytes);
    return 0;
}
