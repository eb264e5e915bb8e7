// The instruction search in a listing: what the listing compiles to, with
// the texts its game's listing shows, on the lines of the listing itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/listing_search.h"
#include "io/text_lines.h"
#include "rkp/listing.h"
#include "rkp/listing_columns.h"
#include "support/game_builder.h"

// Named, not anonymous: the test files are compiled as one unit.
namespace listing_search_test {

using namespace tessaly;
using namespace tessaly::test;

// MOVL r12,#00H; CALL to word 2; CMP r2,+0; BZ to word 4; NOP; NOP.
Bytes SmallGame() {
    GameSpec g;
    g.code = {0x2C00, 0x1001, 0xA120, 0x4001, 0xCF00, 0xCF00};
    g.segments = {Sequence(8)};
    return BuildGame(g);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view line, std::size_t) {
        lines.emplace_back(line);
        return true;
    });
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
}

InstructionPattern Pattern(const std::string& text) { return *ReadInstructionPattern(text).pattern; }

std::size_t LineOf(const std::vector<std::string>& lines, const std::string& part) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(part) != std::string::npos) return i + 1;
    return 0;
}

TEST(ListingSearch, AGamesOwnListingFindsWhatTheGameDoes) {
    const Bytes game = SmallGame();
    for (const std::string p : {"*", "CALL* | NOP", "w:CF00 ; NOP", "CMP * ; BZ LB:0004*"}) {
        const ListingSearch search = FindInListing(Pattern(p), BuildListing(game));
        ASSERT_TRUE(search.compiled) << p;
        const std::vector<InstructionHit> expected = FindInGame(Pattern(p), game);
        ASSERT_EQ(search.hits.size(), expected.size()) << p;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(search.hits[i].wordIndex, expected[i].wordIndex) << p;
            EXPECT_EQ(search.hits[i].offset, expected[i].offset) << p;
            EXPECT_EQ(search.hits[i].word, expected[i].word) << p;
            EXPECT_EQ(search.hits[i].text, expected[i].text) << p;
            EXPECT_EQ(search.hits[i].line, expected[i].line) << p;
        }
    }
}

TEST(ListingSearch, AnEditedListingIsSearchedAsItCompiles) {
    std::vector<std::string> lines = SplitLines(BuildListing(SmallGame()));
    const std::size_t movl = LineOf(lines, "MOVL    r12,#00H");
    ASSERT_NE(movl, 0u);
    // Typed in lower case with its own blanks; a comment and a new word above the CALL.
    lines[movl - 1] = "movl   r12,#00h";
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(movl), {"* a comment", "NOP"});
    const std::string listing = JoinLines(lines);

    const ListingSearch movls = FindInListing(Pattern("MOVL R12,#00H"), listing);
    ASSERT_TRUE(movls.compiled);
    ASSERT_EQ(movls.hits.size(), 1u);
    EXPECT_EQ(movls.hits[0].line, movl);
    EXPECT_EQ(movls.hits[0].text, "MOVL    r12,#00H");

    // The CALL and the CMP it calls now stand a word later: its target is 0003.
    const ListingSearch calls = FindInListing(Pattern("CALL*"), listing);
    ASSERT_EQ(calls.hits.size(), 1u);
    EXPECT_EQ(calls.hits[0].line, movl + 3);
    EXPECT_EQ(calls.hits[0].wordIndex, 2u);
    EXPECT_EQ(calls.hits[0].offset, kHeaderSize + 4);
    EXPECT_EQ(calls.hits[0].text, "CALL    LB:0003 (+0001)");

    const ListingSearch nops = FindInListing(Pattern("NOP"), listing);
    ASSERT_EQ(nops.hits.size(), 3u);
    EXPECT_EQ(nops.hits[0].line, movl + 2);
}

TEST(ListingSearch, ALineIsReadAsItShowsItsWordBesideItsText) {
    GameSpec g;
    g.code = {0x4A00, 0xA705, 0xF123};  // illegal; CALL r0, compiled as A700; illegal
    g.segments = {Sequence(8)};
    std::vector<std::string> lines = SplitLines(BuildListing(BuildGame(g)));
    const std::size_t first = LineOf(lines, "&H4A00");
    ASSERT_NE(first, 0u);
    const ListingSearch search = FindInListing(Pattern("*"), JoinLines(lines));
    ASSERT_TRUE(search.compiled);
    ASSERT_EQ(search.hits.size(), 3u);
    EXPECT_EQ(search.hits[0].word, 0x4A00);
    EXPECT_EQ(search.hits[1].word, 0xA705);
    EXPECT_EQ(search.hits[2].word, 0xF123);
    EXPECT_EQ(search.hits[2].text, "NOP   (->ILLEGALER COMMAND!!)");
    // Written as it compiles all the same.
    EXPECT_EQ(search.image[kHeaderSize], 0xCF);
    EXPECT_EQ(search.image[kHeaderSize + 2], 0xA7);
    EXPECT_EQ(search.image[kHeaderSize + 3], 0x00);

    // Edited texts: the bytes column is stale and the word is what the line compiles to.
    lines[first - 1].replace(kTextColumn.at, kTextColumn.width, std::string("NOP").append(27, ' '));
    lines[first].replace(kTextColumn.at, kTextColumn.width, std::string("CALL    r1").append(20, ' '));
    const ListingSearch edited = FindInListing(Pattern("*"), JoinLines(lines));
    ASSERT_EQ(edited.hits.size(), 3u);
    EXPECT_EQ(edited.hits[0].word, 0xCF00);
    EXPECT_EQ(edited.hits[1].word, 0xA710);
    EXPECT_EQ(edited.hits[1].text, "CALL    r1");
    EXPECT_EQ(edited.hits[2].word, 0xF123);
}

TEST(ListingSearch, AListingThatDoesNotCompileGivesItsMessages) {
    std::vector<std::string> lines = SplitLines(BuildListing(SmallGame()));
    lines[LineOf(lines, "CMP     r2,+0") - 1] = "CMP r2,#zz";
    const ListingSearch search = FindInListing(Pattern("*"), JoinLines(lines));
    EXPECT_FALSE(search.compiled);
    ASSERT_FALSE(search.messages.empty());
    EXPECT_NE(search.messages[0].find("CMP"), std::string::npos) << search.messages[0];
    EXPECT_TRUE(search.hits.empty());
}

}  // namespace listing_search_test
