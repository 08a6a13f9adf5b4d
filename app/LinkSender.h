#pragma once
// The send engine's way to the link: every frame waits until its package is on the line.

#include "CanSender.h"

class RT_CAN;

class LinkSender : public CanSender {
public:
    explicit LinkSender(RT_CAN& link) : link_(link) {}
    int SendMessage(const CanMessage& message) override;

private:
    RT_CAN& link_;
};
