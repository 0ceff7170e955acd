// The floor of reading a flight log: the whole file read front to back in
// pieces of 1 MiB into one buffer, nothing done with the bytes. The harness
// times it as a whole process, as it times the reading of the log.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("Usage: bench_file_read FILE\n", stderr);
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    constexpr size_t kPiece = 1 << 20;
    const auto buffer = std::make_unique<char[]>(kPiece);
    long long bytes = 0;
    unsigned checksum = 0;
    for (;;) {
        const ssize_t got = read(fd, buffer.get(), kPiece);
        if (got < 0) {
            std::perror(argv[1]);
            return 1;
        }
        if (got == 0)
            break;
        bytes += got;
        checksum += static_cast<unsigned char>(buffer[static_cast<size_t>(got) - 1]);
    }
    close(fd);
    std::printf("%lld bytes (%u)\n", bytes, checksum);
    return 0;
}
