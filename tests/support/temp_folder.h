// A fresh, empty folder under the system's temporary folder for one test,
// removed at the end even when the test took its permissions away. The name
// carries the process id, so that tests running in parallel never share one,
// and a blank, as users' folders often do, so that a test that hands a path
// to a shell unquoted fails everywhere, not only on such a user's machine.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

namespace tessaly::test {

struct TempFolder {
    std::filesystem::path path;

    explicit TempFolder(const std::string& name)
        : path(std::filesystem::temp_directory_path() /
               ("tessaly " + OneComponent(name) + "-" + std::to_string(::getpid()))) {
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

private:
    // A parameterised case's name holds a slash ("Case/Row"), which would
    // leave a parent folder behind.
    static std::string OneComponent(std::string name) {
        std::replace(name.begin(), name.end(), '/', '-');
        return name;
    }
};

}  // namespace tessaly::test
