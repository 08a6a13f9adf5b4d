#pragma once
// The process's resident memory, for the benchmarks' figures (Linux /proc).

#include <cstdint>

// Resident memory now, in bytes.
uint64_t ResidentBytes();
// Peak resident memory (VmHWM) in bytes.
uint64_t PeakResident();
// Starts a new peak from the memory resident now.
void ResetPeakResident();
