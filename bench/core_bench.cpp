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
