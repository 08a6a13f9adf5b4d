#include "LinkSender.h"

#include "RtCan.h"

int LinkSender::SendMessage(const CanMessage& message) {
    return link_.Send(&message, RT_COM::kNoTimeLimit);
}

bool LinkSender::WaitsForLine() const {
    return link_.GetSendMode() == SendMode::Blocking;
}
