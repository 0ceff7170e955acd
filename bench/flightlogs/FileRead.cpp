// The floor of reading a flight log: the whole file opened and read front to
// back in pieces of 1 MiB into one buffer, nothing done with the bytes. Prints
// the bytes and the seconds that took, as Quindle's side prints its own.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("Usage: bench_file_read FILE\n", stderr);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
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
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%lld bytes %.6f s (%u)\n", bytes, seconds.count(), checksum);
    return 0;
}
