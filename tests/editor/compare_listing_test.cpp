// The editor's "Compare with...": every difference on the line of the edited
// listing that holds its first byte, found from what the lines compile to.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "editor/compare_listing.h"
#include "rkp/listing.h"
#include "support/game_builder.h"
#include "support/game_fixtures.h"

namespace {

using tessaly::Bytes;
using tessaly::DifferenceKind;
using tessaly::ListingComparison;
using namespace tessaly::test;

// Each call builds the game anew from its spec, so the listing and every flipped copy start from
// the same bytes.
Bytes ComparedGame() { return BuildGame(ComparedGameSpec()); }
constexpr std::size_t kIcon = kComparedIcon, kSegment2 = kComparedSegment2;

Bytes Flipped(std::size_t offset) {
    Bytes file = ComparedGame();
    // XOR with 0xFF inverts every bit of one byte, so the other file differs from the game at
    // exactly this offset; a byte 0x00 becomes 0xFF, which is how word 8000 turns into 80FF below.
    file[offset] ^= 0xFF;
    return file;
}

tessaly::ByteView View(const std::string& text) {
    // The view points into the string's own characters, so the string must outlive it; that is why
    // the other listing is held in a named variable before being viewed.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The 0-based index of the listing line whose offset column shows offset.
std::size_t LineShowing(const std::string& listing, std::size_t offset) {
    // Eight zero-padded decimal digits plus " = " make 11 characters, with one more for the
    // terminator; offset 0xA2 gives "00000162 = ".
    char prefix[12];
    std::snprintf(prefix, sizeof prefix, "%08zu = ", offset);
    std::size_t line = 0;
    // Each pass compares only a line's first 11 characters with the prefix, then steps past the
    // next CR LF and counts one more line.
    for (std::size_t at = 0; at < listing.size(); at = listing.find("\r\n", at) + 2, ++line)
        if (listing.compare(at, 11, prefix) == 0) return line;
    // The failure is recorded but 0 is returned, so the caller's own expectation still runs.
    ADD_FAILURE() << "no line shows offset " << offset;
    return 0;
}

// One row flips a single byte and states the line, kind and starting offset the one reported
// difference must have.
struct CompareCase {
    std::string name;
    std::size_t changedOffset;  // the byte flipped in the other file
    std::size_t lineOffset;     // the offset column of the line the difference must name
    DifferenceKind kind;
    std::size_t offset;  // where the difference starts: a code word's first byte
};

// Lets gtest name a failing row by its name rather than dumping its fields.
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

class CompareInEditor : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareInEditor, NamesTheLineThatHoldsTheChange) {
    const CompareCase& c = GetParam();
    const std::string listing = tessaly::BuildListing(ComparedGame());
    const ListingComparison result = tessaly::CompareListingWith(listing, Flipped(c.changedOffset));
    // Asserting the count first keeps the indexing below within the vector.
    ASSERT_EQ(result.differences.size(), 1u);
    EXPECT_EQ(result.differences[0].line, LineShowing(listing, c.lineOffset));
    EXPECT_EQ(result.differences[0].kind, c.kind);
    EXPECT_EQ(result.differences[0].offset, c.offset);
}

// CodeWord flips 0xA3, the second byte of the word at 0xA2, so line and offset both name 0xA2; the
// segment and icon rows flip byte 35 and 121, shown on the lines starting at 32 and 120, while the
// offset stays on the flipped byte.
INSTANTIATE_TEST_SUITE_P(Changes, CompareInEditor,
                         ::testing::Values(CompareCase{"HeaderField", 0x3A, 0x3A, DifferenceKind::Header, 0x3A},
                                           CompareCase{"CodeWord", 0xA3, 0xA2, DifferenceKind::Code, 0xA2},
                                           CompareCase{"SecondLineOfASegment", kSegment2 + 35, kSegment2 + 32,
                                                       DifferenceKind::Region, kSegment2 + 35},
                                           CompareCase{"IconRow", kIcon + 121, kIcon + 120, DifferenceKind::Region,
                                                       kIcon + 121}),
                         [](const auto& info) { return info.param.name; });

TEST(CompareInEditorText, TheDifferenceCarriesWhatDiffSays) {
    const std::string listing = tessaly::BuildListing(ComparedGame());
    const ListingComparison code = tessaly::CompareListingWith(listing, Flipped(0xA3));
    ASSERT_EQ(code.differences.size(), 1u);
    // The word index and the word before and after the flip, 8000 -> 80FF, are both in the text.
    EXPECT_EQ(tessaly::DescribeCodeChange(std::get<tessaly::CodeWordChange>(code.differences[0].item)),
              "code 0001: ADD     r0,r0 (8000) -> ADD     r15,r15 (80FF)");
    const ListingComparison data = tessaly::CompareListingWith(listing, Flipped(kSegment2 + 35));
    ASSERT_EQ(data.differences.size(), 1u);
    const auto& range = std::get<tessaly::RegionRangeChange>(data.differences[0].item);
    EXPECT_EQ(range.region + ": " + tessaly::DescribeRange(range.range), "data segment 2: 001DBDH-001DBDH (1 byte(s))");
}

TEST(CompareInEditorText, StaleOffsetColumnsDoNotMatter) {
    // The lines are placed by what they compile to, not by the offset they show.
    const std::string original = tessaly::BuildListing(ComparedGame());
    std::string listing = original;
    // The line showing 160, that is 0xA0, is the one before the changed word's line.
    const std::size_t at = listing.find("00000160 = 0000A0] =0000]");
    ASSERT_NE(at, std::string::npos);
    // Same-length digits keep every line break in place, so line numbers from the original still
    // apply.
    listing.replace(at, 8, "99999999");
    const ListingComparison result = tessaly::CompareListingWith(listing, Flipped(0xA3));
    ASSERT_EQ(result.differences.size(), 1u);
    EXPECT_EQ(result.differences[0].line, LineShowing(original, 0xA2));
}

TEST(CompareInEditorText, LinesInsertedAboveMoveTheLineNotTheOffset) {
    const std::string original = tessaly::BuildListing(ComparedGame());
    // Two lines, a comment and an empty one, go above the listing: the line moves by two, the
    // offset does not.
    const ListingComparison result = tessaly::CompareListingWith("* a comment\r\n\r\n" + original, Flipped(0xA3));
    ASSERT_EQ(result.differences.size(), 1u);
    EXPECT_EQ(result.differences[0].line, LineShowing(original, 0xA2) + 2);
    EXPECT_EQ(result.differences[0].offset, 0xA2u);
}

TEST(CompareInEditorText, BytesOnlyTheOtherFileHasGoToTheLastLineWithBytes) {
    const std::string listing = tessaly::BuildListing(ComparedGame());
    Bytes longer = ComparedGame();
    longer.push_back(0x55);
    const ListingComparison result = tessaly::CompareListingWith(listing, longer);
    ASSERT_FALSE(result.differences.empty());
    EXPECT_EQ(result.differences[0].kind, DifferenceKind::FileLength);
    // The test takes the last line holding bytes to start four bytes before the game's end.
    EXPECT_EQ(result.differences[0].line, LineShowing(listing, ComparedGame().size() - 4));
}

TEST(CompareInEditorText, AnotherListingIsCompiledFirst) {
    const std::string listing = tessaly::BuildListing(ComparedGame());
    const std::string other = tessaly::BuildListing(Flipped(0xA3));
    // The other file is listing text here; it is compiled before the bytes are compared.
    const ListingComparison result = tessaly::CompareListingWith(listing, View(other));
    ASSERT_EQ(result.differences.size(), 1u);
    EXPECT_EQ(result.differences[0].line, LineShowing(listing, 0xA2));
}

TEST(CompareInEditorText, IdenticalGivesNothing) {
    const ListingComparison result = tessaly::CompareListingWith(tessaly::BuildListing(ComparedGame()), ComparedGame());
    EXPECT_TRUE(result.differences.empty());
    EXPECT_TRUE(result.compileMessages.empty());
    EXPECT_TRUE(result.otherProblem.empty());
}

TEST(CompareInEditorText, AnEditedTextThatDoesNotCompileGivesItsMessages) {
    std::string listing = tessaly::BuildListing(ComparedGame());
    // The new operands are ones the compile rejects, so the comparison stops at the messages and
    // reports no differences.
    listing.replace(listing.find("ADD     r0,r0"), 13, "ADD     q9,q9");
    const ListingComparison result = tessaly::CompareListingWith(listing, ComparedGame());
    ASSERT_FALSE(result.compileMessages.empty());
    EXPECT_EQ(result.compileMessages[0].substr(0, 3), "Li:");
    EXPECT_TRUE(result.differences.empty());
}

TEST(CompareInEditorText, AnOtherTextThatDoesNotCompileIsSaid) {
    const ListingComparison result =
        tessaly::CompareListingWith(tessaly::BuildListing(ComparedGame()), View("no listing here"));
    // Only the first 60 characters, the whole quoted sentence, are checked, so the rest of the
    // message may vary.
    EXPECT_EQ(result.otherProblem.substr(0, 60), "The other file is neither a game nor a listing that compiles");
    EXPECT_TRUE(result.differences.empty());
}

}  // namespace
