/*
 * Timings, with Google Benchmark, of building the opcode tables, comparing and patching a 16 MiB
 * game pair, and placing, writing and reading a notes file. Each input set is built once in a
 * function-local static on first use, so its cost stays out of every timed loop and the benchmarks
 * sharing it reuse it. Games are made by layout::BuildGame from a list of code words and data
 * segments, filled from fixed-seed generators so that every run times the same bytes.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "isa/opcode_table.h"

// Runs at every start of both programs.
static void BM_BuildOpcodeTables(benchmark::State& state) {
    // The tables object is created once, outside the loop, and rebuilt in place each iteration, so
    // only the building is timed; DoNotOptimize on sortedCount keeps the build from being dropped.
    auto tables = std::make_unique<tessaly::OpcodeTables>();
    for (auto _ : state) {
        tessaly::BuildOpcodeTables(*tables);
        benchmark::DoNotOptimize(tables->sortedCount);
    }
}
BENCHMARK(BM_BuildOpcodeTables)->Unit(benchmark::kMillisecond);

// ---- comparing games and patch files ------------------------------------------
// A 16 MiB game and a copy with 3,000 scattered changes (a quarter in the code),
// the in-process counterpart of the rkptool timings in run_benchmarks.sh.

#include "bench/random.h"
#include "rkp/game_diff.h"
#include "rkp/game_layout.h"
#include "rkp/patch.h"

namespace {

struct GamePair {
    tessaly::Bytes old, changed;
};

const GamePair& BigPair() {
    static const GamePair pair = [] {
        // A fixed seed gives the same game and changes on every run.
        tessaly::bench::Random r{0x243F6A8885A308D3ull};
        tessaly::layout::GameSpec g;
        for (int i = 0; i < 65536; ++i)
            g.code.push_back(static_cast<std::uint16_t>(0x8000 | tessaly::bench::Below(r, 0x1000)));
        // The noise size is 16 MiB (16,777,216 bytes) less the header, the 131,072 bytes of 65,536
        // code words and four bytes more.
        tessaly::Bytes noise((16u << 20) - tessaly::kHeaderSize - 2 * 65536 - 4);
        // Each noise byte is the top byte of a 64-bit draw.
        for (auto& b : noise) b = static_cast<std::uint8_t>(tessaly::bench::Next(r) >> 56);
        g.segments.push_back(std::move(noise));
        GamePair p;
        p.old = tessaly::layout::BuildGame(g);
        p.changed = p.old;
        // Every fourth change, 750 of the 3,000, flips bits in the second byte of a random code
        // word; the rest fall after the code, at the header plus 131,072 plus a draw taken modulo
        // the old size less 131,236.
        for (int i = 0; i < 3000; ++i) {
            const std::size_t at =
                i % 4 == 0
                    ? tessaly::kHeaderSize + 2 * static_cast<std::size_t>(tessaly::bench::Below(r, 65536)) + 1
                    : tessaly::kHeaderSize + 2 * 65536 + tessaly::bench::Next(r) % (p.old.size() - 2 * 65536 - 164);
            // XOR with 0x11 always alters the byte it touches.
            p.changed[at] ^= 0x11;
        }
        return p;
    }();
    return pair;
}

}  // namespace

static void BM_DiffGames16MiB(benchmark::State& state) {
    const GamePair& p = BigPair();
    for (auto _ : state) benchmark::DoNotOptimize(tessaly::DiffGames(p.old, p.changed));
}
BENCHMARK(BM_DiffGames16MiB)->Unit(benchmark::kMillisecond);

static void BM_MakeBpsPatch16MiB(benchmark::State& state) {
    const GamePair& p = BigPair();
    for (auto _ : state) benchmark::DoNotOptimize(tessaly::MakeBpsPatch(p.old, p.changed));
}
BENCHMARK(BM_MakeBpsPatch16MiB)->Unit(benchmark::kMillisecond);

static void BM_ApplyBpsPatch16MiB(benchmark::State& state) {
    const GamePair& p = BigPair();
    // The patch is made once, outside the loop, so only applying it is timed.
    const tessaly::Bytes patch = tessaly::MakeBpsPatch(p.old, p.changed);
    for (auto _ : state) benchmark::DoNotOptimize(tessaly::ApplyPatch(p.old, patch));
}
BENCHMARK(BM_ApplyBpsPatch16MiB)->Unit(benchmark::kMillisecond);

static void BM_ApplyIpsPatch16MiB(benchmark::State& state) {
    const GamePair& p = BigPair();
    const tessaly::Bytes patch = tessaly::MakeIpsPatch(p.old, p.changed).patch;
    for (auto _ : state) benchmark::DoNotOptimize(tessaly::ApplyPatch(p.old, patch));
}
BENCHMARK(BM_ApplyIpsPatch16MiB)->Unit(benchmark::kMillisecond);

// ---- the notes file ----------------------------------------------------------
// 20,000 names and comments on a game with 65,536 code words, placed in that
// game (its own base), in a copy with one changed word at each note's address
// (the search runs for a few), and in a copy with three words put in at the
// start (every note moves, every one searches).

#include "rkp/notes_file.h"

namespace {

struct NotedGames {
    tessaly::Bytes game, fewChanged, shifted;
    tessaly::NotesFile notes;
};

const NotedGames& Noted() {
    static const NotedGames noted = [] {
        tessaly::bench::Random r{0x13198A2E03707344ull};
        tessaly::layout::GameSpec g;
        for (int i = 0; i < 65536; ++i)
            g.code.push_back(static_cast<std::uint16_t>(0x8000 | tessaly::bench::Below(r, 0x1000)));
        g.segments.push_back(tessaly::Bytes(4096, 0x55));
        NotedGames n;
        n.game = tessaly::layout::BuildGame(g);
        n.notes.base = tessaly::BaseOf("noted.rkp", n.game);
        for (int i = 0; i < 20000; ++i) {
            // Adding 1 to the draw keeps word address 0 out of the notes.
            const auto address = static_cast<std::uint32_t>(tessaly::bench::Below(r, 65533) + 1);
            // Even indices make names and odd ones comments, 10,000 of each.
            const bool name = i % 2 == 0;
            // Each note carries WordsAround its address in the base game, the words PlaceNotes
            // compares in a game to place it.
            n.notes.notes.push_back({name ? tessaly::NoteKind::Name : tessaly::NoteKind::Comment, address,
                                     tessaly::WordsAround(n.game, address), tessaly::RegionKind::NoRegion, 0, 0,
                                     (name ? "Name" : "comment ") + std::to_string(i)});
        }
        tessaly::layout::GameSpec few = g;
        // Notes 0, 100, …, 19,900 have the code word at their address changed by flipping bit
        // 0x0800, 200 changed words in all.
        for (int i = 0; i < 200; ++i) few.code[n.notes.notes[static_cast<std::size_t>(i) * 100].wordAddress] ^= 0x0800;
        n.fewChanged = tessaly::layout::BuildGame(few);
        tessaly::layout::GameSpec shifted = g;
        // Three words go in at the front and the resize drops the last three, so the code keeps
        // 65,536 words while every noted word moves three addresses on.
        shifted.code.insert(shifted.code.begin(), {0x1111, 0x2222, 0x3333});
        shifted.code.resize(65536);
        n.shifted = tessaly::layout::BuildGame(shifted);
        return n;
    }();
    return noted;
}

}  // namespace

// Placement in the very game the notes were taken from.
static void BM_PlaceNotesOwnBase(benchmark::State& state) {
    const NotedGames& n = Noted();
    for (auto _ : state) benchmark::DoNotOptimize(tessaly::PlaceNotes(n.notes, n.game));
}
BENCHMARK(BM_PlaceNotesOwnBase)->Unit(benchmark::kMillisecond);

// Placement where 200 noted words no longer match.
static void BM_PlaceNotesFewChanged(benchmark::State& state) {
    const NotedGames& n = Noted();
    for (auto _ : state) benchmark::DoNotOptimize(tessaly::PlaceNotes(n.notes, n.fewChanged));
}
BENCHMARK(BM_PlaceNotesFewChanged)->Unit(benchmark::kMillisecond);

// Placement where every noted word has moved.
static void BM_PlaceNotesAllMoved(benchmark::State& state) {
    const NotedGames& n = Noted();
    for (auto _ : state) benchmark::DoNotOptimize(tessaly::PlaceNotes(n.notes, n.shifted));
}
BENCHMARK(BM_PlaceNotesAllMoved)->Unit(benchmark::kMillisecond);

// A full round trip: the notes written out and read back each iteration.
static void BM_WriteAndReadNotes(benchmark::State& state) {
    const NotedGames& n = Noted();
    for (auto _ : state) benchmark::DoNotOptimize(tessaly::ReadNotes(tessaly::WriteNotes(n.notes)));
}
BENCHMARK(BM_WriteAndReadNotes)->Unit(benchmark::kMillisecond);
