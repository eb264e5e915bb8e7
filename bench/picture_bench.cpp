// Taking a PNG picture into the sample game's listing, as the window does on
// an import: one screen image's data lines rewritten (the target is 50 ms).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "editor/listing_edit.h"
#include "rkp/listing.h"
#include "rkp/picture_import.h"
#include "rkp/png_codec.h"

namespace {

using namespace tessaly;

struct Inputs {
    Bytes game;
    std::string listing;
    Bytes png;  // screen image 3, every pixel changed
    PicturePlace place;
};

const Inputs& SampleGame() {
    static const Inputs inputs = [] {
        Inputs in;
        std::ifstream file(TESSALY_DEMO_GAME, std::ios::binary);
        in.game.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        in.listing = BuildListing(in.game);
        std::string error;
        LocatePicture(in.game, {3}, in.place, error);
        std::uint64_t missing = 0;
        RgbaImage image = PictureRgba(in.game, in.place.offset, in.place.width, in.place.height, missing);
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i] ^= 0x80;
        EncodePng(image, in.png, error);
        return in;
    }();
    return inputs;
}

void BM_RewriteOneScreensLines(benchmark::State& state) {
    const Inputs& in = SampleGame();
    const Bytes bytes(in.place.ByteCount(), 0x5A);
    const SourceMap map = BuildSourceMap(in.listing);  // the editor keeps it up to date as the text changes
    for (auto _ : state) {
        ListingEdit edit;
        std::string error;
        if (!RewriteDataLines(in.listing, map, in.place.offset, bytes, edit, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(edit.text.data());
    }
}
BENCHMARK(BM_RewriteOneScreensLines)->Unit(benchmark::kMillisecond);

// The whole step: decode the PNG, convert it, rewrite the lines.
void BM_ImportOneScreenIntoTheListing(benchmark::State& state) {
    const Inputs& in = SampleGame();
    const SourceMap map = BuildSourceMap(in.listing);
    for (auto _ : state) {
        PictureImport import;
        ListingEdit edit;
        std::string error;
        if (!ImportPicture(in.game, {3}, in.png, import, error) ||
            !RewriteDataLines(in.listing, map, import.place.offset, import.pictureBytes, edit, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(edit.text.data());
    }
}
BENCHMARK(BM_ImportOneScreenIntoTheListing)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
void BM_DecodeScreenPng(benchmark::State& state) {
    const Inputs& in = SampleGame();
    for (auto _ : state) {
        PngDecode d = DecodePng(in.png, 320, 240);
        benchmark::DoNotOptimize(d.image.rgba.data());
    }
}
BENCHMARK(BM_DecodeScreenPng)->Unit(benchmark::kMillisecond);
}  // namespace
