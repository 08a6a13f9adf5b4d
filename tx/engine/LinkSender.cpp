/*
 * Passes each send engine call straight to the held CanLink; the link's send mode alone decides
 * whether a send waits for the line or is held until its moment.
 */
#include "LinkSender.h"

#include "CanLink.h"

int LinkSender::SendMessage(const CanMessage& message) {
    return link_.Send(&message, CanLink::kNoTimeLimit);
}

bool LinkSender::WaitsForLine() const {
    return link_.GetSendMode() == SendMode::Blocking;
}

bool LinkSender::ReleasesOnTime() const {
    return link_.GetSendMode() == SendMode::Queued;
}

int LinkSender::SendMessageAt(const CanMessage& message, TimePoint due, uint64_t owner) {
    return link_.SendAt(&message, due, owner);
}

size_t LinkSender::Withdraw(uint64_t owner, TimePoint after) {
    return link_.WithdrawQueued(owner, after);
}
