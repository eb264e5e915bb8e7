// Every input a fuzz harness once failed on, replayed through the same check
// the harness makes (fuzz/fuzz_checks.h). A new finding is added by copying
// its input into fuzz/regressions/HARNESS/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/fuzz_checks.h"
#include "support/game_fixtures.h"

namespace {

namespace fs = std::filesystem;
using tessaly::Bytes;

// The build supplies this path through a macro; each harness keeps its kept inputs in a
// subdirectory under its own name.
const fs::path kRegressions = TESSALY_FUZZ_REGRESSIONS;

using tessaly::test::ReadFileBytes;

// An empty string means the check passed. Some inputs are shaped first: listing inputs get the
// signature put in front, PNG inputs have their checksums fixed, and the compile and notes checks
// read the bytes as text. A name with no check returns a message, so it can never pass silently.
std::string CheckFor(const std::string& harness, const Bytes& input) {
    if (harness == "listing") return tessaly::fuzz::CheckListing(tessaly::fuzz::WithSignature(input));
    if (harness == "compile")
        return tessaly::fuzz::CheckCompile({reinterpret_cast<const char*>(input.data()), input.size()});
    if (harness == "round_trip") return tessaly::fuzz::CheckRoundTrip(input);
    if (harness == "open") return tessaly::fuzz::CheckOpen(input);
    if (harness == "patch") return tessaly::fuzz::CheckPatch(input);
    if (harness == "png_import") return tessaly::fuzz::CheckPngImport(tessaly::fuzz::WithPngChecksumsFixed(input));
    if (harness == "notes")
        return tessaly::fuzz::CheckNotes({reinterpret_cast<const char*>(input.data()), input.size()});
    if (harness == "view_import") return tessaly::fuzz::CheckViewImport(input);
    return "unknown harness " + harness;
}

TEST(FuzzRegressions, EveryKeptInputPassesItsHarnessCheck) {
    ASSERT_TRUE(fs::is_directory(kRegressions)) << kRegressions;
    int replayed = 0;
    // Only these names are replayed, so a subdirectory under any other name is ignored.
    for (const char* harness :
         {"listing", "compile", "round_trip", "open", "patch", "png_import", "notes", "view_import"}) {
        const fs::path dir = kRegressions / harness;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (!entry.is_regular_file()) continue;
            EXPECT_EQ(CheckFor(harness, ReadFileBytes(entry.path())), "") << entry.path();
            ++replayed;
        }
    }
    // Fails when the directory tree holds no files at all, so a wrong or empty path cannot pass
    // with nothing checked.
    EXPECT_GT(replayed, 0);
}

// The checks themselves must catch what they are there for, or a replay that
// passes means nothing.
TEST(FuzzRegressions, ChecksRejectWhatTheyGuardAgainst) {
    using namespace tessaly::fuzz;
    // The smallest laid-out game and its untouched listing set the baseline: this pair passes, and
    // each damaged copy below must not.
    const Bytes header = ShapeAsGame(Bytes{});
    ASSERT_TRUE(IsLaidOutAsFormat(header));
    std::string listing = tessaly::BuildListing(header);
    EXPECT_EQ(CheckListingText(header, listing), "");

    std::string wrongByte = listing;
    // The two characters after "&H" are skipped and the next digit becomes '6', so the listed
    // bytes no longer match the file.
    wrongByte[wrongByte.find("&H524B") + 2] = '6';
    EXPECT_NE(CheckListingText(header, wrongByte), "");
    std::string strayLabel = listing;
    strayLabel.replace(strayLabel.find("PROGRAMM"), 6, "L:0000");
    EXPECT_NE(CheckListingText(header, strayLabel), "");
    // Cutting the last two characters drops the final line ending.
    EXPECT_NE(CheckListingText(header, listing.substr(0, listing.size() - 2)), "");

    Bytes damaged = header;
    damaged[tessaly::kPointerTableOffset] = 1;  // CODE-SIZE claims a word that is not there
    EXPECT_FALSE(IsLaidOutAsFormat(damaged));

    bool refused = false;
    // One code word is put in after the header, and the code size, data offset and end mark
    // pointers are moved to match. The round-trip prediction must refuse this file, yet
    // CheckRoundTrip must still accept it.
    Bytes loop = ShapeAsGame(Bytes{});
    loop.insert(loop.begin() + 160, {0x4E, 0x00});
    SetPointer(loop, tessaly::kPointerCodeSize, 1);
    SetPointer(loop, tessaly::kPointerDataOffset, 162);
    SetPointer(loop, tessaly::kPointerRock, 162);
    ASSERT_TRUE(IsLaidOutAsFormat(loop));
    ExpectedAfterRoundTrip(loop, refused);
    EXPECT_TRUE(refused);
    EXPECT_EQ(CheckRoundTrip(loop), "");

    const tessaly::Bytes& game = NotesGame();
    const tessaly::NotesFile notes =
        tessaly::ReadNotes("tessaly-notes 1\nname 0002 4002 8000 1FFE Loop\ncomment 0002 4002 8000 1FFE back\n");
    const tessaly::NotesPlacement right = tessaly::PlaceNotes(notes, game);
    ASSERT_EQ(CheckNotesPlacement(notes, game, right), "");
    tessaly::NotesPlacement otherWord = right;
    otherWord.places[0].wordAddress = 4;  // 8000, as at 0002, but its neighbours are not
    otherWord.places[0].offset += 4;
    otherWord.places[0].moved = true;
    EXPECT_NE(CheckNotesPlacement(notes, game, otherWord), "");
    tessaly::NotesPlacement withoutReason = right;
    // Marking a note as not placed, with nothing else changed, must be caught.
    withoutReason.places[1].placed = false;
    EXPECT_NE(CheckNotesPlacement(notes, game, withoutReason), "");
}

}  // namespace
