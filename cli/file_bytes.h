// Reading a whole input file for the compare and patch commands.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "rkp/rkp_format.h"

namespace tessaly {

inline void ComplainAbout(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "rkptool: %s: %s\n", path.c_str(), reason.c_str());
}

// The file's bytes, or a message on standard error and nothing.
inline std::optional<Bytes> ReadFileBytes(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        ComplainAbout(path, std::strerror(errno));
        return std::nullopt;
    }
    struct stat info;
    if (::fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(f);
        ComplainAbout(path, "is a directory");
        return std::nullopt;
    }
    Bytes data;
    if (S_ISREG(info.st_mode)) data.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        ComplainAbout(path, "read error");
        return std::nullopt;
    }
    return data;
}

}  // namespace tessaly
