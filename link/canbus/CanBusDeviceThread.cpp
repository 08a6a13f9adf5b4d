#include "CanBusDeviceThread.h"

#include <sys/prctl.h>

#include <QCanBus>
#include <QEventLoop>
#include <QStringList>
#include <QVariant>
#include <cerrno>
#include <cstring>
#include <thread>

#include "FrameBits.h"
#include "VirtualCanServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// SocketCAN's controller-state bits of a controller error frame (data[1]).
constexpr uint8_t kCtrlRxPassive = 0x10;
constexpr uint8_t kCtrlTxPassive = 0x20;
constexpr uint8_t kCtrlActive = 0x40;

// Frames written in one turn before received frames get theirs.
constexpr int kWriteBurst = 64;
// A due moment this close is slept out on the device thread instead of left to a timer of whole
// milliseconds.
constexpr auto kSleepOut = std::chrono::microseconds(2000);
constexpr auto kRetryPause = std::chrono::milliseconds(1);

int64_t WallMicrosNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// SocketCAN's full transmit queue: the frame waits and is tried again.
bool KernelQueueFull(const QString& why) {
    return why == qt_error_string(ENOBUFS) || why == qt_error_string(EAGAIN);
}

using Cause = OpenFailureFacts::Cause;

// The commands that put a SocketCAN controller in listen-only mode, as the administrator gives
// them: the mode can change only while the interface is down.
std::string ListenOnlyCommands(const std::string& interface) {
    return "ip link set " + interface + " down; ip link set " + interface +
           " type can listen-only on; ip link set " + interface + " up";
}

int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

QCanBusFrame ToFrame(const CanMessage& m) {
    const int length = m.DataLen > 8 ? 8 : m.DataLen;
    QCanBusFrame frame;
    frame.setExtendedFrameFormat(m.Format != 0);
    frame.setFrameId(m.Format != 0 ? (m.MsgID & 0x1FFFFFFFu) : (m.MsgID & 0x7FFu));
    if (m.Type != 0) {
        // A remote frame carries no data; the length of its payload is its length code.
        frame.setFrameType(QCanBusFrame::RemoteRequestFrame);
        frame.setPayload(QByteArray(length, '\0'));
    } else {
        frame.setPayload(QByteArray(reinterpret_cast<const char*>(m.Data), length));
    }
    return frame;
}

}  // namespace

CanBusWorker::CanBusWorker(CanBusShared& shared, const AdapterDesc& adapter)
    : shared_(shared), adapter_(adapter), kernelStamps_(adapter.Plugin == "socketcan") {
    releaseTimer_.setSingleShot(true);
    releaseTimer_.setTimerType(Qt::PreciseTimer);
    connect(&releaseTimer_, &QTimer::timeout, this, [this] {
        PumpJobs();
        PumpSends();
    });
    healthTimer_.setInterval(CanBusLimits::kHealthPeriod);
    connect(&healthTimer_, &QTimer::timeout, this, &CanBusWorker::CheckHealth);
}

CanBusWorker::~CanBusWorker() {
    Close();
}

CanBusOpenResult CanBusWorker::Fail(OpenFailureFacts facts, const QString& why, int error) {
    Close();
    return {false, why.toStdString(), error, std::move(facts)};
}

CanBusOpenResult CanBusWorker::Refused(const QString& why, int error) {
    OpenFailureFacts facts;
    facts.cause = Cause::InterfaceRefused;
    facts.Interface = adapter_.Interface;
    facts.SystemText = why.toStdString();
    return Fail(std::move(facts), why, error);
}

bool CanBusWorker::ReadsInterface() const {
    return shared_.interfaceReader != nullptr || adapter_.Plugin == "socketcan";
}

SocketCanLinkInfo CanBusWorker::ReadInterface() const {
    if (shared_.interfaceReader != nullptr)
        return shared_.interfaceReader(shared_.interfaceUser, adapter_.Interface);
    return ReadSocketCanLinkInfo(adapter_.Interface);
}

CanBusOpenResult CanBusWorker::Open() {
    wallAtOpen_ = WallMicrosNow();
    steadyAtOpen_ = Clock::now();
    const QString plugin = QString::fromStdString(adapter_.Plugin);
    const QString interface = QString::fromStdString(adapter_.Interface);
    QString error;
    device_.reset(QCanBus::instance()->createDevice(plugin, interface, &error));
    if (!device_) {
        const QStringList plugins = QCanBus::instance()->plugins();
        if (!plugins.contains(plugin)) {
            OpenFailureFacts facts;
            facts.cause = Cause::UnknownPlugin;
            facts.Interface = adapter_.Plugin;
            facts.SystemText = error.toStdString();
            return Fail(std::move(facts),
                        QStringLiteral("no Qt SerialBus plugin '%1' (this machine has: %2)")
                            .arg(plugin, plugins.join(QStringLiteral(", "))),
                        ENODEV);
        }
        return Refused(error.isEmpty() ? QStringLiteral("no such interface") : error, ENODEV);
    }
    connect(device_.get(), &QCanBusDevice::errorOccurred, this, &CanBusWorker::OnError);
    connect(device_.get(), &QCanBusDevice::framesReceived, this, &CanBusWorker::OnFramesReceived);
    connect(device_.get(), &QCanBusDevice::stateChanged, this, &CanBusWorker::OnStateChanged);
    // Some plugins refuse a setting at once, others while they connect: both count as the open's.
    opening_ = true;
    if (adapter_.Bitrate != 0)
        device_->setConfigurationParameter(QCanBusDevice::BitRateKey, QVariant(quint32(adapter_.Bitrate)));
    // SocketCAN hands over no error frames unless asked.
    if (adapter_.Plugin == "socketcan")
        device_->setConfigurationParameter(
            QCanBusDevice::ErrorFilterKey,
            QVariant::fromValue(QCanBusFrame::FrameErrors(QCanBusFrame::AnyError)));

    // virtualcan's bus server belongs to the thread of its first connect (VirtualCanServer.h).
    const bool connecting =
        adapter_.Plugin == "virtualcan" ? ConnectVirtualCanDevice(*device_) : device_->connectDevice();
    if (!connecting) {
        opening_ = false;
        return Refused(device_->errorString(), EIO);
    }
    if (device_->state() == QCanBusDevice::ConnectingState) {
        // Network plugins connect in the background: wait here, on the device thread, within
        // the limit.
        QEventLoop wait;
        connect(device_.get(), &QCanBusDevice::stateChanged, &wait,
                [&wait](QCanBusDevice::CanBusDeviceState s) {
                    if (s != QCanBusDevice::ConnectingState) wait.quit();
                });
        // Never short of the limit the failure names.
        QTimer::singleShot(CanBusLimits::kOpenLimit, Qt::PreciseTimer, &wait, &QEventLoop::quit);
        wait.exec();
    }
    opening_ = false;
    if (device_->state() == QCanBusDevice::ConnectingState) {
        OpenFailureFacts facts;
        facts.cause = Cause::ConnectTimeout;
        facts.Interface = adapter_.Interface;
        facts.WaitMs = static_cast<uint32_t>(CanBusLimits::kOpenLimit.count());
        return Fail(std::move(facts),
                    QStringLiteral("the interface did not connect within %1 ms")
                        .arg(CanBusLimits::kOpenLimit.count()),
                    ETIMEDOUT);
    }
    if (device_->state() != QCanBusDevice::ConnectedState) {
        QString why = !connectionError_.isEmpty() ? connectionError_ : device_->errorString();
        if (why.isEmpty()) why = QStringLiteral("the interface disconnected while it connected");
        return Refused(why, ENOTCONN);
    }
    // SocketCAN and others apply the configuration while they connect and report a refusal as
    // an error, yet stay connected: a rate the user chose and did not get is a failed open.
    if (adapter_.Bitrate != 0 && !configurationError_.isEmpty()) {
        OpenFailureFacts facts;
        facts.cause = Cause::BitrateRefused;
        facts.Bitrate = adapter_.Bitrate;
        facts.Interface = adapter_.Interface;
        facts.SystemText = configurationError_.toStdString();
        return Fail(std::move(facts),
                    configurationError_ + QStringLiteral(" The system sets a SocketCAN interface's bit rate "
                                                         "(as root, with the interface down): ip link set %1 "
                                                         "type can bitrate %2")
                                              .arg(interface)
                                              .arg(adapter_.Bitrate),
                    EINVAL);
    }

    const bool reads = ReadsInterface();
    const SocketCanLinkInfo info = reads ? ReadInterface() : SocketCanLinkInfo{};
    // Listen-only is what the controller does, never a promise of the link alone, except on a
    // bus without acknowledgements: there, sending nothing is all it takes.
    const bool noAcknowledgements =
        adapter_.Plugin == "virtualcan" || (reads && info.Exists && !info.HasControlMode);
    const bool listenOnly = info.HasControlMode ? info.ListenOnly : noAcknowledgements && adapter_.ListenOnly;
    if (adapter_.ListenOnly && !listenOnly) {
        OpenFailureFacts facts;
        facts.cause = Cause::ListenOnlyNotSet;
        if (reads) {
            facts.Interface = adapter_.Interface;
            facts.Command = ListenOnlyCommands(adapter_.Interface);
            return Fail(
                std::move(facts),
                QStringLiteral("%1 is not in listen-only mode. The system sets it (as root; the interface "
                               "goes down meanwhile, cutting off every program on it): %2")
                    .arg(interface, QString::fromStdString(ListenOnlyCommands(adapter_.Interface))),
                EPERM);
        }
        facts.Interface = adapter_.Plugin;
        return Fail(std::move(facts),
                    QStringLiteral("the %1 plugin cannot put an interface in listen-only mode, and its "
                                   "controller would acknowledge every frame: open it without listen-only")
                        .arg(plugin),
                    EOPNOTSUPP);
    }
    shared_.listenOnly.store(listenOnly, std::memory_order_relaxed);
    // Opened while down: the link is there, and shows lost until the interface works.
    if (info.Exists && !info.Working()) {
        interfaceDown_ = true;
        shared_.lastError.store(ENETDOWN, std::memory_order_relaxed);
        shared_.hungUp.store(true, std::memory_order_relaxed);
    }

    const QVariant rate = device_->configurationParameter(QCanBusDevice::BitRateKey);
    bool ok = false;
    uint32_t bitrate = rate.isValid() ? rate.toUInt(&ok) : 0;
    if (!ok) bitrate = 0;
    if (bitrate == 0) bitrate = info.Bitrate;
    shared_.configuredBitrate.store(bitrate, std::memory_order_relaxed);

    // A plugin that carries frames over a socket of its own passes them on when this thread's
    // events run.
    outlet_ = device_->findChild<QIODevice*>();
    if (outlet_ != nullptr) connect(outlet_, &QIODevice::bytesWritten, this, &CanBusWorker::OnOutletWritten);
    healthTimer_.start();
    return {true, {}, 0, {}};
}

void CanBusWorker::OnOutletWritten() {
    if (outlet_ != nullptr && outlet_->bytesToWrite() == 0) unflushed_ = 0;
}

uint64_t CanBusWorker::FlushAndDisconnect() {
    const auto deadline = Clock::now() + CanBusLimits::kCloseFlushLimit;
    // Plugins that keep an outbox (peakcan, passthru ...) write it out on their own timer; the
    // others wrote every frame at once and have nothing to wait for.
    while (device_->framesToWrite() > 0 && RemainingMs(deadline) > 0)
        device_->waitForFramesWritten(RemainingMs(deadline));
    const uint64_t unwritten = static_cast<uint64_t>(std::max<qint64>(device_->framesToWrite(), 0));
    device_->disconnectDevice();
    if (device_->state() != QCanBusDevice::UnconnectedState && RemainingMs(deadline) > 0) {
        // virtualcan asks its server to end the connection, which the server does once it has
        // read everything sent before: until then the socket still passes frames on.
        QEventLoop wait;
        connect(device_.get(), &QCanBusDevice::stateChanged, &wait,
                [&wait](QCanBusDevice::CanBusDeviceState s) {
                    if (s == QCanBusDevice::UnconnectedState) wait.quit();
                });
        QTimer::singleShot(RemainingMs(deadline), Qt::PreciseTimer, &wait, &QEventLoop::quit);
        wait.exec();
    }
    if (device_->state() == QCanBusDevice::UnconnectedState) return unwritten;
    return unwritten + unflushed_;
}

void CanBusWorker::Close() {
    releaseTimer_.stop();
    healthTimer_.stop();
    if (device_) {
        closing_ = true;
        device_->disconnect(this);
        if (outlet_ != nullptr) outlet_->disconnect(this);
        uint64_t unconfirmed = 0;
        if (device_->state() == QCanBusDevice::ConnectedState) {
            unconfirmed = FlushAndDisconnect();
        } else if (device_->state() != QCanBusDevice::UnconnectedState &&
                   device_->state() != QCanBusDevice::ClosingState) {
            device_->disconnectDevice();
        }
        outlet_ = nullptr;
        unflushed_ = 0;
        device_.reset();
        closing_ = false;
        // Handed to the device and never confirmed as gone: counted as dropped.
        shared_.dropped.fetch_add(unconfirmed, std::memory_order_relaxed);
    }
    interfaceDown_ = false;
    if (holding_) {
        // Taken from the queue and never written: it was due, so it counts as dropped.
        shared_.dropped.fetch_add(1, std::memory_order_relaxed);
        holding_ = false;
    }
    for (const auto& job : jobs_) {
        std::lock_guard<std::mutex> guard(job->lock);
        if (job->state == BlockingSend::Pending) job->state = BlockingSend::Failed;
        job->done.notify_all();
    }
    jobs_.clear();
}

int64_t CanBusWorker::HostMicros() const {
    return wallAtOpen_ +
           std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - steadyAtOpen_).count();
}

void CanBusWorker::OnFramesReceived() {
    if (!device_) return;
    batch_.clear();
    uint64_t bytes = 0;
    while (device_->framesAvailable() > 0) {
        const QList<QCanBusFrame> frames = device_->readAllFrames();
        const int64_t host = HostMicros();
        for (const QCanBusFrame& frame : frames) {
            const QCanBusFrame::FrameType type = frame.frameType();
            if (type == QCanBusFrame::ErrorFrame) {
                CountErrorFrame(frame);
                continue;
            }
            if (type != QCanBusFrame::DataFrame && type != QCanBusFrame::RemoteRequestFrame) continue;
            const QByteArray payload = frame.payload();
            if (frame.hasFlexibleDataRateFormat() || payload.size() > 8) {
                shared_.lost.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            RxFrame& r = batch_.emplace_back();
            std::memset(&r, 0, sizeof r);
            r.Msg.MsgID = frame.frameId();
            r.Msg.DataLen = static_cast<uint8_t>(payload.size());
            r.Msg.Format = frame.hasExtendedFrameFormat() ? 1 : 0;
            r.Msg.Type = type == QCanBusFrame::RemoteRequestFrame ? 1 : 0;
            if (r.Msg.Type == 0) {
                std::memcpy(r.Msg.Data, payload.constData(), static_cast<size_t>(payload.size()));
                bytes += static_cast<uint64_t>(payload.size());
            }
            int64_t micros = host;
            if (kernelStamps_) {
                const QCanBusFrame::TimeStamp stamp = frame.timeStamp();
                const int64_t kernel = stamp.seconds() * 1000000 + stamp.microSeconds();
                if (kernel > 0) micros = kernel;
            }
            r.Stamp = RxFrame::MakeStamp(micros, false);
        }
    }
    if (batch_.empty()) return;
    shared_.rxFrames.fetch_add(batch_.size(), std::memory_order_relaxed);
    shared_.rxBytes.fetch_add(bytes, std::memory_order_relaxed);
    // Frames flow: the interface is there and the controller takes part in the bus.
    shared_.errorsInARow.store(0, std::memory_order_relaxed);
    shared_.hungUp.store(false, std::memory_order_relaxed);
    shared_.busOff.store(false, std::memory_order_relaxed);
    if (shared_.frameCallback != nullptr)
        shared_.frameCallback(shared_.frameUser, batch_.data(), batch_.size());
}

void CanBusWorker::CountErrorFrame(const QCanBusFrame& frame) {
    const QCanBusFrame::FrameErrors errors = frame.error();
    const QByteArray payload = frame.payload();
    auto add = [](std::atomic<uint64_t>& counter) { counter.fetch_add(1, std::memory_order_relaxed); };
    if (errors & QCanBusFrame::BusOffError) {
        add(shared_.busOffErrors);
        shared_.busOff.store(true, std::memory_order_relaxed);
    }
    if (errors & QCanBusFrame::ControllerRestartError) shared_.busOff.store(false, std::memory_order_relaxed);
    if (errors & QCanBusFrame::LostArbitrationError) add(shared_.arbitrationErrors);
    bool other = (errors & (QCanBusFrame::TransmissionTimeoutError | QCanBusFrame::ProtocolViolationError |
                            QCanBusFrame::TransceiverError | QCanBusFrame::MissingAcknowledgmentError |
                            QCanBusFrame::BusError | QCanBusFrame::UnknownError)) != 0;
    if (errors & QCanBusFrame::ControllerError) {
        const uint8_t state = payload.size() > 1 ? static_cast<uint8_t>(payload[1]) : 0;
        if ((state & (kCtrlRxPassive | kCtrlTxPassive)) != 0)
            add(shared_.passiveErrors);
        else if ((state & kCtrlActive) != 0)
            shared_.busOff.store(false, std::memory_order_relaxed);  // back to error-active
        else
            other = true;
    }
    if (other) add(shared_.controllerErrors);
}

void CanBusWorker::OnError(QCanBusDevice::CanBusError error) {
    if (!device_) return;
    switch (error) {
        case QCanBusDevice::ConfigurationError:
            if (opening_) configurationError_ = device_->errorString();
            break;
        case QCanBusDevice::ConnectionError:
            if (opening_) {
                connectionError_ = device_->errorString();
                break;
            }
            shared_.lastError.store(ENODEV, std::memory_order_relaxed);
            shared_.hungUp.store(true, std::memory_order_relaxed);
            break;
        case QCanBusDevice::ReadError:
            shared_.lastError.store(EIO, std::memory_order_relaxed);
            shared_.errorsInARow.fetch_add(1, std::memory_order_relaxed);
            break;
        default:
            // Write errors are judged where the frame was written.
            break;
    }
}

void CanBusWorker::OnStateChanged(QCanBusDevice::CanBusDeviceState state) {
    // A device that disconnects without being asked lost its interface or its server.
    if (state == QCanBusDevice::UnconnectedState && !opening_ && !closing_)
        shared_.hungUp.store(true, std::memory_order_relaxed);
}

void CanBusWorker::CheckHealth() {
    if (!device_) return;
    if (device_->hasBusStatus()) {
        switch (device_->busStatus()) {
            case QCanBusDevice::CanBusStatus::BusOff:
                shared_.busOff.store(true, std::memory_order_relaxed);
                break;
            case QCanBusDevice::CanBusStatus::Good:
            case QCanBusDevice::CanBusStatus::Warning:
            case QCanBusDevice::CanBusStatus::Error:
                shared_.busOff.store(false, std::memory_order_relaxed);
                break;
            case QCanBusDevice::CanBusStatus::Unknown:
                break;
        }
    }
    if (!ReadsInterface()) return;
    const SocketCanLinkInfo info = ReadInterface();
    if (!info.Exists) {
        // A removed interface (an unplugged USB adapter) may leave its socket silent; one of the
        // same name made later is another interface, which this socket does not reach.
        interfaceDown_ = false;
        shared_.lastError.store(ENODEV, std::memory_order_relaxed);
        shared_.hungUp.store(true, std::memory_order_relaxed);
        return;
    }
    // Taken down ("ip link set can0 down") or stopped, the socket reports it once at most: the
    // interface's flags tell it as long as it lasts.
    if (!info.Working()) {
        if (!interfaceDown_) {
            interfaceDown_ = true;
            shared_.lastError.store(ENETDOWN, std::memory_order_relaxed);
            shared_.hungUp.store(true, std::memory_order_relaxed);
        }
    } else if (interfaceDown_) {
        // Back up: the same socket receives again, and the error its loss gave is over.
        interfaceDown_ = false;
        shared_.hungUp.store(false, std::memory_order_relaxed);
        shared_.errorsInARow.store(0, std::memory_order_relaxed);
    }
    if (info.HasControlMode) shared_.listenOnly.store(info.ListenOnly, std::memory_order_relaxed);
}

CanBusWorker::Outcome CanBusWorker::Write(const CanMessage& message) {
    if (!device_ || device_->state() != QCanBusDevice::ConnectedState) {
        shared_.lastError.store(ENOTCONN, std::memory_order_relaxed);
        shared_.errorsInARow.fetch_add(1, std::memory_order_relaxed);
        return Outcome::Failed;
    }
    if (device_->writeFrame(ToFrame(message))) {
        // Written into the plugin's socket: gone only once the socket has passed it on.
        if (outlet_ != nullptr) unflushed_ = outlet_->bytesToWrite() > 0 ? unflushed_ + 1 : 0;
        shared_.txFrames.fetch_add(1, std::memory_order_relaxed);
        if (message.Type == 0)
            shared_.txBytes.fetch_add(message.DataLen > 8 ? 8 : message.DataLen, std::memory_order_relaxed);
        shared_.errorsInARow.store(0, std::memory_order_relaxed);
        shared_.sendStalled.store(false, std::memory_order_relaxed);
        return Outcome::Written;
    }
    if (KernelQueueFull(device_->errorString())) return Outcome::Retry;
    shared_.lastError.store(EIO, std::memory_order_relaxed);
    shared_.errorsInARow.fetch_add(1, std::memory_order_relaxed);
    return Outcome::Failed;
}

void CanBusWorker::PumpSends() {
    if (!device_ || shared_.mode != SendMode::Queued) return;
    for (int written = 0; written < kWriteBurst;) {
        if (!holding_) {
            SendQueue::TimePoint next;
            if (shared_.queue.TryPop(held_.data(), &heldRelease_, next) == 0) {
                if (next == SendQueue::TimePoint::max()) return;
                const auto wait = next - Clock::now();
                if (wait > kSleepOut) {
                    // Woken a millisecond or more early by the timer; the rest is slept out.
                    releaseTimer_.start(
                        std::chrono::duration_cast<std::chrono::milliseconds>(wait - kSleepOut / 2));
                    return;
                }
                if (written > 0) {
                    // The device's own events (its writes, received frames) go first; the sleep
                    // comes on the next turn.
                    releaseTimer_.start(0);
                    return;
                }
                std::this_thread::sleep_until(next);
                continue;
            }
            holding_ = true;
        }
        CanMessage message;
        std::memcpy(&message, held_.data(), sizeof message);
        const Outcome outcome = Write(message);
        if (outcome == Outcome::Retry) {
            releaseTimer_.start(kRetryPause);
            return;
        }
        holding_ = false;
        const bool whole = outcome == Outcome::Written;
        if (!whole) shared_.dropped.fetch_add(1, std::memory_order_relaxed);
        if (shared_.releaseObserver != nullptr)
            shared_.releaseObserver(shared_.releaseUser,
                                    LinkRelease{heldRelease_.due, heldRelease_.handed, Clock::now(),
                                                heldRelease_.owner, whole, CanFrameBits(message)});
        ++written;
    }
    // Let received frames and other events in, then go on.
    releaseTimer_.start(0);
}

void CanBusWorker::Submit(std::shared_ptr<BlockingSend> job) {
    jobs_.push_back(std::move(job));
    PumpJobs();
}

void CanBusWorker::PumpJobs() {
    while (!jobs_.empty()) {
        const std::shared_ptr<BlockingSend> job = jobs_.front();
        std::unique_lock<std::mutex> guard(job->lock);
        if (job->state == BlockingSend::Pending) {
            const Outcome outcome = Write(job->message);
            if (outcome == Outcome::Retry && Clock::now() < job->deadline) {
                guard.unlock();
                releaseTimer_.start(kRetryPause);
                return;
            }
            job->state = outcome == Outcome::Written ? BlockingSend::Written : BlockingSend::Failed;
            if (outcome == Outcome::Retry) shared_.lastError.store(ETIMEDOUT, std::memory_order_relaxed);
        }
        job->done.notify_all();
        guard.unlock();
        jobs_.pop_front();
    }
}

CanBusDeviceThread::CanBusDeviceThread(CanBusShared& shared, const AdapterDesc& adapter)
    : shared_(shared), adapter_(adapter) {}

CanBusDeviceThread::~CanBusDeviceThread() {
    Stop();
}

CanBusOpenResult CanBusDeviceThread::Start() {
    std::future<CanBusOpenResult> answer = opened_.get_future();
    start();
    CanBusOpenResult result = answer.get();
    if (!result.ok) wait();
    return result;
}

void CanBusDeviceThread::run() {
    // This thread sleeps until frames' moments: the kernel's default slack of 50 us on such
    // wake-ups would be most of the lateness a timed send may have.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    CanBusWorker worker(shared_, adapter_);
    CanBusOpenResult result = worker.Open();
    if (!result.ok) {
        opened_.set_value(std::move(result));
        return;
    }
    worker_ = &worker;
    opened_.set_value(std::move(result));
    exec();
    // Stop closed the device already, inside the loop: once the thread's loop is told to quit, no
    // loop of the close's own would run.
    worker.Close();
}

void CanBusDeviceThread::Wake() {
    CanBusWorker* worker = worker_;
    if (worker == nullptr || worker->wakePosted.exchange(true)) return;
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            worker->wakePosted.store(false);
            worker->PumpSends();
        },
        Qt::QueuedConnection);
}

bool CanBusDeviceThread::SendBlocking(const CanMessage& message,
                                      std::chrono::steady_clock::time_point deadline) {
    CanBusWorker* worker = worker_;
    if (worker == nullptr) return false;
    auto job = std::make_shared<BlockingSend>();
    job->message = message;
    job->deadline = deadline;
    QMetaObject::invokeMethod(
        worker, [worker, job] { worker->Submit(job); }, Qt::QueuedConnection);
    std::unique_lock<std::mutex> guard(job->lock);
    if (!job->done.wait_until(guard, deadline, [&] { return job->state != BlockingSend::Pending; })) {
        job->state = BlockingSend::Abandoned;
        shared_.lastError.store(ETIMEDOUT, std::memory_order_relaxed);
        return false;
    }
    return job->state == BlockingSend::Written;
}

void CanBusDeviceThread::Stop() {
    if (!isRunning()) return;
    if (CanBusWorker* worker = worker_; worker != nullptr) {
        // The close runs a loop of its own while the device flushes; the thread's loop ends after.
        QMetaObject::invokeMethod(
            worker,
            [this, worker] {
                worker->Close();
                quit();
            },
            Qt::QueuedConnection);
    } else {
        quit();
    }
    wait();
    worker_ = nullptr;
}
