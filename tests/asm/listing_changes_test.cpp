// The changes a listing makes to its base game: each edit a person makes is
// one change, what follows from it is folded, and each change is taken back
// alone, leaving the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/listing_changes.h"
#include "io/text_format.h"
#include "io/text_lines.h"
#include "rkp/listing.h"
#include "support/game_builder.h"
#include "support/game_fixtures.h"
#include "support/listing_edits.h"
#include "support/table_rows.h"

// Named, not anonymous: the test files are compiled as one unit.
namespace listing_changes_test {

using namespace tessaly;
using namespace tessaly::test;

using Lines = ListingLines;
using test::ChangeInstruction, test::ChangePixel, test::InsertLine, test::RenameGame, test::Replace, test::WordLine;
constexpr std::uint64_t kScreen2 = test::kChangedScreen2;
Bytes BaseGame() { return test::ChangesBaseGame(); }
Lines Split(const std::string& text) { return test::SplitLines(text); }
std::string Join(const Lines& lines) { return test::JoinLines(lines); }

struct ChangesCase {
    const char* name;
    std::function<void(Lines&)> edit;
    std::vector<std::string> expected;  // id and kind of each change, in order
};
void PrintTo(const ChangesCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> IdsAndKinds(const ListingChanges& changes) {
    static constexpr const char* kKinds[] = {"header", "code", "data", "folded"};
    std::vector<std::string> out;
    for (const ListingChange& c : changes.changes) out.push_back(c.id + " " + kKinds[static_cast<int>(c.kind)]);
    return out;
}

const std::vector<ChangesCase>& Cases() {
    static const std::vector<ChangesCase> cases = {
        {"Unchanged", [](Lines&) {}, {}},
        {"ChangedInstruction", ChangeInstruction, {"C0001 code"}},
        {"InsertedLine", InsertLine, {"I0004 code", "FH folded", "FB folded"}},
        {"TwoInsertedLinesAreOneChange",
         [](Lines& l) {
             InsertLine(l);
             InsertLine(l);
         },
         {"I0004 code", "FH folded", "FB folded"}},
        {"RemovedLine",
         [](Lines& l) { l.erase(l.begin() + WordLine(l, 2)); },
         {"R0002 code", "FH folded", "FB folded"}},
        // The edited line keeps its word column, the typed one has none: they are told apart by it.
        {"InsertedBeforeAChangedLine",
         [](Lines& l) {
             Replace(l[WordLine(l, 2)], "ADD     r0,r1", "ADD     r2,r3");
             l.insert(l.begin() + WordLine(l, 2), "        ADD     r2,r3");
         },
         {"I0002 code", "C0002 code", "FH folded", "FB folded"}},
        {"InsertedAfterAChangedLine",
         [](Lines& l) {
             Replace(l[WordLine(l, 2)], "ADD     r0,r1", "ADD     r2,r3");
             l.insert(l.begin() + WordLine(l, 2) + 1, "        ADD     r2,r3");
         },
         {"C0002 code", "I0003 code", "FH folded", "FB folded"}},
        // The branch's form stays; its target is another word now.
        {"RetargetedBranch", [](Lines& l) { Replace(l[WordLine(l, 0)], "LB:0003", "LB:0005"); }, {"C0000 code"}},
        {"RenamedGame", RenameGame, {"H08 header"}},
        {"OnePixel", ChangePixel, {Format("D%06llX data", (unsigned long long)(kScreen2 + 10))}},
        {"AllFour",
         [](Lines& l) {
             ChangeInstruction(l);
             InsertLine(l);
             RenameGame(l);
             ChangePixel(l);
         },
         {"H08 header", "C0001 code", "I0004 code", Format("D%06llX data", (unsigned long long)(kScreen2 + 10)),
          "FH folded", "FB folded"}},
    };
    return cases;
}

class ListingChangesTable : public ::testing::TestWithParam<ChangesCase> {
protected:
    const Bytes base = BaseGame();
    const std::string baseListing = BuildListing(base);
    std::string Edited() const {
        Lines lines = Split(baseListing);
        GetParam().edit(lines);
        return Join(lines);
    }
};

TEST_P(ListingChangesTable, ListsEachEditOnceAndFoldsWhatFollows) {
    const ListingChanges changes = CompareListing(base, Edited());
    ASSERT_TRUE(changes.compiled);
    EXPECT_EQ(IdsAndKinds(changes), GetParam().expected);
    for (const ListingChange& c : changes.changes)
        if (c.kind != ChangeKind::Folded) {
            EXPECT_FALSE(c.lines.empty()) << c.id;
        }
}

// The window prepares the base once and compares each state of its text
// against it: the base must come out of a comparison as it went in.
TEST_P(ListingChangesTable, APreparedBaseServesEveryComparison) {
    const std::shared_ptr<const ChangeBase> prepared = PrepareChangeBase(base);
    const std::string edited = Edited();
    EXPECT_EQ(IdsAndKinds(ChangesOf(*CompareWithBase(prepared, edited))), GetParam().expected);
    EXPECT_TRUE(ChangesOf(*CompareWithBase(prepared, baseListing)).changes.empty());
    const std::shared_ptr<const ChangeComparison> again = CompareWithBase(prepared, edited);
    EXPECT_EQ(IdsAndKinds(ChangesOf(*again)), GetParam().expected);

    std::vector<ListingEdit> edits;
    std::string error;
    ASSERT_TRUE(ReversalEdits(*again, {"all"}, edits, error)) << error;
    for (std::size_t k = 1; k < edits.size(); ++k) EXPECT_LE(edits[k - 1].end, edits[k].begin) << "edit " << k;
    EXPECT_EQ(CompileSource(ApplyListingEdits(edited, edits)).image, CompileSource(baseListing).image);
}

TEST_P(ListingChangesTable, RevertingAllCompilesToTheBaseListingsGame) {
    const std::string edited = Edited();
    std::string reverted, error;
    ASSERT_TRUE(RevertChanges(base, edited, CompareListing(base, edited), {"all"}, reverted, error)) << error;
    EXPECT_EQ(CompileSource(reverted).image, CompileSource(baseListing).image);
}

// Taking one change back leaves exactly the others, and lines no change stands on as they were.
TEST_P(ListingChangesTable, RevertingOneLeavesTheOthers) {
    const std::string edited = Edited();
    const ListingChanges changes = CompareListing(base, edited);
    for (const ListingChange& c : changes.changes) {
        if (c.kind == ChangeKind::Folded) continue;
        std::string reverted, error;
        ASSERT_TRUE(RevertChanges(base, edited, changes, {c.id}, reverted, error)) << c.id << ": " << error;
        std::vector<std::string> others;
        for (const ListingChange& o : changes.changes)
            if (o.id != c.id && o.kind != ChangeKind::Folded) others.push_back(o.id);
        std::vector<std::string> left;
        for (const ListingChange& o : CompareListing(base, reverted).changes)
            if (o.kind != ChangeKind::Folded) left.push_back(o.id);
        EXPECT_EQ(left, others) << "after taking back " << c.id;
        const Lines before = Split(edited), after = Split(reverted);
        if (before.size() != after.size()) continue;
        for (std::size_t i = 0; i < before.size(); ++i)
            if (std::find(c.lines.begin(), c.lines.end(), i + 1) == c.lines.end()) {
                EXPECT_EQ(before[i], after[i]) << "line " << i + 1 << " after taking back " << c.id;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, ListingChangesTable, ::testing::ValuesIn(Cases()), NameOfRow());

TEST(ListingChanges, PlacesAndLinesOfTheFourEdits) {
    const Bytes base = BaseGame();
    Lines lines = Split(BuildListing(base));
    const std::size_t changedLine = WordLine(lines, 1) + 1, inserted = WordLine(lines, 3) + 2;  // counted from 1
    ChangeInstruction(lines);
    InsertLine(lines);
    RenameGame(lines);
    ChangePixel(lines);
    const ListingChanges changes = CompareListing(base, Join(lines));
    ASSERT_EQ(changes.changes.size(), 6u);
    const ListingChange& name = changes.changes[0];
    EXPECT_EQ(name.place, "PROGRAMM-NAME");
    EXPECT_EQ(name.lines, std::vector<std::size_t>{2});
    const ListingChange& insert = changes.changes[2];
    EXPECT_EQ(insert.edit, CodeEdit::Inserted);
    EXPECT_EQ(insert.text, "code: 1 word inserted after 0003: ADD     r2,r3 (8023)");
    EXPECT_EQ(insert.lines, std::vector<std::size_t>{inserted});
    const ListingChange& changed = changes.changes[1];
    EXPECT_EQ(changed.oldWords, std::vector<std::uint16_t>{0x8012});
    EXPECT_EQ(changed.newWords, std::vector<std::uint16_t>{0x8033});
    EXPECT_EQ(changed.lines, std::vector<std::size_t>{changedLine});
    const ListingChange& pixel = changes.changes[3];
    ASSERT_TRUE(pixel.region && pixel.region->pixels);
    EXPECT_EQ(pixel.region->name, "screen image 2");
    EXPECT_EQ(pixel.region->pixels->left, 1);
    EXPECT_EQ(pixel.region->pixels->top, 1);
    EXPECT_EQ(changes.changes[4].folded.front(), "CODE-SIZE (X - A0H / 2)");
    EXPECT_EQ(changes.changes[5].folded, std::vector<std::string>{"0004"});  // BZ to word 3 stays before the insertion
}

// Words that never come back from the base's own listing are counted, never listed as changes.
TEST(ListingChanges, WordsThatDoNotComeBackAreNoChange) {
    GameSpec g = ComparedGameSpec();
    g.code = {0x8000, 0x4A00, 0xF123, 0x8000};  // two illegal words: they come back as NOP
    const Bytes base = BuildGame(g);
    const ListingChanges changes = CompareListing(base, BuildListing(base));
    ASSERT_TRUE(changes.compiled);
    EXPECT_EQ(changes.baseWordsNotComingBack, 2u);
    EXPECT_TRUE(changes.changes.empty());
}

TEST(ListingChanges, RefusesWhatItCannotDo) {
    const Bytes base = BaseGame();
    Lines lines = Split(BuildListing(base));
    Replace(lines[WordLine(lines, 2)], "ADD     r0,r1", "ADD     r99,r1");
    const ListingChanges broken = CompareListing(base, Join(lines));
    EXPECT_FALSE(broken.compiled);
    ASSERT_FALSE(broken.messages.empty());
    EXPECT_EQ(broken.messages.front().rfind("Li:", 0), 0u) << broken.messages.front();

    lines = Split(BuildListing(base));
    ChangeInstruction(lines);
    const std::string edited = Join(lines);
    const ListingChanges changes = CompareListing(base, edited);
    std::string reverted, error;
    EXPECT_FALSE(RevertChanges(base, edited, changes, {"C0001", "X1"}, reverted, error));
    EXPECT_EQ(error, "no change has the id X1");

    // A data line more in the second segment changes its length: its digits cannot simply be written back.
    lines = Split(BuildListing(base));
    const auto last = std::find_if(lines.rbegin(), lines.rend(),
                                   [](const std::string& l) { return l.find("ROCK") != std::string::npos; });
    lines.insert(last.base() - 1, "00000000 = 000000] =DATA]        GROWN                          &H00   ");
    const std::string grown = Join(lines);
    const ListingChanges grew = CompareListing(base, grown);
    ASSERT_TRUE(grew.compiled);
    ASSERT_EQ(grew.changes.size(), 2u);  // data segment 2, and the ROCK pointer that moved with it
    EXPECT_FALSE(RevertChanges(base, grown, grew, {grew.changes[1].id}, reverted, error));
    EXPECT_NE(error.find("changed its length"), std::string::npos) << error;
}

// Past the distance the alignment keeps its steps for, the code that differs
// is taken word by word: every word one change, none lost.
TEST(ListingChanges, CodeRewrittenWholeIsOneChangePerWord) {
    GameSpec g = ComparedGameSpec();
    g.code.assign(5000, 0x8000);
    const Bytes base = BuildGame(g);
    std::string listing = BuildListing(base);
    for (std::size_t at = listing.find("ADD     r0,r0"); at != std::string::npos;
         at = listing.find("ADD     r0,r0", at))
        listing.replace(at, 13, "ADD     r1,r2");
    const ListingChanges changes = CompareListing(base, listing);
    ASSERT_TRUE(changes.compiled);
    ASSERT_EQ(changes.changes.size(), 5000u);
    EXPECT_EQ(changes.changes.back().id, "C1387");
    EXPECT_TRUE(std::all_of(changes.changes.begin(), changes.changes.end(),
                            [](const ListingChange& c) { return c.edit == CodeEdit::Changed; }));
}

}  // namespace listing_changes_test
