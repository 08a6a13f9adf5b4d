#pragma once
// Figures of the benchmarks that watch the user-interface thread keep up: the gaps between the
// runs of a 1 ms timer (how long the event loop was busy elsewhere) and CPU time.

#include <chrono>
#include <cstddef>
#include <vector>

class LoopGaps {
public:
    // Room for `expected` gaps up front, so recording does not allocate on the timer's path.
    explicit LoopGaps(size_t expected = 0);

    // Called on each run of the timer: the time since the previous run is one gap. The first
    // run only sets the mark.
    void Tick();

    size_t Count() const { return gapsMs_.size(); }
    // The gap below which the share p (0..1) of all gaps lies, nearest rank; 0 without gaps.
    double PercentileMs(double p) const;
    double MaxMs() const;

private:
    std::vector<double> gapsMs_;
    std::chrono::steady_clock::time_point last_{};
};

// CPU seconds (user and system) of RUSAGE_SELF or RUSAGE_THREAD so far.
double CpuSeconds(int who);
