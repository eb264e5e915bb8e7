// The files opened last, newest first, as the Load button's menu offers them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tessaly {

inline constexpr std::size_t kRecentFileCount = 8;

// path goes to the front; an earlier entry of the same path goes, and the
// list keeps at most kRecentFileCount entries.
void RememberRecentFile(std::vector<std::string>& files, const std::string& path);
void ForgetRecentFile(std::vector<std::string>& files, const std::string& path);
// A list read back from the settings: empty entries and repeats dropped, cut
// to kRecentFileCount.
std::vector<std::string> CleanRecentFiles(const std::vector<std::string>& files);
// "&1 /home/me/games/demo.rkp": the entry's key and the path, as the menu shows it.
std::string RecentFileMenuText(std::size_t index, const std::string& path);

}  // namespace tessaly
