// Capture logs: lines formatted and parsed per second, and a whole log file read back through
// the block reader (lines per second, peak resident memory while reading).
//   bench_link_capture_log [folder] [millions of lines]
// The folder defaults to a temporary folder under $XDG_CACHE_HOME or ~/.cache (not /tmp, which
// may be memory); the log written there is removed at the end.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CaptureLog.h"
#include "CaptureLogReader.h"
#include "ProcessMemory.h"

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed time on the steady clock, so a change of the wall clock cannot skew a phase's timing.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Traffic as a bus gives it: standard and extended identifiers, every length, some remote frames.
CanMessage FrameNumber(uint64_t i) {
    // The frame depends only on i, so the format, parse and file phases produce identical lines:
    // every third is extended, every 97th is remote with zero data. For example, i = 0 gives an
    // extended remote frame with id 0x18FF0000 and length 0.
    CanMessage m{};
    m.Format = static_cast<uint8_t>(i % 3 == 0);
    m.MsgID =
        m.Format != 0 ? static_cast<uint32_t>(0x18FF0000u + i % 4096) : static_cast<uint32_t>(i % 0x800);
    m.Type = static_cast<uint8_t>(i % 97 == 0);
    // Remote frames take any length from 0 to 8; data frames take 8 down to 5. For example, i = 5
    // gives a standard data frame of length 7.
    m.DataLen = static_cast<uint8_t>(m.Type != 0 ? i % 9 : 8 - i % 4);
    for (int b = 0; b < 8; ++b)
        m.Data[b] = m.Type != 0 ? 0 : static_cast<uint8_t>(i >> (b * 3));
    return m;
}

std::string DefaultFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_CACHE_HOME counts as unset, and a missing HOME falls back to /tmp/.cache.
    std::string cache =
        xdg != nullptr && *xdg != 0 ? xdg : std::string(home != nullptr ? home : "/tmp") + "/.cache";
    ::mkdir(cache.c_str(), 0700);
    // The mkdir result is ignored because the folder usually exists already. mkdtemp fills in the
    // X's in place, and an empty result makes main print its usage line.
    std::string pattern = cache + "/varnel-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

}  // namespace

int main(int argc, char** argv) {
    const bool ownFolder = argc < 2;
    const std::string folder = ownFolder ? DefaultFolder() : argv[1];
    // A count that is not a number parses as 0 and is rejected below.
    const uint64_t lines = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10) * 1000000ull;
    if (folder.empty() || lines == 0) {
        std::fprintf(stderr, "usage: bench_link_capture_log [folder] [millions of lines]\n");
        return 2;
    }

    // Formatting into a block, as a writer thread fills the block it hands to the file.
    std::vector<char> block(size_t{1} << 20);
    uint64_t bytes = 0;
    uint64_t checksum = 0;
    auto start = Clock::now();
    size_t used = 0;
    for (uint64_t i = 0; i < lines; ++i) {
        // The block is recycled while a whole line still fits, so FormatCaptureLine never writes
        // past its end. bytes sums what each block held, and one byte from each block goes into
        // the checksum so the formatting counts as used.
        if (block.size() - used < kCaptureLineMax) {
            checksum += static_cast<uint8_t>(block[used / 2]);
            bytes += used;
            used = 0;
        }
        // Timestamps start at a fixed base and step by 20, the same in every phase.
        used += FormatCaptureLine(1700000000000000 + static_cast<int64_t>(i) * 20, "ttyUSB0", FrameNumber(i),
                                  block.data() + used);
    }
    bytes += used;
    const double formatSeconds = Seconds(start);
    std::printf("format: %.2f M lines/s (%llu lines, %.1f MB, %.2f s)\n", lines / formatSeconds / 1e6,
                static_cast<unsigned long long>(lines), bytes / 1e6, formatSeconds);

    // Parsing lines held in memory: one block of formatted lines parsed over and over.
    std::vector<std::string_view> sample;
    used = 0;
    // The block is filled exactly as a format block is, keeping a view of each line. The views
    // point into the block, which the file phase overwrites only after parsing ends.
    for (uint64_t i = 0; block.size() - used >= kCaptureLineMax; ++i) {
        const size_t n = FormatCaptureLine(1700000000000000 + static_cast<int64_t>(i) * 20, "ttyUSB0",
                                           FrameNumber(i), block.data() + used);
        sample.emplace_back(block.data() + used, n);
        used += n;
    }
    start = Clock::now();
    uint64_t parsed = 0;
    CaptureLine line;
    // The sample is cycled until exactly the requested number of lines is parsed; the break can
    // stop partway through a pass. Only lines that parse Ok add to the checksum.
    while (parsed < lines) {
        for (std::string_view text : sample) {
            if (ParseCaptureLine(text, line, nullptr) == CaptureParse::Ok) checksum += line.message.MsgID;
            if (++parsed == lines) break;
        }
    }
    const double parseSeconds = Seconds(start);
    std::printf("parse: %.2f M lines/s (%llu lines, %.2f s)\n", parsed / parseSeconds / 1e6,
                static_cast<unsigned long long>(parsed), parseSeconds);

    // A whole log on disk, read back as the window opens one.
    const std::string path = folder + "/capture.log";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    start = Clock::now();
    used = 0;
    bool writeFailed = false;
    // One extra pass at i == lines flushes the last partial block. A short write counts as a
    // failure and ends the loop.
    for (uint64_t i = 0; i <= lines && !writeFailed; ++i) {
        if (i == lines || block.size() - used < kCaptureLineMax) {
            writeFailed = ::write(fd, block.data(), used) != static_cast<ssize_t>(used);
            used = 0;
            if (i == lines) break;
        }
        used += FormatCaptureLine(1700000000000000 + static_cast<int64_t>(i) * 20, "ttyUSB0", FrameNumber(i),
                                  block.data() + used);
    }
    // A failing close also fails the run, and the partial file is removed.
    if (::close(fd) != 0 || writeFailed) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        ::unlink(path.c_str());
        return 1;
    }
    const double writeSeconds = Seconds(start);
    std::printf("write file: %.2f M lines/s (%.2f s)\n", lines / writeSeconds / 1e6, writeSeconds);

    // The peak is reset and sampled just before the reader opens, so the two figures bracket the
    // read.
    ResetPeakResident();
    const uint64_t peakBefore = PeakResident();
    start = Clock::now();
    CaptureLogReader reader(path);
    std::vector<CapturedFrame> frames;
    // Frames are read in batches of up to 65536 into one reused vector, cleared before each batch,
    // so the vector's storage is held to one batch.
    frames.reserve(65536);
    uint64_t read = 0;
    while (!reader.AtEnd()) {
        frames.clear();
        read += reader.Read(frames, 65536);
        if (!frames.empty()) checksum += frames.back().message.Data[0];
    }
    const double readSeconds = Seconds(start);
    const uint64_t peakAfter = PeakResident();
    std::printf(
        "read file: %.2f M lines/s (%llu frames, %llu skipped, %.1f MB, %.2f s); peak resident %.1f MB "
        "before, %.1f MB while reading\n",
        reader.LinesRead() / readSeconds / 1e6, static_cast<unsigned long long>(read),
        static_cast<unsigned long long>(reader.SkippedLines()), reader.FileSize() / 1e6, readSeconds,
        peakBefore / 1e6, peakAfter / 1e6);
    // The run passes only with no reader error, every written line returned as a frame, and none
    // skipped. The file, and any folder made here, is removed before the verdict.
    const bool ok = reader.Error() == 0 && read == lines && reader.SkippedLines() == 0;
    ::unlink(path.c_str());
    if (ownFolder) ::rmdir(folder.c_str());
    // Printing the checksum keeps the work that feeds it from being discarded.
    std::printf("(checksum %llu)\n", static_cast<unsigned long long>(checksum));
    if (!ok) {
        std::fprintf(stderr, "the log did not read back whole\n");
        return 1;
    }
    return 0;
}
