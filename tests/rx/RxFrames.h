#pragma once
// Frames for the receive tests, and a way to make the trace's scratch file unreadable.

#include <unistd.h>

#include <QDir>
#include <QString>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "CanMessage.h"
#include "FrameText.h"
#include "RxHandOver.h"
#include "TestFrames.h"

// A numbered data frame: its number in the identifier and in D0..D3, so each record is unique.
inline CanMessage Numbered(uint32_t n, uint8_t type = 0) {
    CanMessage m = MakeFrame(n, 1, type);
    std::memcpy(m.Data, &n, sizeof n);
    return m;
}

// The time the first frame of Receive arrives at (2023-11-14 22:13:20 UTC); each next one
// arrives 100 microseconds later.
constexpr int64_t kFirstArrival = 1'700'000'000'000'000;

// Queues records the way the reader thread does: through the package callback.
inline void Receive(RxHandOver& handOver, const std::vector<CanMessage>& frames) {
    int64_t at = kFirstArrival;
    for (const CanMessage& m : frames) {
        RxHandOver::RxCallback(&handOver, reinterpret_cast<const uint8_t*>(&m), sizeof m, at);
        at += 100;
    }
}

// Empties the unlinked scratch files in folder (a canonical path) behind the trace's back: their
// records can no longer be read. Gives how many it emptied.
inline int TruncateScratchFiles(const std::string& folder) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (ec || target.rfind(folder + "/", 0) != 0 || target.find("(deleted)") == std::string::npos)
            continue;
        if (ftruncate(std::stoi(entry.path().filename().string()), 0) == 0) ++n;
    }
    return n;
}
