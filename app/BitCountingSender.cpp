/*
 * Hands each send to the wrapped sender and adds the frame's bits only when that sender returns
 * kCanSent.
 */
#include "BitCountingSender.h"

#include "CanLink.h"
#include "FrameBits.h"

int BitCountingSender::Count(const CanMessage& message, int result) {
    // Any other result adds nothing, and the result is passed back unchanged.
    if (result == kCanSent) sentBits_ += CanFrameBits(message);
    return result;
}

int BitCountingSender::SendMessage(const CanMessage& message) {
    return Count(message, inner_.SendMessage(message));
}

int BitCountingSender::SendMessageAt(const CanMessage& message, TimePoint due, uint64_t owner) {
    return Count(message, inner_.SendMessageAt(message, due, owner));
}
