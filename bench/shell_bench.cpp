// The desktop program's text work: the keyword search over a large listing
// and building the command list text.
#include <benchmark/benchmark.h>

#include <string>

#include "isa/opcode_table.h"
#include "rkp/game_layout.h"
#include "rkp/listing.h"
#include "shell/command_list.h"
#include "shell/search.h"

namespace {

// The listing of a game with all 65,536 code words (every word once, legal
// or not) and 8 MiB of graphics: about a million lines.
const std::string& LargeListing() {
    static const std::string listing = [] {
        tessaly::layout::GameSpec g;
        g.name = "BENCH";
        g.code.resize(65536);
        for (int w = 0; w < 65536; ++w) g.code[static_cast<std::size_t>(w)] = static_cast<std::uint16_t>(w * 40503u);
        g.graphics.resize(8u << 20);
        for (std::size_t i = 0; i < g.graphics.size(); ++i) g.graphics[i] = static_cast<std::uint8_t>(i * 131 >> 3);
        g.segments = {tessaly::Bytes(4096, 0x11)};
        return tessaly::BuildListing(tessaly::layout::BuildGame(g));
    }();
    return listing;
}

void BM_Search(benchmark::State& state, const char* query) {
    const std::string& listing = LargeListing();
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<std::string> entries = tessaly::SearchKeywords(query, listing);
        found = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["lines found"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * listing.size()));
}
BENCHMARK_CAPTURE(BM_Search, common_words, "add r0")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, rare_word, "BRA.ZZ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, twelve_words, "l: 0 r ( ) , d a t a &h")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, empty_words_only_match_lines, "x  ")->Unit(benchmark::kMillisecond);

void BM_CommandListText(benchmark::State& state) {
    const tessaly::OpcodeTables& tables = tessaly::Opcodes();
    for (auto _ : state) {
        std::string text = tessaly::CommandListText(tables);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_CommandListText)->Unit(benchmark::kMillisecond);

}  // namespace
