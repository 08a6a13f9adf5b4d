#pragma once
// The adapter kinds, each described once: its name and caption, the settings it is opened with,
// how it is made, how its open and its failures read in the status bar, and its word on
// varnel-cli's command line. The port settings dialog, the status bar, the window's adapter
// factory and varnel-cli read these descriptions and never tell the kinds apart otherwise:
// adding an adapter is its folder and one line in the list.
//
// Plain C++ like the rest of the link. The Qt SerialBus kind is described here as well, so that
// a build without Qt still knows its word and says it cannot open it; what only Qt can do for it
// (make its link, list its interfaces) the canbus target adds in a list of its own
// (QtAdapterKinds), which the programs built with Qt read.
//
// Threads: a list is built on first use and never changes afterwards: any thread.

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CanLink.h"

// What a workspace without a stored kind opens, and what a number no build knows falls back to.
inline constexpr AdapterKind kDefaultAdapterKind = AdapterKind::Package;

// The settings a kind is opened with besides its kind: the port settings dialog shows these and
// no others, and gives Open only these.
struct AdapterSettingsUsed {
    bool SerialPort = false;    // the serial port and the serial line's baud rate
    bool CanBitrate = false;    // the CAN bit rate
    bool CanInterface = false;  // a CAN interface by name, in place of a serial port
    bool ListenOnly = false;    // taking no part in the bus
};

// One interface the system offers for a kind opened by its interface.
struct AdapterInterface {
    std::string Name;         // "PLUGIN:INTERFACE", as stored and typed: "socketcan:can0"
    std::string Description;  // the plugin's words for it; may be empty
};

// How a send that waits for its frame to leave ended.
enum class WaitedSendOutcome { Sent, Stopped, Failed };

struct AdapterKindInfo {
    AdapterKind Kind = kDefaultAdapterKind;
    // What the kind is called in English messages: "package adapter".
    std::string Name;
    // Its entry in the port settings dialog's adapter list: "串口CAN适配器".
    std::string Caption;
    AdapterSettingsUsed Settings;
    // The CAN bit rate the kind is opened at when none was chosen. 0: none is needed, and a kind
    // with a bit rate may keep the one the system gave it ("系统设置").
    uint32_t DefaultBitrate = 0;

    // Status panel 0 after the adapter opened, filled by FillAdapterText: {port} (the serial
    // port), {baud} (the serial line's rate), {bitrate} (the CAN bit rate), {interface} (the CAN
    // interface as stored) and {listen-only}; see FillAdapterText for the parts that may be left
    // out.
    std::string OpenedText;
    // The title of the message that the open failed.
    std::string OpenFailedTitle;
    // The lamp's text while the line is broken: the user is told where to look.
    std::string LinkBrokenText;

    // varnel-cli's --adapter word: "package". A kind opened by its interface takes
    // "PLUGIN:INTERFACE", every word with a colon in it, split at the first colon.
    std::string Word;
    // What the word stands for in varnel-cli's --help.
    std::string WordHelp;
    // The link and its interfaces need a Qt application object while they live.
    bool NeedsQtApplication = false;

    // How it is made: nullptr where this build has no adapter of the kind.
    std::unique_ptr<CanLink> (*Make)() = nullptr;
    // The interfaces the system offers now (kinds opened by their interface).
    std::vector<AdapterInterface> (*ListInterfaces)() = nullptr;
    // varnel-cli: false with a message in error for a command line that names what this build
    // cannot open (a plugin it does not have); nullptr: every description is tried.
    bool (*CheckCommandLine)(const AdapterDesc& desc, std::string& error) = nullptr;
    // varnel-cli: puts one frame on the open link within waitMs, in slices short enough that a
    // stop request is seen soon even while the line takes nothing, and waits for an adapter that
    // answers each frame. written and size tell how much of the frame's bytes went out; why says
    // what failed.
    WaitedSendOutcome (*SendAndWait)(CanLink& link, const CanMessage& m, uint32_t waitMs,
                                     const volatile std::sig_atomic_t& stop, size_t& written, size_t& size,
                                     std::string& why) = nullptr;
};

class AdapterKindList {
public:
    explicit AdapterKindList(std::vector<AdapterKindInfo> kinds) : kinds_(std::move(kinds)) {}

    // In the order the port settings dialog lists them.
    const std::vector<AdapterKindInfo>& All() const { return kinds_; }
    // nullptr for a kind the list lacks.
    const AdapterKindInfo* Find(AdapterKind kind) const;
    // The kind's description; the default kind's for a kind the list lacks (a number in a
    // hand-edited workspace).
    const AdapterKindInfo& Of(AdapterKind kind) const;
    // A new link of the kind; nullptr where this build has no adapter of the kind.
    std::unique_ptr<CanLink> Make(AdapterKind kind) const;

private:
    std::vector<AdapterKindInfo> kinds_;
};

// Every kind; the link makes the ones on a serial port.
const AdapterKindList& LinkAdapterKinds();

// Fills a kind's text: each {field} takes value(field). A {field?} whose value is empty is left
// out together with the ", " before it: a rate or a mode the adapter does not report.
std::string FillAdapterText(std::string_view format,
                            const std::function<std::string(std::string_view)>& value);
