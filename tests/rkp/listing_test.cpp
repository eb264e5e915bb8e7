// Listings of generated games: the layouts the format allows, the label pass,
// and damaged files that must list every byte they have, once, in order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rkp/listing.h"
#include "rkp/listing_columns.h"
#include "support/game_builder.h"
#include "support/game_fixtures.h"
#include "support/listing_lines.h"
#include "support/same_bytes.h"

namespace {

using tessaly::Bytes;
using namespace tessaly;
using namespace tessaly::test;

std::string Label(const std::string& line) { return std::string(ListingField(line, kTextColumn)); }
std::string Hex(const std::string& line) {
    std::size_t at = line.find("&H");
    return line.substr(at + 2, line.size() - at - 5);
}

// Every line's offset column and byte count: together they must cover the
// bytes from 0 to `end` exactly once, in order.
void ExpectEveryByteOnce(const std::vector<std::string>& lines, std::uint64_t end) {
    std::uint64_t next = 0;
    for (const std::string& l : lines) {
        ASSERT_EQ(std::stoull(std::string(ListingField(l, kDecimalOffsetColumn))), next) << l;
        ASSERT_EQ(l.substr(l.size() - 3), "   ") << l;
        next += Hex(l).size() / 2;
    }
    EXPECT_EQ(next, end);
}

TEST(Listing, LineLengthsAndUpperCaseHex) {
    GameSpec g;
    g.code = {0x0A0B, 0xABCD};
    g.segments = {Sequence(5, 0xFA)};
    auto lines = Lines(tessaly::BuildListing(BuildGame(g)));
    ASSERT_EQ(lines.size(), 32u + 2 + 1 + 1);
    EXPECT_EQ(lines[32].size(), 73u);
    EXPECT_EQ(Hex(lines[32]), "0A0B");
    EXPECT_EQ(lines[33].substr(kBytesMarkColumn.at, 6), "&HABCD");
    EXPECT_EQ(lines[34].size(), 69u + 10);
    EXPECT_EQ(Hex(lines[34]), "FAFBFCFDFE");
    for (const std::string& l : lines) EXPECT_EQ(l.find_first_of("abcdef", 64), std::string::npos) << l;
}

TEST(Listing, NoIconGraphicsThenSegmentsNamePreviousPointer) {
    GameSpec g;
    g.code = {0x8000};
    g.graphics = Sequence(3);
    g.segments = {Sequence(32), std::nullopt, Sequence(33)};
    Bytes file = BuildGame(g);
    auto lines = Lines(tessaly::BuildListing(file));
    ExpectEveryByteOnce(lines, file.size());
    ASSERT_EQ(lines.size(), 32u + 1 + 1 + 1 + 2 + 1);
    EXPECT_EQ(Label(lines[33]), "GRAPHICS_AND_SOUND            ");  // no "ADR:" before the first segment
    EXPECT_EQ(Label(lines[34]), "GRAPHICS_AND_SOUND  ADR:0064H ");  // segment 1: 32 bytes, one line
    EXPECT_EQ(Hex(lines[34]).size(), 64u);
    EXPECT_EQ(Label(lines[35]), "GRAPHICS_AND_SOUND  ADR:006CH ");  // segment 3: 32 + 1
    EXPECT_EQ(Label(lines[36]), "GRAPHICS_AND_SOUND            ");
    EXPECT_EQ(Hex(lines[36]).size(), 2u);
    EXPECT_EQ(Label(lines[37]), "END_OF_FILE_'ROCK'  ADR:009CH ");
}

TEST(Listing, IconDirectlyAfterCode) {
    GameSpec g;
    g.code = {0x8000, 0x8001};
    g.icon = FilledIcon(0xF81F);
    g.segments = {Sequence(4)};
    Bytes file = BuildGame(g);
    std::string text = tessaly::BuildListing(file);
    auto lines = Lines(text);
    ExpectEveryByteOnce(lines, file.size());
    EXPECT_EQ(text.find("ADR:004CH"), std::string::npos);
    EXPECT_EQ(Label(lines[34]), "ICON-DATA           ADR:0060H ");
    for (int i = 35; i < 94; ++i)
        EXPECT_EQ(Label(lines[static_cast<std::size_t>(i)]), "ICON-DATA                     ");
    EXPECT_EQ(lines[34].size(), 69u + 240);
    EXPECT_EQ(Label(lines[94]), "GRAPHICS_AND_SOUND  ADR:0064H ");
}

TEST(Listing, GraphicsBeforeIconInTwoByteLinesAndBytesAfterIconWithoutAdr) {
    GameSpec g;
    g.code = {0x8000};
    g.graphics = Sequence(5);  // odd: ends with a 1-byte line
    g.icon = FilledIcon(0x1234);
    g.segments = {std::nullopt, Sequence(3)};
    Bytes file = BuildGame(g);
    auto lines = Lines(tessaly::BuildListing(file));
    ExpectEveryByteOnce(lines, file.size());
    EXPECT_EQ(Label(lines[33]), "GRAPHICS_AND_SOUND  ADR:004CH ");
    EXPECT_EQ(Hex(lines[33]), "0001");
    EXPECT_EQ(Label(lines[34]), "GRAPHICS_AND_SOUND            ");
    EXPECT_EQ(Hex(lines[35]), "04");
    EXPECT_EQ(Label(lines[36]), "ICON-DATA           ADR:0060H ");
    EXPECT_EQ(Label(lines[96]), "GRAPHICS_AND_SOUND  ADR:0068H ");  // DATA-SEG 1 is 0: segment 2 comes next
}

TEST(Listing, BytesBetweenIconAndFirstSegmentDoNotClaimTheIconPointer) {
    GameSpec g;
    g.code = {0x8000};
    g.icon = FilledIcon(0);
    g.segments = {Sequence(2)};
    Bytes file = BuildGame(g);
    // Move DATA-SEG 1 two bytes on: those two bytes now lie between icon and segment.
    SetPointer(file, SegmentPointer(1), GetPointer(file, SegmentPointer(1)) + 1);
    auto lines = Lines(tessaly::BuildListing(file));
    ExpectEveryByteOnce(lines, file.size());
    EXPECT_EQ(Label(lines[93]), "GRAPHICS_AND_SOUND            ");
    EXPECT_EQ(Hex(lines[93]), "00");
    EXPECT_EQ(Label(lines[94]), "GRAPHICS_AND_SOUND  ADR:0064H ");
}

TEST(Listing, LabelPass) {
    GameSpec g;
    // word 0: BR to itself; 1: AGN0 -256 (target FF01); 2, 3: two branches to word 5;
    // 4: CALL into the data area (word 9); 5: target; 6: illegal 4A00.
    g.code = {0x0000, 0x4E00, 0x4003, 0x1001, 0x1005, 0x8000, 0x4A00};
    auto lines = Lines(tessaly::BuildListing(BuildGame(g)));
    auto code = [&](int w) { return lines[32 + static_cast<std::size_t>(w)]; };
    EXPECT_EQ(code(0).substr(kKindColumn.at), "0000] L:0000 BR      LB:0000 (+0000)        &H0000   ");
    EXPECT_EQ(code(1).substr(kKindColumn.at), "0001]        AGN0    LB:FF01 (-0256)        &H4E00   ");
    EXPECT_EQ(ListingField(code(2), kLabelFieldColumn), "        ");
    EXPECT_EQ(ListingField(code(2), kTextColumn), "BZ      LB:0005 (+0003)       ");
    EXPECT_EQ(ListingField(code(3), kLabelFieldColumn), "        ");
    EXPECT_EQ(ListingField(code(3), kTextColumn), "CALL    LB:0004 (+0001)       ");
    EXPECT_EQ(code(4).substr(kKindColumn.at, 36), "0004] L:0004 CALL    LB:0009 (+0005)");
    EXPECT_EQ(code(5).substr(kKindColumn.at, 13), "0005] L:0005 ");
    EXPECT_EQ(code(6).substr(kKindColumn.at), "0006]        NOP   (->ILLEGALER COMMAND!!)  &H4A00   ");
    std::string all = tessaly::BuildListing(BuildGame(g));
    EXPECT_EQ(all.find("L:0009"), std::string::npos);
    EXPECT_EQ(all.find("L:FF01"), std::string::npos);
}

// Outputs that name an instruction beside the listing (the notes) ask for
// the text column alone; it must be the listing's own, branch target and all.
TEST(Listing, CodeLineTextIsTheTextColumnOfTheWordsLine) {
    GameSpec g;
    g.code = {0x0000, 0x4E00, 0x4003, 0x1001, 0x8000, 0x4A00};
    const Bytes file = BuildGame(g);
    const auto lines = Lines(tessaly::BuildListing(file));
    for (std::uint64_t w = 0; w < g.code.size(); ++w) {
        std::string column(ListingField(lines[32 + w], kTextColumn));
        column.erase(column.find_last_not_of(' ') + 1);
        EXPECT_EQ(CodeLineText(file, w), column) << "word " << w;
    }
    EXPECT_EQ(CodeLineText(file, 2), "BZ      LB:0005 (+0003)");
    EXPECT_EQ(CodeLineText(file, file.size()), "");
}

TEST(Listing, CodeLongerThanWordAddressesWrapsAndLabelsOnlyTheFirst65536) {
    GameSpec g;
    g.code.assign(65536, 0x8000);
    g.code[3] = 0x0FFF;  // word 3 branches to word 2
    // Two more words, made code by moving DATA-OFFSET: word 65537 branches to
    // 65536, which has no label entry.
    g.graphics = {0x80, 0x00, 0x0F, 0xFF};
    Bytes file = BuildGame(g);
    SetPointer(file, kPointerDataOffset, GetPointer(file, kPointerDataOffset) + 4);
    const std::string text = tessaly::BuildListing(file);
    // Word 2's label stands before the branch that names it is listed.
    EXPECT_TRUE(StreamedListing(file) == text);
    auto lines = Lines(text);
    EXPECT_EQ(lines[32 + 65536].substr(kKindColumn.at, 13), "0000]        ");
    EXPECT_EQ(lines[32 + 65537].substr(kKindColumn.at, 29), "0001]        BR      LB:0000 ");
    EXPECT_EQ(lines[32 + 2].substr(kKindColumn.at, 13), "0002] L:0002 ");
    EXPECT_EQ(lines[32].substr(kKindColumn.at, 13), "0000]        ");
}

// A game of megabytes: many pieces, labels on lines far from their branches,
// a cut mid-slice; the pieces still make the same text.
TEST(StreamedListing, LargeGamesComeOutTheSame) {
    GameSpec g;
    g.code.assign(65536, 0x8000);
    for (std::size_t i = 3; i < g.code.size(); i += 997) g.code[i] = 0x0FFF;  // labels across the stretches
    g.graphics = Sequence(100001, 5);                                         // an odd size: a 1-byte line
    g.icon = FilledIcon(0xF81F);
    g.segments = {Sequence(3'000'000, 1), std::nullopt, Sequence(70'000, 2)};
    const Bytes file = BuildGame(g);
    ASSERT_GT(file.size(), 3u << 20);
    ExpectSameText(BuildListing(file), StreamedListing(file));
    Bytes cut = file;
    cut.resize(2'500'001);  // ends inside a data segment, mid-slice
    ExpectSameText(BuildListing(cut), StreamedListing(cut));
}

TEST(StreamedListing, StopsAtTheFirstRefusedPiece) {
    GameSpec g;
    g.code.assign(20000, 0x8000);  // about 1.5 MB of listing: several pieces
    const Bytes file = BuildGame(g);
    int pieces = 0;
    EXPECT_FALSE(StreamListing(file, [&](std::string_view) { return ++pieces < 2; }));
    EXPECT_EQ(pieces, 2);
    EXPECT_TRUE(StreamListing(file, [](std::string_view) { return true; }));
}

// Damaged files of every kind are listed and compiled by one table,
// tests/asm/reliability_hostile_input_test.cpp (DamagedGame); here two of
// them line by line.
TEST(DamagedFile, OddDataOffsetKeepsEveryByte) {
    Bytes f = TwoSegmentGame();
    SetPointer(f, kPointerDataOffset, 165);
    SetPointer(f, kPointerIcon, 165);
    auto lines = Lines(tessaly::BuildListing(f));
    ExpectEveryByteOnce(lines, f.size());
}

TEST(DamagedFile, CodeWordCutShortListsItsOneByte) {
    Bytes f = TwoSegmentGame();
    f.resize(163);
    auto lines = Lines(tessaly::BuildListing(f));
    EXPECT_EQ(lines.back(), "00000162 = 0000A2] =0001] L:0001 BZ      LB:0001 (+0000)        &H40   ");
}

}  // namespace
