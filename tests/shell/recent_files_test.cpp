// The list of files opened last: newest first, no repeats, at most eight.
#include <gtest/gtest.h>

#include "shell/recent_files.h"

namespace recent_files_test {

using namespace tessaly;
using Files = std::vector<std::string>;

// After ten files only the eight newest remain. Reopening a file moves it to the front, and
// forgetting one removes it. An empty path is not remembered, so the front stays /g/5.
TEST(RecentFiles, NewestFirstWithoutRepeatsAndAtMostEight) {
    Files files;
    for (int i = 1; i <= 10; ++i) RememberRecentFile(files, "/g/" + std::to_string(i));
    EXPECT_EQ(files, (Files{"/g/10", "/g/9", "/g/8", "/g/7", "/g/6", "/g/5", "/g/4", "/g/3"}));
    RememberRecentFile(files, "/g/5");  // opened again: to the front, not twice
    EXPECT_EQ(files, (Files{"/g/5", "/g/10", "/g/9", "/g/8", "/g/7", "/g/6", "/g/4", "/g/3"}));
    ForgetRecentFile(files, "/g/9");
    EXPECT_EQ(files.size(), 7u);
    RememberRecentFile(files, "");
    EXPECT_EQ(files.front(), "/g/5");
}

// Cleaning drops empty entries and later repeats, keeps first-seen order and cuts the list to
// eight.
TEST(RecentFiles, AListFromTheSettingsIsCleaned) {
    EXPECT_EQ(CleanRecentFiles({"/a", "", "/b", "/a", "/c", "/d", "/e", "/f", "/g", "/h", "/i"}),
              (Files{"/a", "/b", "/c", "/d", "/e", "/f", "/g", "/h"}));
}

// Index 0 to 7 becomes accelerator digit 1 to 8, and each ampersand in the path is doubled so the
// menu shows it as written.
TEST(RecentFiles, MenuTextKeysTheEntryAndKeepsAmpersands) {
    EXPECT_EQ(RecentFileMenuText(0, "/home/me/demo.rkp"), "&1 /home/me/demo.rkp");
    EXPECT_EQ(RecentFileMenuText(7, "/tom & jerry.rkp"), "&8 /tom && jerry.rkp");
}

}  // namespace recent_files_test
