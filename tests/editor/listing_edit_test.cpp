// New bytes written into the data lines of a listing: the compiled listing is
// the game with exactly those bytes replaced, and the text changes nowhere else.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "asm/assembler.h"
#include "cli/rkptool.h"
#include "editor/listing_edit.h"
#include "rkp/listing.h"
#include "rkp/picture_import.h"
#include "support/game_builder.h"
#include "support/png_writer.h"
#include "support/same_bytes.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> LinesWithBreaks(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

// The listing with the edit applied, as an editor would: by position, and
// the same by its line numbers.
std::string Apply(const std::string& listing, const ListingEdit& edit) {
    // Each piece from LinesWithBreaks keeps its own line break, so the splice only works if
    // edit.text carries the breaks of its lines too. Lines before firstLine and from firstLine +
    // lineCount on are copied unchanged.
    std::vector<std::string> lines = LinesWithBreaks(listing);
    std::string byLines;
    for (std::size_t i = 0; i < edit.firstLine; ++i) byLines += lines[i];
    byLines += edit.text;
    for (std::size_t i = edit.firstLine + edit.lineCount; i < lines.size(); ++i) byLines += lines[i];
    // The library's result must equal the plain splice by line numbers. Only the library's text is
    // returned, so a mismatch is reported but the test goes on with what ApplyListingEdit wrote.
    const std::string applied = ApplyListingEdit(listing, edit);
    EXPECT_EQ(applied, byLines);
    return applied;
}

// A new source map is built from the text passed in on each call. The edited listings in
// RewriteEdited are therefore mapped as they now stand.
bool RewriteRange(const std::string& listing, std::uint64_t offset, ByteView bytes, ListingEdit& edit,
                  std::string& error) {
    return RewriteDataLines(listing, BuildSourceMap(listing), offset, bytes, edit, error);
}

// Every replaced line keeps its columns; only hex digits after "&H" differ.
void ExpectOnlyDigitsChanged(const std::string& listing, const ListingEdit& edit) {
    // Line i of the new text is compared with line firstLine + i of the old listing.
    const std::vector<std::string> before = LinesWithBreaks(listing);
    const std::vector<std::string> after = LinesWithBreaks(edit.text);
    // The replacement must have exactly as many lines as it replaces; otherwise the comparisons
    // below would index the wrong old lines.
    ASSERT_EQ(after.size(), edit.lineCount);
    for (std::size_t i = 0; i < after.size(); ++i) {
        const std::string& old = before[edit.firstLine + i];
        ASSERT_EQ(after[i].size(), old.size()) << old;
        // Everything up to and including "&H" must match. The length check above keeps the tail
        // the same width.
        const std::size_t digits = old.find("&H") + 2;
        EXPECT_EQ(after[i].substr(0, digits), old.substr(0, digits));
        // The last five characters of each new line must be three blanks and CRLF, so the digits
        // end at the same column as before.
        EXPECT_EQ(after[i].substr(old.size() - 5), "   \r\n");
    }
}

// Code, 6 bytes of graphics, the icon, DATA-SEG 1 of 70 bytes (lines of 32,
// 32 and 6), DATA-SEG 2 of 3 bytes.
test::GameSpec SmallSpec() {
    test::GameSpec g;
    g.code = {0x8000, 0x8000, 0x8000};
    g.graphics = test::Sequence(6);
    g.icon = test::FilledIcon(0x07E0);
    g.segments = {test::Sequence(70, 0x40), test::Sequence(3, 0x90)};
    return g;
}
Bytes SmallGame() { return test::BuildGame(SmallSpec()); }

// One range to rewrite. Its offset is computed from the planned layout, so no case hard-codes a
// file offset.
struct RangeCase {
    const char* name;
    std::function<std::uint64_t(const test::GameLayout&)> offset;
    std::uint64_t count;
    std::size_t lineCount;  // 0: refused
};
// Google Test calls this to name the parameter in failure output.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name << ", " << c.count << " bytes"; }

class Rewrite : public ::testing::TestWithParam<RangeCase> {};

TEST_P(Rewrite, CompilesToTheGameWithThoseBytesReplaced) {
    const RangeCase& c = GetParam();
    const Bytes game = SmallGame();
    const test::GameLayout layout = test::PlanLayout(SmallSpec());
    const std::string listing = BuildListing(game);
    const std::uint64_t offset = c.offset(layout);
    Bytes bytes(c.count);
    // Each byte differs from its neighbours, for example 0xA5, 0xA4, 0xA7, so bytes written one
    // place off would not compare equal.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0xA5 ^ i);

    ListingEdit edit;
    std::string error;
    const bool ok = RewriteRange(listing, offset, bytes, edit, error);
    // Refused ranges are only checked for a false result and a non-empty message. The edit and the
    // listing are not examined.
    if (c.lineCount == 0) {
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.empty());
        return;
    }
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(edit.lineCount, c.lineCount);
    ExpectOnlyDigitsChanged(listing, edit);
    // The expected image is the built game with count bytes overwritten starting at offset.
    Bytes expected = game;
    std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(offset));
    // Apply checks the edit against a splice by line numbers before the text is compiled.
    const CompileResult compiled = CompileSource(Apply(listing, edit));
    ASSERT_TRUE(compiled.success);
    test::ExpectSameBytes(expected, compiled.image);
}

// For segment 1 (lines of 32, 32 and 6 bytes), the cases work out as follows. Bytes 3 to 7 fall on
// one line. Bytes 30 to 33 cross from the first line into the second. All 70 bytes take three
// lines. Bytes 68 to 71 end segment 1's six-byte line and begin segment 2, so they take two lines.
INSTANTIATE_TEST_SUITE_P(
    Ranges, Rewrite,
    ::testing::Values(
        RangeCase{"InsideOneLine", [](const test::GameLayout& l) { return l.segmentOffset[0] + 3; }, 5, 1},
        RangeCase{"AcrossTwoLines", [](const test::GameLayout& l) { return l.segmentOffset[0] + 30; }, 4, 2},
        RangeCase{"ThreeWholeLines", [](const test::GameLayout& l) { return l.segmentOffset[0]; }, 70, 3},
        RangeCase{"TheIcon", [](const test::GameLayout& l) { return l.iconOffset; }, kIconSize, 60},
        RangeCase{"FromOneSegmentIntoTheNext", [](const test::GameLayout& l) { return l.segmentOffset[0] + 68; }, 4, 2},
        RangeCase{"GraphicsAndIcon", [](const test::GameLayout& l) { return l.dataOffset; }, 6 + 120, 4},
        RangeCase{"TheCodeIsNotOnDataLines", [](const test::GameLayout& l) { return l.dataOffset - 2; }, 4, 0},
        RangeCase{"PastTheEnd", [](const test::GameLayout& l) { return l.rockOffset + 2; }, 4, 0},
        RangeCase{"NoBytes", [](const test::GameLayout& l) { return l.iconOffset; }, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Edits that leave the offset columns behind the bytes: the lines are found
// where they compile to, so the new bytes still land on the range asked for.
struct EditedCase {
    // The change made to the listing text before it is mapped, compiled and rewritten.
    const char* name;
    std::function<void(std::string&)> edit;
    // Whether RewriteRange should succeed on the edited text.
    bool accepted;
    const char* reason;  // part of the refusal
};

void PrintTo(const EditedCase& c, std::ostream* os) { *os << c.name; }

class RewriteEdited : public ::testing::TestWithParam<EditedCase> {};

// The offset is taken from a compile of the edited listing, not from the planned layout. The
// lines' printed offset columns may no longer match what the listing compiles to.
TEST_P(RewriteEdited, LandsWhereTheBytesCompileOrRefuses) {
    const EditedCase& c = GetParam();
    std::string listing = BuildListing(SmallGame());
    c.edit(listing);
    const CompileResult before = CompileSource(listing);
    ASSERT_TRUE(before.success);
    // Where data segment 1 now lies: its pointer, as the edited listing compiles.
    const std::uint64_t segment = ReadSegmentPointers(before.image).entry[kPointerFirstSegment];
    // Forty bytes from byte 20 of segment 1 cover bytes 20 to 59. That is the end of its first
    // 32-byte line and most of its second.
    const Bytes bytes(40, 0xC3);
    ListingEdit edit;
    std::string error;
    const bool ok = RewriteRange(listing, segment + 20, bytes, edit, error);
    ASSERT_EQ(ok, c.accepted) << error;
    if (!ok) {
        // The refusal message must contain the case's reason text.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        return;
    }
    Bytes expected = before.image;
    std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(segment + 20));
    const CompileResult after = CompileSource(Apply(listing, edit));
    ASSERT_TRUE(after.success);
    test::ExpectSameBytes(expected, after.image);
}

// The insertion point is just after the CRLF before the first occurrence of part. The new text
// therefore goes in front of the whole line holding part.
void InsertBefore(std::string& listing, std::string_view part, std::string_view line) {
    const std::size_t at = listing.rfind("\r\n", listing.find(part)) + 2;
    listing.insert(at, line);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, RewriteEdited,
    ::testing::Values(EditedCase{"CodeLinesAddedAbove",
                                 [](std::string& l) {
                                     // Two code lines go in above the line of word 0001. This
                                     // shifts every later word while the printed columns stay as
                                     // they were.
                                     InsertBefore(l, "=0001]", "                          NOP\r\nNOP\r\n");
                                 },
                                 true, ""},
                      EditedCase{"ADataLineRemovedAbove",
                                 [](std::string& l) {
                                     // The whole line holding this text is removed, including its
                                     // CRLF.
                                     const std::size_t at =
                                         l.rfind("\r\n", l.find("GRAPHICS_AND_SOUND  ADR:004CH")) + 2;
                                     l.erase(at, l.find("\r\n", at) + 2 - at);
                                 },
                                 true, ""},
                      EditedCase{"ACommentBetweenTheDataLines",
                                 [](std::string& l) {
                                     // The comment line goes in at the start of the line after the
                                     // one holding "ADR:0064H".
                                     const std::size_t second = l.find("\r\n", l.find("ADR:0064H")) + 2;
                                     l.insert(second, "* the second line of segment 1 follows\r\n");
                                 },
                                 true, ""},
                      EditedCase{"ADataLineWithMoreThanDigits",
                                 [](std::string& l) {
                                     // The same line gets extra characters right after its "&H".
                                     // Its digit field is no longer a plain run of hex digits.
                                     const std::size_t second = l.find("\r\n", l.find("ADR:0064H")) + 2;
                                     const std::size_t amp = l.find("&H", second);
                                     l.insert(amp + 2, "4 ");  // compile reads "4 " as two more bytes
                                 },
                                 false, "no plain run of hex digits"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rewrite, BytesOnACodeLineAreRefused) {
    const test::GameLayout layout = test::PlanLayout(SmallSpec());
    const std::string listing = BuildListing(SmallGame());
    ListingEdit edit;
    std::string error;
    // Two bytes before dataOffset is a code word, and no data line covers it.
    EXPECT_FALSE(RewriteRange(listing, layout.dataOffset - 2, Bytes(4, 0), edit, error));
    EXPECT_NE(error.find("no data line"), std::string::npos) << error;
}

// What the window does on an import: the rewritten listing compiles to the
// game that rkptool writes for the same PNG files.
TEST(Rewrite, CompiledListingEqualsTheCommandLineImport) {
    // The process id keeps concurrent test runs from sharing the directory.
    const fs::path dir = fs::temp_directory_path() / ("tessaly rewrite-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ifstream in(TESSALY_DEMO_GAME, std::ios::binary);
    const Bytes demo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    auto png = [&](const std::string& name, int w, int h) {
        test::PngSpec s;
        s.width = w;
        s.height = h;
        // Four samples per pixel, each from the coordinates. The last is 0 where x + y is a
        // multiple of 5, for example at (2, 3).
        s.samples = [](int x, int y) {
            return std::array<std::uint16_t, 4>{std::uint16_t(x & 255), std::uint16_t(y & 255),
                                                std::uint16_t((x * y) & 255),
                                                std::uint16_t((x + y) % 5 == 0 ? 0 : 255)};
        };
        const Bytes bytes = test::MakePng(s);
        // Each PNG is both written to the directory for rkptool and returned for ImportPicture, so
        // both paths read the same bytes.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    };
    const Bytes iconPng = png("icon.png", 60, 60);
    const Bytes screenPng = png("screen.png", 320, 240);
    std::ostringstream toolOut, toolErr;
    ASSERT_EQ(RunRkptool({"images", TESSALY_DEMO_GAME, "--icon", (dir / "icon.png").string(), "--screen", "3",
                          (dir / "screen.png").string(), "-o", (dir / "out.rkp").string()},
                         toolOut, toolErr),
              0)
        << toolErr.str();
    std::ifstream outFile(dir / "out.rkp", std::ios::binary);
    const Bytes fromTool((std::istreambuf_iterator<char>(outFile)), std::istreambuf_iterator<char>());
    // The directory is removed only after the tool's output has been read back.
    fs::remove_all(dir);

    std::string listing = BuildListing(demo);
    // The icon is imported first, then picture slot 3. Each rewrite is applied to the listing
    // before the next import is rewritten into it.
    for (const auto& [slot, file] : {std::pair{kIconSlot, &iconPng}, std::pair{PictureSlot{3}, &screenPng}}) {
        PictureImport import;
        std::string error;
        ASSERT_TRUE(ImportPicture(demo, slot, *file, import, error)) << error;
        // A nonzero change count ensures the import really alters the game, so the comparison
        // below tests something.
        ASSERT_GT(import.report.changed, 0u);
        ListingEdit edit;
        // The offset comes from importing into the original demo bytes. It still fits the
        // rewritten listing because a rewrite changes only digits, never line layout or sizes.
        ASSERT_TRUE(RewriteRange(listing, import.place.offset, import.pictureBytes, edit, error)) << error;
        listing = Apply(listing, edit);
    }
    const CompileResult compiled = CompileSource(listing);
    ASSERT_TRUE(compiled.success);
    // The sample game holds illegal code words, which any compile of its
    // listing turns into NOP words; every other byte is the tool's.
    const CompileResult unchanged = CompileSource(BuildListing(demo));
    ASSERT_EQ(compiled.image.size(), fromTool.size());
    ASSERT_EQ(unchanged.image.size(), demo.size());
    // Where a plain compile of the listing reproduces the demo byte, the rewritten compile must
    // hold the tool's byte. Elsewhere it must hold the plain compile's byte.
    for (std::size_t i = 0; i < fromTool.size(); ++i)
        ASSERT_EQ(compiled.image[i], unchanged.image[i] == demo[i] ? fromTool[i] : unchanged.image[i]) << "byte " << i;
    // The tool's output must differ from the demo game, or the byte comparison would prove
    // nothing.
    EXPECT_FALSE(fromTool == demo);
}

}  // namespace
}  // namespace tessaly
