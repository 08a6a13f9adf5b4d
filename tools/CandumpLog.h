#pragma once
// candump log lines: "(seconds.micros) iface id#data", as candump -L writes them and canplayer
// reads them.

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "CanFrameSyntax.h"
#include "CanMessage.h"

struct CandumpRecord {
    int64_t micros = 0;  // the timestamp in microseconds
    std::string iface;
    CanMessage message{};
};

// Ok: record filled. ErrorFrame / FdFrame: a readable line the adapter cannot carry. Bad: error
// says what is wrong.
CanFrameParse ParseCandumpLine(std::string_view line, CandumpRecord& out, std::string& error);

std::string FormatCandumpLine(int64_t micros, std::string_view iface, const CanMessage& m);

struct ReplayFrame {
    int64_t micros;
    CanMessage message;
};

// Reads a whole log. Empty lines and lines starting with '#' are skipped silently; every other
// line that cannot be played (error frames, CAN FD frames, unreadable lines) is reported with its
// 1-based line number and skipped.
std::vector<ReplayFrame> LoadCandumpLog(
    std::istream& in, const std::function<void(size_t line, const std::string& why)>& report);
