// rkptool find, run in-process: the hit lines and the count, the exit status
// of each outcome, the JSON document, the words a pattern covers, and the
// refusals. The file faults are in the one table of tests/cli/cli_batch_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "rkp/listing.h"
#include "support/game_builder.h"
#include "support/game_fixtures.h"
#include "support/temp_folder.h"
#include "support/tool_process.h"

// Named, not anonymous: the test files are compiled as one unit.
namespace find_command_test {

namespace fs = std::filesystem;
using namespace tessaly;
using namespace tessaly::test;

class RkptoolFind : public ::testing::Test {
protected:
    TempFolder folder{std::string("find-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    const fs::path dir = folder.path;
    void SetUp() override {
        // MOVL r12,#00H; CALL to word 2; CMP r2,+0; BZ to word 4; illegal; NOP; CALL r0 (as A700 is).
        GameSpec g;
        g.code = {0x2C00, 0x1001, 0xA120, 0x4001, 0x4A00, 0xCF00, 0xA705};
        g.segments = {Sequence(8)};
        const Bytes game = BuildGame(g);
        WriteFile(dir / "game.rkp", game);
        const std::string listing = BuildListing(game);
        WriteFile(dir / "game.lst", Bytes(listing.begin(), listing.end()));
    }
    std::string P(const std::string& name) const { return (dir / name).string(); }
    ToolRun Find(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"find"};
        all.insert(all.end(), args.begin(), args.end());
        return RunRkptoolInProcess(all);
    }
};

TEST_F(RkptoolFind, OneLineAHitThenTheCount) {
    const ToolRun r = Find({P("game.rkp"), "call * | cmp r?,+? ; b*"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "0002       164  A120  CMP     r2,+0\n"
              "1 hit\n");
    const ToolRun all = Find({P("game.rkp"), "NOP*"});
    EXPECT_EQ(all.out,
              "0004       168  4A00  NOP   (->ILLEGALER COMMAND!!)\n"
              "0005       170  CF00  NOP\n"
              "2 hits\n");
}

TEST_F(RkptoolFind, AListingIsSearchedAsItReads) {
    // Its own listing reads as the game, also where a word compiles to another
    // of the same text (A705 to A700) or an illegal one to NOP.
    for (const std::string pattern : {"*", "CALL LB:0002*", "w:?0??", "CMP * ; BZ*", "NOP (*", "w:A705"}) {
        const ToolRun game = Find({P("game.rkp"), pattern}), listing = Find({P("game.lst"), pattern});
        EXPECT_EQ(listing.status, game.status) << pattern;
        EXPECT_EQ(listing.out, game.out) << pattern;
        EXPECT_EQ(listing.err, "") << pattern;
    }
    // A line whose text was edited is what it compiles to; its bytes column no longer counts.
    std::string listing = BuildListing(ReadFileBytes(dir / "game.rkp"));
    const std::size_t illegal = listing.find("NOP   (->ILLEGALER COMMAND!!)");
    ASSERT_NE(illegal, std::string::npos);
    listing.replace(illegal, 30, "NOP                           ");
    WriteFile(dir / "edited.lst", Bytes(listing.begin(), listing.end()));
    EXPECT_EQ(Find({P("edited.lst"), "w:4A00"}).status, 1);
    EXPECT_EQ(Find({P("edited.lst"), "w:CF00"}).out,
              "0004       168  CF00  NOP\n"
              "0005       170  CF00  NOP\n"
              "2 hits\n");
}

TEST_F(RkptoolFind, ExitStatusSaysFoundNoneOrTrouble) {
    WriteFile(dir / "bad.lst", Bytes{'C', 'M', 'P', ' ', 'r', '2', ',', '#', 'z', '\r', '\n'});
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string out, err;  // a part of each
    };
    const std::vector<Row> rows = {
        {{P("game.rkp"), "w:2C00"}, 0, "1 hit\n", ""},
        {{P("game.rkp"), "CALL LB:0009*"}, 1, "0 hits\n", ""},
        {{P("game.rkp"), "w:2C0"}, 2, "", "rkptool: find: the pattern, character 6: w: takes four hex digits"},
        {{P("game.rkp"), "CALL*|"}, 2, "", "character 6: nothing after '|'\n  CALL*|\n       ^\n"},
        {{P("bad.lst"), "*"}, 2, "", "Fehler"},
        {{"--words", "w:2C0?"}, 0, "2C0F  MOVL    r12,#0FH\n16 words\n", ""},
        {{"--words", "FOO"}, 1, "0 words\n", ""},
        {{"--words", "CALL* ; BR*"}, 2, "", "character 7: a sequence covers runs of words"},
        {{"--words", P("game.rkp"), "CALL*"}, 2, "", "--words takes the pattern alone"},
        {{"--words"}, 2, "", "--words needs a PATTERN"},
        {{P("game.rkp")}, 2, "", "needs a FILE and a PATTERN"},
    };
    for (const Row& row : rows) {
        const ToolRun r = Find(row.args);
        EXPECT_EQ(r.status, row.status) << row.args.back() << "\n" << r.err;
        EXPECT_NE(r.out.find(row.out), std::string::npos) << row.args.back() << "\n" << r.out;
        EXPECT_NE(r.err.find(row.err), std::string::npos) << row.args.back() << "\n" << r.err;
        if (row.status == 2) {
            EXPECT_EQ(r.out, "") << row.args.back();
        }
    }
}

TEST_F(RkptoolFind, AListingThatDoesNotCompileSaysWhatAsmSays) {
    WriteFile(dir / "bad.lst", Bytes{'C', 'M', 'P', ' ', 'r', '2', ',', '#', 'z', '\r', '\n'});
    const ToolRun find = Find({P("bad.lst"), "*"});
    const ToolRun assemble = RunRkptoolInProcess({"asm", P("bad.lst"), "-o", P("out.rkp")});
    EXPECT_EQ(find.status, 2);
    EXPECT_NE(assemble.err, "");
    EXPECT_EQ(find.err, assemble.err);
}

TEST_F(RkptoolFind, JsonIsOneDocument) {
    const ToolRun r = Find({P("game.rkp"), "w:2C00 | NOP (*", "--json"});
    EXPECT_EQ(r.status, 0);
    const auto doc = nlohmann::ordered_json::parse(r.out);
    EXPECT_EQ(doc.dump(2) + "\n", r.out);  // the layout of the other commands' documents
    EXPECT_EQ(doc["pattern"], "w:2C00 | NOP (*");
    EXPECT_EQ(doc["count"], 2);
    ASSERT_EQ(doc["hits"].size(), 2u);
    EXPECT_EQ(doc["hits"][0], nlohmann::ordered_json::parse(R"j({"word_address": "0000", "offset": 160, "word": "2C00",
                                                         "text": "MOVL    r12,#00H"})j"));
    EXPECT_EQ(doc["hits"][1]["text"], "NOP   (->ILLEGALER COMMAND!!)");  // no trailing blank

    const ToolRun none = Find({P("game.rkp"), "FOO", "--json"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "{\n  \"pattern\": \"FOO\",\n  \"count\": 0,\n  \"hits\": []\n}\n");

    const ToolRun words = Find({"--words", "BZ LB:???? (+0001)", "--json"});
    const auto list = nlohmann::ordered_json::parse(words.out);
    EXPECT_EQ(list["count"], 1);
    EXPECT_EQ(list["words"][0], nlohmann::ordered_json::parse(R"j({"word": "4001", "text": "BZ      LB:     (+0001)"
})j"));
}

}  // namespace find_command_test
