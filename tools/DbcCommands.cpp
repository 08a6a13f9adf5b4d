/*
 * Runs the dbc, decode --dbc and encode --dbc commands. DbcCommand first turns the arguments into
 * a DbcArgs, then passes it to ListCommand, DecodeCommand or EncodeCommand. Each of those reads
 * the DBC file through Read, which also prints the reader's warnings. Decode and encode build a
 * DbcFrameDecoder over the parsed database, and decode formats each frame through a Decoder.
 * Output is collected in a string and written in one piece, except that decode writes in chunks
 * and before each error report. A stream that fails after the final flush gives status 1;
 * command-line faults give 2.
 */
#include "DbcCommands.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>
#include <string_view>

#include "CanFrameSyntax.h"
#include "CaptureLog.h"
#include "DbcCodec.h"
#include "DbcReader.h"

namespace {

// Prefixes the program name, adds the help hint and gives 2, which callers return as their exit
// status for any bad command line.
int Usage(std::ostream& err, const std::string& what) {
    err << "varnel-cli: " << what << "\nTry 'varnel-cli --help'.\n";
    return 2;
}

// file comes from --dbc, or for dbc from the single positional argument; encoding stays empty
// unless --encoding was given and goes unchanged to ReadDbcFile; positional keeps every non-option
// argument in order.
struct DbcArgs {
    std::string file;
    std::string encoding;
    bool json = false;
    std::vector<std::string> positional;
};

// --dbc FILE, --encoding NAME and (decode only) --json anywhere; "--" ends the options.
bool ParseArgs(const std::string& command, const std::vector<std::string>& args, DbcArgs& a,
               std::string& error) {
    bool optionsEnded = false;
    bool fileGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Anything not starting with "--" is positional, so "-5" or "-x" become FRAME or
        // SIGNAL=VALUE text rather than errors.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || arg[1] != '-') {
            a.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--dbc" && command != "dbc") {
            if (i + 1 >= args.size()) {
                error = "--dbc needs a DBC file";
                return false;
            }
            a.file = args[++i];
            fileGiven = true;
        } else if (arg == "--encoding") {
            if (i + 1 >= args.size()) {
                error = "--encoding needs an encoding name (GB18030, Windows-1252 or UTF-8)";
                return false;
            }
            a.encoding = args[++i];
            // The encoding name is checked while parsing, so a bad name fails with status 2 before
            // any file is opened.
            if (!DbcEncodingKnown(a.encoding)) {
                error = "unknown encoding '" + a.encoding + "' (GB18030, Windows-1252 or UTF-8)";
                return false;
            }
        } else if (arg == "--json" && command == "decode") {
            a.json = true;
        } else {
            error = "unknown option '" + arg + "' for " + command;
            return false;
        }
    }
    // dbc needs exactly one positional argument, and clearing the list afterwards leaves the file
    // only in a.file.
    if (command == "dbc") {
        if (a.positional.size() != 1) {
            error = "dbc needs one FILE";
            return false;
        }
        a.file = a.positional[0];
        a.positional.clear();
    } else if (!fileGiven) {
        error = command + " --dbc needs a DBC file";
        return false;
    }
    return true;
}

// Overwrites result; on failure prints the reader's error after the file name and gives false, on
// success prints each warning as FILE:LINE: text and lets the command go on.
bool Read(const DbcArgs& a, DbcReadResult& result, std::ostream& err) {
    result = ReadDbcFile(a.file, a.encoding);
    if (!result.Ok) {
        err << "varnel-cli: " << a.file << ": " << result.Error << "\n";
        return false;
    }
    for (const DbcWarning& w : result.Database.Warnings) {
        err << a.file << ":" << w.Line << ": " << w.What << "\n";
    }
    return true;
}

// Plain std::to_chars gives the shortest text that reads back to the same double and ignores the
// locale, e.g. 0.1 prints as "0.1", not 0.10000000000000001.
void AppendDouble(std::string& out, double value) {
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

// 24 characters hold the 20 digits of the largest uint64_t.
void AppendInteger(std::string& out, uint64_t value) {
    char text[24];
    auto r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

// 24 characters hold a minus sign plus the 19 digits of the smallest int64_t.
void AppendInteger(std::string& out, int64_t value) {
    char text[24];
    auto r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

// Upper-case hex with a minimum width of 8 digits for extended ids and 3 for standard ones, e.g.
// id 0x1A gives "0000001A" or "01A".
std::string IdText(uint32_t id, bool extended) {
    char text[16];
    std::snprintf(text, sizeof text, extended ? "%08" PRIX32 : "%03" PRIX32, id);
    return text;
}

// ---- dbc ----

int ListCommand(const DbcArgs& a, std::ostream& out, std::ostream& err) {
    DbcReadResult read;
    if (!Read(a, read, err)) {
        return 2;
    }
    std::string text;
    for (const DbcMessage& m : read.Database.Messages) {
        text += IdText(m.Id, m.Extended) + " " + m.Name + " len=" + std::to_string(m.Length);
        if (m.CycleTimeMs > 0) {
            text += " cycle=" + std::to_string(m.CycleTimeMs) + "ms";
        }
        if (!m.Transmitter.empty()) {
            text += " tx=" + m.Transmitter;
        }
        if (m.J1939) {
            text += " J1939";
        }
        if (m.IsFd()) {
            text += " CAN-FD (not decoded)";
        }
        if (m.ExtendedMultiplexing) {
            text += " extended-multiplexing (multiplexed signals not decoded)";
        }
        text += "\n";
        for (const DbcSignal& s : m.Signals) {
            text += "  " + s.Name + " " + std::to_string(s.StartBit) + "|" + std::to_string(s.Length) + "@" +
                    (s.Order == DbcByteOrder::Intel ? "1" : "0") +
                    (s.Type == DbcValueType::Unsigned ? "+" : "-");
            if (s.Type == DbcValueType::Float) {
                text += " float";
            } else if (s.Type == DbcValueType::Double) {
                text += " double";
            }
            text += " (";
            AppendDouble(text, s.Factor);
            text += ",";
            AppendDouble(text, s.Offset);
            text += ") [";
            AppendDouble(text, s.Minimum);
            text += "|";
            AppendDouble(text, s.Maximum);
            text += "] \"" + s.Unit + "\"";
            if (s.Mux == DbcMux::Multiplexor) {
                text += " M";
            } else if (s.Mux == DbcMux::Multiplexed) {
                text += " m" + std::to_string(s.MuxValue);
            }
            text += "\n";
        }
    }
    out << text;
    out.flush();
    // Status 1 when the listing could not be written.
    return out ? 0 : 1;
}

// ---- decode ----

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char* hex = "0123456789abcdef";
            switch (c) {
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    out += "\\u00";
                    out += hex[u >> 4];
                    out += hex[u & 15];
            }
        } else {
            out += c;
        }
    }
    out += '"';
}

// A JSON number, or "nan", "inf", "-inf" as strings: JSON has no such numbers.
void AppendJsonNumber(std::string& out, double value) {
    if (std::isfinite(value)) {
        AppendDouble(out, value);
    } else {
        out += '"';
        AppendDouble(out, value);
        out += '"';
    }
}

// True only for Unsigned or Signed signals whose factor is exactly 1 and offset exactly 0, where
// the physical value equals the raw value. A factor of 0.5 makes it false, and the value is then
// printed from the double.
bool IsExactInteger(const DbcSignal& s) {
    return (s.Type == DbcValueType::Unsigned || s.Type == DbcValueType::Signed) && s.Factor == 1 &&
           s.Offset == 0;
}

// The physical value as printed: exact for an integer signal of factor 1 and offset 0 (a 64-bit
// raw value does not survive a double), shortest round-trip otherwise.
void AppendValue(std::string& out, const DbcSignal& s, const DbcSignalValue& v) {
    if (IsExactInteger(s)) {
        if (s.Type == DbcValueType::Unsigned) {
            AppendInteger(out, v.RawUnsigned);
        } else {
            AppendInteger(out, v.RawSigned);
        }
    } else {
        AppendDouble(out, v.Value);
    }
}

// One frame to print; hasTime, micros and iface are filled only for capture-log lines, and iface
// is a view that owns no text.
struct FrameIn {
    CanMessage message{};
    bool hasTime = false;
    int64_t micros = 0;
    std::string_view iface;
};

// Formats one decoded frame per call, as a JSON object or as a text line, appending to the
// caller's string. values_ is reused between calls, and the DbcFrameDecoder is held by reference,
// so it must outlive this object.
class Decoder {
public:
    Decoder(const DbcFrameDecoder& decoder, bool json) : decoder_(decoder), json_(json) {}

    void Line(const FrameIn& f, std::string& out) {
        char frame[kCanFrameTextMax];
        const std::string_view frameText(frame, WriteCanFrame(f.message, frame));
        const bool extended = f.message.Format != 0;
        // Format nonzero means extended. The id is masked to that format's maximum, so bits beyond
        // the id width do not change which message is found.
        const uint32_t id = f.message.MsgID & (extended ? kCanExtendedIdMax : kCanStandardIdMax);
        const DbcMessageCodec* codec = decoder_.Find(id, extended);
        if (codec) {
            // Sized to the codec's signal count, so values_[i] lines up with Message().Signals[i]
            // in both output loops.
            values_.resize(codec->SignalCount());
            // Only frames of Type 0 pass their data bytes; any other type is decoded with length
            // 0.
            const size_t length = f.message.Type == 0 ? f.message.DataLen : 0;
            codec->Decode(f.message.Data, length, values_.data());
        }
        char time[40] = {};
        if (f.hasTime) {
            // Negative times print as 0; the rest splits into seconds and six-digit microseconds,
            // e.g. 1500042 gives "1.500042".
            const int64_t micros = f.micros < 0 ? 0 : f.micros;
            std::snprintf(time, sizeof time, "%" PRId64 ".%06" PRId64, micros / 1000000, micros % 1000000);
        }
        // JSON adds time and interface only for timestamped frames; an id with no message gives
        // "message": null and an empty signal list.
        if (json_) {
            out += '{';
            if (f.hasTime) {
                out += "\"time\": ";
                out += time;
                out += ", \"interface\": ";
                AppendJsonString(out, f.iface);
                out += ", ";
            }
            out += "\"frame\": ";
            AppendJsonString(out, frameText);
            out += ", \"message\": ";
            if (!codec) {
                out += "null, \"signals\": []}\n";
                return;
            }
            AppendJsonString(out, codec->Message().Name);
            out += ", \"signals\": [";
            bool first = true;
            for (size_t i = 0; i < values_.size(); ++i) {
                const DbcSignalValue& v = values_[i];
                // Signals the codec did not mark Present are left out of both forms.
                if (!v.Present) {
                    continue;
                }
                const DbcSignal& s = codec->Message().Signals[i];
                out += first ? "{\"name\": " : ", {\"name\": ";
                first = false;
                AppendJsonString(out, s.Name);
                out += ", \"raw\": ";
                // raw is an exact integer for integer types; for float types it is RawReal through
                // AppendJsonNumber, so NaN and infinities come out as strings.
                if (s.Type == DbcValueType::Unsigned) {
                    AppendInteger(out, v.RawUnsigned);
                } else if (s.Type == DbcValueType::Signed) {
                    AppendInteger(out, v.RawSigned);
                } else {
                    AppendJsonNumber(out, v.RawReal);
                }
                out += ", \"value\": ";
                if (IsExactInteger(s)) {
                    AppendValue(out, s, v);
                } else {
                    AppendJsonNumber(out, v.Value);
                }
                out += ", \"unit\": ";
                AppendJsonString(out, s.Unit);
                out += ", \"text\": ";
                if (v.Text) {
                    AppendJsonString(out, *v.Text);
                } else {
                    out += "null";
                }
                out += '}';
            }
            out += "]}\n";
            return;
        }
        // Text form: "(seconds.micros) iface " for captured lines, then the frame, then the
        // message name and NAME=VALUE with optional unit and "(text)" for each present signal.
        // Unknown ids print only the frame.
        if (f.hasTime) {
            out += '(';
            out += time;
            out += ") ";
            out += f.iface;
            out += ' ';
        }
        out += frameText;
        if (codec) {
            out += ' ';
            out += codec->Message().Name;
            for (size_t i = 0; i < values_.size(); ++i) {
                const DbcSignalValue& v = values_[i];
                if (!v.Present) {
                    continue;
                }
                const DbcSignal& s = codec->Message().Signals[i];
                out += ' ';
                out += s.Name;
                out += '=';
                AppendValue(out, s, v);
                if (!s.Unit.empty()) {
                    out += ' ';
                    out += s.Unit;
                }
                if (v.Text) {
                    out += " (";
                    out += *v.Text;
                    out += ')';
                }
            }
        }
        out += '\n';
    }

private:
    const DbcFrameDecoder& decoder_;
    bool json_;
    std::vector<DbcSignalValue> values_;
};

// Strips trailing CR, LF, spaces and tabs and leading spaces and tabs, so CRLF input parses like
// LF input.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    return s;
}

// With FRAME arguments, decodes those and never reads in. Otherwise it decodes standard input line
// by line, reports each line it cannot decode on err and carries on.
int DecodeCommand(const DbcArgs& a, std::istream& in, std::ostream& out, std::ostream& err) {
    // Every FRAME is checked before the file is read or anything printed.
    std::vector<CanMessage> frames;
    for (const std::string& text : a.positional) {
        CanMessage m{};
        std::string error;
        const CanFrameParse parsed = ParseCanFrame(text, m, error);
        // CAN FD frames get their own message before the general parse failure.
        if (parsed == CanFrameParse::FdFrame) {
            return Usage(err,
                         "bad frame '" + text + "': a CAN FD frame (Varnel's adapters carry classic frames)");
        }
        if (parsed != CanFrameParse::Ok) {
            return Usage(err, "bad frame '" + text + "': " + error);
        }
        frames.push_back(m);
    }
    DbcReadResult read;
    if (!Read(a, read, err)) {
        return 2;
    }
    const DbcFrameDecoder decoder(read.Database);
    Decoder lines(decoder, a.json);
    std::string text;
    // Checks positional, not frames; the two are empty together because every argument was either
    // pushed or refused above.
    if (!a.positional.empty()) {
        for (const CanMessage& m : frames) {
            FrameIn f;
            f.message = m;
            lines.Line(f, text);
        }
        out << text;
        out.flush();
        return out ? 0 : 1;
    }
    // status becomes 1 after any undecodable line but stays 1 only if every write succeeds.
    int status = 0;
    std::string line;
    uint64_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string_view trimmed = Trimmed(line);
        FrameIn f;
        // Blank and '#' lines are skipped after number is counted, so reported line numbers match
        // the input.
        if (trimmed.empty() || trimmed.front() == '#') {
            continue;
        }
        CanFrameFault frameFault = CanFrameFault::None;
        // A line without spaces or tabs is tried first as a bare FRAME. Otherwise, or if that
        // fails, it is parsed as a capture-log line. When both fail for a bare line, the frame
        // parser's fault is reported unless the capture parser found an FD or error frame.
        const bool bare = trimmed.find_first_of(" \t") == std::string_view::npos;
        const char* why = nullptr;
        if (bare && ParseCanFrame(trimmed, f.message, frameFault) == CanFrameParse::Ok) {
            // A FRAME as send takes it.
        } else {
            CaptureLine captured;
            CaptureFault fault = CaptureFault::None;
            const CaptureParse parsed = ParseCaptureLine(trimmed, captured, fault);
            if (parsed == CaptureParse::Ok) {
                f.message = captured.message;
                f.hasTime = captured.hasTime;
                f.micros = captured.micros;
                f.iface = captured.iface;
            } else if (parsed == CaptureParse::FdFrame) {
                why = "a CAN FD frame (Varnel's adapters carry classic frames)";
            } else if (parsed == CaptureParse::ErrorFrame) {
                why = "an error frame";
            } else if (bare) {
                why = CanFrameFaultText(frameFault);
            } else {
                why = CaptureFaultText(fault);
            }
        }
        // Pending output goes out and is flushed before the error, so on a shared terminal the
        // message follows the lines decoded before it.
        if (why) {
            out << text;
            text.clear();
            out.flush();
            err << "varnel-cli: standard input line " << number << ": not decoded: " << why << "\n";
            status = 1;
            continue;
        }
        lines.Line(f, text);
        // Output is written once 64 KiB has gathered, keeping memory bounded on long inputs; a
        // failed write ends the command at once with 1.
        if (text.size() >= 64 * 1024) {
            out << text;
            text.clear();
            if (!out) {
                return 1;
            }
        }
    }
    out << text;
    out.flush();
    // A failed final write gives 1 whatever status the lines gave.
    if (!out) {
        return 1;
    }
    return status;
}

// ---- encode ----

int EncodeCommand(const DbcArgs& a, std::ostream& out, std::ostream& err) {
    // The first positional argument is the message name and the rest are SIGNAL=VALUE. They are
    // split before the file is read, so malformed pairs fail without touching it.
    if (a.positional.empty()) {
        return Usage(err, "encode --dbc FILE needs a MESSAGE name");
    }
    std::vector<std::pair<std::string, std::string>> values;
    for (size_t i = 1; i < a.positional.size(); ++i) {
        const std::string& arg = a.positional[i];
        const size_t eq = arg.find('=');
        // Splits at the first '=': "A=1=2" gives signal A the value "1=2", "A=" gives an empty
        // value, and "=1" is refused.
        if (eq == std::string::npos || eq == 0) {
            return Usage(err, "'" + arg + "' is not SIGNAL=VALUE");
        }
        values.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    }
    DbcReadResult read;
    if (!Read(a, read, err)) {
        return 2;
    }
    const DbcFrameDecoder decoder(read.Database);
    const DbcMessageCodec* codec = decoder.FindByName(a.positional[0]);
    if (!codec) {
        return Usage(err, a.file + " has no message " + a.positional[0]);
    }
    const DbcEncodeResult r = codec->Encode(values);
    // Warnings are printed even when the encode then fails.
    for (const std::string& w : r.Warnings) {
        err << "varnel-cli: warning: " << w << "\n";
    }
    if (!r.Ok) {
        err << "varnel-cli: " << r.Error << "\n";
        return 2;
    }
    const DbcMessage& m = codec->Message();
    // The frame takes the message's id and extended flag, and its DataLen is the number of bytes
    // Encode produced.
    CanMessage frame{};
    frame.MsgID = m.Id;
    frame.Format = m.Extended ? 1 : 0;
    frame.DataLen = static_cast<uint8_t>(r.Data.size());
    std::copy(r.Data.begin(), r.Data.end(), frame.Data);
    out << FormatCanFrame(frame) << "\n";
    out.flush();
    return out ? 0 : 1;
}

}  // namespace

// True when any argument is exactly "--dbc", wherever it stands, including after "--".
bool IsDbcForm(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--dbc") {
            return true;
        }
    }
    return false;
}

// Parses every option before dispatch, so bad options give 2 before any file is read; any command
// other than dbc or decode runs encode.
int DbcCommand(const std::string& command, const std::vector<std::string>& args, std::istream& in,
               std::ostream& out, std::ostream& err) {
    DbcArgs a;
    std::string error;
    if (!ParseArgs(command, args, a, error)) {
        return Usage(err, error);
    }
    if (command == "dbc") {
        return ListCommand(a, out, err);
    }
    if (command == "decode") {
        return DecodeCommand(a, in, out, err);
    }
    return EncodeCommand(a, out, err);
}
