#include <benchmark/benchmark.h>

#include <memory>

#include "isa/opcode_table.h"

// Runs at every start of both programs.
static void BM_BuildOpcodeTables(benchmark::State& state) {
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
        tessaly::bench::Random r{0x243F6A8885A308D3ull};
        tessaly::layout::GameSpec g;
        for (int i = 0; i < 65536; ++i)
            g.code.push_back(static_cast<std::uint16_t>(0x8000 | tessaly::bench::Below(r, 0x1000)));
        tessaly::Bytes noise((16u << 20) - tessaly::kHeaderSize - 2 * 65536 - 4);
        for (auto& b : noise) b = static_cast<std::uint8_t>(tessaly::bench::Next(r) >> 56);
        g.segments.push_back(std::move(noise));
        GamePair p;
        p.old = tessaly::layout::BuildGame(g);
        p.changed = p.old;
        for (int i = 0; i < 3000; ++i) {
            const std::size_t at =
                i % 4 == 0
                    ? tessaly::kHeaderSize + 2 * static_cast<std::size_t>(tessaly::bench::Below(r, 65536)) + 1
                    : tessaly::kHeaderSize + 2 * 65536 + tessaly::bench::Next(r) % (p.old.size() - 2 * 65536 - 164);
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
