#include "CliAdapter.h"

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

constexpr uint32_t kWriteSliceMs = 100;

// Writes bytes[written..size) through the serial port in slices until all are out, the deadline
// passes, a write fails or a stop is asked for.
CliSendOutcome WriteSliced(RT_COM& port, const uint8_t* bytes, size_t size, uint32_t waitMs,
                           Clock::time_point deadline, const volatile std::sig_atomic_t& stop,
                           size_t& written, std::string& why) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const auto slice = static_cast<uint32_t>(std::clamp<long long>(left, 0, kWriteSliceMs));
        written += port.Write(bytes + written, static_cast<uint32_t>(size - written), slice);
        if (written == size) return CliSendOutcome::Sent;
        // Write stops short only on an error or when its slice ran out (ETIMEDOUT).
        const int error = port.LastError();
        if (error != ETIMEDOUT) {
            why = std::strerror(error);
            return CliSendOutcome::Failed;
        }
        if (stop) return CliSendOutcome::Stopped;
        if (Clock::now() >= deadline) {
            why = "no room on the line within " + std::to_string(waitMs) + " ms";
            return CliSendOutcome::Failed;
        }
    }
}

class PackageCliLink : public CliLink {
public:
    PackageCliLink() : CliLink(std::make_unique<RT_CAN>()) {}

    CliSendOutcome SendFrame(const CanMessage& m, uint32_t waitMs, const volatile std::sig_atomic_t& stop,
                             size_t& written, size_t& size, std::string& why) override {
        auto& port = static_cast<RT_CAN&>(Link());
        uint8_t package[MaxEncodedLength(sizeof(CanMessage))];
        size = EncodePackage(reinterpret_cast<const uint8_t*>(&m), sizeof m, package);
        written = 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        return WriteSliced(port, package, size, waitMs, deadline, stop, written, why);
    }
};

class SlcanCliLink : public CliLink {
public:
    SlcanCliLink() : CliLink(std::make_unique<SlcanLink>()) {}

    CliSendOutcome SendFrame(const CanMessage& m, uint32_t waitMs, const volatile std::sig_atomic_t& stop,
                             size_t& written, size_t& size, std::string& why) override {
        auto& link = static_cast<SlcanLink&>(Link());
        const uint64_t answered = link.AcknowledgedSends() + link.AdapterRefusals();
        const uint64_t refused = link.AdapterRefusals();
        uint8_t line[kSlcanFrameMax];
        size = link.StartLine(m, line);
        written = 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        const CliSendOutcome outcome = WriteSliced(link, line, size, waitMs, deadline, stop, written, why);
        if (outcome != CliSendOutcome::Sent) return outcome;
        link.LineSent();
        // The adapter's answer: "z", "Z" or CR when it took the frame, BEL when it refused it.
        while (link.AcknowledgedSends() + link.AdapterRefusals() == answered) {
            if (stop) return CliSendOutcome::Stopped;
            if (Clock::now() >= deadline) {
                why = "the adapter did not answer within " + std::to_string(waitMs) + " ms";
                return CliSendOutcome::Failed;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (link.AdapterRefusals() != refused) {
            why = "the adapter refused it (BEL)";
            return CliSendOutcome::Failed;
        }
        return CliSendOutcome::Sent;
    }
};

}  // namespace

bool ParseAdapterText(std::string_view text, AdapterDesc& desc, std::string& error) {
    if (const size_t colon = text.find(':'); colon != std::string_view::npos) {
        desc.Kind = AdapterKind::CanBus;
        desc.Plugin = std::string(text.substr(0, colon));
        desc.Interface = std::string(text.substr(colon + 1));
        return true;
    }
    if (text == "package") {
        desc.Kind = AdapterKind::Package;
        return true;
    }
    if (text == "slcan") {
        desc.Kind = AdapterKind::Slcan;
        return true;
    }
    error = "unknown adapter '" + std::string(text) + "' (package, slcan or PLUGIN:INTERFACE)";
    return false;
}

bool CliAdapterAvailable(const AdapterDesc& desc, std::string& error) {
    if (desc.Kind != AdapterKind::CanBus) return true;
    error = "adapter '" + desc.Plugin + ":" + desc.Interface +
            "' is a Qt SerialBus interface (PLUGIN:INTERFACE), which this varnel-cli cannot open";
    return false;
}

std::unique_ptr<CliLink> MakeCliLink(const AdapterDesc& desc, std::string& error) {
    if (!CliAdapterAvailable(desc, error)) return nullptr;
    switch (desc.Kind) {
        case AdapterKind::Package:
            return std::make_unique<PackageCliLink>();
        case AdapterKind::Slcan:
            return std::make_unique<SlcanCliLink>();
        case AdapterKind::CanBus:
            break;
    }
    return nullptr;
}
