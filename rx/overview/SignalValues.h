#pragma once
// A received frame's signals as the panel "信号值" writes them: one line per signal the frame
// holds (name, value, unit, value text), and a note when the frame cannot be read whole as its
// message (remote frame, other length, CAN FD message, extended multiplexing). Worked out when the
// panel refreshes, never on the receive path.
//
// Threads: any (pure functions).

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstddef>
#include <cstdint>

#include "DbcCodec.h"

namespace signalvalues {

struct Line {
    QString Name;
    QString Value;  // empty when the frame does not hold the signal
    QString Unit;
    QString Text;  // the value table's text, or why the value is missing
};

struct Decoded {
    QString Message;  // the message's name
    QVector<Line> Lines;
    QString Note;  // empty when the frame was read whole
};

// The frame's data (length bytes) read as the codec's message. A multiplexed signal of another
// multiplexor value than the one received is left out; a signal the frame's bytes do not hold is
// listed without a value.
Decoded Decode(const DbcMessageCodec& codec, const uint8_t* data, size_t length, bool remote);

// A physical value as the panel writes it: as few digits as it needs, at most 15 significant ones.
QString ValueText(double value);

}  // namespace signalvalues
