#pragma once
// The CanSender over a real RT_CAN, so the send engine's frames go out on a pseudo-terminal.

#include "CanSender.h"
#include "RtCan.h"

class RtCanSender : public CanSender {
public:
    explicit RtCanSender(RT_CAN& can) : can_(can) {}
    int SendMessage(const CanMessage& message) override { return can_.Send(&message, RT_COM::kNoTimeLimit); }

private:
    RT_CAN& can_;
};
