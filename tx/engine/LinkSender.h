#pragma once
// The send engine's way to the link: CanLink::Send with no time limit. On the window's link,
// which queues sends for its writer thread, a send never waits for the adapter, and a frame
// given a moment is held by the writer thread until then; on a blocking link a send returns when
// the package is on the line.
//
// Threads: as the link's controlling thread (the user-interface thread).

#include "CanSender.h"

class CanLink;

class LinkSender : public CanSender {
public:
    explicit LinkSender(CanLink& link) : link_(link) {}
    int SendMessage(const CanMessage& message) override;
    bool WaitsForLine() const override;
    bool ReleasesOnTime() const override;
    int SendMessageAt(const CanMessage& message, TimePoint due, uint64_t owner) override;
    size_t Withdraw(uint64_t owner, TimePoint after) override;

private:
    CanLink& link_;
};
