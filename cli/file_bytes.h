// Reading a whole input file for the compare and patch commands: mapped
// straight from the file where possible (no copy), else read into memory.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rkp/rkp_format.h"

namespace tessaly {

inline void ComplainAbout(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "rkptool: %s: %s\n", path.c_str(), reason.c_str());
}

struct FileBytes {
    const std::uint8_t* mapped = nullptr;
    std::size_t mappedSize = 0;
    Bytes owned;

    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() {
        if (mapped) ::munmap(const_cast<std::uint8_t*>(mapped), mappedSize);
    }
    ByteView view() const { return mapped ? ByteView(mapped, mappedSize) : ByteView(owned); }
};

// The file's bytes, or a message on standard error and nothing.
inline std::unique_ptr<FileBytes> ReadFileBytes(const std::string& path) {
    auto file = std::make_unique<FileBytes>();
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        ComplainAbout(path, std::strerror(errno));
        return nullptr;
    }
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        ComplainAbout(path, "is a directory");
        return nullptr;
    }
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p != MAP_FAILED) {
            file->mapped = static_cast<const std::uint8_t*>(p);
            file->mappedSize = static_cast<std::size_t>(info.st_size);
            ::close(fd);
            return file;
        }
    }
    // Pipes, devices and files that cannot be mapped are read piece by piece.
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            ComplainAbout(path, std::strerror(err));
            return nullptr;
        }
        file->owned.insert(file->owned.end(), buffer, buffer + n);
    }
    ::close(fd);
    return file;
}

}  // namespace tessaly
