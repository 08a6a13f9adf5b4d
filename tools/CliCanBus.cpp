#include "CliCanBus.h"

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

class CanBusCliLink : public CliLink {
public:
    CanBusCliLink() : CliLink(std::make_unique<CanBusLink>()) {}

    CliSendOutcome SendFrame(const CanMessage& m, uint32_t waitMs, const volatile std::sig_atomic_t& stop,
                             size_t& written, size_t& size, std::string& why) override {
        // What the interface carries of a frame is counted in its data bytes.
        size = m.Type == 0 ? std::min<size_t>(m.DataLen, 8) : 0;
        written = 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            const auto slice = static_cast<uint32_t>(std::clamp<long long>(left, 0, kSendSliceMs));
            // A frame whose slice ran out is never written later, so trying again cannot send it twice.
            const CanSendResult result = Link().Send(&m, slice);
            if (result == kCanSent) {
                written = size;
                return CliSendOutcome::Sent;
            }
            if (result != kCanNotSent) {
                why = Link().Health().Down() ? "the interface went away" : "the interface refused the frame";
                return CliSendOutcome::Failed;
            }
            if (stop) return CliSendOutcome::Stopped;
            if (!Link().IsOpen() || Link().Health().Down()) {
                why = "the interface went away";
                return CliSendOutcome::Failed;
            }
            if (Clock::now() >= deadline) {
                why = "the interface took no frame within " + std::to_string(waitMs) + " ms";
                return CliSendOutcome::Failed;
            }
        }
    }
};

}  // namespace

std::vector<std::string> CanBusInterfaceNames() {
    std::vector<std::string> names;
    for (const CanBusInterface& found : ListCanBusInterfaces())
        names.push_back(found.Text());
    return names;
}

std::unique_ptr<CliLink> MakeCanBusCliLink(const AdapterDesc& desc, std::string& error) {
    const QStringList plugins = QCanBus::instance()->plugins();
    if (!plugins.contains(QString::fromStdString(desc.Plugin))) {
        error = "no Qt SerialBus plugin '" + desc.Plugin +
                "' (this machine has: " + plugins.join(QStringLiteral(", ")).toStdString() + ")";
        return nullptr;
    }
    if (desc.Interface.empty()) {
        error = "adapter '" + desc.Plugin + ":' names no interface";
        return nullptr;
    }
    return std::make_unique<CanBusCliLink>();
}
