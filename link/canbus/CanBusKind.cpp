#include "CanBusKind.h"

#include <QCanBus>
#include <QStringList>
#include <algorithm>
#include <chrono>

#include "CanBusInterfaces.h"
#include "CanBusLink.h"

namespace {

using Clock = std::chrono::steady_clock;

// A blocking send waits in slices of this at most, so a stop request is seen soon even while the
// interface takes nothing.
constexpr uint32_t kSendSliceMs = 100;

std::unique_ptr<CanLink> MakeCanBusLink() {
    return std::make_unique<CanBusLink>();
}

std::vector<AdapterInterface> ListInterfaces() {
    std::vector<AdapterInterface> interfaces;
    for (const CanBusInterface& found : ListCanBusInterfaces())
        interfaces.push_back({found.Text(), found.Description});
    return interfaces;
}

// Qt SerialBus names the plugins it has: a name it does not know is a mistake of the command line.
bool CheckCommandLine(const AdapterDesc& desc, std::string& error) {
    const QStringList plugins = QCanBus::instance()->plugins();
    if (!plugins.contains(QString::fromStdString(desc.Plugin))) {
        error = "no Qt SerialBus plugin '" + desc.Plugin +
                "' (this machine has: " + plugins.join(QStringLiteral(", ")).toStdString() + ")";
        return false;
    }
    if (desc.Interface.empty()) {
        error = "adapter '" + desc.Plugin + ":' names no interface";
        return false;
    }
    return true;
}

WaitedSendOutcome CanBusSendAndWait(CanLink& link, const CanMessage& m, uint32_t waitMs,
                                    const volatile std::sig_atomic_t& stop, size_t& written, size_t& size,
                                    std::string& why) {
    // What the interface carries of a frame is counted in its data bytes.
    size = m.Type == 0 ? std::min<size_t>(m.DataLen, 8) : 0;
    written = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const auto slice = static_cast<uint32_t>(std::clamp<long long>(left, 0, kSendSliceMs));
        // A frame whose slice ran out is never written later, so trying again cannot send it twice.
        const CanSendResult result = link.Send(&m, slice);
        if (result == kCanSent) {
            written = size;
            return WaitedSendOutcome::Sent;
        }
        if (result != kCanNotSent) {
            why = link.Health().Down() ? "the interface went away" : "the interface refused the frame";
            return WaitedSendOutcome::Failed;
        }
        if (stop) return WaitedSendOutcome::Stopped;
        if (!link.IsOpen() || link.Health().Down()) {
            why = "the interface went away";
            return WaitedSendOutcome::Failed;
        }
        if (Clock::now() >= deadline) {
            why = "the interface took no frame within " + std::to_string(waitMs) + " ms";
            return WaitedSendOutcome::Failed;
        }
    }
}

AdapterKindList WithCanBusMade() {
    std::vector<AdapterKindInfo> kinds = LinkAdapterKinds().All();
    for (AdapterKindInfo& kind : kinds) {
        if (kind.Kind != AdapterKind::CanBus) continue;
        kind.Make = &MakeCanBusLink;
        kind.ListInterfaces = &ListInterfaces;
        kind.CheckCommandLine = &CheckCommandLine;
        kind.SendAndWait = &CanBusSendAndWait;
    }
    return AdapterKindList(std::move(kinds));
}

}  // namespace

const AdapterKindList& QtAdapterKinds() {
    static const AdapterKindList kinds = WithCanBusMade();
    return kinds;
}
