// The editor's helpers on the 16 MiB benchmark listing: what one key costs
// (colours and checks of the changed line and the visible screen), opening,
// go-to, follow, references, the chart filter and completion.
//
// The game comes from make_big_game, run into a temporary file unless
// TESSALY_BIG_GAME names one already made.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/run_generator.h"
#include "editor/hover_facts.h"
#include "editor/instruction_chart.h"
#include "editor/line_style.h"
#include "editor/source_map.h"
#include "rkp/listing.h"

namespace {

using namespace tessaly;

struct BigListing {
    std::string text;
    std::vector<std::string_view> lines;
    SourceMap map;
};

const BigListing& Big() {
    static const BigListing* big = [] {
        std::string path;
        if (const char* given = std::getenv("TESSALY_BIG_GAME")) path = given;
        else {
            path = "/tmp/tessaly_editor_bench_game.rkp";
            if (tessaly::bench::RunGenerator({TESSALY_MAKE_BIG_GAME, path}, true) != 0)
                std::fprintf(stderr, "editor_bench: make_big_game failed\n");
        }
        Bytes game;
        {
            std::ifstream in(path, std::ios::binary);
            game.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (!std::getenv("TESSALY_BIG_GAME")) std::remove(path.c_str());
        if (game.empty()) std::fprintf(stderr, "editor_bench: %s: no game to read\n", path.c_str());
        auto* b = new BigListing;
        b->text = BuildListing(game);
        b->lines = SplitLines(b->text);
        b->map = BuildSourceMap(b->text);
        return b;
    }();
    return *big;
}

// A line in the middle of the code and one deep in the data.
constexpr std::size_t kCodeLine = 32 + 40000;
std::size_t DeepDataLine() { return Big().lines.size() - 1000; }

void Screen(const BigListing& big, std::size_t first, std::vector<StyledSpan>& spans) {
    for (std::size_t i = first; i < first + 60 && i < big.lines.size(); ++i) {
        ClassifyLine(big.lines[i], spans);
        benchmark::DoNotOptimize(spans.data());
    }
}

void BM_OpenBuildSourceMap(benchmark::State& state) {
    const BigListing& big = Big();
    for (auto _ : state) benchmark::DoNotOptimize(BuildSourceMap(big.text).lines.size());
    state.counters["lines"] = static_cast<double>(big.lines.size());
}
BENCHMARK(BM_OpenBuildSourceMap)->Unit(benchmark::kMillisecond);

// One key typed into a code line: the line read again into the map, its
// colours and check, the undefined-label mark, and the visible 60 lines coloured.
void BM_KeyInCodeLine(benchmark::State& state) {
    BigListing big = Big();
    std::string edited(big.lines[kCodeLine]);
    std::vector<StyledSpan> spans;
    int key = 0;
    for (auto _ : state) {
        edited[40] = (key++ & 1) ? '1' : '2';
        ReplaceLines(big.map, kCodeLine, 1, {edited});
        ClassifyLine(edited, spans);
        benchmark::DoNotOptimize(CheckLine(edited));
        benchmark::DoNotOptimize(RefersToUndefinedLabel(big.map, kCodeLine));
        Screen(big, kCodeLine - 30, spans);
    }
}
BENCHMARK(BM_KeyInCodeLine)->Unit(benchmark::kMillisecond);

// Enter near the top: a line split in two moves the whole table once.
void BM_EnterNearTheTop(benchmark::State& state) {
    BigListing big = Big();
    const std::string line(big.lines[40]);
    const std::string head = line.substr(0, 30), tail = line.substr(30);
    std::vector<StyledSpan> spans;
    for (auto _ : state) {
        ReplaceLines(big.map, 40, 1, {head, tail});
        ReplaceLines(big.map, 40, 2, {line});
        Screen(big, 20, spans);
    }
}
BENCHMARK(BM_EnterNearTheTop)->Unit(benchmark::kMillisecond);

void BM_UndefinedLabels(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(UndefinedLabels(Big().map));
}
BENCHMARK(BM_UndefinedLabels)->Unit(benchmark::kMillisecond);

void BM_ScreenInData(benchmark::State& state) {
    std::vector<StyledSpan> spans;
    for (auto _ : state) Screen(Big(), DeepDataLine(), spans);
}
BENCHMARK(BM_ScreenInData)->Unit(benchmark::kMillisecond);

void BM_GoTo(benchmark::State& state, const char* query) {
    for (auto _ : state) benchmark::DoNotOptimize(ParseGoTo(query, Big().map).line);
}
BENCHMARK_CAPTURE(BM_GoTo, LineNumber, "400000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GoTo, LastWordAddress, "=FFFF")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GoTo, Label, "L:FFF0")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GoTo, LastFileOffset, "0xFFFFFF")->Unit(benchmark::kMillisecond);

// The branch nearest the end of the code.
void BM_Follow(benchmark::State& state) {
    const BigListing& big = Big();
    std::size_t line = 32 + 65535;
    while (big.map.lines[line].reference == 0) --line;
    for (auto _ : state) benchmark::DoNotOptimize(FollowBranch(big.map, line));
}
BENCHMARK(BM_Follow)->Unit(benchmark::kMillisecond);

// Every branch to the last label, listed as "Li:" entries.
void BM_References(benchmark::State& state) {
    const BigListing& big = Big();
    std::size_t line = 32 + 65535;
    while (big.map.lines[line].definition == 0) --line;
    for (auto _ : state) benchmark::DoNotOptimize(ListedLines(big.text, BranchesTo(big.map, line)));
}
BENCHMARK(BM_References)->Unit(benchmark::kMillisecond);

void BM_Regions(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ListRegions(Big().text, Big().map));
}
BENCHMARK(BM_Regions)->Unit(benchmark::kMillisecond);

void BM_HoverDataLine(benchmark::State& state) {
    const std::size_t line = DeepDataLine();
    for (auto _ : state) benchmark::DoNotOptimize(HoverFacts(Big().text, Big().map, line, Big().lines[line]));
}
BENCHMARK(BM_HoverDataLine)->Unit(benchmark::kMillisecond);

void BM_HoverCodeLine(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(HoverFacts(Big().text, Big().map, kCodeLine, Big().lines[kCodeLine]));
}
BENCHMARK(BM_HoverCodeLine)->Unit(benchmark::kMillisecond);

void BM_ChartFilter(benchmark::State& state, const char* query) {
    FilterChart("");  // the upper-case copy is made once, when the chart opens
    for (auto _ : state) benchmark::DoNotOptimize(FilterChart(query));
}
BENCHMARK_CAPTURE(BM_ChartFilter, OneLetter, "a")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChartFilter, TwoWords, "add r1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChartFilter, HexWord, "8001")->Unit(benchmark::kMillisecond);

void BM_Completion(benchmark::State& state, const char* typed) {
    for (auto _ : state) benchmark::DoNotOptimize(CompletionCandidates(typed));
}
BENCHMARK_CAPTURE(BM_Completion, LargestBlock, "MOVL")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Completion, Operand, "ADD r1,")->Unit(benchmark::kMillisecond);

}  // namespace
