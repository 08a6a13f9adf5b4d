#pragma once
// Waiting for another thread without a fixed sleep.

#include <chrono>
#include <functional>

// Polls pred every millisecond until it holds (true) or the limit passes (false).
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(5));
