#pragma once
// How varnel-cli names and opens an adapter: --adapter's text into an AdapterDesc, and the link
// for it with the one thing the tool needs beyond CanLink, a send that stops when asked.
//
// Threads: the tool's main thread; the link's own threads as CanLink says.

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "CanLink.h"

// Reads --adapter's text into desc.Kind (and, for the PLUGIN:INTERFACE form, desc.Plugin and
// desc.Interface, split at the first colon): "package" (the 16-byte package adapter, the
// default) or "slcan". False with a message in error for anything else.
bool ParseAdapterText(std::string_view text, AdapterDesc& desc, std::string& error);

enum class CliSendOutcome { Sent, Stopped, Failed };

// One adapter opened for varnel-cli, in blocking send mode.
class CliLink {
public:
    virtual ~CliLink() = default;
    CanLink& Link() { return *link_; }

    // Puts one frame on the line within waitMs, writing in slices of at most 100 ms so that a
    // stop request is seen soon even while the line takes nothing; an adapter that answers each
    // frame (SLCAN's z, Z or CR, or BEL) is then waited for, within the same waitMs. written and
    // size tell how much of the frame's bytes went out; why says what failed.
    virtual CliSendOutcome SendFrame(const CanMessage& m, uint32_t waitMs,
                                     const volatile std::sig_atomic_t& stop, size_t& written, size_t& size,
                                     std::string& why) = 0;

protected:
    explicit CliLink(std::unique_ptr<CanLink> link) : link_(std::move(link)) {}

private:
    std::unique_ptr<CanLink> link_;
};

// False with a message in error for an adapter this tool cannot open (the command line is then
// refused before anything else is looked at).
bool CliAdapterAvailable(const AdapterDesc& desc, std::string& error);

// The link for desc.Kind, not yet open; nullptr with a message in error for a kind this tool
// cannot open.
std::unique_ptr<CliLink> MakeCliLink(const AdapterDesc& desc, std::string& error);
