// The one file reader: what each kind of path gives back, and the errno value
// every front words its own way.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <ostream>
#include <string>

#include "io/file_io.h"
#include "support/temp_folder.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

enum class Make { Nothing, File, Folder };

struct ReadCase {
    std::string name;
    std::string path;  // below the test's folder; absolute when it starts with '/'
    Bytes content;     // what a File holds
    Make make = Make::Nothing;
    int errorNumber = 0;  // 0: read succeeds with exactly content
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name << " (" << c.path << ")"; }

class ReadWholeFileCase : public ::testing::TestWithParam<ReadCase> {
protected:
    test::TempFolder temp{"file-io"};
};

TEST_P(ReadWholeFileCase, GivesTheBytesOrTheReason) {
    const ReadCase& c = GetParam();
    const fs::path path = c.path.starts_with('/') ? fs::path(c.path) : temp.path / c.path;
    if (c.make == Make::File) {
        ASSERT_TRUE(WriteFileAtomically(path.string(), c.content));
    }
    if (c.make == Make::Folder) fs::create_directory(path);
    int errorNumber = 0;
    const auto file = ReadWholeFile(path.string(), errorNumber);
    if (c.errorNumber != 0) {
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(errorNumber, c.errorNumber);
        return;
    }
    ASSERT_NE(file, nullptr) << errorNumber;
    EXPECT_EQ(Bytes(file->view().begin(), file->view().end()), c.content);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ReadWholeFileCase,
    ::testing::Values(ReadCase{"mapped_file", "game.rkp", {'R', 'K', 0, 0, 'V', 0xFF}, Make::File, 0},
                      ReadCase{"empty_file_is_read_not_mapped", "empty.txt", {}, Make::File, 0},
                      ReadCase{"device_is_read_to_its_end", "/dev/null", {}, Make::Nothing, 0},
                      ReadCase{"folder", "folder", {}, Make::Folder, EISDIR},
                      ReadCase{"missing", "missing.rkp", {}, Make::Nothing, ENOENT}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tessaly
