#pragma once
// The status bar's live rates: received and sent frames per second from the link's counters, and
// the bus load in percent where the adapter's CAN bit rate is known, from the bits the received
// and sent frames took (CanFrameBits: the worst-case estimate with bit stuffing). Each figure is
// taken over the last second of status ticks (less just after a start or a clear), so a rate is
// steady at 10 ticks a second and follows a change within a second.
//
// Threads: user-interface thread only.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class LinkRates {
public:
    struct Sample {
        int64_t Micros = 0;  // a monotonic clock
        uint64_t RxFrames = 0;
        uint64_t TxFrames = 0;
        uint64_t RxBits = 0;
        uint64_t TxBits = 0;
    };
    struct Shown {
        double RxPerSecond = 0;
        double TxPerSecond = 0;
        // nullopt while the bit rate is not known.
        std::optional<double> BusLoadPercent;
        QString Text;
    };

    // One status tick. bitrate: the CAN bit rate in bit/s, 0 when not known. A counter that went
    // back (cleared) starts the window again.
    Shown Tick(const Sample& sample, uint32_t bitrate);
    // Rates start again from the next tick (the port closed or opened).
    void Reset() { count_ = 0; }

    // "接收: 120 帧/秒  发送: 10 帧/秒", then "  总线负载: 12.5%" when the bit rate is known.
    static QString Text(double rxPerSecond, double txPerSecond, std::optional<double> busLoadPercent);

    static constexpr int64_t kWindowMicros = 1'000'000;

private:
    static constexpr size_t kSamples = 32;
    std::array<Sample, kSamples> samples_{};
    size_t first_ = 0;
    size_t count_ = 0;
};
