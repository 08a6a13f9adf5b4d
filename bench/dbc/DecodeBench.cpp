// The signal codec on the path that runs per received frame: a frame's message found and all its
// signals decoded, over a database of the shape of the largest public vehicle files (about 330
// messages and 2,150 signals: Intel and Motorola fields of every width, signed ones, value
// tables, a multiplexed message now and then). Prints signals/s and frames/s, and the codec's
// memory per signal.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "DbcCodec.h"

namespace {

// One message's signals packed from bit 0 upward, each field its own bits, as real files lay
// them out; every fourth message is Motorola throughout, every tenth multiplexed.
DbcMessage MakeMessage(uint32_t index, std::mt19937& random) {
    DbcMessage m;
    m.Id = 0x100 + index;
    m.Name = "MSG_" + std::to_string(index);
    m.Length = 8;
    const bool motorola = index % 4 == 1;
    const bool muxed = index % 10 == 3;
    std::uniform_int_distribution<int> widths(0, 9);
    static const uint16_t kWidths[] = {1, 1, 2, 4, 8, 8, 12, 16, 16, 32};
    unsigned bit = 0;
    int count = 0;
    while (count < 7) {
        uint16_t length = kWidths[widths(random)];
        if (muxed && count == 0) {
            length = 4;
        }
        if (bit + length > 64) {
            break;
        }
        DbcSignal s;
        s.Name = m.Name + "_S" + std::to_string(count);
        s.Length = length;
        s.Order = motorola ? DbcByteOrder::Motorola : DbcByteOrder::Intel;
        if (motorola) {
            // The field's most significant bit is bit positions into the frame read big-endian
            // (position 0 the top bit of byte 0); in the sawtooth numbering that is byte
            // position / 8, bit 7 - position % 8.
            s.StartBit = static_cast<uint16_t>(bit / 8 * 8 + 7 - bit % 8);
        } else {
            s.StartBit = static_cast<uint16_t>(bit);
        }
        s.Type = count % 3 == 2 ? DbcValueType::Signed : DbcValueType::Unsigned;
        s.Factor = count % 2 == 0 ? 0.1 : 1;
        s.Offset = count % 5 == 4 ? -40 : 0;
        if (length <= 4) {
            s.Values = {{0, "Off"}, {1, "On"}, {2, "Error"}, {3, "Not available"}};
        }
        if (muxed) {
            if (count == 0) {
                s.Mux = DbcMux::Multiplexor;
            } else {
                s.Mux = DbcMux::Multiplexed;
                s.MuxValue = static_cast<uint64_t>(count % 2);
            }
        }
        m.Signals.push_back(std::move(s));
        bit += length;
        ++count;
    }
    return m;
}

struct Frame {
    uint32_t id;
    uint8_t data[8];
};

DbcDatabase MakeDatabase() {
    std::mt19937 random(11);
    DbcDatabase db;
    size_t signals = 0;
    for (uint32_t i = 0; signals < 2150; ++i) {
        db.Messages.push_back(MakeMessage(i, random));
        signals += db.Messages.back().Signals.size();
    }
    return db;
}

std::vector<Frame> MakeFrames(const DbcDatabase& db, size_t count) {
    std::mt19937 random(5);
    std::uniform_int_distribution<size_t> pick(0, db.Messages.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Frame> frames(count);
    for (Frame& f : frames) {
        f.id = db.Messages[pick(random)].Id;
        for (uint8_t& b : f.data) {
            b = static_cast<uint8_t>(byte(random));
        }
    }
    return frames;
}

const DbcDatabase& Database() {
    static const DbcDatabase db = MakeDatabase();
    return db;
}

// Lookup and decode of every signal, as the receive path does per frame.
void BM_FindAndDecode(benchmark::State& state) {
    const DbcFrameDecoder decoder(Database());
    const std::vector<Frame> frames = MakeFrames(Database(), 4096);
    std::vector<DbcSignalValue> values(64);
    size_t signals = 0;
    size_t next = 0;
    for (auto _ : state) {
        const Frame& f = frames[next];
        next = (next + 1) & 4095;
        const DbcMessageCodec* codec = decoder.Find(f.id, false);
        codec->Decode(f.data, 8, values.data());
        benchmark::DoNotOptimize(values.data());
        signals += codec->SignalCount();
    }
    state.counters["signals/s"] =
        benchmark::Counter(static_cast<double>(signals), benchmark::Counter::kIsRate);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindAndDecode);

// Decoding alone, one message's codec over many frames.
void BM_Decode(benchmark::State& state) {
    const DbcDatabase& db = Database();
    const DbcMessageCodec codec(db.Messages[static_cast<size_t>(state.range(0))]);
    const std::vector<Frame> frames = MakeFrames(db, 4096);
    std::vector<DbcSignalValue> values(codec.SignalCount());
    size_t next = 0;
    for (auto _ : state) {
        codec.Decode(frames[next].data, 8, values.data());
        next = (next + 1) & 4095;
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["signals/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * codec.SignalCount()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Arg(3);

// Encoding a message from value texts, as a transmit page built from a message does per send.
void BM_Encode(benchmark::State& state) {
    const DbcMessage& m = Database().Messages[0];
    const DbcMessageCodec codec(m);
    std::vector<std::pair<std::string, std::string>> values;
    for (const DbcSignal& s : m.Signals) {
        values.emplace_back(s.Name, "1");
    }
    for (auto _ : state) {
        DbcEncodeResult r = codec.Encode(values);
        benchmark::DoNotOptimize(r.Data.data());
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Encode);

}  // namespace

int main(int argc, char** argv) {
    // Heap in use around the making of the database and of its decoder.
    const size_t before = mallinfo2().uordblks;
    const DbcDatabase& db = Database();
    const size_t withDatabase = mallinfo2().uordblks;
    size_t signals = 0;
    for (const DbcMessage& m : db.Messages) {
        signals += m.Signals.size();
    }
    {
        const DbcFrameDecoder decoder(db);
        const size_t withDecoder = mallinfo2().uordblks;
        std::printf("database: %zu messages, %zu signals\n", db.Messages.size(), signals);
        std::printf("memory per signal: %.0f bytes in the database, %.0f bytes in its decoder\n",
                    static_cast<double>(withDatabase - before) / static_cast<double>(signals),
                    static_cast<double>(withDecoder - withDatabase) / static_cast<double>(signals));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
