#pragma once
// The device side of CanBusLink: what the controlling thread and the device thread share, the
// worker that owns the QCanBusDevice on the device thread, and that thread.
//
// Threads: CanBusDeviceThread::Start, Wake, SendBlocking and Stop run on the link's controlling
// thread; run() and every CanBusWorker function on the device thread it makes. CanBusShared
// holds relaxed atomics and the send queue (its own lock); the callback pairs in it are written
// only while no device thread runs.

#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QIODevice>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CanBusLimits.h"
#include "CanLink.h"
#include "SendQueue.h"
#include "SocketCanLinkInfo.h"

struct CanBusShared {
    explicit CanBusShared(size_t queueFrames)
        : queue(queueFrames, queueFrames * sizeof(CanMessage), sizeof(CanMessage)) {}

    std::atomic<uint64_t> rxBytes{0}, rxFrames{0}, txFrames{0}, txBytes{0}, lost{0};
    std::atomic<uint64_t> refused{0}, dropped{0};
    std::atomic<uint64_t> busOffErrors{0}, passiveErrors{0}, arbitrationErrors{0}, controllerErrors{0};
    std::atomic<bool> hungUp{false}, sendStalled{false}, busOff{false}, open{false};
    // The controller takes no part in the bus (its control mode, or a bus without
    // acknowledgements opened listen-only): sends are refused.
    std::atomic<bool> listenOnly{false};
    std::atomic<uint32_t> errorsInARow{0};
    std::atomic<int> lastError{0};
    std::atomic<uint32_t> configuredBitrate{0};
    SendQueue queue;

    SendMode mode = SendMode::Blocking;
    CanLink::FrameCallback frameCallback = nullptr;
    void* frameUser = nullptr;
    CanLink::ReleaseObserver releaseObserver = nullptr;
    void* releaseUser = nullptr;
    SocketCanLinkReader interfaceReader = nullptr;
    void* interfaceUser = nullptr;
};

// One blocking send: the controlling thread waits on it until the device thread wrote the frame,
// gave up, or the controlling thread abandoned it at its limit (then it is never written).
struct BlockingSend {
    enum State { Pending, Written, Failed, Abandoned };
    CanMessage message{};
    std::chrono::steady_clock::time_point deadline;
    std::mutex lock;
    std::condition_variable done;
    State state = Pending;
};

struct CanBusOpenResult {
    bool ok = false;
    std::string failure;
    int error = 0;
    OpenFailureFacts facts;
};

class CanBusWorker : public QObject {
    Q_OBJECT
public:
    CanBusWorker(CanBusShared& shared, const AdapterDesc& adapter);
    ~CanBusWorker() override;

    CanBusOpenResult Open();
    // Writes out what the device still holds (within CanBusLimits::kCloseFlushLimit), disconnects
    // and destroys it; frames handed to the device that it could not confirm count as dropped.
    void Close();
    // Looks at the send queue again (a frame was queued).
    void PumpSends();
    void Submit(std::shared_ptr<BlockingSend> job);

    // Set by the controlling thread before it posts a wake-up, cleared here before the queue is
    // looked at: one posted wake-up at a time, however fast frames are queued.
    std::atomic<bool> wakePosted{false};

private:
    enum class Outcome { Written, Retry, Failed };

    void OnFramesReceived();
    void OnError(QCanBusDevice::CanBusError error);
    void OnStateChanged(QCanBusDevice::CanBusDeviceState state);
    void CheckHealth();
    void CountErrorFrame(const QCanBusFrame& frame);
    Outcome Write(const CanMessage& message);
    void PumpJobs();
    int64_t HostMicros() const;
    CanBusOpenResult Fail(OpenFailureFacts facts, const QString& why, int error);
    // The plugin could not make or connect the interface: its own words.
    CanBusOpenResult Refused(const QString& why, int error);
    // Whether the interface's link state and control mode can be read, and reading them.
    bool ReadsInterface() const;
    SocketCanLinkInfo ReadInterface() const;
    // Frames the device took and could not confirm as gone before it closed.
    uint64_t FlushAndDisconnect();
    void OnOutletWritten();

    CanBusShared& shared_;
    const AdapterDesc adapter_;
    const bool kernelStamps_;
    std::unique_ptr<QCanBusDevice> device_;
    QTimer releaseTimer_;
    QTimer healthTimer_;
    bool opening_ = false;
    bool closing_ = false;
    // The interface was seen down (not up, or not running): the hang-up it set ends when it is
    // working again.
    bool interfaceDown_ = false;
    // A plugin that writes frames into a socket of its own (virtualcan): frames count as gone
    // only once the socket has passed every byte on; until then they are unflushed_.
    QIODevice* outlet_ = nullptr;
    uint64_t unflushed_ = 0;
    QString configurationError_;
    QString connectionError_;
    // The frame taken from the queue and not yet written (the kernel's queue was full).
    std::array<uint8_t, sizeof(CanMessage)> held_{};
    bool holding_ = false;
    SendQueue::Released heldRelease_;
    std::deque<std::shared_ptr<BlockingSend>> jobs_;
    std::vector<RxFrame> batch_;
    int64_t wallAtOpen_ = 0;
    std::chrono::steady_clock::time_point steadyAtOpen_;
};

class CanBusDeviceThread : public QThread {
public:
    CanBusDeviceThread(CanBusShared& shared, const AdapterDesc& adapter);
    ~CanBusDeviceThread() override;

    // Starts the thread and waits for the device's open; on failure the thread has ended.
    CanBusOpenResult Start();
    void Wake();
    // Waits until the device took the frame, gave up, or the deadline passed.
    bool SendBlocking(const CanMessage& message, std::chrono::steady_clock::time_point deadline);
    // Closes the device on its thread (flushing it, at most CanBusLimits::kCloseFlushLimit), ends
    // the event loop and joins the thread.
    void Stop();

protected:
    void run() override;

private:
    CanBusShared& shared_;
    const AdapterDesc adapter_;
    std::promise<CanBusOpenResult> opened_;
    // Valid from the open's answer until Stop.
    CanBusWorker* worker_ = nullptr;
};
