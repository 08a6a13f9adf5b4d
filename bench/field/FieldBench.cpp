// The typed field codec on the paths that run per row and per frame: a data-group page row of
// eight fields packed into one message (rows/s), and fields read out of received frames as the
// chart feeding reads them (decodes/s).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "FieldCodec.h"

namespace {

struct PageField {
    std::string type;
    ByteList positions;
};

// Eight one-byte integer fields filling the frame, the common layout of a status page.
const std::vector<PageField> kBytePage = {{"u8", {0}}, {"s8", {1}}, {"u8", {2}}, {"s8", {3}},
                                          {"u8", {4}}, {"s8", {5}}, {"u8", {6}}, {"s8", {7}}};

// Eight fields of every width, reals included; fields share bytes as a page may let them.
const std::vector<PageField> kMixedPage = {{"u16", {0, 1}},
                                           {"s16", {3, 2}},
                                           {"u32", {4, 5, 6, 7}},
                                           {"s32", {0, 1, 2, 3}},
                                           {"float", {4, 5, 6, 7}},
                                           {"u8", {7}},
                                           {"s64", {0, 1, 2, 3, 4, 5, 6, 7}},
                                           {"double", {7, 6, 5, 4, 3, 2, 1, 0}}};

// Cell texts as the grid holds them, different on every row.
std::vector<std::vector<std::string>> MakeRows(const std::vector<PageField>& page, size_t count) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> small(-128, 255);
    std::uniform_int_distribution<int> wide(-2000000000, 2000000000);
    std::vector<std::vector<std::string>> rows(count);
    for (auto& row : rows) {
        for (const PageField& f : page) {
            if (f.type == "float" || f.type == "double") {
                row.push_back(std::to_string(wide(random) / 1000) + "." +
                              std::to_string(small(random) & 0x7F));
            } else if (f.type == "u8" || f.type == "s8") {
                row.push_back(std::to_string(small(random)));
            } else {
                row.push_back(std::to_string(wide(random)));
            }
        }
    }
    return rows;
}

void EncodeRows(benchmark::State& state, const std::vector<PageField>& page) {
    const auto rows = MakeRows(page, 1024);
    size_t next = 0;
    for (auto _ : state) {
        const auto& row = rows[next];
        next = (next + 1) % rows.size();
        uint8_t data[8] = {};
        unsigned length = 0;
        for (size_t k = 0; k < page.size(); ++k)
            length += static_cast<unsigned>(EncodeField(row[k], page[k].type, page[k].positions, data));
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(length);
    }
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EncodeRowOfEightByteFields(benchmark::State& state) {
    EncodeRows(state, kBytePage);
}
BENCHMARK(BM_EncodeRowOfEightByteFields);

void BM_EncodeRowOfEightMixedFields(benchmark::State& state) {
    EncodeRows(state, kMixedPage);
}
BENCHMARK(BM_EncodeRowOfEightMixedFields);

std::vector<std::array<uint8_t, 8>> MakeFrames(size_t count) {
    std::mt19937 random(11);
    std::vector<std::array<uint8_t, 8>> frames(count);
    for (auto& f : frames)
        for (uint8_t& b : f)
            b = static_cast<uint8_t>(random());
    return frames;
}

// The chart feeding resolves the type once per series and reads every matching frame.
void BM_DecodeByType(benchmark::State& state) {
    const auto frames = MakeFrames(1024);
    std::vector<FieldType> types;
    for (const PageField& f : kMixedPage)
        types.push_back(*FieldTypeForDecode(f.type));
    size_t next = 0;
    for (auto _ : state) {
        uint8_t data[8];
        std::copy(frames[next].begin(), frames[next].end(), data);
        next = (next + 1) % frames.size();
        for (size_t k = 0; k < kMixedPage.size(); ++k)
            benchmark::DoNotOptimize(DecodeField(data, kMixedPage[k].positions, types[k]));
    }
    state.counters["decodes/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kMixedPage.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeByType);

// The same with the type looked up by its name on every read.
void BM_DecodeByName(benchmark::State& state) {
    const auto frames = MakeFrames(1024);
    size_t next = 0;
    for (auto _ : state) {
        uint8_t data[8];
        std::copy(frames[next].begin(), frames[next].end(), data);
        next = (next + 1) % frames.size();
        for (const PageField& f : kMixedPage)
            benchmark::DoNotOptimize(DecodeField(data, f.positions, f.type));
    }
    state.counters["decodes/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kMixedPage.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeByName);

}  // namespace

BENCHMARK_MAIN();
