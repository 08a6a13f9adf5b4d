/*
 * Keeps a ring of up to 32 counter samples and drops those that fall outside the window. Rates and
 * bus load come from the difference between the newest sample and the oldest one kept.
 */
#include "LinkRates.h"

LinkRates::Shown LinkRates::Tick(const Sample& sample, uint32_t bitrate) {
    if (count_ > 0) {
        const Sample& last = samples_[(first_ + count_ - 1) % kSamples];
        // If any counter or the clock went back, the ring is emptied, so a cleared counter never
        // gives a wrapped difference.
        if (sample.RxFrames < last.RxFrames || sample.TxFrames < last.TxFrames ||
            sample.RxBits < last.RxBits || sample.TxBits < last.TxBits || sample.Micros < last.Micros)
            count_ = 0;
    }
    // A full ring drops its oldest sample to make room.
    if (count_ == kSamples) {
        first_ = (first_ + 1) % kSamples;
        --count_;
    }
    samples_[(first_ + count_) % kSamples] = sample;
    ++count_;
    // The oldest sample still within the window (at least one interval back).
    while (count_ > 2 && sample.Micros - samples_[(first_ + 1) % kSamples].Micros >= kWindowMicros) {
        first_ = (first_ + 1) % kSamples;
        --count_;
    }

    Shown shown;
    const Sample& oldest = samples_[first_];
    const int64_t span = sample.Micros - oldest.Micros;
    // With one sample or no elapsed time, the rates are zero and the load reads 0% when the bit
    // rate is known.
    if (count_ >= 2 && span > 0) {
        const double seconds = double(span) / 1e6;
        shown.RxPerSecond = double(sample.RxFrames - oldest.RxFrames) / seconds;
        shown.TxPerSecond = double(sample.TxFrames - oldest.TxFrames) / seconds;
        if (bitrate > 0) {
            const double bits = double((sample.RxBits - oldest.RxBits) + (sample.TxBits - oldest.TxBits));
            // For example, 50,000 bits in 1 s at 500,000 bit/s is 10%.
            shown.BusLoadPercent = 100.0 * bits / seconds / double(bitrate);
        }
    } else if (bitrate > 0) {
        shown.BusLoadPercent = 0.0;
    }
    shown.Text = Text(shown.RxPerSecond, shown.TxPerSecond, shown.BusLoadPercent);
    return shown;
}

QString LinkRates::Text(double rxPerSecond, double txPerSecond, std::optional<double> busLoadPercent) {
    QString text = QStringLiteral("接收: %1 帧/秒  发送: %2 帧/秒")
                       .arg(qRound64(rxPerSecond))
                       .arg(qRound64(txPerSecond));
    if (busLoadPercent) text += QStringLiteral("  总线负载: %1%").arg(*busLoadPercent, 0, 'f', 1);
    return text;
}
