// The one file reader: what each kind of path gives back, and the errno value
// every front words its own way. The one writer: a file is replaced whole or
// not at all, and no temporary file is ever left beside it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "io/file_io.h"
#include "support/game_fixtures.h"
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

// Every path below folder, folders marked with a slash, sorted: whatever a
// write leaves behind shows here, whatever its name.
std::vector<std::string> Contents(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(e.path(), folder).string() + (e.is_directory() && !e.is_symlink() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct WriteCase {
    std::string name;
    std::string path;  // written to, below the test's folder
    // Lays out the folder before the write.
    std::function<void(const fs::path& folder)> prepare;
    // Hands the new bytes over as the write asks for them, and may meddle
    // with the folder meanwhile; returns what the producer returns.
    std::function<bool(const fs::path& folder, const WritePiece& write)> produce;
    bool succeeds = false;
    std::string file;                   // what lies at `file` afterwards (below the folder)
    std::string fileContent;            // its bytes
    std::vector<std::string> contents;  // the folder afterwards (see Contents); empty: as before
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name << " (" << c.path << ")"; }

const Bytes kNewBytes = {1, 2, 3};

void OldFile(const fs::path& folder) { test::WriteFile(folder / "keep.rkp", Bytes{'o', 'l', 'd'}); }

bool WriteNewBytes(const fs::path&, const WritePiece& write) { return write(kNewBytes); }

class WriteFileAtomicallyCase : public ::testing::TestWithParam<WriteCase> {
protected:
    test::TempFolder temp{"file-io-write"};
};

TEST_P(WriteFileAtomicallyCase, ReplacesTheFileWholeOrNotAtAll) {
    const WriteCase& c = GetParam();
    if (c.prepare) c.prepare(temp.path);
    const std::vector<std::string> before = Contents(temp.path);
    std::string error;
    const bool ok = WriteFileAtomicallyInPieces(
        (temp.path / c.path).string(), [&](const WritePiece& write) { return c.produce(temp.path, write); }, &error);
    EXPECT_EQ(ok, c.succeeds) << error;
    EXPECT_EQ(error.empty(), c.succeeds) << error;
    EXPECT_EQ(Contents(temp.path), c.contents.empty() ? before : c.contents);
    if (!c.file.empty()) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(temp.path / c.file))) << c.file;
        EXPECT_EQ(test::ReadFile(temp.path / c.file), c.fileContent);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WriteFileAtomicallyCase,
    ::testing::Values(
        WriteCase{"replaces_the_old_file", "keep.rkp", OldFile, WriteNewBytes, true, "keep.rkp", Text(kNewBytes), {}},
        WriteCase{"new_file", "new.rkp", nullptr, WriteNewBytes, true, "new.rkp", Text(kNewBytes), {"new.rkp"}},
        WriteCase{"in_pieces",
                  "keep.rkp",
                  OldFile,
                  [](const fs::path&, const WritePiece& write) {
                      return write(Bytes{'a', 'b'}) && write(Bytes{}) && write(Bytes{'c'});
                  },
                  true,
                  "keep.rkp",
                  "abc",
                  {}},
        WriteCase{"through_a_link_replaces_the_file_it_names",
                  "link.rkp",
                  [](const fs::path& folder) {
                      fs::create_directory(folder / "games");
                      test::WriteFile(folder / "games" / "real.rkp", Bytes{'o', 'l', 'd'});
                      fs::create_symlink("games/real.rkp", folder / "link.rkp");
                  },
                  WriteNewBytes,
                  true,
                  "games/real.rkp",
                  Text(kNewBytes),
                  {}},
        WriteCase{"producer_gives_up_after_a_piece",
                  "keep.rkp",
                  OldFile,
                  [](const fs::path&, const WritePiece& write) { return write(kNewBytes) && false; },
                  false,
                  "keep.rkp",
                  "old",
                  {}},
        // The temporary file is written in full; then the target turns into a
        // folder that is not empty, and renaming over it fails, for root too.
        WriteCase{"rename_fails_after_the_temporary_file_was_written",
                  "keep.rkp",
                  OldFile,
                  [](const fs::path& folder, const WritePiece& write) {
                      if (!write(kNewBytes)) return false;
                      EXPECT_EQ(Contents(folder).size(), 2u) << "the old file and the temporary file";
                      fs::remove(folder / "keep.rkp");
                      fs::create_directory(folder / "keep.rkp");
                      test::WriteFile(folder / "keep.rkp" / "inside", Bytes{'x'});
                      return true;
                  },
                  false,
                  "keep.rkp/inside",
                  "x",
                  {"keep.rkp/", "keep.rkp/inside"}},
        WriteCase{"folder_missing", "missing/new.rkp", OldFile, WriteNewBytes, false, "keep.rkp", "old", {}},
        WriteCase{"target_is_a_folder",
                  "folder",
                  [](const fs::path& folder) { fs::create_directory(folder / "folder"); },
                  WriteNewBytes,
                  false,
                  "",
                  "",
                  {}}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// A folder the writer may not write into; root may, so the case needs another user.
TEST(WriteFileAtomically, ReadOnlyFolderKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders; the rename case above fails for root";
    test::TempFolder temp{"file-io-read-only"};
    OldFile(temp.path);
    const std::vector<std::string> before = Contents(temp.path);
    fs::permissions(temp.path, fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically((temp.path / "keep.rkp").string(), kNewBytes, &error));
    EXPECT_FALSE(error.empty());
    fs::permissions(temp.path, fs::perms::owner_all);
    EXPECT_EQ(test::ReadFile(temp.path / "keep.rkp"), "old");
    EXPECT_EQ(Contents(temp.path), before);
}

}  // namespace
}  // namespace tessaly
