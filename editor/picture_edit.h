// The window's picture commands without the window: a picture of the listing
// being edited taken out as RGBA, and a PNG taken into it as a rewrite of the
// data lines that hold the picture's bytes.
#pragma once

#include <string>
#include <string_view>

#include "editor/listing_edit.h"
#include "rkp/picture_import.h"
#include "rkp/pixel_view.h"

namespace tessaly {

// The picture as the listing compiles, transparency kept, for export and the
// full-size view. Fails with a message when the listing does not compile or
// the game has no such picture.
bool ListingPicture(std::string_view listing, PictureSlot slot, RgbaImage& image, std::string& error);

struct ListingImport {
    ListingEdit edit;    // the data lines to replace
    Bytes game;          // what the edited listing compiles to
    std::string report;  // the import's report, naming the PNG by source
};

// Compiles the listing, converts png into the picture's bytes and rewrites the
// data lines holding them, found where their bytes compile to. error holds
// the reason of a refusal: a text that does not compile, a picture the game
// cannot take, bytes that lie on no plain data line.
bool ImportIntoListing(std::string_view listing, PictureSlot slot, ByteView png, const std::string& source,
                       ListingImport& result, std::string& error);

// The same for a view of what the listing compiles to (rkp/pixel_view): its
// refusals, its report, and only the view's bytes rewritten.
bool ImportViewIntoListing(std::string_view listing, const PixelView& view, ByteView png, const std::string& source,
                           ListingImport& result, std::string& error);

}  // namespace tessaly
