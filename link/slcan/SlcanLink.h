#pragma once
// A LAWICEL-compatible SLCAN adapter on a serial port, behind the CanLink interface: the serial
// port's code (exclusive open, reader thread with per-read times, writer thread with the bounded
// send queue and timed release), carrying SLCAN's ASCII lines instead of framed packages.
//
// Open sends "C" (closes a channel that a previous program left open; its answer does not
// matter), "S0".."S8" for the bit rate, then "O" (or "L", listen only), each answered by CR or
// refused by BEL within kAnswerWait; a refusal or silence fails the open, names the command and
// what came back (OpenFailure) and closes the port again. Every frame sent is answered by "z"/"Z"
// or CR, or refused by BEL (counted in RefusedSends). In queued mode the status flags are asked
// ("F") once every kStatusPeriod while the adapter answers them, and shown as
// LinkHealth::StatusFlags. Close sends "C". RxBytes and TxBytes count the line's ASCII bytes,
// RxPackages and TxPackages frames, LostPackages the lines that could not be read.
//
// Threads: as RT_COM and CanLink. Open waits on the controlling thread for the answers that the
// reader thread reads (a lock and a condition variable shared with the reader). The frame
// callback runs on the reader thread with the frames of one read at a time. The answers still due
// from the adapter are a short list under the same lock: the writer thread (queued mode) or the
// controlling thread (blocking mode) adds a line as it writes it, the reader thread takes the
// answer off.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "SerialCanLink.h"
#include "SlcanCodec.h"

class SlcanLink : public SerialCanLink {
public:
    // How long each command of the open sequence may wait for its answer. An adapter answers
    // within a few milliseconds; the open's worst case, a silent port, is two of these.
    static constexpr std::chrono::milliseconds kAnswerWait{500};
    static constexpr std::chrono::milliseconds kStatusPeriod{1000};
    // A bit rate of 0 opens the bus at this rate: the rate most buses run at, since an SLCAN
    // adapter has no rate of its own to keep.
    static constexpr uint32_t kDefaultBitrate = 500000;

    SlcanLink();
    ~SlcanLink() override;

    // The digit of SLCAN's "Sn" command for a bit rate in bit/s; -1 for a rate SLCAN lacks.
    static int BitrateCode(uint32_t bitrate);

    // ---- CanLink ----
    AdapterKind Kind() const override { return AdapterKind::Slcan; }
    bool Open(const AdapterDesc& adapter) override;
    std::string OpenFailure() const override { return openFailure_; }
    // While open with listen-only asked for: the adapter answered "L".
    bool ListenOnlyInForce() const override { return IsOpen() && adapter_.ListenOnly; }
    uint32_t BusBitrate() const override;
    void Close() override;
    CanSendResult Send(const CanMessage* message, uint32_t timeLimitMs) override;
    CanSendResult SendAt(const CanMessage* message, TimePoint due, uint64_t owner) override;
    void ClearCounters() override;
    uint64_t GetRefusedSends() const override;
    LinkHealth Health() const override;

    // Answers the adapter gave to frames since the link was opened: acknowledged ("z", "Z" or
    // CR) and refused (BEL). Any thread; the command-line tools wait on them after a send.
    uint64_t AcknowledgedSends() const { return acknowledged_.load(std::memory_order_acquire); }
    uint64_t AdapterRefusals() const { return refusals_.load(std::memory_order_acquire); }

    // Blocking mode, for a caller that writes a frame's line in slices of its own (RT_COM::Write)
    // so that it can look at a stop request between them: StartLine writes the line into `line`
    // (room for kSlcanFrameMax bytes), gives its length, and from then on expects the adapter's
    // answer to it; LineSent counts it once it is wholly on the line.
    size_t StartLine(const CanMessage& message, uint8_t* line);
    void LineSent() { txPackages_.fetch_add(1, std::memory_order_relaxed); }

protected:
    void OnReadBytes(const uint8_t* data, uint32_t length, int64_t micros) override;
    void OnReaderWake() override;
    void OnQueuedWrite(const uint8_t* bytes, size_t size, uint64_t owner) override;
    void OnClosing() override;

private:
    // What a line written to the adapter waits for.
    enum class Asked : uint8_t { Frame, Status, Command };
    // What came back to a command of the open sequence.
    enum class Reply : uint8_t { Nothing, Done, Refused };

    // Writes (blocking mode) or queues (queued mode) one command, and waits for its answer. With
    // settle, it then also waits until the adapter has been quiet for a moment, and forgets what
    // is still waiting for an answer: a late answer to a command of the previous opening (Close's
    // "C") must not be taken for the answer to the next command.
    Reply Command(const char* text, bool settle = false);
    // Blocking mode, or the writer thread: notes the line that is about to be written.
    void Note(const uint8_t* line, size_t size);
    // Reader thread: gives an answer to the oldest line still waiting for one of its kind.
    void Answer(SlcanEvent event);
    void DeliverFrames();

    std::string openFailure_;

    // Reader thread only.
    SlcanParser parser_;
    uint64_t unreadableSeen_ = 0;
    static constexpr size_t kBatch = 64;
    RxFrame batch_[kBatch];
    size_t batched_ = 0;
    TimePoint nextStatusPoll_{};
    bool statusAnswered_ = true;
    int silentPolls_ = 0;
    bool statusGivenUp_ = false;

    // After the open sequence: frames and unreadable lines count from then on. The reader sets
    // it as it reads the answer to the open's last command (lastCommand_), so the frames that
    // follow that answer in the same read are kept.
    std::atomic<bool> running_{false};
    std::atomic<bool> lastCommand_{false};
    std::atomic<int32_t> statusFlags_{-1};
    std::atomic<uint64_t> adapterRefused_{0};
    std::atomic<uint64_t> acknowledged_{0};
    std::atomic<uint64_t> refusals_{0};

    // The lines still waiting for an answer, oldest first, and the open's last command's answer.
    static constexpr size_t kAsked = 64;
    std::mutex answersLock_;
    std::condition_variable commandAnswered_;
    Asked asked_[kAsked] = {};
    size_t askedHead_ = 0;
    size_t askedCount_ = 0;
    Reply reply_ = Reply::Nothing;
    // Every answer read, asked for or not, and whether Command waits for the adapter to be quiet.
    uint64_t answers_ = 0;
    bool settling_ = false;
};
