/*
 * Records when the last redraw ended on an injectable millisecond clock and tells whether a redraw
 * due now falls within kSpacingMs of it.
 */
#include "RedrawSpacer.h"

#include <chrono>

RedrawSpacer::RedrawSpacer()
    : RedrawSpacer([] {
          return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
      }) {}

RedrawSpacer::RedrawSpacer(Clock clock) : clock_(std::move(clock)) {}

bool RedrawSpacer::TooSoon() const {
    // False until the first Redrawn, so the first redraw never waits.
    return redrawn_ && clock_() - lastRedraw_ < kSpacingMs;
}

void RedrawSpacer::Redrawn() {
    redrawn_ = true;
    lastRedraw_ = clock_();
}
