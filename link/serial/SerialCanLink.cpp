/*
 * Registers the frame callback only while the port is closed, and maps send-queue results to the
 * senders' results.
 */
#include "SerialCanLink.h"

bool SerialCanLink::SetFrameCallback(FrameCallback callback, void* user) {
    if (RT_COM::IsOpen()) return false;
    frameCallback_ = callback;
    frameUser_ = user;
    return true;
}

CanSendResult SerialCanLink::Queued(QueueResult result) {
    switch (result) {
        case QueueResult::Queued:
            return kCanSent;
        case QueueResult::Full:
            return kCanRefusedQueueFull;
        case QueueResult::LinkDown:
            return kCanRefusedLinkDown;
        // Both fall through to kCanNotSent: nothing was queued or counted.
        case QueueResult::Closed:
        case QueueResult::Invalid:
            break;
    }
    return kCanNotSent;
}
