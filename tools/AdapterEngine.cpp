#include "AdapterEngine.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "SlcanCodec.h"

namespace {

// Generated and timed frames are dropped beyond this backlog: an adapter with nobody reading
// its port loses bus traffic rather than storing it, so a program that opens the port late
// sees current frames, not a stale backlog.
constexpr size_t kSoftBacklog = 8 * 1024;
// Beyond this backlog the engine stops reading what the program sends, so answers to a program
// that writes without reading cannot grow without limit either.
constexpr size_t kHardBacklog = 1024 * 1024;
// A generator that fell this far behind (a stopped process, a suspended machine) skips ahead
// instead of sending a burst.
constexpr auto kMaxCatchUp = std::chrono::seconds(1);
// Replayed frames handled in one pass at most (sent or dropped).
constexpr size_t kMaxReplayPerCall = 1024;
// The longest wait with nothing scheduled; stop requests wake the loop anyway.
constexpr auto kIdleWait = std::chrono::milliseconds(500);
constexpr uint32_t kFloodId = 0x100;
constexpr uint32_t kCanPayload = sizeof(CanMessage);

bool IsMarker(uint8_t b) {
    return b == kStartByte || b == kEndByte || b == kEscapeByte;
}

}  // namespace

AdapterEngine::AdapterEngine(int fd, AdapterConfig config)
    : fd_(fd), config_(std::move(config)), rng_(config_.seed), parser_(lost_, 2 * 4096 + 2) {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

AdapterEngine::~AdapterEngine() {
    if (wake_[0] >= 0) close(wake_[0]);
    if (wake_[1] >= 0) close(wake_[1]);
}

void AdapterEngine::RequestStop() {
    stop_.store(true);
    if (wake_[1] >= 0) {
        const uint8_t b = 1;
        [[maybe_unused]] const ssize_t n = write(wake_[1], &b, 1);
    }
}

AdapterStats AdapterEngine::Stats() const {
    AdapterStats s;
    s.framesReceived = framesReceived_.load();
    s.otherPackages = otherPackages_.load();
    s.lostPackages = lost_.load();
    s.packagesQueued = packagesQueued_.load();
    s.bytesSent = bytesSent_.load();
    s.framesDropped = framesDropped_.load();
    return s;
}

void AdapterEngine::StartTraffic(Clock::time_point now) {
    start_ = now;
    genNext_.clear();
    genIndex_.assign(config_.generators.size(), 0);
    for (const GeneratorSetup& g : config_.generators)
        genNext_.push_back(start_ + std::chrono::milliseconds(g.periodMs));
    replayPos_ = 0;
    replayDone_ = config_.replay.empty();
    replayCycleStart_ = start_;
    floodLeft_ = config_.flood;
}

int AdapterEngine::Run() {
    StartTraffic(Clock::now());
    creditTime_ = start_;
    credit_ = 0;

    uint8_t buffer[4096];
    while (!stop_.load()) {
        Clock::time_point now = Clock::now();
        Produce(now);
        if (const int error = Flush(now); error != 0) return error;

        now = Clock::now();
        const auto wait = std::max(NextDeadline(now) - now, Clock::duration::zero());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        pollfd fds[2] = {{fd_, 0, 0}, {wake_[0], POLLIN, 0}};
        if (Backlog() < kHardBacklog) fds[0].events |= POLLIN;
        if (Backlog() > 0 && writeBlocked_) fds[0].events |= POLLOUT;
        const int ready = ppoll(fds, wake_[0] >= 0 ? 2 : 1, &timeout, nullptr);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (ready == 0) continue;
        if ((fds[1].revents & POLLIN) != 0) {
            while (read(wake_[0], buffer, sizeof buffer) > 0) {
            }
        }
        if ((fds[0].revents & POLLNVAL) != 0) return EBADF;
        if ((fds[0].revents & POLLOUT) != 0) writeBlocked_ = false;
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                for (ssize_t i = 0; i < n; ++i) {
                    if (config_.protocol == AdapterProtocol::Slcan) {
                        HandleSlcanByte(buffer[i]);
                    } else if (parser_.ParseByte(buffer[i])) {
                        HandlePackage(parser_.Payload(), parser_.PackageLength());
                    }
                }
            } else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
                return errno;
            } else if ((fds[0].revents & POLLIN) == 0) {
                // A hang-up with nothing to read: only possible when nobody holds the other end
                // open; do not spin on it.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    return 0;
}

void AdapterEngine::HandlePackage(const uint8_t* payload, uint32_t length) {
    if (length != kCanPayload) {
        otherPackages_.fetch_add(1);
        return;
    }
    CanMessage m;
    std::memcpy(&m, payload, sizeof m);
    HandleFrame(m);
}

void AdapterEngine::HandleFrame(const CanMessage& m) {
    framesReceived_.fetch_add(1);
    if (observer_) observer_(m);
    if (config_.reply && config_.protocol == AdapterProtocol::Package) {
        CanMessage ack = m;
        ack.ReplyFlag = kAdapterReplyFlag;
        Queue(ack);
    }
    if (config_.echo) {
        CanMessage echo = m;
        echo.ReplyFlag = 0;
        Queue(echo);
    }
    if (config_.answerRemote && m.Type != 0) {
        CanMessage answer{};
        answer.MsgID = m.MsgID;
        answer.Format = m.Format;
        answer.DataLen = m.DataLen;
        Queue(answer);
    }
}

void AdapterEngine::HandleSlcanByte(uint8_t b) {
    if (b != '\r') {
        if (commandLength_ < sizeof command_) {
            command_[commandLength_++] = static_cast<char>(b);
        } else {
            commandOverlong_ = true;
        }
        return;
    }
    const std::string_view line(command_, commandLength_);
    const bool overlong = commandOverlong_;
    commandLength_ = 0;
    commandOverlong_ = false;
    if (overlong) {
        otherPackages_.fetch_add(1);
        QueueText("\a");
        return;
    }
    if (commandObserver_) commandObserver_(std::string(line));
    HandleSlcanLine(line);
}

void AdapterEngine::HandleSlcanLine(std::string_view line) {
    static constexpr uint32_t kRates[] = {10000,  20000,  50000,  100000, 125000,
                                          250000, 500000, 800000, 1000000};
    auto refuse = [&] {
        otherPackages_.fetch_add(1);
        QueueText("\a");
    };
    if (line.empty()) {
        // An empty command: the adapter answers it as done (programs send it to clear its buffer).
        QueueText("\r");
        return;
    }
    switch (line[0]) {
        case 'C':
            if (line.size() != 1 || !channelOpen_) return refuse();
            channelOpen_ = false;
            listenOnly_ = false;
            QueueText("\r");
            return;
        case 'S':
            if (line.size() != 2 || channelOpen_ || line[1] < '0' || line[1] > '8') return refuse();
            if (kRates[line[1] - '0'] == config_.refuseBitrate) return refuse();
            bitrate_ = kRates[line[1] - '0'];
            QueueText("\r");
            return;
        case 'O':
        case 'L':
            if (line.size() != 1 || channelOpen_ || bitrate_ == 0) return refuse();
            channelOpen_ = true;
            listenOnly_ = line[0] == 'L';
            // Bus traffic starts with the channel; what fell due while it was closed never was.
            StartTraffic(Clock::now());
            QueueText("\r");
            return;
        case 'V':
            // Host libraries ask for the version and the serial number first when they open an
            // adapter, whatever the channel's state, and give up on a refusal.
            if (line.size() != 1) return refuse();
            QueueText("V1013\r");
            return;
        case 'N':
            if (line.size() != 1) return refuse();
            QueueText("NA123\r");
            return;
        case 'F': {
            if (line.size() != 1 || !channelOpen_ || config_.statusFlags < 0) return refuse();
            char answer[5];
            std::snprintf(answer, sizeof answer, "F%02X\r",
                          static_cast<unsigned>(config_.statusFlags & 0xFF));
            QueueText(answer);
            return;
        }
        case 't':
        case 'T':
        case 'r':
        case 'R': {
            if (!channelOpen_ || listenOnly_) return refuse();
            // The frame line is read as the link reads the adapter's: the same codec.
            SlcanParser reader;
            SlcanEvent event = SlcanEvent::None;
            for (char c : line)
                reader.ParseByte(static_cast<uint8_t>(c));
            event = reader.ParseByte('\r');
            if (event != SlcanEvent::Frame) {
                lost_.fetch_add(1);
                QueueText("\a");
                return;
            }
            const CanMessage m = reader.Frame();
            QueueText(m.Format != 0 ? "Z\r" : "z\r");
            HandleFrame(m);
            return;
        }
        default:
            return refuse();
    }
}

void AdapterEngine::Produce(Clock::time_point now) {
    // An SLCAN adapter passes bus traffic on only while its channel is open.
    if (config_.protocol == AdapterProtocol::Slcan && !channelOpen_) return;
    for (size_t i = 0; i < config_.generators.size(); ++i) {
        const GeneratorSetup& g = config_.generators[i];
        const auto period = std::chrono::milliseconds(g.periodMs);
        if (now - genNext_[i] > kMaxCatchUp) {
            const auto skipped = static_cast<uint64_t>((now - genNext_[i]) / period);
            genNext_[i] += skipped * period;
            genIndex_[i] += skipped;
            framesDropped_.fetch_add(skipped);
        }
        // Absolute deadlines: a late wake-up sends every frame that fell due, so the rate holds.
        while (genNext_[i] <= now) {
            const uint64_t index = genIndex_[i]++;
            genNext_[i] += period;
            if (Backlog() >= kSoftBacklog) {
                framesDropped_.fetch_add(1);
                continue;
            }
            const double seconds = static_cast<double>(index + 1) * g.periodMs / 1000.0;
            Queue(MakeGeneratedFrame(g, index, seconds, rng_));
        }
    }
    ProduceReplay(now);
    while (floodLeft_ > 0 && Backlog() < kSoftBacklog) {
        CanMessage m{};
        m.MsgID = kFloodId;
        const auto counter = static_cast<uint32_t>(floodIndex_++);
        std::memcpy(m.Data, &counter, 4);
        m.DataLen = 8;
        Queue(m);
        --floodLeft_;
    }
}

void AdapterEngine::ProduceReplay(Clock::time_point now) {
    const std::vector<ReplayFrame>& log = config_.replay;
    const bool timed = config_.replaySpeed > 0;
    // At most a bounded number of frames per call, so Run gets back to its poll and its stop
    // check even when a fast looped replay has more due than the line could ever take.
    for (size_t handled = 0; !replayDone_ && handled < kMaxReplayPerCall; ++handled) {
        if (stop_.load(std::memory_order_relaxed)) break;
        const ReplayFrame& f = log[replayPos_];
        if (timed) {
            const Clock::time_point due = replayCycleStart_ + ReplayOffset(replayPos_);
            if (due > now) break;
            if (now - due > kMaxCatchUp) {
                // Fell far behind (a replay faster than the machine, a stopped process): skip
                // ahead as the generators do instead of trying to catch up for ever.
                SkipReplay(now);
                continue;
            }
            if (Backlog() >= kSoftBacklog) {
                framesDropped_.fetch_add(1);
            } else {
                Queue(f.message);
            }
        } else {
            if (Backlog() >= kSoftBacklog) break;
            Queue(f.message);
        }
        AdvanceReplay();
    }
}

void AdapterEngine::AdvanceReplay() {
    if (++replayPos_ < config_.replay.size()) return;
    replayPos_ = 0;
    if (!config_.replayLoop) {
        replayDone_ = true;
        return;
    }
    if (config_.replaySpeed > 0) replayCycleStart_ += ReplayCycle();
}

void AdapterEngine::SkipReplay(Clock::time_point now) {
    uint64_t skipped = 0;
    if (config_.replayLoop) {
        const Clock::duration cycle = ReplayCycle();
        if (now - replayCycleStart_ >= cycle) {
            // Whole rounds lie in the past: the rest of this one and every later one that ended.
            const auto rounds = static_cast<uint64_t>((now - replayCycleStart_) / cycle);
            skipped += (config_.replay.size() - replayPos_) + (rounds - 1) * config_.replay.size();
            replayCycleStart_ += cycle * static_cast<Clock::rep>(rounds);
            replayPos_ = 0;
        }
    }
    // Then the frames of the current round that are already past; the rest keeps its rhythm.
    while (!replayDone_ && replayCycleStart_ + ReplayOffset(replayPos_) < now) {
        ++skipped;
        AdvanceReplay();
    }
    framesDropped_.fetch_add(skipped);
}

AdapterEngine::Clock::duration AdapterEngine::ReplayOffset(size_t pos) const {
    const int64_t first = config_.replay.front().micros;
    const auto offset = std::chrono::duration<double, std::micro>(
        static_cast<double>(std::max<int64_t>(config_.replay[pos].micros - first, 0)) / config_.replaySpeed);
    return std::chrono::duration_cast<Clock::duration>(offset);
}

AdapterEngine::Clock::duration AdapterEngine::ReplayCycle() const {
    // The next round starts one mean gap after the last frame, so a looped log keeps its rhythm;
    // a one-frame log repeats every 100 ms.
    const std::vector<ReplayFrame>& log = config_.replay;
    const int64_t span = std::max<int64_t>(log.back().micros - log.front().micros, 0);
    const int64_t gap = log.size() > 1 ? span / static_cast<int64_t>(log.size() - 1) : 100000;
    const auto cycle = std::chrono::duration<double, std::micro>(
        static_cast<double>(span + std::max<int64_t>(gap, 1000)) / config_.replaySpeed);
    // A round always takes some time, so rounds can be counted and skipped.
    return std::max(std::chrono::duration_cast<Clock::duration>(cycle), Clock::duration(1));
}

void AdapterEngine::QueueText(std::string_view text) {
    out_.insert(out_.end(), text.begin(), text.end());
}

void AdapterEngine::Queue(const CanMessage& m) {
    if (config_.protocol == AdapterProtocol::Slcan) {
        const size_t at = out_.size();
        out_.resize(at + kSlcanFrameMax);
        const size_t length = EncodeSlcanFrame(m, out_.data() + at);
        const uint64_t number = packagesQueued_.fetch_add(1) + 1;
        // A digit that is no hex digit: the whole line is unreadable.
        if (config_.corruptEvery != 0 && number % config_.corruptEvery == 0) out_[at + 1] = 'G';
        out_.resize(at + length);
        if (config_.noiseEvery != 0 && number % config_.noiseEvery == 0) AppendNoise();
        return;
    }
    const auto* payload = reinterpret_cast<const uint8_t*>(&m);
    const size_t at = out_.size();
    out_.resize(at + MaxEncodedLength(kCanPayload));
    size_t length = EncodePackage(payload, kCanPayload, out_.data() + at);
    const uint64_t number = packagesQueued_.fetch_add(1) + 1;
    if (config_.corruptEvery != 0 && number % config_.corruptEvery == 0) {
        // Rewrite the checksum (escaped when it is a marker value) with a wrong one that needs
        // no escape, so only the sum is wrong.
        uint8_t sum = 0;
        for (uint32_t i = 0; i < kCanPayload; ++i)
            sum = static_cast<uint8_t>(sum + payload[i]);
        size_t checksumAt = at + length - 3;
        if (IsMarker(sum)) --checksumAt;
        uint8_t wrong = static_cast<uint8_t>(sum + 1);
        while (IsMarker(wrong))
            ++wrong;
        out_[checksumAt] = wrong;
        out_[checksumAt + 1] = kEndByte;
        out_[checksumAt + 2] = kEndByte;
        length = checksumAt + 3 - at;
    }
    out_.resize(at + length);
    if (config_.noiseEvery != 0 && number % config_.noiseEvery == 0) AppendNoise();
}

void AdapterEngine::AppendNoise() {
    const int count = 1 + static_cast<int>(rng_() % 4);
    if (config_.protocol == AdapterProtocol::Slcan) {
        // Noise on an ASCII line ends up as a line of its own: letters no line starts with.
        static constexpr char kLetters[] = "ghijkmnopquvwxy";
        for (int i = 0; i < count; ++i)
            out_.push_back(static_cast<uint8_t>(kLetters[rng_() % (sizeof kLetters - 1)]));
        out_.push_back('\r');
        return;
    }
    for (int i = 0; i < count; ++i) {
        uint8_t b = static_cast<uint8_t>(rng_());
        // 0xAA could pair with the next start marker's first byte into a false start.
        if (b == kStartByte) b = 0x00;
        out_.push_back(b);
    }
}

void AdapterEngine::Refill(Clock::time_point now) {
    if (config_.baud <= 0) return;
    const double rate = static_cast<double>(config_.baud) / 10.0;
    const double burst = std::max(2.0 * MaxEncodedLength(kCanPayload), rate * 0.002);
    credit_ = std::min(burst, credit_ + std::chrono::duration<double>(now - creditTime_).count() * rate);
    creditTime_ = now;
}

int AdapterEngine::Flush(Clock::time_point now) {
    Refill(now);
    while (Backlog() > 0 && !writeBlocked_) {
        size_t allowed = Backlog();
        if (config_.baud > 0) {
            allowed = std::min(allowed, static_cast<size_t>(credit_));
            if (allowed == 0) break;
        }
        const ssize_t n = write(fd_, out_.data() + outHead_, allowed);
        if (n > 0) {
            outHead_ += static_cast<size_t>(n);
            bytesSent_.fetch_add(static_cast<uint64_t>(n));
            if (config_.baud > 0) credit_ -= static_cast<double>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return errno;
        writeBlocked_ = true;
    }
    if (outHead_ == out_.size()) {
        out_.clear();
        outHead_ = 0;
    } else if (outHead_ > kSoftBacklog) {
        out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(outHead_));
        outHead_ = 0;
    }
    return 0;
}

AdapterEngine::Clock::time_point AdapterEngine::NextDeadline(Clock::time_point now) const {
    Clock::time_point next = now + kIdleWait;
    // A closed SLCAN channel has no traffic to wait for.
    const bool traffic = config_.protocol != AdapterProtocol::Slcan || channelOpen_;
    for (const Clock::time_point& t : genNext_)
        if (traffic) next = std::min(next, t);
    if (traffic && !replayDone_ && config_.replaySpeed > 0)
        next = std::min(next, replayCycleStart_ + ReplayOffset(replayPos_));
    // The flood and a replay at speed 0 go on as soon as the line took the last batch: waiting
    // for a deadline here would leave the line idle between batches.
    if (traffic && AsFastAsTaken() && !writeBlocked_ && Backlog() < kSoftBacklog) next = now;
    if (config_.baud > 0 && Backlog() > 0 && !writeBlocked_) {
        // Wait until the pacing allows the next byte, at least 1 ms.
        const double rate = static_cast<double>(config_.baud) / 10.0;
        const double seconds = std::max(0.001, (1.0 - credit_) / rate);
        next = std::min(
            next, now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    }
    return next;
}
