/*
 * Keeps the recently opened files newest first, with no empty paths or repeats and at most
 * kRecentFileCount of them, and builds each entry's menu text with a leading & key.
 */
#include "shell/recent_files.h"

#include <algorithm>

namespace tessaly {

void RememberRecentFile(std::vector<std::string>& files, const std::string& path) {
    if (path.empty()) return;
    // Removing first leaves one entry per path: reopening the third file moves it to the front
    // instead of adding a copy.
    ForgetRecentFile(files, path);
    files.insert(files.begin(), path);
    if (files.size() > kRecentFileCount) files.resize(kRecentFileCount);
}

void ForgetRecentFile(std::vector<std::string>& files, const std::string& path) {
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
}

std::vector<std::string> CleanRecentFiles(const std::vector<std::string>& files) {
    std::vector<std::string> clean;
    for (const std::string& path : files)
        if (!path.empty() && std::find(clean.begin(), clean.end(), path) == clean.end() &&
            clean.size() < kRecentFileCount)
            clean.push_back(path);
    return clean;
}

std::string RecentFileMenuText(std::size_t index, const std::string& path) {
    // An "&" in a path would mark a key of its own.
    std::string shown;
    for (const char c : path) {
        if (c == '&') shown += '&';
        shown += c;
    }
    // Index 0 gives "&1 ", so the first entry takes key 1.
    return "&" + std::to_string(index + 1) + " " + shown;
}

}  // namespace tessaly
