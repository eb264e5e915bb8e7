// A header field set in a listing: its bytes written into the header line's
// digits, as the header panel does, and the listing compiled. A field the
// table calls computed comes back as asm works it out; every other keeps
// what was written. This holds the table's "computed" column to the assembler.
#include <gtest/gtest.h>

#include <string>

#include "asm/assembler.h"
#include "editor/listing_edit.h"
#include "rkp/header_table.h"
#include "rkp/listing.h"
#include "support/game_builder.h"

namespace {

using namespace tessaly;
using namespace tessaly::test;

// Every pointer present, so that each pointer field has its data line.
Bytes GameWithEveryBlock() {
    GameSpec g;
    g.name = "EVERY BLOCK";
    g.screenWidth = 2;
    g.screenHeight = 2;
    g.code = {0x8000, 0x8000, 0x8000};
    g.icon = FilledIcon(0x001F);
    for (int s = 1; s <= 14; ++s) g.segments.push_back(Sequence(static_cast<std::size_t>(s) + 40));
    return BuildGame(g);
}

Bytes Compiled(const std::string& listing) {
    CompileResult result = CompileSource(listing);
    EXPECT_TRUE(result.success);
    return result.image;
}

TEST(HeaderFieldEdit, ComputedFieldsComeBackAsAsmWorksThemOut) {
    const Bytes game = GameWithEveryBlock();
    const std::string listing = BuildListing(game);
    ASSERT_EQ(Compiled(listing), game);
    for (const HeaderFieldRow& row : ReadHeaderTable(game).fields) {
        Bytes changed = row.bytes;
        changed.back() ^= 0x01;  // the last byte: the signature's first five stay
        ListingEdit edit;
        std::string error;
        ASSERT_TRUE(RewriteDataLines(listing, BuildSourceMap(listing), row.offset, changed, edit, error))
            << row.name << ": " << error;
        const Bytes image = Compiled(ApplyListingEdit(listing, edit));
        const Bytes after(image.begin() + row.offset, image.begin() + row.offset + row.width);
        EXPECT_EQ(after, row.computedBy.empty() ? changed : row.bytes) << row.name;
    }
}

// The panel's whole road for a rename: encode the value, write the bytes into
// the listing, compile; only PROGRAMM-NAME differs from the game.
TEST(HeaderFieldEdit, ARenameChangesOnlyTheName) {
    const Bytes game = GameWithEveryBlock();
    const std::string listing = BuildListing(game);
    std::string error;
    const std::optional<FieldSetting> setting = ReadFieldSetting("programm-name=Caf\xC3\xA9", error);
    ASSERT_TRUE(setting.has_value()) << error;
    const std::optional<Bytes> bytes = EncodeFieldValue(setting->field, setting->value, error);
    ASSERT_TRUE(bytes.has_value()) << error;
    const std::uint32_t offset = HeaderFields()[kFieldProgramName].offset;
    ListingEdit edit;
    ASSERT_TRUE(RewriteDataLines(listing, BuildSourceMap(listing), offset, *bytes, edit, error)) << error;
    Bytes expected = game;
    std::copy(bytes->begin(), bytes->end(), expected.begin() + offset);
    EXPECT_EQ(Compiled(ApplyListingEdit(listing, edit)), expected);
    EXPECT_EQ(std::string(expected.begin() + offset, expected.begin() + offset + 4), "Caf\xE9");
}

}  // namespace
