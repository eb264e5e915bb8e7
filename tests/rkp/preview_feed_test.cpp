// The previews fed from a game without writing its listing, as the window
// redraws them after an import: the same calls a listing makes, with icon
// rows that hold exactly the bytes the listing's icon lines list, also for
// games whose icon pointer lies where no icon can be.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "io/hex_digits.h"
#include "rkp/listing.h"
#include "rkp/listing_columns.h"
#include "support/game_fixtures.h"
#include "support/listing_lines.h"
#include "support/table_rows.h"

namespace {

using namespace tessaly;
using namespace tessaly::test;

// Every call an observer receives, as text: the icon rows by their place in the file.
struct FeedRecord {
    std::vector<std::string> calls;
    Bytes iconBytes;

    ListingObserver Observer(ByteView file) {
        ListingObserver observer;
        observer.iconBegin = [this] { calls.push_back("icon begin"); };
        observer.iconRow = [this, file](int row, ByteView bytes) {
            const auto at = bytes.empty() ? file.size() : static_cast<std::size_t>(bytes.data() - file.data());
            calls.push_back("row " + std::to_string(row) + " at " + std::to_string(at) + " size " +
                            std::to_string(bytes.size()));
            iconBytes.insert(iconBytes.end(), bytes.begin(), bytes.end());
        };
        observer.iconEnd = [this] { calls.push_back("icon end"); };
        observer.screens = [this, file](ByteView whole, std::uint16_t width, std::uint16_t height,
                                        std::uint32_t first) {
            calls.push_back("screens " + std::to_string(width) + "x" + std::to_string(height) + " from " +
                            std::to_string(first) + (whole.data() == file.data() ? " of the file" : " elsewhere"));
        };
        return observer;
    }
};

// The bytes the listing's icon lines show.
Bytes ListedIconBytes(const std::string& listing) {
    Bytes bytes;
    for (const std::string& line : Lines(listing)) {
        if (!ListingField(line, kTextColumn).starts_with("ICON-DATA")) continue;
        for (std::size_t at = kBytesAt; at + 1 < line.size() && IsHexDigit(line[at]); at += 2)
            bytes.push_back(static_cast<std::uint8_t>(HexValue(line[at]) * 16 + HexValue(line[at + 1])));
    }
    return bytes;
}

struct FeedCase {
    std::string name;
    std::function<Bytes()> game;
    int iconRows;  // rows fed
};
void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }

Bytes IconGame() { return GameWith(FilledIcon(0x07E0), 4, 2, FiveImages(4, 2)); }

class PreviewFeed : public ::testing::TestWithParam<FeedCase> {};

TEST_P(PreviewFeed, MakesTheCallsOfTheListing) {
    const Bytes game = GetParam().game();
    FeedRecord listed, fed;
    const ListingObserver listing = listed.Observer(game);
    BuildListing(game, &listing);
    FeedPreviews(game, fed.Observer(game));
    EXPECT_EQ(fed.calls, listed.calls);
    EXPECT_EQ(
        std::count_if(fed.calls.begin(), fed.calls.end(), [](const std::string& c) { return c.starts_with("row"); }),
        GetParam().iconRows);
    ASSERT_FALSE(fed.calls.empty());
    EXPECT_TRUE(fed.calls.back().starts_with("screens")) << fed.calls.back();
}

TEST_P(PreviewFeed, IconRowsHoldTheListedIconBytes) {
    const Bytes game = GetParam().game();
    FeedRecord fed;
    FeedPreviews(game, fed.Observer(game));
    EXPECT_EQ(fed.iconBytes, ListedIconBytes(BuildListing(game)));
}

INSTANTIATE_TEST_SUITE_P(
    Games, PreviewFeed,
    ::testing::Values(FeedCase{"IconAfterTheCode", IconGame, 60},
                      FeedCase{"NoIcon", [] { return GameWith(std::nullopt, 4, 2, FiveImages(4, 2)); }, 0},
                      // The listing lists every byte once: the icon rows start after the code.
                      FeedCase{"IconPointerInsideTheCode",
                               [] {
                                   Bytes game = IconGame();
                                   layout::SetPointer(game, kPointerIcon, kHeaderSize + 2);
                                   return game;
                               },
                               60},
                      FeedCase{"IconPointerPastTheEnd",
                               [] {
                                   Bytes game = IconGame();
                                   layout::SetPointer(game, kPointerIcon, static_cast<std::uint32_t>(game.size() + 64));
                                   return game;
                               },
                               60},
                      FeedCase{"FileEndsInsideTheIcon",
                               [] {
                                   Bytes game = IconGame();
                                   game.resize(GetPointer(game, kPointerIcon) + 10 * kIconRowSize + 7);
                                   return game;
                               },
                               60}),
    NameOfRow());

}  // namespace
