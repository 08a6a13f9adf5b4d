#pragma once
// Spaces the timed redraws of the charts that share it. Charts noted in the same tick come due
// together; a redraw that comes due within kSpacingMs of the end of another's waits kSpacingMs
// more, so the event loop runs between them instead of once after all of them.
//
// Threads: user-interface thread only.

#include <cstdint>
#include <functional>

class RedrawSpacer {
public:
    // Milliseconds on a clock that never goes back.
    using Clock = std::function<int64_t()>;

    // On the steady clock.
    RedrawSpacer();
    explicit RedrawSpacer(Clock clock);

    // A redraw that comes due now must wait kSpacingMs.
    bool TooSoon() const;
    // A redraw has just ended.
    void Redrawn();

    static constexpr int kSpacingMs = 3;

private:
    Clock clock_;
    bool redrawn_ = false;
    int64_t lastRedraw_ = 0;
};
