// A fresh, empty folder under the system's temporary folder for one test,
// removed at the end even when the test took its permissions away. The name
// carries the process id, so that tests running in parallel never share one.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tessaly::test {

struct TempFolder {
    std::filesystem::path path;

    explicit TempFolder(const std::string& name)
        : path(std::filesystem::temp_directory_path() / ("tessaly-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

}  // namespace tessaly::test
