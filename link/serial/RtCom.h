#pragma once
// The serial port: exclusive open of a device at any baud rate (8N1, raw), a reader thread that
// hands each read's bytes, with the time of the read, to the adapter's protocol, a writer thread
// with a bounded send queue, five traffic counters, two counters of sends that never reached the
// line, and a view of the line's health. It knows no protocol: the adapters on a serial port
// (RT_CAN's packages, SLCAN's lines) read the bytes through OnReadBytes and queue what they
// write, ready for the line, through QueueRaw.
//
// Sends go out in one of two ways (SendMode). Blocking: Write and the adapters' sends write on the
// calling thread and wait for the line up to their time limit (the command-line tools). Queued:
// a send only copies the package into a bounded send queue and a second thread of the link, the
// writer thread, puts it on the line, waiting for the line as long as it must; the calling
// thread never waits for the adapter (the window). A queued package may carry the moment it is
// due: the writer thread holds it until then on the monotonic clock and writes it at that
// moment, never before; its owner may withdraw it until then.
//
// Threads: Open, Close, Write, the adapters' sends, WithdrawQueued, ClearCounters and the setters
// run on one controlling thread (the user-interface thread). The link makes two threads per open
// port: Open starts the reader thread and, in queued mode, the writer thread; Close (and the
// destructor) stops both and joins them. The reader thread runs OnBytes (and so the bytes
// callback) and then OnReadBytes, the adapter's protocol. The writer thread (queued mode) takes
// packages from the send queue, which has its own lock and condition variable, waits for each
// one's moment there (a withdrawal, a new package or Close wakes it), writes it, and then calls
// the release observer.
// The getters of the counters and of the health view read relaxed atomics, on any thread: a
// reader accepts a value that is a moment old. Close must never be called from the reader or
// the writer thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CanLink.h"

class SendQueue;

// What a queued send did with its package.
enum class QueueResult {
    Queued,    // in the send queue; TxPackages counts it once it is wholly on the line
    Closed,    // the port is not open: nothing counted
    Invalid,   // nothing to send, too large, or not in queued mode: nothing counted
    Full,      // refused, counted: the queue is full because the adapter takes no bytes
    LinkDown,  // refused, counted: the line hung up or failed three times in a row
};

class RT_COM {
public:
    using BytesCallback = void (*)(void* user, const uint8_t* data, uint32_t length);
    using TimePoint = std::chrono::steady_clock::time_point;
    // What the writer thread did with one queued package.
    using Release = LinkRelease;
    using ReleaseObserver = void (*)(void* user, const Release& release);

    // "Wait until the write completes": bounded as the driver's write timeouts bounded it,
    // 1000 ms per byte plus 50,000 ms.
    static constexpr uint32_t kNoTimeLimit = 0xFFFFFFFFu;
    // The send queue's bounds: a few thousand CAN packages (21 to 38 bytes each when framed).
    static constexpr size_t kSendQueuePackages = 4096;
    static constexpr size_t kSendQueueBytes = kSendQueuePackages * 40;

    // maxPackageBytes: the largest package the send queue takes, as its adapter writes it.
    explicit RT_COM(size_t maxPackageBytes);
    virtual ~RT_COM();
    RT_COM(const RT_COM&) = delete;
    RT_COM& operator=(const RT_COM&) = delete;

    // The system's serial port names (ttyUSB0, ttyACM0, ttyS0 ...), in natural order.
    static std::vector<std::string> EnumComPorts();
    // The device path for a stored or typed port: a bare decimal n >= 1 is the n-th legacy port
    // (/dev/ttyS(n-1)); n <= 0 means no port (empty result); a bare name is /dev/name; a path is
    // used as it is.
    static std::string ResolvePortPath(const std::string& port);

    // port as stored or typed (see ResolvePortPath). True when the port is open afterwards with
    // these settings; the same port and baud rate on an open link change nothing; others reopen.
    bool Open(const std::string& port, int32_t baudRate);
    // Ends both threads at once and drops what is still queued, counting what was due (a package
    // not yet due was never meant for the line yet). Returns without the
    // device's settling pause, which the next Open waits out.
    void Close();
    bool IsOpen() const { return open_.load(std::memory_order_acquire); }

    // Only while closed (false while open): how sends reach the line. Blocking at first.
    bool SetSendMode(SendMode mode);
    SendMode GetSendMode() const { return sendMode_; }

    // Blocking mode: bytes written; 0 on failure. A write that puts only part of the bytes on
    // the line within the limit gives what was written (an adapter's send treats that as a
    // failure). Queued mode: 0 and nothing written, since only the writer thread writes the line.
    uint32_t Write(const uint8_t* bytes, uint32_t count, uint32_t timeLimitMs);
    // Takes back owner's queued packages due after `after` that the writer thread has not taken
    // yet; gives how many. They are not counted anywhere: they were never due.
    size_t WithdrawQueued(uint64_t owner, TimePoint after);

    // Register before Open. While the port is open the reader thread calls the registered pair,
    // so a change is refused then (false) and the old pair stays; once closed, a call replaces it.
    bool SetBytesCallback(BytesCallback callback, void* user);
    // Called on the writer thread after each queued package's write (measurements). The same
    // rule as for the callbacks: set while closed.
    bool SetReleaseObserver(ReleaseObserver observer, void* user);

    void ClearCounters();
    uint64_t GetRxBytes() const { return rxBytes_.load(std::memory_order_relaxed); }
    uint64_t GetRxPackages() const { return rxPackages_.load(std::memory_order_relaxed); }
    uint64_t GetTxPackages() const { return txPackages_.load(std::memory_order_relaxed); }
    uint64_t GetTxBytes() const { return txBytes_.load(std::memory_order_relaxed); }
    uint64_t GetLostPackages() const { return lostPackages_.load(std::memory_order_relaxed); }
    uint64_t GetRefusedSends() const { return refusedSends_.load(std::memory_order_relaxed); }
    uint64_t GetDroppedSends() const { return droppedSends_.load(std::memory_order_relaxed); }
    // Any thread; no lock.
    LinkHealth Health() const;
    // Packages waiting in the send queue (queued mode).
    size_t QueuedPackages() const;

    // errno of the last failed call (0 when none). A read error seen here comes after every
    // byte that the reader thread handed over before it.
    int LastError() const { return lastError_.load(std::memory_order_acquire); }
    // The port and baud rate last asked for (kept even when the open failed).
    const std::string& PortName() const { return portName_; }
    int32_t BaudRate() const { return baudRate_; }

protected:
    // Packages queued with this owner are the link's own commands to the adapter, not frames:
    // TxPackages does not count them, the release observer never sees them, and Close drops them
    // without counting them.
    static constexpr uint64_t kCommandOwner = ~uint64_t(0);

    // Reader thread. The default calls the registered bytes callback, then counts.
    virtual void OnBytes(const uint8_t* data, uint32_t length);
    // Reader thread, the adapter's protocol: the bytes of one read, in order, with the time of
    // that read, after OnBytes has seen the batch they are in. micros: the wall-clock time of the
    // read in microseconds since 1970-01-01 UTC. Times of one opening of the port advance with
    // the monotonic clock from the wall-clock time of its first read, so a step of the system
    // clock (NTP, the user) never reorders or bunches them.
    virtual void OnReadBytes(const uint8_t* data, uint32_t length, int64_t micros);
    // Reader thread: on every wake-up of the reader, at least once a second while the port is open.
    virtual void OnReaderWake();
    // Writer thread: the queued package it is about to write, and its owner.
    virtual void OnQueuedWrite(const uint8_t* bytes, size_t size, uint64_t owner);
    // Controlling thread, in Close: both threads have stopped and the device is still open, so
    // WriteNow may put a last word on the line.
    virtual void OnClosing();

    // Queued mode: queues bytes as they are, ready for the line, to reach it at `due`; the
    // controlling thread's frames, and (owner kCommandOwner) the link's commands from the
    // controlling or the reader thread. A package refused because the line is down or the queue
    // is full is counted in RefusedSends, except for commands. bits: the bits the package's
    // frame takes on the bus, handed to the release observer.
    QueueResult QueueRaw(const uint8_t* bytes, uint32_t size, TimePoint due, uint64_t owner,
                         uint32_t bits = 0);
    // Write whatever the send mode: only where no writer thread runs (blocking mode, OnClosing).
    uint32_t WriteNow(const uint8_t* bytes, uint32_t count, uint32_t timeLimitMs);

    std::atomic<uint64_t> rxBytes_{0};
    std::atomic<uint64_t> rxPackages_{0};
    std::atomic<uint64_t> txPackages_{0};
    std::atomic<uint64_t> txBytes_{0};
    std::atomic<uint64_t> lostPackages_{0};

private:
    void ReaderLoop();
    void WriterLoop();
    // Writer thread: puts one package on the line, waiting for room as long as it takes, until
    // Close wakes it. Gives the bytes written.
    size_t WriteWhole(const uint8_t* bytes, size_t size);
    // Reader and writer threads: what the line said.
    void DataFlowed(bool bytesRead);
    // An error; hangUp when it says the peer is gone (POLLHUP, end of file, EIO, ENXIO).
    void LineFailed(bool hangUp);
    void StopThreads();

    void* bytesUser_ = nullptr;
    BytesCallback bytesCallback_ = nullptr;
    ReleaseObserver releaseObserver_ = nullptr;
    void* releaseUser_ = nullptr;

    int fd_ = -1;
    int wakeFd_ = -1;
    std::thread reader_;
    std::thread writer_;
    SendMode sendMode_ = SendMode::Blocking;
    // Queued mode only; made when the mode is chosen.
    std::unique_ptr<SendQueue> sendQueue_;
    std::atomic<uint64_t> refusedSends_{0};
    std::atomic<uint64_t> droppedSends_{0};
    std::atomic<bool> hungUp_{false};
    std::atomic<uint32_t> errorsInARow_{0};
    std::atomic<bool> sendStalled_{false};
    std::atomic<bool> stopRequest_{false};
    std::atomic<bool> open_{false};
    std::atomic<int> lastError_{0};
    // The terminal's exclusive mode was set on fd_ (real devices only) and is cleared on Close.
    bool exclusive_ = false;
    std::string portName_;
    int32_t baudRate_ = 0;
    // When the device was last closed: the next Open waits out the settling pause from there.
    std::optional<std::chrono::steady_clock::time_point> closedAt_;
    const size_t maxPackageBytes_;
};
