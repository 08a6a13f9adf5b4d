#include "SlcanLink.h"

#include <cstring>
#include <iterator>

#include "FrameBits.h"
#include "SendQueue.h"

namespace {

using Clock = std::chrono::steady_clock;

// "S0".."S8" in order.
constexpr uint32_t kBitrates[] = {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000};
// Silent status polls in a row after which the adapter is taken for one that does not know "F".
constexpr int kSilentPollsToGiveUp = 3;
// Close's last word to the adapter waits no longer than this for the line.
constexpr uint32_t kCloseWriteMs = 20;
// A command of the open sequence in blocking mode waits no longer than this for the line.
constexpr uint32_t kCommandWriteMs = 100;
// The adapter counts as quiet after a command once no answer came for this long.
constexpr auto kQuietAfterCommand = std::chrono::milliseconds(20);

// The command as the messages name it: without its CR.
std::string Named(const char* command) {
    std::string name(command);
    if (!name.empty() && name.back() == '\r') name.pop_back();
    return "\"" + name + "\"";
}

}  // namespace

// The send queue takes lines up to the longest frame line.
SlcanLink::SlcanLink() : SerialCanLink(kSlcanFrameMax) {}

SlcanLink::~SlcanLink() {
    // The reader and writer threads call this class's hooks, and Close sends "C" through it: end
    // them while this part still exists.
    Close();
}

int SlcanLink::BitrateCode(uint32_t bitrate) {
    for (int i = 0; i < static_cast<int>(std::size(kBitrates)); ++i)
        if (kBitrates[i] == bitrate) return i;
    return -1;
}

bool SlcanLink::Open(const AdapterDesc& adapter) {
    if (IsOpen()) {
        if (adapter.Port == adapter_.Port && adapter.BaudRate == adapter_.BaudRate &&
            adapter.Bitrate == adapter_.Bitrate && adapter.ListenOnly == adapter_.ListenOnly)
            return true;
        Close();
    }
    adapter_ = adapter;
    adapter_.Kind = AdapterKind::Slcan;
    openFailure_.clear();
    facts_ = {};
    const uint32_t bitrate = adapter.Bitrate == 0 ? kDefaultBitrate : adapter.Bitrate;
    const int code = BitrateCode(bitrate);
    if (code < 0) {
        openFailure_ = "an SLCAN adapter has no bit rate of " + std::to_string(bitrate) +
                       " bit/s (10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000 or 1000000)";
        facts_.cause = OpenFailureFacts::Cause::BitrateUnsupported;
        facts_.Bitrate = bitrate;
        return false;
    }

    // The reader thread is not running: its state may be set here.
    running_.store(false, std::memory_order_relaxed);
    lastCommand_.store(false, std::memory_order_relaxed);
    parser_.Reset();
    unreadableSeen_ = 0;
    batched_ = 0;
    statusAnswered_ = true;
    silentPolls_ = 0;
    statusGivenUp_ = false;
    nextStatusPoll_ = Clock::now() + kStatusPeriod;
    statusFlags_.store(-1, std::memory_order_relaxed);
    acknowledged_.store(0, std::memory_order_relaxed);
    refusals_.store(0, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> guard(answersLock_);
        askedHead_ = 0;
        askedCount_ = 0;
        reply_ = Reply::Nothing;
        answers_ = 0;
    }
    if (!RT_COM::Open(adapter.Port, adapter.BaudRate)) {
        facts_.cause = OpenFailureFacts::Cause::System;
        return false;
    }

    // A channel left open answers CR, a closed one BEL: either way it is closed now.
    Command("C\r", true);
    const std::string rate = "S" + std::to_string(code) + "\r";
    const char* steps[] = {rate.c_str(), adapter.ListenOnly ? "L\r" : "O\r"};
    for (const char* step : steps) {
        lastCommand_.store(step == steps[1], std::memory_order_relaxed);
        const Reply reply = Command(step);
        if (reply == Reply::Done) continue;
        openFailure_ = reply == Reply::Refused ? "the adapter refused " + Named(step) + " (it answered BEL)"
                                               : "the adapter did not answer " + Named(step) + " within " +
                                                     std::to_string(kAnswerWait.count()) + " ms";
        if (step == rate.c_str()) openFailure_ += " for " + std::to_string(bitrate) + " bit/s";
        facts_.cause = reply == Reply::Refused ? OpenFailureFacts::Cause::CommandRefused
                                               : OpenFailureFacts::Cause::CommandUnanswered;
        facts_.Command = std::string(step, std::strlen(step) - 1);
        facts_.Answer = reply == Reply::Refused ? "BEL" : "";
        facts_.WaitMs = static_cast<uint32_t>(kAnswerWait.count());
        if (step == rate.c_str()) facts_.Bitrate = bitrate;
        Close();
        return false;
    }
    lastCommand_.store(false, std::memory_order_relaxed);
    return true;
}

uint32_t SlcanLink::BusBitrate() const {
    if (!IsOpen()) return 0;
    return adapter_.Bitrate == 0 ? kDefaultBitrate : adapter_.Bitrate;
}

void SlcanLink::Close() {
    RT_COM::Close();
    running_.store(false, std::memory_order_relaxed);
}

SlcanLink::Reply SlcanLink::Command(const char* text, bool settle) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const auto size = static_cast<uint32_t>(std::strlen(text));
    {
        std::lock_guard<std::mutex> guard(answersLock_);
        reply_ = Reply::Nothing;
    }
    if (GetSendMode() == SendMode::Queued) {
        if (QueueRaw(bytes, size, Clock::now(), kCommandOwner) != QueueResult::Queued) return Reply::Nothing;
    } else {
        Note(bytes, size);
        if (WriteNow(bytes, size, kCommandWriteMs) != size) return Reply::Nothing;
    }
    const auto deadline = Clock::now() + kAnswerWait;
    std::unique_lock<std::mutex> lock(answersLock_);
    commandAnswered_.wait_until(lock, deadline, [this] { return reply_ != Reply::Nothing; });
    const Reply reply = reply_;
    if (settle && reply != Reply::Nothing) {
        settling_ = true;
        for (uint64_t seen = answers_; Clock::now() < deadline; seen = answers_) {
            if (!commandAnswered_.wait_for(lock, kQuietAfterCommand, [&] { return answers_ != seen; })) break;
        }
        settling_ = false;
        askedCount_ = 0;
    }
    return reply;
}

void SlcanLink::Note(const uint8_t* line, size_t size) {
    if (size == 0) return;
    Asked kind = Asked::Command;
    if (line[0] == 'F') {
        kind = Asked::Status;
    } else if (line[0] == 't' || line[0] == 'T' || line[0] == 'r' || line[0] == 'R') {
        kind = Asked::Frame;
    }
    std::lock_guard<std::mutex> guard(answersLock_);
    if (askedCount_ == kAsked) {
        // An adapter that answers nothing: the oldest line will never be answered.
        askedHead_ = (askedHead_ + 1) % kAsked;
        --askedCount_;
    }
    asked_[(askedHead_ + askedCount_) % kAsked] = kind;
    ++askedCount_;
}

void SlcanLink::OnQueuedWrite(const uint8_t* bytes, size_t size, uint64_t) {
    Note(bytes, size);
}

void SlcanLink::Answer(SlcanEvent event) {
    std::lock_guard<std::mutex> guard(answersLock_);
    ++answers_;
    if (settling_) commandAnswered_.notify_all();
    // The oldest line this answer can belong to; lines before it were never answered (an
    // adapter that does not acknowledge frames, say) and wait no more.
    size_t match = 0;
    for (; match < askedCount_; ++match) {
        const Asked kind = asked_[(askedHead_ + match) % kAsked];
        const bool fits = event == SlcanEvent::Refused || event == SlcanEvent::Done ||
                          (event == SlcanEvent::SentAck && kind == Asked::Frame) ||
                          (event == SlcanEvent::Status && kind == Asked::Status);
        if (fits) break;
    }
    // Nobody asked (the answer to a previous program's command, or to one that ran out of time).
    if (match == askedCount_) return;
    const Asked kind = asked_[(askedHead_ + match) % kAsked];
    askedHead_ = (askedHead_ + match + 1) % kAsked;
    askedCount_ -= match + 1;
    switch (kind) {
        case Asked::Command:
            reply_ = event == SlcanEvent::Refused ? Reply::Refused : Reply::Done;
            if (reply_ == Reply::Done && lastCommand_.load(std::memory_order_relaxed))
                running_.store(true, std::memory_order_release);
            commandAnswered_.notify_all();
            break;
        case Asked::Frame:
            if (event == SlcanEvent::Refused) {
                adapterRefused_.fetch_add(1, std::memory_order_relaxed);
                refusals_.fetch_add(1, std::memory_order_release);
            } else {
                acknowledged_.fetch_add(1, std::memory_order_release);
            }
            break;
        case Asked::Status:
            statusAnswered_ = true;
            if (event == SlcanEvent::Status) {
                statusFlags_.store(parser_.StatusFlags(), std::memory_order_relaxed);
            } else {
                // Refused, or done without flags: an adapter without "F".
                statusGivenUp_ = true;
            }
            break;
    }
}

void SlcanLink::OnReadBytes(const uint8_t* data, uint32_t length, int64_t micros) {
    bool running = running_.load(std::memory_order_acquire);
    const uint64_t stamp = RxFrame::MakeStamp(micros, false);
    for (uint32_t i = 0; i < length; ++i) {
        const SlcanEvent event = parser_.ParseByte(data[i]);
        switch (event) {
            case SlcanEvent::None:
            case SlcanEvent::Unreadable:
                break;
            case SlcanEvent::Frame:
                // Frames from before the open sequence ended belong to a channel left open.
                if (!running) break;
                batch_[batched_].Msg = parser_.Frame();
                batch_[batched_].Stamp = stamp;
                if (++batched_ == kBatch) DeliverFrames();
                break;
            case SlcanEvent::Done:
            case SlcanEvent::Refused:
            case SlcanEvent::SentAck:
            case SlcanEvent::Status:
                Answer(event);
                running = running_.load(std::memory_order_acquire);
                break;
        }
    }
    DeliverFrames();
    const uint64_t unreadable = parser_.Unreadable();
    if (running && unreadable != unreadableSeen_)
        lostPackages_.fetch_add(unreadable - unreadableSeen_, std::memory_order_relaxed);
    unreadableSeen_ = unreadable;
}

void SlcanLink::DeliverFrames() {
    if (batched_ == 0) return;
    if (frameCallback_ != nullptr) frameCallback_(frameUser_, batch_, batched_);
    rxPackages_.fetch_add(batched_, std::memory_order_relaxed);
    batched_ = 0;
}

void SlcanLink::OnReaderWake() {
    // Only the writer thread writes the line in queued mode, so a poll can join its queue; in
    // blocking mode (the command-line tools) the link writes only what it is given.
    if (statusGivenUp_ || GetSendMode() != SendMode::Queued || !running_.load(std::memory_order_acquire))
        return;
    const TimePoint now = Clock::now();
    if (now < nextStatusPoll_) return;
    // The idle reader wakes about once a second: keeping the schedule, rather than counting from
    // this wake-up, keeps the polls a second apart instead of two.
    nextStatusPoll_ += kStatusPeriod;
    if (nextStatusPoll_ <= now) nextStatusPoll_ = now + kStatusPeriod;
    if (!statusAnswered_ && ++silentPolls_ >= kSilentPollsToGiveUp) {
        statusGivenUp_ = true;
        return;
    }
    if (statusAnswered_) silentPolls_ = 0;
    static const uint8_t kPoll[] = {'F', '\r'};
    if (QueueRaw(kPoll, sizeof kPoll, now, kCommandOwner) == QueueResult::Queued) statusAnswered_ = false;
}

void SlcanLink::OnClosing() {
    // Best effort: the adapter leaves the bus; a line that takes nothing does not hold Close.
    static const uint8_t kClose[] = {'C', '\r'};
    WriteNow(kClose, sizeof kClose, kCloseWriteMs);
}

CanSendResult SlcanLink::Send(const CanMessage* message, uint32_t timeLimitMs) {
    if (message == nullptr) return kCanRefusedNull;
    if (message->ReplyFlag == kAdapterReplyFlag) return kCanRefusedReply;
    uint8_t line[kSlcanFrameMax];
    const auto size = static_cast<uint32_t>(EncodeSlcanFrame(*message, line));
    if (GetSendMode() == SendMode::Queued)
        return Queued(QueueRaw(line, size, Clock::now(), SendQueue::kNoOwner, CanFrameBits(*message)));
    if (!IsOpen()) return kCanNotSent;
    Note(line, size);
    // Part of a line on the wire is garbage to the adapter, not a sent frame.
    if (Write(line, size, timeLimitMs) != size) return kCanNotSent;
    txPackages_.fetch_add(1, std::memory_order_relaxed);
    return kCanSent;
}

size_t SlcanLink::StartLine(const CanMessage& message, uint8_t* line) {
    const size_t size = EncodeSlcanFrame(message, line);
    Note(line, size);
    return size;
}

CanSendResult SlcanLink::SendAt(const CanMessage* message, TimePoint due, uint64_t owner) {
    if (message == nullptr) return kCanRefusedNull;
    if (GetSendMode() != SendMode::Queued) return Send(message, kNoTimeLimit);
    if (message->ReplyFlag == kAdapterReplyFlag) return kCanRefusedReply;
    uint8_t line[kSlcanFrameMax];
    const auto size = static_cast<uint32_t>(EncodeSlcanFrame(*message, line));
    return Queued(QueueRaw(line, size, due, owner, CanFrameBits(*message)));
}

void SlcanLink::ClearCounters() {
    RT_COM::ClearCounters();
    adapterRefused_.store(0, std::memory_order_relaxed);
}

uint64_t SlcanLink::GetRefusedSends() const {
    return RT_COM::GetRefusedSends() + adapterRefused_.load(std::memory_order_relaxed);
}

LinkHealth SlcanLink::Health() const {
    LinkHealth health = RT_COM::Health();
    health.RefusedSends += adapterRefused_.load(std::memory_order_relaxed);
    health.StatusFlags = statusFlags_.load(std::memory_order_relaxed);
    return health;
}
