/*
 * Reads and writes candump log lines and loads whole logs as frames to replay. NextToken splits a
 * line at whitespace. The first token must be a parenthesized timestamp, which ParseTimestamp
 * turns into microseconds. The next two tokens are the interface and the frame, and the frame goes
 * to ParseCanFrame. LoadCandumpLog sends each line that is not blank and not a comment through
 * ParseCandumpLine, keeps the Ok frames, and passes every other outcome to the caller's report
 * callback with the line's number. FormatCandumpLine writes the same shape back out.
 */
#include "CandumpLog.h"

#include <cinttypes>
#include <cstdio>

#include "NumberParse.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Skips the leading whitespace, takes the run of characters up to the next whitespace or the end,
// and moves rest past that token but not past the separator after it. The token is empty when rest
// holds only whitespace. Example: "  (1.5) can0" gives "(1.5)" and leaves " can0".
std::string_view NextToken(std::string_view& rest) {
    size_t i = 0;
    while (i < rest.size() && IsSpace(rest[i]))
        ++i;
    size_t j = i;
    while (j < rest.size() && !IsSpace(rest[j]))
        ++j;
    const std::string_view token = rest.substr(i, j - i);
    rest.remove_prefix(j);
    return token;
}

// "(seconds.fraction)": the fraction is read to microseconds, extra digits are cut off.
bool ParseTimestamp(std::string_view text, int64_t& micros) {
    if (text.size() < 3 || text.front() != '(' || text.back() != ')') return false;
    text = text.substr(1, text.size() - 2);
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos) return false;
    int64_t seconds = 0;
    // The upper bound keeps seconds * 1000000 plus up to 999999 microseconds within int64_t.
    if (!ParseDecimal(text.substr(0, dot), seconds) || seconds < 0 || seconds > INT64_MAX / 1000000 - 1)
        return false;
    const std::string_view fraction = text.substr(dot + 1);
    if (fraction.empty()) return false;
    int64_t us = 0;
    // Every fraction digit must be a digit, but only the first six are kept. Example: "12.5" reads
    // 5, the loop below scales it to 500000, and micros becomes 12500000. "1.1234567" keeps
    // 123456.
    for (size_t i = 0; i < fraction.size(); ++i) {
        if (fraction[i] < '0' || fraction[i] > '9') return false;
        if (i < 6) us = us * 10 + (fraction[i] - '0');
    }
    for (size_t i = fraction.size(); i < 6; ++i)
        us *= 10;
    micros = seconds * 1000000 + us;
    return true;
}

}  // namespace

CanFrameParse ParseCandumpLine(std::string_view line, CandumpRecord& out, std::string& error) {
    std::string_view rest = line;
    const std::string_view stamp = NextToken(rest);
    if (!ParseTimestamp(stamp, out.micros)) {
        error = "expected a timestamp (seconds.micros)";
        return CanFrameParse::Bad;
    }
    const std::string_view iface = NextToken(rest);
    const std::string_view frame = NextToken(rest);
    if (iface.empty() || frame.empty()) {
        error = "expected an interface and a frame after the timestamp";
        return CanFrameParse::Bad;
    }
    // The interface is stored before the frame is parsed, so out.iface is also set when the frame
    // turns out Bad, an error frame or a CAN FD frame.
    out.iface = std::string(iface);
    // Anything after the frame (candump's direction flags, for one) is not ours to judge.
    return ParseCanFrame(frame, out.message, error, true);
}

std::string FormatCandumpLine(int64_t micros, std::string_view iface, const CanMessage& m) {
    char stamp[48];
    // The seconds are zero-padded to ten digits and the microseconds to six. Example: micros
    // 1234567 gives "(0000000001.234567) ".
    std::snprintf(stamp, sizeof stamp, "(%010" PRId64 ".%06" PRId64 ") ", micros / 1000000, micros % 1000000);
    std::string line = stamp;
    line.append(iface);
    line.push_back(' ');
    line += FormatCanFrame(m);
    return line;
}

std::vector<ReplayFrame> LoadCandumpLog(
    std::istream& in, const std::function<void(size_t line, const std::string& why)>& report) {
    std::vector<ReplayFrame> frames;
    std::string line;
    size_t number = 0;
    while (std::getline(in, line)) {
        // The count includes skipped lines too, so each reported number is the line's own 1-based
        // position in the file.
        ++number;
        std::string_view view = line;
        // Leading whitespace is trimmed first, so an indented '#' line still counts as a comment
        // and an all-blank line as empty.
        while (!view.empty() && IsSpace(view.front()))
            view.remove_prefix(1);
        if (view.empty() || view.front() == '#') continue;
        // A fresh record and error for each line, so nothing from an earlier line carries into
        // this line's result or message.
        CandumpRecord record;
        std::string error;
        switch (ParseCandumpLine(view, record, error)) {
            case CanFrameParse::Ok:
                frames.push_back({record.micros, record.message});
                break;
            case CanFrameParse::ErrorFrame:
                report(number, "error frame skipped");
                break;
            case CanFrameParse::FdFrame:
                report(number, "CAN FD frame skipped");
                break;
            case CanFrameParse::Bad:
                report(number, "cannot read line: " + error);
                break;
        }
    }
    return frames;
}
