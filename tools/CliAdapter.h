#pragma once
// How varnel-cli names and opens an adapter, read from the adapter kinds' list: --adapter's text
// into an AdapterDesc, the words and their help, and the link for it with the one thing the tool
// needs beyond CanLink, a send that stops when asked.
//
// Threads: the tool's main thread; the link's own threads as CanLink says.

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "AdapterKinds.h"
#include "CanLink.h"

// Reads --adapter's text into desc.Kind: a kind's word ("package", "slcan"), or for a kind opened
// by its interface any text with a colon, which also gives desc.Plugin and desc.Interface, split
// at the first colon. False with a message in error for anything else.
bool ParseAdapterText(const AdapterKindList& kinds, std::string_view text, AdapterDesc& desc,
                      std::string& error);

// Every kind's word, as the messages list them: "package, slcan or PLUGIN:INTERFACE".
std::string AdapterWords(const AdapterKindList& kinds);
// The words of the kinds on a serial port that take a CAN bit rate, as AdapterWords.
std::string BitrateAdapterWords(const AdapterKindList& kinds);
// --help's paragraphs of --adapter, each line ending in a line feed: the kinds on a serial port
// together ("--adapter KIND"), then each kind opened by its interface.
std::string AdapterOptionHelp(const AdapterKindList& kinds);
// --help's usage lines of the command for each kind opened by its interface: "       varnel-cli
// dump --adapter PLUGIN:INTERFACE [--bitrate N]" followed by rest and a line feed.
std::string InterfaceUsageLines(const AdapterKindList& kinds, std::string_view command,
                                std::string_view rest);

// One adapter opened for varnel-cli, in blocking send mode.
class CliLink {
public:
    CliLink(std::unique_ptr<CanLink> link, const AdapterKindInfo& kind)
        : link_(std::move(link)), kind_(kind) {}
    CanLink& Link() { return *link_; }

    // Puts one frame on the line within waitMs as the kind does it (AdapterKindInfo::SendAndWait).
    WaitedSendOutcome SendFrame(const CanMessage& m, uint32_t waitMs, const volatile std::sig_atomic_t& stop,
                                size_t& written, size_t& size, std::string& why) {
        return kind_.SendAndWait(*link_, m, waitMs, stop, written, size, why);
    }

private:
    std::unique_ptr<CanLink> link_;
    const AdapterKindInfo& kind_;
};

// False with a message in error for an adapter this build of the tool cannot open (the command
// line is then refused before anything else is looked at).
bool CliAdapterAvailable(const AdapterKindList& kinds, const AdapterDesc& desc, std::string& error);

// The link for desc.Kind, not yet open; nullptr with a message in error for one this tool cannot
// open, or a command line naming what the kind does not have (a plugin).
std::unique_ptr<CliLink> MakeCliLink(const AdapterKindList& kinds, const AdapterDesc& desc,
                                     std::string& error);
