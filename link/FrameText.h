#pragma once
// The receive display's line for one frame. The command-line tools print exactly this line,
// so there is one formatter for the whole program.

#include <cstddef>
#include <string>

#include "CanMessage.h"

// Longest line: an identifier of up to 8 hex digits gives 71 characters; a standard frame
// whose identifier exceeds 0xFFF grows by the extra digits (it is printed unmasked).
constexpr size_t kFrameTextMax = 80;

// Writes the line (no line break, no terminating zero) into out (room for kFrameTextMax
// bytes) and gives its length.
size_t FormatFrameText(const CanMessage& m, char* out);
std::string FrameText(const CanMessage& m);
