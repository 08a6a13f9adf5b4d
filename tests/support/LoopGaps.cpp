/*
 * Records timer gaps in milliseconds on the steady clock, so wall-clock changes never show as
 * gaps, and reports nearest-rank percentiles and the maximum over them.
 */
#include "LoopGaps.h"

#include <sys/resource.h>

#include <algorithm>

LoopGaps::LoopGaps(size_t expected) {
    gapsMs_.reserve(expected);
}

void LoopGaps::Tick() {
    const auto now = std::chrono::steady_clock::now();
    if (last_ != std::chrono::steady_clock::time_point{})
        gapsMs_.push_back(std::chrono::duration<double, std::milli>(now - last_).count());
    last_ = now;
}

double LoopGaps::PercentileMs(double p) const {
    if (gapsMs_.empty()) return 0;
    std::vector<double> sorted = gapsMs_;
    std::sort(sorted.begin(), sorted.end());
    // Adding 0.5 before truncation rounds the rank: with 5 gaps, p = 0.9 gives 4.1, index 4, and p
    // = 0.5 gives 2.5, index 2.
    const double rank = std::clamp(p, 0.0, 1.0) * static_cast<double>(sorted.size() - 1) + 0.5;
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(rank))];
}

double LoopGaps::MaxMs() const {
    return gapsMs_.empty() ? 0.0 : *std::max_element(gapsMs_.begin(), gapsMs_.end());
}

double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
