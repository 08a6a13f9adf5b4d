/*
 * Keeps everything the device thread touches in one CanBusShared, made with the link and kept for
 * its whole life, and runs a CanBusDeviceThread only between a successful Open and Close. Open
 * resets the shared flags and the send queue before it starts the thread, and it marks the link
 * open only after the thread reports success. Close stops the queue, then the thread, then counts
 * what the queue still held as dropped. In queued mode a send goes into the queue and wakes the
 * thread; in blocking mode it goes through the thread's own blocking send. Callbacks and the send
 * mode can change only while no thread exists, and counters and health are plain reads of the
 * shared atomics.
 */
#include "CanBusLink.h"

#include <algorithm>
#include <cerrno>

#include "CanBusDeviceThread.h"

namespace {

// Open keeps a link that is already open only when these five fields all match; any other
// difference closes it and opens it again.
bool SameAdapter(const AdapterDesc& a, const AdapterDesc& b) {
    return a.Kind == b.Kind && a.Plugin == b.Plugin && a.Interface == b.Interface && a.Bitrate == b.Bitrate &&
           a.ListenOnly == b.ListenOnly;
}

}  // namespace

// The shared state exists for the link's whole life, so counters and health can be read whether
// the link is open or closed.
CanBusLink::CanBusLink() : shared_(std::make_unique<CanBusShared>(kSendQueueFrames)) {}

CanBusLink::~CanBusLink() {
    // The device thread calls back into the shared state: end it while that still exists.
    Close();
}

bool CanBusLink::Open(const AdapterDesc& adapter) {
    // The check runs before Kind is forced below, so an argument of another kind never matches and
    // the link opens again.
    if (IsOpen() && SameAdapter(adapter, adapter_)) return true;
    Close();
    adapter_ = adapter;
    // Adapter() reports CanBus whatever kind the caller passed.
    adapter_.Kind = AdapterKind::CanBus;
    failure_.clear();
    facts_ = {};
    // Fails before any thread exists: OpenFailure, FailureFacts and LastError (EINVAL) describe
    // it, and the link stays closed.
    if (adapter_.Plugin.empty() || adapter_.Interface.empty()) {
        failure_ = "no Qt SerialBus interface given (PLUGIN:INTERFACE, e.g. socketcan:can0)";
        facts_.cause = OpenFailureFacts::Cause::NoInterface;
        shared_->lastError.store(EINVAL, std::memory_order_relaxed);
        return false;
    }
    // Cleared before the thread starts, so the new device thread never sees flags left from an
    // earlier opening.
    shared_->hungUp.store(false, std::memory_order_relaxed);
    shared_->listenOnly.store(false, std::memory_order_relaxed);
    shared_->errorsInARow.store(0, std::memory_order_relaxed);
    shared_->sendStalled.store(false, std::memory_order_relaxed);
    shared_->busOff.store(false, std::memory_order_relaxed);
    shared_->configuredBitrate.store(0, std::memory_order_relaxed);
    shared_->queue.Restart();
    thread_ = std::make_unique<CanBusDeviceThread>(*shared_, adapter_);
    const CanBusOpenResult result = thread_->Start();
    // The failed thread object is discarded; its text, facts and error number are kept for
    // OpenFailure, FailureFacts and LastError.
    if (!result.ok) {
        thread_.reset();
        failure_ = result.failure;
        facts_ = result.facts;
        shared_->lastError.store(result.error, std::memory_order_relaxed);
        return false;
    }
    // Release store, paired with the acquire load in IsOpen, made only after Start succeeded.
    shared_->open.store(true, std::memory_order_release);
    return true;
}

void CanBusLink::Close() {
    // The queue is stopped before the thread and emptied only after the thread is gone, so the
    // drop count covers exactly what the thread never released.
    shared_->queue.Stop();
    if (thread_) {
        thread_->Stop();
        thread_.reset();
    }
    // What was due and never reached the bus is dropped, and counted.
    shared_->dropped.fetch_add(shared_->queue.Drop(), std::memory_order_relaxed);
    // Health flags are cleared, but the counters, refused and dropped included, survive a close
    // until ClearCounters.
    shared_->hungUp.store(false, std::memory_order_relaxed);
    shared_->errorsInARow.store(0, std::memory_order_relaxed);
    shared_->sendStalled.store(false, std::memory_order_relaxed);
    shared_->busOff.store(false, std::memory_order_relaxed);
    shared_->listenOnly.store(false, std::memory_order_relaxed);
    shared_->open.store(false, std::memory_order_release);
}

// The flag is also cleared by Close; checking IsOpen as well keeps a closed link from ever
// reporting listen-only.
bool CanBusLink::ListenOnlyInForce() const {
    return IsOpen() && shared_->listenOnly.load(std::memory_order_relaxed);
}

bool CanBusLink::RefusesSends() {
    // Either source refuses, so a controller found in listen-only mode refuses sends that never
    // asked for it.
    if (!adapter_.ListenOnly && !shared_->listenOnly.load(std::memory_order_relaxed)) return false;
    shared_->refused.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool CanBusLink::IsOpen() const {
    return shared_->open.load(std::memory_order_acquire);
}

std::string CanBusLink::InterfaceName() const {
    // What a capture log names, as candump does: the interface ("can0"; a URL's last part).
    return adapter_.Interface;
}

bool CanBusLink::SetSendMode(SendMode mode) {
    // Only while no device thread exists, which is while closed or after a failed Open.
    if (thread_) return false;
    shared_->mode = mode;
    return true;
}

SendMode CanBusLink::GetSendMode() const {
    return shared_->mode;
}

CanSendResult CanBusLink::Send(const CanMessage* message, uint32_t timeLimitMs) {
    // Null and adapter-reply frames are refused before the mode is considered, so both modes
    // refuse them alike.
    if (message == nullptr) return kCanRefusedNull;
    if (message->ReplyFlag == kAdapterReplyFlag) return kCanRefusedReply;
    if (shared_->mode == SendMode::Queued) return Queue(message, nullptr, 0);
    return SendBlocking(*message, timeLimitMs);
}

CanSendResult CanBusLink::SendAt(const CanMessage* message, TimePoint due, uint64_t owner) {
    if (message == nullptr) return kCanRefusedNull;
    // In blocking mode due and owner are ignored: the frame goes out at once, waiting up to
    // kBlockingLimit.
    if (shared_->mode != SendMode::Queued) return Send(message, kNoTimeLimit);
    if (message->ReplyFlag == kAdapterReplyFlag) return kCanRefusedReply;
    return Queue(message, &due, owner);
}

// Checks run in order: closed gives kCanNotSent uncounted; listen-only gives kCanNotSent counted;
// a down link gives kCanRefusedLinkDown counted; a full queue gives kCanRefusedQueueFull, counted
// and marking SendStalled.
CanSendResult CanBusLink::Queue(const CanMessage* message, const TimePoint* due, uint64_t owner) {
    if (!IsOpen()) return kCanNotSent;
    if (RefusesSends()) return kCanNotSent;
    if (Health().Down()) {
        shared_->refused.fetch_add(1, std::memory_order_relaxed);
        return kCanRefusedLinkDown;
    }
    // The queue holds the frame's raw bytes, sizeof(CanMessage) of them.
    const auto* bytes = reinterpret_cast<const uint8_t*>(message);
    const bool queued = due != nullptr ? shared_->queue.Push(bytes, sizeof(CanMessage), *due, owner)
                                       : shared_->queue.Push(bytes, sizeof(CanMessage));
    if (!queued) {
        shared_->refused.fetch_add(1, std::memory_order_relaxed);
        shared_->sendStalled.store(true, std::memory_order_relaxed);
        return kCanRefusedQueueFull;
    }
    // IsOpen was true, and that is set only after a thread started.
    thread_->Wake();
    return kCanSent;
}

CanSendResult CanBusLink::SendBlocking(const CanMessage& message, uint32_t timeLimitMs) {
    if (!IsOpen()) return kCanNotSent;
    if (RefusesSends()) return kCanNotSent;
    // Worked limits: 5 ms becomes 20 ms (kHandOver), 100 ms stays 100 ms, and kNoTimeLimit becomes
    // 60000 ms (kBlockingLimit).
    const auto limit = timeLimitMs == kNoTimeLimit ? kBlockingLimit
                                                   : std::max<std::chrono::milliseconds>(
                                                         std::chrono::milliseconds(timeLimitMs), kHandOver);
    // The deadline is fixed once on the monotonic clock, before the hand-over to the device
    // thread.
    return thread_->SendBlocking(message, std::chrono::steady_clock::now() + limit) ? kCanSent : kCanNotSent;
}

size_t CanBusLink::WithdrawQueued(uint64_t owner, TimePoint after) {
    return shared_->queue.Withdraw(owner, after);
}

size_t CanBusLink::QueuedPackages() const {
    return shared_->queue.Size();
}

bool CanBusLink::SetFrameCallback(FrameCallback callback, void* user) {
    // The device thread reads the pair without a lock: set only while it does not run.
    if (thread_) return false;
    shared_->frameCallback = callback;
    shared_->frameUser = user;
    return true;
}

// Same rule as the frame callback: the device thread reads the pair, so it is set only while no
// thread exists.
bool CanBusLink::SetReleaseObserver(ReleaseObserver observer, void* user) {
    if (thread_) return false;
    shared_->releaseObserver = observer;
    shared_->releaseUser = user;
    return true;
}

// Same rule again; a nullptr reader goes back to the default reading.
bool CanBusLink::SetInterfaceReader(InterfaceReader reader, void* user) {
    if (thread_) return false;
    shared_->interfaceReader = reader;
    shared_->interfaceUser = user;
    return true;
}

void CanBusLink::ClearCounters() {
    // Only counters are zeroed; the health flags stay as they are.
    for (std::atomic<uint64_t>* counter :
         {&shared_->rxBytes, &shared_->rxFrames, &shared_->txFrames, &shared_->txBytes, &shared_->lost,
          &shared_->refused, &shared_->dropped, &shared_->busOffErrors, &shared_->passiveErrors,
          &shared_->arbitrationErrors, &shared_->controllerErrors})
        counter->store(0, std::memory_order_relaxed);
}

uint64_t CanBusLink::GetRxBytes() const {
    return shared_->rxBytes.load(std::memory_order_relaxed);
}
uint64_t CanBusLink::GetRxPackages() const {
    return shared_->rxFrames.load(std::memory_order_relaxed);
}
uint64_t CanBusLink::GetTxPackages() const {
    return shared_->txFrames.load(std::memory_order_relaxed);
}
uint64_t CanBusLink::GetTxBytes() const {
    return shared_->txBytes.load(std::memory_order_relaxed);
}
uint64_t CanBusLink::GetLostPackages() const {
    return shared_->lost.load(std::memory_order_relaxed);
}
uint64_t CanBusLink::GetRefusedSends() const {
    return shared_->refused.load(std::memory_order_relaxed);
}
uint64_t CanBusLink::GetDroppedSends() const {
    return shared_->dropped.load(std::memory_order_relaxed);
}

LinkHealth CanBusLink::Health() const {
    // Each field is a separate relaxed load, so one LinkHealth may combine values read at slightly
    // different moments.
    LinkHealth health;
    health.HungUp = shared_->hungUp.load(std::memory_order_relaxed);
    health.ErrorsInARow = shared_->errorsInARow.load(std::memory_order_relaxed);
    health.SendStalled = shared_->sendStalled.load(std::memory_order_relaxed);
    health.BusOff = shared_->busOff.load(std::memory_order_relaxed);
    health.RefusedSends = GetRefusedSends();
    health.DroppedSends = GetDroppedSends();
    health.BusOffErrors = shared_->busOffErrors.load(std::memory_order_relaxed);
    health.ErrorPassiveErrors = shared_->passiveErrors.load(std::memory_order_relaxed);
    health.ArbitrationErrors = shared_->arbitrationErrors.load(std::memory_order_relaxed);
    health.ControllerErrors = shared_->controllerErrors.load(std::memory_order_relaxed);
    return health;
}

int CanBusLink::LastError() const {
    return shared_->lastError.load(std::memory_order_relaxed);
}

uint32_t CanBusLink::BusBitrate() const {
    // Open resets it to 0, so it stays 0 until the device thread stores a rate.
    return shared_->configuredBitrate.load(std::memory_order_relaxed);
}
