// The window's import without the window: the rewritten listing compiles to
// the game with only the picture's bytes replaced, or the import is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>

#include "asm/assembler.h"
#include "editor/picture_edit.h"
#include "rkp/listing.h"

namespace tessaly {
namespace {

Bytes DemoGame() {
    std::ifstream in(TESSALY_DEMO_GAME, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What happens to the listing between opening it and the import.
enum class Before { Nothing, CodeLineAdded, CodeLineRemoved };

struct ImportCase {
    const char* name;
    Before before;
    int screen;
    bool samePicture;  // the PNG is the picture as it is
    bool accepted;
    const char* reason;  // part of the refusal
};

void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

// The listing's second code line, once more or not at all: every byte after it moves.
std::string Edited(std::string listing, Before before) {
    if (before == Before::Nothing) return listing;
    const std::size_t code = listing.find("=0001]");
    const std::size_t start = listing.rfind('\n', code) + 1;
    const std::size_t end = listing.find('\n', code) + 1;
    if (before == Before::CodeLineAdded) return listing.insert(start, listing.substr(start, end - start));
    return listing.erase(start, end - start);
}

class ImportIntoListingTest : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportIntoListingTest, ReplacesOnlyThePictureOrRefuses) {
    const ImportCase& c = GetParam();
    const Bytes game = DemoGame();
    const std::string listing = Edited(BuildListing(game), c.before);
    const CompileResult before = CompileSource(listing);
    ASSERT_TRUE(before.success);

    // Where the picture lies in what the edited listing compiles to.
    PicturePlace place;
    std::string error;
    ASSERT_TRUE(LocatePicture(before.image, {c.screen}, place, error)) << error;
    RgbaImage image;
    if (c.samePicture) {
        std::uint64_t missing = 0;
        image = PictureRgba(before.image, place.offset, place.width, place.height, missing);
    } else {
        image = {place.width, place.height, std::vector<std::uint8_t>(place.ByteCount() * 2, 0x5A)};
    }
    Bytes png;
    ASSERT_TRUE(EncodePng(image, png, error)) << error;

    ListingImport result;
    ASSERT_EQ(ImportIntoListing(listing, {c.screen}, png, "new.png", result, error), c.accepted) << error;
    if (!c.accepted) {
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        return;
    }
    Bytes expected = before.image;
    for (std::uint64_t i = 0; i < place.ByteCount(); i += 2) {
        const std::uint16_t word =
            RgbaPixelWord({image.rgba[i * 2], image.rgba[i * 2 + 1], image.rgba[i * 2 + 2], image.rgba[i * 2 + 3]});
        expected[place.offset + i] = static_cast<std::uint8_t>(word >> 8);
        expected[place.offset + i + 1] = static_cast<std::uint8_t>(word);
    }
    const std::string edited = ApplyListingEdit(listing, result.edit);
    const CompileResult after = CompileSource(edited);
    ASSERT_TRUE(after.success);
    EXPECT_EQ(after.image, expected);
    EXPECT_EQ(result.game, expected);
    EXPECT_EQ(edited == listing, c.samePicture);
}

INSTANTIATE_TEST_SUITE_P(
    Listings, ImportIntoListingTest,
    ::testing::Values(ImportCase{"Icon", Before::Nothing, 0, false, true, ""},
                      ImportCase{"Screen5", Before::Nothing, 5, false, true, ""},
                      ImportCase{"SamePictureChangesNoLine", Before::Nothing, 1, true, true, ""},
                      // The lines are found where their bytes compile, whatever their offset columns say.
                      ImportCase{"CodeLineAddedAboveStillLands", Before::CodeLineAdded, 1, false, true, ""},
                      ImportCase{"CodeLineRemovedAboveStillLands", Before::CodeLineRemoved, 0, false, true, ""}),
    [](const ::testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

TEST(ImportIntoListing, ATextThatDoesNotCompileIsRefused) {
    ListingImport result;
    std::string error;
    EXPECT_FALSE(ImportIntoListing("no listing\r\n", kIconSlot, Bytes{}, "icon.png", result, error));
    EXPECT_NE(error.find("does not compile"), std::string::npos) << error;
}

// A view in data segment 2 of the sample game, 13 pixels of gray4 a row (a
// half byte over), with a code line added above it: only the view's bits
// change in the game the rewritten listing compiles to.
TEST(ImportViewIntoListing, RewritesOnlyTheViewsBytes) {
    const std::string listing = Edited(BuildListing(DemoGame()), Before::CodeLineAdded);
    const CompileResult before = CompileSource(listing);
    ASSERT_TRUE(before.success);
    const PixelView view{ReadSegmentPointers(before.image).entry[kPointerFirstSegment + 1], 13, 20, ViewFormat::Gray4};
    std::uint64_t missing = 0;
    RgbaImage image = ViewRgba(before.image, view, missing);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        if (i % 12 == 0) image.rgba[i] = image.rgba[i + 1] = image.rgba[i + 2] = 0xFF - image.rgba[i];
    Bytes png;
    std::string error;
    ASSERT_TRUE(EncodePng(image, png, error)) << error;
    ListingImport result;
    ASSERT_TRUE(ImportViewIntoListing(listing, view, png, "view.png", result, error)) << error;
    EXPECT_EQ(result.report.rfind("view.png: gray4 view, 13 \u00D7 20 at ", 0), 0u) << result.report;

    const CompileResult after = CompileSource(ApplyListingEdit(listing, result.edit));
    ASSERT_TRUE(after.success);
    EXPECT_EQ(after.image, result.game);
    ASSERT_EQ(after.image.size(), before.image.size());
    for (std::uint64_t i = 0; i < after.image.size(); ++i) {
        const bool inView = i >= view.offset && i < view.offset + view.ByteCount();
        const bool lastOfRow = inView && (i - view.offset) % view.RowBytes() == view.RowBytes() - 1;
        const std::uint8_t kept = !inView ? 0xFF : lastOfRow ? 0x0F : 0x00;  // the bits that must stay
        ASSERT_EQ(after.image[i] & kept, before.image[i] & kept) << "byte " << i;
    }
    EXPECT_NE(after.image, before.image);
    EXPECT_EQ(ViewRgba(after.image, view, missing).rgba, image.rgba);

    EXPECT_FALSE(ImportViewIntoListing(listing, {0x100, 13, 20, ViewFormat::Gray4}, png, "view.png", result, error));
    EXPECT_EQ(error.rfind("view.png: the view (bytes 000100h", 0), 0u) << error;
}

}  // namespace
}  // namespace tessaly
