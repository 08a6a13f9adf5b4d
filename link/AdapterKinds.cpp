/*
 * Describes the adapter kinds the link offers and sends one frame through each serial kind for
 * varnel-cli. Both send functions encode the frame, then push its bytes out through WriteSliced in
 * slices of at most 100 ms, so a stop request is looked at between slices. The SLCAN one then
 * polls the link's acknowledgement and refusal counters until the adapter answers.
 * LinkAdapterKinds builds the list once and it is only read afterwards; AdapterKindList finds a
 * kind by a linear search, and FillAdapterText fills the kinds' status texts.
 */
#include "AdapterKinds.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "FrameCodec.h"
#include "RtCan.h"
#include "SlcanLink.h"

namespace {

using Clock = std::chrono::steady_clock;

// The longest a single Write may wait, so the stop flag is seen at least this often while the line
// takes nothing.
constexpr uint32_t kWriteSliceMs = 100;

// Writes bytes[written..size) through the serial port in slices until all are out, the deadline
// passes, a write fails or a stop is asked for.
WaitedSendOutcome WriteSliced(RT_COM& port, const uint8_t* bytes, size_t size, uint32_t waitMs,
                              Clock::time_point deadline, const volatile std::sig_atomic_t& stop,
                              size_t& written, std::string& why) {
    for (;;) {
        // Rounded up, so a deadline a fraction of a millisecond away still gets a 1 ms slice; e.g.
        // 250 ms left gives slices of 100, 100 and 50.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A passed deadline gives a 0 ms slice; the deadline check below then ends the loop.
        const auto slice = static_cast<uint32_t>(std::clamp<long long>(left, 0, kWriteSliceMs));
        // written accumulates over slices, so each Write resumes after the bytes already out and
        // nothing is sent twice.
        written += port.Write(bytes + written, static_cast<uint32_t>(size - written), slice);
        if (written == size) return WaitedSendOutcome::Sent;
        // Write stops short only on an error or when its slice ran out (ETIMEDOUT).
        const int error = port.LastError();
        if (error != ETIMEDOUT) {
            why = std::strerror(error);
            return WaitedSendOutcome::Failed;
        }
        // Stop is looked at only after a slice ran out, so a write that completes wins over a stop
        // request.
        if (stop) return WaitedSendOutcome::Stopped;
        if (Clock::now() >= deadline) {
            why = "no room on the line within " + std::to_string(waitMs) + " ms";
            return WaitedSendOutcome::Failed;
        }
    }
}

std::unique_ptr<CanLink> MakePackageLink() {
    return std::make_unique<RT_CAN>();
}

WaitedSendOutcome PackageSendAndWait(CanLink& link, const CanMessage& m, uint32_t waitMs,
                                     const volatile std::sig_atomic_t& stop, size_t& written, size_t& size,
                                     std::string& why) {
    // Valid only for the RT_CAN that MakePackageLink makes; static_cast does not check it.
    auto& port = static_cast<RT_CAN&>(link);
    uint8_t package[MaxEncodedLength(sizeof(CanMessage))];
    // The raw bytes of the whole CanMessage record are the package's payload; the buffer holds the
    // encoder's worst case for that length.
    size = EncodePackage(reinterpret_cast<const uint8_t*>(&m), sizeof m, package);
    written = 0;
    // One deadline covers every slice of this frame.
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    return WriteSliced(port, package, size, waitMs, deadline, stop, written, why);
}

std::unique_ptr<CanLink> MakeSlcanLink() {
    return std::make_unique<SlcanLink>();
}

WaitedSendOutcome SlcanSendAndWait(CanLink& base, const CanMessage& m, uint32_t waitMs,
                                   const volatile std::sig_atomic_t& stop, size_t& written, size_t& size,
                                   std::string& why) {
    auto& link = static_cast<SlcanLink&>(base);
    // Both counters are read before the line goes out, so any answer to this frame shows as this
    // sum growing.
    const uint64_t answered = link.AcknowledgedSends() + link.AdapterRefusals();
    const uint64_t refused = link.AdapterRefusals();
    uint8_t line[kSlcanFrameMax];
    size = link.StartLine(m, line);
    written = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    const WaitedSendOutcome outcome = WriteSliced(link, line, size, waitMs, deadline, stop, written, why);
    // LineSent is reached only when every byte of the line went out, never after a failed or
    // stopped write.
    if (outcome != WaitedSendOutcome::Sent) return outcome;
    link.LineSent();
    // The adapter's answer: "z", "Z" or CR when it took the frame, BEL when it refused it.
    while (link.AcknowledgedSends() + link.AdapterRefusals() == answered) {
        if (stop) return WaitedSendOutcome::Stopped;
        if (Clock::now() >= deadline) {
            why = "the adapter did not answer within " + std::to_string(waitMs) + " ms";
            return WaitedSendOutcome::Failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A grown refusal count means the answer was BEL; otherwise an acknowledgement came.
    if (link.AdapterRefusals() != refused) {
        why = "the adapter refused it (BEL)";
        return WaitedSendOutcome::Failed;
    }
    return WaitedSendOutcome::Sent;
}

AdapterKindInfo Package() {
    AdapterKindInfo k;
    k.Kind = AdapterKind::Package;
    k.Name = "package adapter";
    k.Caption = "串口CAN适配器";
    // Only the serial port is used, so DefaultBitrate stays 0.
    k.Settings.SerialPort = true;
    k.OpenedText = "串口打开成功,{port}, {baud}";
    k.OpenFailedTitle = "串口打开失败！";
    k.LinkBrokenText = "串口连接中断，请检查连接";
    k.Word = "package";
    k.WordHelp = "the serial adapter of 16-byte packages, the default";
    k.Make = &MakePackageLink;
    k.SendAndWait = &PackageSendAndWait;
    return k;
}

AdapterKindInfo Slcan() {
    AdapterKindInfo k;
    k.Kind = AdapterKind::Slcan;
    k.Name = "SLCAN adapter";
    k.Caption = "SLCAN";
    k.Settings = {.SerialPort = true, .CanBitrate = true, .CanInterface = false, .ListenOnly = true};
    // SLCAN must be told a bit rate.
    k.DefaultBitrate = SlcanLink::kDefaultBitrate;
    k.OpenedText = "串口打开成功,SLCAN, {port}, {bitrate}, {listen-only?}";
    k.OpenFailedTitle = "串口打开失败！";
    k.LinkBrokenText = "串口连接中断，请检查连接";
    k.Word = "slcan";
    k.WordHelp = "an SLCAN adapter: LAWICEL-compatible ASCII lines";
    k.Make = &MakeSlcanLink;
    k.SendAndWait = &SlcanSendAndWait;
    return k;
}

// Made where Qt is built (QtAdapterKinds).
AdapterKindInfo CanBus() {
    AdapterKindInfo k;
    k.Kind = AdapterKind::CanBus;
    k.Name = "Qt SerialBus interface";
    k.Caption = "SocketCAN / Qt SerialBus";
    // The interface may keep the bit rate the system gave it (ip link set can0 type can bitrate
    // …), which needs no rights.
    k.Settings = {.SerialPort = false, .CanBitrate = true, .CanInterface = true, .ListenOnly = true};
    // A CAN interface is no serial port: the user looks for the interface.
    k.OpenedText = "CAN接口打开成功,{interface}, {bitrate?}, {listen-only?}";
    k.OpenFailedTitle = "CAN接口打开失败！";
    k.LinkBrokenText = "CAN接口连接中断，请检查连接";
    k.Word = "PLUGIN:INTERFACE";
    k.WordHelp =
        "a Qt SerialBus interface instead of a PORT: socketcan:can0, virtualcan:tcp://127.0.0.1:35468/can0 "
        "(split at the first colon)";
    k.NeedsQtApplication = true;
    return k;
}

}  // namespace

const AdapterKindInfo* AdapterKindList::Find(AdapterKind kind) const {
    // The first entry with the kind wins.
    for (const AdapterKindInfo& info : kinds_)
        if (info.Kind == kind) return &info;
    return nullptr;
}

const AdapterKindInfo& AdapterKindList::Of(AdapterKind kind) const {
    if (const AdapterKindInfo* info = Find(kind)) return *info;
    return *Find(kDefaultAdapterKind);
}

// nullptr both for a kind the list lacks and for one without a Make function.
std::unique_ptr<CanLink> AdapterKindList::Make(AdapterKind kind) const {
    const AdapterKindInfo* info = Find(kind);
    if (info == nullptr || info->Make == nullptr) return nullptr;
    return info->Make();
}

const AdapterKindList& LinkAdapterKinds() {
    // The dialog's order; the default kind first.
    static const AdapterKindList kinds({Package(), Slcan(), CanBus()});
    return kinds;
}

// Copies text up to each '{' and puts value(field) where the field up to the next '}' stood; from
// an unmatched '{' on, the rest is copied as it is. E.g. "{port}, {bitrate?}" with port "COM3" and
// an empty bitrate gives "COM3, " and then drops the ", ", leaving "COM3".
std::string FillAdapterText(std::string_view format,
                            const std::function<std::string(std::string_view)>& value) {
    static constexpr std::string_view kSeparator = ", ";
    std::string text;
    size_t at = 0;
    while (at < format.size()) {
        const size_t open = format.find('{', at);
        // With no '{' left, close stays npos and the rest is copied whole.
        const size_t close = open == std::string_view::npos ? open : format.find('}', open);
        if (close == std::string_view::npos) {
            text.append(format.substr(at));
            break;
        }
        text.append(format.substr(at, open - at));
        std::string_view field = format.substr(open + 1, close - open - 1);
        const bool optional = !field.empty() && field.back() == '?';
        if (optional) field.remove_suffix(1);
        const std::string filled = value(field);
        if (optional && filled.empty()) {
            // Only a ", " directly before the field is removed; an optional field at the start
            // removes nothing.
            if (std::string_view(text).ends_with(kSeparator)) text.resize(text.size() - kSeparator.size());
        } else {
            text += filled;
        }
        at = close + 1;
    }
    return text;
}
