#pragma once
// The bit-level signal codec: a frame's bytes read as the signals a DbcMessage describes, and a
// message's signals written into a frame. Everything a decode needs is worked out once per
// signal when the codec is made, so decoding a frame never allocates and reads nothing past the
// frame's data.
//
// Threads: a DbcMessageCodec or DbcFrameDecoder, once made, only reads; any number of threads
// may decode with it at the same time. The DbcMessage or DbcDatabase it was made from must
// outlive it and stay unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DbcModel.h"

// One signal of one decoded frame.
struct DbcSignalValue {
    // Absent: a multiplexed signal of another multiplexor value, a signal not wholly inside a
    // short frame's bytes, a multiplexed signal of a message with extended multiplexing, or any
    // signal of a CAN FD message. The other fields are then 0 and Text nullptr.
    bool Present = false;
    // The raw bits as the signal's type reads them: RawUnsigned for Unsigned signals, RawSigned
    // for Signed ones, RawReal for Float and Double ones (the unused ones are 0).
    uint64_t RawUnsigned = 0;
    int64_t RawSigned = 0;
    double RawReal = 0;
    // raw × factor + offset.
    double Value = 0;
    // The value-table text for an integer raw value, nullptr when the table has none.
    const std::string* Text = nullptr;
};

// What an encode gives: the frame's bytes (the message's length) or the reason it was refused.
struct DbcEncodeResult {
    bool Ok = false;
    std::vector<uint8_t> Data;
    std::string Error;                  // when refused: names the signal and, for a value, the range
    std::vector<std::string> Warnings;  // values outside the file's [min|max]
};

class DbcMessageCodec {
public:
    explicit DbcMessageCodec(const DbcMessage& message);
    DbcMessageCodec(DbcMessage&&) = delete;  // the message must outlive the codec

    const DbcMessage& Message() const { return *message_; }
    size_t SignalCount() const { return fields_.size(); }

    // Decodes the frame's data (length bytes, fewer than the message's length allowed) into
    // out[0 .. SignalCount()), one entry per signal in the message's order. Never allocates.
    void Decode(const uint8_t* data, size_t length, DbcSignalValue* out) const;

    // Builds the frame of the message's length from SIGNAL=VALUE pairs. VALUE is a number as
    // strtod reads it (nan, inf and -inf only for float and double signals); an integer signal
    // of factor 1 and offset 0 takes an integer text exactly. Signals not given take their start
    // value where the file gives one, else 0; bits of no signal are 0. Refused: an unknown or
    // repeated signal, a value that is not a number or outside what the signal's bits hold, a
    // multiplexed signal of another multiplexor value than the one given (or than another
    // multiplexed signal given), a multiplexed signal of a message with extended multiplexing,
    // and CAN FD messages.
    DbcEncodeResult Encode(const std::vector<std::pair<std::string, std::string>>& values) const;

private:
    struct Field {
        uint8_t shift = 0;        // of the field's least significant bit in the 64-bit word
        uint8_t length = 0;       // bits
        uint8_t bytesNeeded = 0;  // the frame must hold this many bytes for the field to be read
        bool motorola = false;
        bool fits = false;  // lies inside 8 bytes; otherwise never decoded
        DbcValueType type = DbcValueType::Unsigned;
        DbcMux mux = DbcMux::Plain;
        uint64_t mask = 0;
        uint64_t muxValue = 0;
        double factor = 1;
        double offset = 0;
        const std::map<int64_t, std::string>* values = nullptr;  // nullptr when empty
    };
    const DbcMessage* message_;
    std::vector<Field> fields_;
    int multiplexor_ = -1;  // index of the "M" signal, -1 when none
    bool decodable_ = false;
};

// Finds the message a frame belongs to: by identifier and format, and for J1939 messages by the
// parameter group number (priority and source address, and for PDU1 groups the destination
// address, play no part).
class DbcFrameDecoder {
public:
    explicit DbcFrameDecoder(const DbcDatabase& database);
    DbcFrameDecoder(DbcDatabase&&) = delete;  // the database must outlive the decoder

    // The codec of the frame's message, nullptr when the file describes none.
    const DbcMessageCodec* Find(uint32_t id, bool extended) const;
    const std::vector<DbcMessageCodec>& Codecs() const { return codecs_; }
    // The codec of a message by its name, nullptr when none.
    const DbcMessageCodec* FindByName(const std::string& name) const;

private:
    std::vector<DbcMessageCodec> codecs_;
    std::unordered_map<uint64_t, uint32_t> byId_;   // (extended << 32 | id) -> codec index
    std::unordered_map<uint32_t, uint32_t> byPgn_;  // J1939 parameter group number -> index
};

// The parameter group number of a 29-bit J1939 identifier: data page bits and PDU format, and the
// PDU specific byte only for PDU2 groups (PDU format 240 and above).
uint32_t J1939Pgn(uint32_t id);
