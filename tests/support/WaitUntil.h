#pragma once
// Waiting for another thread without a fixed sleep.

#include <chrono>
#include <cstdint>
#include <functional>

// Polls pred every millisecond until it holds (true) or the limit passes (false).
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(5));

// The wall clock now, in microseconds since 1970-01-01 UTC (what the link stamps frames with).
int64_t WallMicros();
