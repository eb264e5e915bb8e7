// Writes the seed corpus of every harness from code, so that nothing large is
// kept in the repository: a few generated games (with and without icon,
// segments, branches, loops, illegal and shared-text words, damaged
// pointers), the head of the sample game, their listings, a few
// hand-written sources, and notes texts.
//
//   make_seeds DEMO.rkp OUTDIR     writes OUTDIR/{listing,compile,round_trip,open,patch,png_import,notes,view_import}/*

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "isa/dsp_words.h"
#include "rkp/game_layout.h"
#include "rkp/listing.h"
#include "rkp/patch.h"
#include "tests/support/png_writer.h"

namespace {

namespace fs = std::filesystem;
using tessaly::Bytes;
using tessaly::layout::GameSpec;
using namespace tessaly::dsp;

// Harness input limits (see fuzz/run): a seed above them would be cut anyway.
constexpr std::size_t kMaxGame = 16384;
constexpr std::size_t kMaxText = 32768;

Bytes Sequence(std::size_t count, std::uint8_t first) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

Bytes Icon() {
    Bytes icon;
    for (std::uint32_t i = 0; i < tessaly::kIconSize / 2; ++i)
        tessaly::layout::AppendWord(icon, static_cast<std::uint16_t>(i % 7 ? 0xF81F : 0x07E0));
    return icon;
}

std::vector<std::pair<std::string, Bytes>> Games(const Bytes& demo) {
    std::vector<std::pair<std::string, Bytes>> games;
    games.emplace_back("header_only", tessaly::layout::BuildGame(GameSpec{}));

    GameSpec small;
    small.name = "SMALL";
    small.code = {Branch(Cond::Z, 2), 0x8000, Call(-2)};
    small.segments = {Sequence(33, 0)};
    games.emplace_back("three_words", tessaly::layout::BuildGame(small));

    GameSpec loops;
    loops.name = "LOOPS AND ODD WORDS";
    loops.code = {0x8000,
                  Agn(0, -1),
                  Agn(3, -255),
                  Br(-3),
                  Br(2047),
                  Call(-2048),
                  0xA750,
                  0xBF01,
                  0xBF02,
                  0xCF00,
                  0x4A00,
                  0xB500,
                  0xCF55,
                  Branch(Cond::NC, 127),
                  Branch(Cond::GE, -128),
                  0x4E00,
                  0x0000};
    loops.graphics = Sequence(7, 0x40);
    loops.icon = Icon();
    loops.segments = {std::nullopt, Sequence(32, 1), Bytes{}, Sequence(65, 2)};
    games.emplace_back("loops_icon_segments", tessaly::layout::BuildGame(loops));

    GameSpec noIcon;
    noIcon.code.assign(40, 0x8000);
    noIcon.code[5] = Br(30);
    noIcon.graphics = Sequence(33, 0x80);
    for (int s = 0; s < 14; ++s)
        noIcon.segments.push_back(
            s % 3 == 1 ? std::nullopt
                       : std::optional<Bytes>(Sequence(static_cast<std::size_t>(s * 5), static_cast<std::uint8_t>(s))));
    games.emplace_back("no_icon_all_segments", tessaly::layout::BuildGame(noIcon));

    // Damaged: pointers past the end, DATA-OFFSET claiming millions of words.
    Bytes past = tessaly::layout::BuildGame(small);
    for (int k = 1; k <= 22; ++k)
        tessaly::layout::PutLe32(past, tessaly::PointerFieldOffset(k), 0x7FFFFFF0u + static_cast<std::uint32_t>(k));
    games.emplace_back("pointers_past_end", past);
    Bytes longCode = tessaly::layout::BuildGame(small);
    tessaly::layout::PutLe32(longCode, tessaly::PointerFieldOffset(tessaly::kPointerDataOffset), 10'000'000);
    games.emplace_back("data_offset_millions", longCode);

    if (!demo.empty())
        games.emplace_back(
            "demo_head",
            Bytes(demo.begin(), demo.begin() + static_cast<std::ptrdiff_t>(std::min(demo.size(), kMaxGame))));
    return games;
}

// The listing, cut after the last whole line that fits the text limit.
std::string ListingSeed(const Bytes& game) {
    std::string text = tessaly::BuildListing(game);
    if (text.size() > kMaxText) {
        std::size_t cut = text.rfind("\r\n", kMaxText - 2);
        text.resize(cut == std::string::npos ? 0 : cut + 2);
    }
    return text;
}

const char* const kSources[] = {
    // Hand-written code with labels on their own lines, lower case and single blanks.
    "L:LOOP\r\n add r0,r0\r\n agn0 LB:LOOP\r\n BR LB:LOOP\r\n call r12\r\n RET\r\n RETI\r\n NOP\r\n",
    // Data lines: odd digits, no "&H", an "ADR:" without digits, blanks inside.
    "DATA] &H123\r\nDATA] ADR:009CH &H524F434B\r\ndata] no bytes\r\nDATA] ADR: &H00\r\nDATA] &H 12 34 \r\n",
    // Invalid and out-of-range lines.
    " ADD r0, r0\r\n BZ LB:FAR\r\nL:FAR\r\n MOVH\tr0\r\n\tBR LB:0000\r\n L:ABCDE BR LB:ABCD\r\n",
};

// Notes texts: one of every record, written on the words of the notes
// harness's game (fuzz_checks.h NotesGame: 8000 4002 8000 1FFE 8000 4002 8000
// 1234 8000 4002), some of them moved; one with broken and unknown lines; one
// with CR LF, lower-case digits and a first line lost.
const char* const kNotes[] = {
    "tessaly-notes 1\n"
    "base 14 00000000 tiny.rkp\n"
    "name 0000 ---- 8000 4002 Start\n"
    "comment 0000 ---- 8000 4002 the first word\n"
    "name 0003 8000 1FFE 8000 Back\n"
    "name 0009 8000 1234 8000 Moved\n"
    "comment 0007 8000 4002 ---- the last word, written on another address\n"
    "data header +0008 the game's name\n"
    "data graphics and sound +0002 last byte\n"
    "data icon +1C1F last byte of the icon\n"
    "data screen image 5 +0003 \xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80\ttab\n"
    "data data segment 1 +0003 after the screens\n"
    "view Font data segment 1 +0000 8 4 gray1\n"
    "view Sprite icon +0078 60 2 rgb565be\n"
    "view sprite icon +0000 60 1 gray9\n"
    "data data segment 3 +0004 end\n",
    "tessaly-notes 1\n"
    "base 1 0000000G x\n"
    "name 0001 8000 4002 8000 Start\n"
    "name 0002 4002 8000 1FFE Start\n"
    "name 0002 4002 8000 1FFE Other\n"
    "comment 0002 4002 8000 1FFE ring\x07\n"
    "data code +0000 no\n"
    "data data segment 2 +0 missing\n"
    "# a remark\n"
    "label 0001 Start\n"
    " name 0004 1FFE 8000 4002 Indented\n"
    "tessaly-notes 2\n",
    "\xEF\xBB\xBFname 0005 8000 4002 8000 five\r\n"
    "\r\n"
    "comment 0005 8000 4002 8000 lower\r\r\n"
    "tessaly-notes 1\r\n"
    "base 99999999999 ffffffff a b c\r\n"
    "data data segment 3 +00000004 x",
};

// A patch harness input (see SplitPatchInput): flags, source length, source, patch.
Bytes PatchSeed(const Bytes& source, const Bytes& patch, std::uint8_t flags) {
    Bytes seed{flags, static_cast<std::uint8_t>(source.size()), static_cast<std::uint8_t>(source.size() >> 8)};
    seed.insert(seed.end(), source.begin(), source.end());
    seed.insert(seed.end(), patch.begin(), patch.end());
    return seed;
}

// The same game with a few bytes changed and two more at the end.
Bytes Changed(Bytes game) {
    for (std::size_t i = 7; i < game.size(); i += 211) game[i] ^= 0x21;
    game.push_back(0x52);
    game.push_back(0x4F);
    return game;
}

void Write(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Small PNG files of every colour type and depth, some interlaced, some
// with tRNS.
void WritePngSeeds(const fs::path& dir) {
    using namespace tessaly::test;
    struct Kind {
        int type, depth;
        bool interlaced;
    };
    const Kind kinds[] = {{kGrey, 1, false},      {kGrey, 4, true},      {kGrey, 16, false},   {kRgb, 8, false},
                          {kRgb, 16, true},       {kPalette, 2, false},  {kPalette, 8, true},  {kGreyAlpha, 8, false},
                          {kGreyAlpha, 16, true}, {kRgbAlpha, 8, false}, {kRgbAlpha, 16, true}};
    int n = 0;
    for (const Kind& k : kinds) {
        PngSpec s;
        s.width = 7 + n % 3;
        s.height = 5 + n % 4;
        s.colourType = k.type;
        s.bitDepth = k.depth;
        s.interlaced = k.interlaced;
        const int max = (1 << k.depth) - 1;
        s.samples = [max](int x, int y) {
            return std::array<std::uint16_t, 4>{std::uint16_t((x * 97 + y * 31) & max),
                                                std::uint16_t((x * 13 + y * 7) & max), std::uint16_t((x * y * 5) & max),
                                                std::uint16_t(((x + y) % 3 == 0 ? 0 : max))};
        };
        if (k.type == kPalette)
            for (int e = 0; e <= max; ++e)
                s.palette.insert(s.palette.end(), {std::uint8_t(e * 40), std::uint8_t(255 - e), std::uint8_t(e * 3)});
        if (k.type == kPalette) s.trns = {0, 128};
        if (k.type == kRgb && k.depth == 8) s.trns = {0, 0, 0, 13, 0, 5};
        const Bytes png = MakePng(s);
        Write(dir / ("kind" + std::to_string(++n) + ".png"), png.data(), png.size());
    }
}

// For each format: the format byte, eight bytes for the view and a PNG file;
// the grey ones import into every format, the others into the RGB ones.
void WriteViewSeeds(const fs::path& dir) {
    using namespace tessaly::test;
    const int depths[] = {1, 2, 4, 8, 16};
    for (int format = 0; format < 6; ++format) {
        int n = 0;
        for (const int depth : depths) {
            PngSpec s;
            s.width = 3 + depth % 5;
            s.height = 2 + depth % 3;
            s.colourType = format < 2 && depth >= 8 ? kRgbAlpha : kGrey;
            s.bitDepth = depth;
            const int max = (1 << depth) - 1;
            s.samples = [max](int x, int y) {
                const std::uint16_t v = std::uint16_t((x * 97 + y * 31) & max);
                return std::array<std::uint16_t, 4>{v, std::uint16_t(max - v), v, std::uint16_t(max)};
            };
            const Bytes png = MakePng(s);
            Bytes seed{static_cast<std::uint8_t>(format), 8, 1, 2, 4, 8, 16, 32, 64, 128};
            seed.insert(seed.end(), png.begin(), png.end());
            Write(dir / ("format" + std::to_string(format) + "_" + std::to_string(++n) + ".bin"), seed.data(),
                  seed.size());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds DEMO.rkp OUTDIR\n");
        return 2;
    }
    try {
        Bytes demo;
        if (std::ifstream in(argv[1], std::ios::binary); in) demo.assign(std::istreambuf_iterator<char>(in), {});
        const fs::path out = argv[2];
        for (const char* h :
             {"listing", "compile", "round_trip", "open", "patch", "png_import", "notes", "view_import"})
            fs::create_directories(out / h);

        for (const auto& [name, game] : Games(demo)) {
            Bytes cut(game.begin(), game.begin() + static_cast<std::ptrdiff_t>(std::min(game.size(), kMaxGame)));
            for (const char* h : {"listing", "round_trip", "open"})
                Write(out / h / (name + ".rkp"), cut.data(), cut.size());
            const std::string listing = ListingSeed(game);
            Write(out / "compile" / (name + ".src"), listing.data(), listing.size());

            // Small enough that source and patch stay below the harness's input limit.
            const Bytes source(game.begin(),
                               game.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(game.size(), 4000)));
            const Bytes target = Changed(source);
            const Bytes bps = PatchSeed(source, tessaly::MakeBpsPatch(source, target, name), 1);
            Write(out / "patch" / (name + ".bps"), bps.data(), bps.size());
            const Bytes ips = PatchSeed(source, tessaly::MakeIpsPatch(source, target).patch, 0);
            Write(out / "patch" / (name + ".ips"), ips.data(), ips.size());
            const Bytes shrink = PatchSeed(
                target, tessaly::MakeIpsPatch(target, Bytes(source.begin(), source.begin() + source.size() / 2)).patch,
                0);
            Write(out / "patch" / (name + "_shrink.ips"), shrink.data(), shrink.size());
        }
        int n = 0;
        for (const char* source : kSources) {
            const std::string name = "source" + std::to_string(++n) + ".src";
            Write(out / "compile" / name, source, std::char_traits<char>::length(source));
            Write(out / "open" / name, source, std::char_traits<char>::length(source));
        }
        const std::string tabs = "\tBR\tLB:0000\r\nL:0000\t ADD r0,r0\t\r\n\t\t\r\n";
        Write(out / "open" / "tabs.src", tabs.data(), tabs.size());
        WritePngSeeds(out / "png_import");
        WriteViewSeeds(out / "view_import");
        n = 0;
        for (const char* notes : kNotes)
            Write(out / "notes" / ("notes" + std::to_string(++n) + ".notes"), notes,
                  std::char_traits<char>::length(notes));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
