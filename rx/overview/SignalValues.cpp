/*
 * Reads one received frame as a DBC message for display. Remote frames and CAN FD messages stop
 * early with only the name and a note. Otherwise the codec fills one value per signal. A first
 * pass finds the multiplexor's raw value, a second pass picks the lines, and a note then explains
 * any mismatch in length, bytes or multiplexing.
 */
#include "SignalValues.h"

#include <vector>

namespace signalvalues {

QString ValueText(double value) {
    // -0.0 also compares equal to 0, so both zeros print as "0".
    if (value == 0) return QStringLiteral("0");  // never "-0"
    // For example, 12.5 prints as "12.5" and 0.1 as "0.1".
    return QString::number(value, 'g', 15);
}

Decoded Decode(const DbcMessageCodec& codec, const uint8_t* data, size_t length, bool remote) {
    const DbcMessage& message = codec.Message();
    Decoded out;
    out.Message = QString::fromStdString(message.Name);
    if (remote) {
        out.Note = QStringLiteral("远程帧没有数据，不解码");
        return out;
    }
    if (message.IsFd()) {
        out.Note = QStringLiteral("CAN FD报文（%1字节），不解码").arg(message.Length);
        return out;
    }
    // One slot per signal, read by the same index as message.Signals below.
    std::vector<DbcSignalValue> values(codec.SignalCount());
    codec.Decode(data, length, values.data());

    // The multiplexor's raw value as received, when the frame holds it.
    bool muxKnown = false;
    uint64_t muxRaw = 0;
    // Without a break, the last present multiplexor found wins.
    for (size_t i = 0; i < values.size(); ++i) {
        if (message.Signals[i].Mux == DbcMux::Multiplexor && values[i].Present) {
            muxKnown = true;
            // A signed raw value is converted to uint64_t so it can be compared with MuxValue.
            muxRaw = message.Signals[i].Type == DbcValueType::Signed ? uint64_t(values[i].RawSigned)
                                                                     : values[i].RawUnsigned;
        }
    }
    bool missing = false;
    for (size_t i = 0; i < values.size(); ++i) {
        const DbcSignal& s = message.Signals[i];
        const DbcSignalValue& v = values[i];
        if (s.Mux == DbcMux::Multiplexed) {
            // Signals of another multiplexor value are not in this frame at all.
            if (message.ExtendedMultiplexing || !muxKnown || s.MuxValue != muxRaw) continue;
        }
        Line line;
        line.Name = QString::fromStdString(s.Name);
        line.Unit = QString::fromStdString(s.Unit);
        if (v.Present) {
            line.Value = ValueText(v.Value);
            if (v.Text) line.Text = QString::fromStdString(*v.Text);
        } else {
            line.Text = QStringLiteral("帧内没有此信号的字节");
            missing = true;
        }
        out.Lines.append(line);
    }

    QStringList notes;
    // A length mismatch gives its own note and takes precedence over the missing-signal note.
    // Example: a 6-byte frame for an 8-byte message gets the shorter-than note.
    if (length != message.Length) {
        notes << (length < message.Length ? QStringLiteral("帧长%1字节，短于报文的%2字节：只解码帧内的信号")
                                          : QStringLiteral("帧长%1字节，长于报文的%2字节：多出的字节不解码"))
                     .arg(length)
                     .arg(message.Length);
    } else if (missing) {
        notes << QStringLiteral("有信号超出帧的字节，未解码");
    }
    // This note is added alongside any length note.
    if (message.ExtendedMultiplexing) notes << QStringLiteral("报文使用扩展多路复用：多路信号不解码");
    out.Note = notes.join(QLatin1Char(' '));
    return out;
}

}  // namespace signalvalues
