#pragma once
// What a DBC file describes, as the reader builds it and the signal codec, the command line and
// the window read it: messages with their signals, value tables, comments and the few attributes
// Varnel uses. Plain data, C++ standard library only.
//
// Threads: plain values; a DbcDatabase read once may be read from any number of threads.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class DbcByteOrder : uint8_t {
    Intel,     // "@1": bits counted from the least significant bit of byte 0 upward
    Motorola,  // "@0": the start bit names the most significant bit (sawtooth numbering)
};

enum class DbcValueType : uint8_t {
    Unsigned,  // "+"
    Signed,    // "-": two's complement
    Float,     // SIG_VALTYPE_ 1: IEEE 754 single (32 bits)
    Double,    // SIG_VALTYPE_ 2: IEEE 754 double (64 bits)
};

enum class DbcMux : uint8_t {
    Plain,        // always present
    Multiplexor,  // "M": its raw value selects the multiplexed signals
    Multiplexed,  // "m<n>": present only when the multiplexor's raw value is MuxValue
};

struct DbcSignal {
    std::string Name;
    uint16_t StartBit = 0;  // as the file writes it
    uint16_t Length = 0;    // 1 to 64 bits
    DbcByteOrder Order = DbcByteOrder::Intel;
    DbcValueType Type = DbcValueType::Unsigned;
    double Factor = 1;
    double Offset = 0;
    double Minimum = 0;  // [0|0]: no range
    double Maximum = 0;
    std::string Unit;  // UTF-8
    std::vector<std::string> Receivers;
    DbcMux Mux = DbcMux::Plain;
    uint64_t MuxValue = 0;  // Multiplexed only
    std::string Comment;    // UTF-8, CM_ SG_
    // GenSigStartValue: the signal's initial raw value, where the file gives one.
    bool HasStartValue = false;
    double StartValue = 0;
    // VAL_: raw integer value -> text (UTF-8).
    std::map<int64_t, std::string> Values;
    // The file's line of the SG_ statement, for messages.
    uint32_t Line = 0;
};

struct DbcMessage {
    uint32_t Id = 0;  // the CAN identifier without the extended flag (bit 31)
    bool Extended = false;
    std::string Name;
    uint32_t Length = 0;  // bytes; more than 8: a CAN FD message, listed, never decoded
    std::string Transmitter;
    std::string Comment;  // UTF-8, CM_ BO_
    // GenMsgCycleTime in ms; 0 when the file gives none.
    uint32_t CycleTimeMs = 0;
    // VFrameFormat "J1939PG": frames match by parameter group number, whatever their priority and
    // source address.
    bool J1939 = false;
    // SG_MUL_VAL_ names this message: its multiplexed signals are not decoded.
    bool ExtendedMultiplexing = false;
    std::vector<DbcSignal> Signals;
    uint32_t Line = 0;

    bool IsFd() const { return Length > 8; }
};

struct DbcNode {
    std::string Name;
    std::string Comment;  // UTF-8, CM_ BU_
};

// One warning of the reader: the file's line and what is wrong there (English; the window words
// its own text around the line number).
struct DbcWarning {
    uint32_t Line = 0;
    std::string What;
};

struct DbcDatabase {
    std::vector<DbcMessage> Messages;  // in file order
    std::vector<DbcNode> Nodes;
    std::vector<DbcWarning> Warnings;
    std::string Encoding;  // what the text was read as: "UTF-8", "GB18030" or "Windows-1252"
};
