#pragma once
// The send engine's way to the link: RT_CAN::Send with no time limit. On the window's link,
// which queues sends for its writer thread, a send never waits for the adapter; on a blocking
// link it returns when the package is on the line.

#include "CanSender.h"

class RT_CAN;

class LinkSender : public CanSender {
public:
    explicit LinkSender(RT_CAN& link) : link_(link) {}
    int SendMessage(const CanMessage& message) override;
    bool WaitsForLine() const override;

private:
    RT_CAN& link_;
};
