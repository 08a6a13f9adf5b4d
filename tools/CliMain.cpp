// varnel-cli: the adapter link for scripts. Lists ports, dumps received frames in the receive
// display's line format (or as candump log lines), sends frames written in can-utils syntax,
// packs and reads typed fields as the data-group pages and the charts do.

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "CanFrameSyntax.h"
#include "CaptureLog.h"
#include "CliAdapter.h"
#include "DbcCommands.h"
#include "FieldCommands.h"
#include "FrameCodec.h"
#include "FrameText.h"
#include "NumberParse.h"
#include "RtCom.h"
#include "VarnelVersion.h"

#ifdef VARNEL_CLI_CANBUS
#include <QCoreApplication>
#include <QLoggingCategory>

#include "CanBusKind.h"
#endif

namespace {

// The adapters this build opens: with Qt, the Qt SerialBus interfaces too.
const AdapterKindList& Kinds() {
#ifdef VARNEL_CLI_CANBUS
    // The list is chosen at compile time. Parsing, help, the availability check and opening all go
    // through Kinds(), so they all see the same kinds.
    return QtAdapterKinds();
#else
    return LinkAdapterKinds();
#endif
}

// --help, around the adapters' own lines (Usage).
constexpr const char* kUsageDump =
    "usage: varnel-cli ports\n"
    "       varnel-cli dump PORT [--adapter KIND] [-b BAUD] [--bitrate N] [-n COUNT]\n"
    "                            [--duration SECONDS] [-L] [-q]\n";
constexpr const char* kUsageSend =
    "       varnel-cli send PORT [--adapter KIND] [-b BAUD] [--bitrate N] [-i MS] [-r REPEAT]\n"
    "                            [-w MS] FRAME...\n";
constexpr const char* kUsageCommands =
    "       varnel-cli encode TYPE LIST VALUE [TYPE LIST VALUE]...\n"
    "       varnel-cli decode TYPE LIST FRAME\n"
    "       varnel-cli dbc FILE [--encoding NAME]\n"
    "       varnel-cli decode --dbc FILE [--json] [--encoding NAME] [FRAME...]\n"
    "       varnel-cli encode --dbc FILE [--encoding NAME] MESSAGE [SIGNAL=VALUE]...\n"
    "       varnel-cli --help | --version\n"
    "\n"
    "Talks to a serial-to-CAN adapter (or varnel-adapter-sim) through its serial port, or to a\n"
    "SocketCAN or other Qt SerialBus interface, packs and reads the typed fields of\n"
    "data-group pages and chart series without one, and reads and builds frames by the signals\n"
    "of a DBC file.\n"
    "\n"
    "  ports             list the serial ports, one name per line, then the Qt SerialBus\n"
    "                    interfaces, one PLUGIN:INTERFACE per line (socketcan:can0)\n"
    "  dump              print every CAN frame received, one line each, as Varnel's receive\n"
    "                    display shows it; stop after COUNT frames, after SECONDS, on Ctrl-C\n"
    "                    (SIGINT, SIGTERM, SIGHUP, SIGQUIT), when the port hangs up or when the\n"
    "                    output is closed (dump ... | head -5); then print\n"
    "                    rx_frames=N rx_bytes=N lost=N on stderr\n"
    "  send              send each FRAME in order, the whole list REPEAT times\n"
    "  encode            pack the fields in order into one message, as a data-group page packs a\n"
    "                    row, and print its eight data bytes in hexadecimal and its length\n"
    "                    (8 at most), e.g. 34 12 FF 00 00 00 00 00 len=3\n"
    "  decode            print the field's value in FRAME as a signed 64-bit integer, as a chart\n"
    "                    series reads it before scaling by K and B\n"
    "  dbc               list the DBC file's messages (identifier as FRAME writes it, name,\n"
    "                    length, cycle time, transmitter, marks for CAN FD and extended\n"
    "                    multiplexing, whose frames or multiplexed signals are not decoded),\n"
    "                    each followed by its signals: name, start|length@order sign (1 Intel,\n"
    "                    0 Motorola; + unsigned, - signed), (factor,offset), [min|max], unit,\n"
    "                    M or m<n> for multiplexing; the file's warnings go to stderr as\n"
    "                    FILE:LINE: what is wrong\n"
    "  decode --dbc      decode each FRAME, or without FRAMEs each line of standard input (a\n"
    "                    FRAME or a candump log line, whose time and interface are kept), by the\n"
    "                    file's signals: one line per frame, the frame, the message's name, then\n"
    "                    SIGNAL=VALUE UNIT (TEXT) for each signal present, in UTF-8; physical\n"
    "                    values are raw x factor + offset, exact for 64-bit integers\n"
    "                    e.g. 100#0301 GEAR_CMD GEAR=3 (Drive) TORQUE=0.5 Nm\n"
    "  encode --dbc      print the frame of MESSAGE (by name) with the given signal values, in\n"
    "                    the send syntax with the message's length, e.g. 100#0300; signals not\n"
    "                    given take the file's start value, else 0\n"
    "\n"
    "  PORT              a name from 'ports' (ttyUSB0), a device path (/dev/pts/4, a symlink),\n"
    "                    or a number n >= 1 for the n-th legacy port (/dev/ttyS(n-1))\n";
constexpr const char* kUsageOptions =
    "  -b BAUD           baud rate of the serial line (default 115200)\n"
    "  --bitrate N       slcan: the CAN bit rate in bit/s, one of 10000 20000 50000 100000 125000\n"
    "                    250000 500000 800000 1000000 (default 500000); the package adapter keeps\n"
    "                    its own; a Qt SerialBus interface is set to N where its plugin can (a\n"
    "                    SocketCAN interface needs network-administration rights for it), and is\n"
    "                    used as the system configured it without --bitrate\n"
    "  -n COUNT          dump: stop after COUNT frames (0: no limit)\n"
    "  --duration SECONDS  dump: stop after SECONDS (fractions allowed; 0: no limit)\n"
    "  -L                dump: print candump log lines, (seconds.micros) PORTNAME id#data,\n"
    "                    which varnel-adapter-sim --replay plays back; each frame is stamped when\n"
    "                    it arrives, PORTNAME is cut to 15 characters with blanks as '_'\n"
    "  -q                dump: print only the summary\n"
    "  -i MS             send: milliseconds between frames (default 0)\n"
    "  -r REPEAT         send: send the list REPEAT times (default 1; 0: until interrupted)\n"
    "  -w MS             send: longest wait for one frame in milliseconds (default 5000): for\n"
    "                    its write, and with slcan also for the adapter's answer (z, Z or CR; a\n"
    "                    BEL, the adapter's refusal, fails the send)\n"
    "  FRAME             <id>#<data>: id of 3 hex digits (standard, up to 7FF) or 8 (extended,\n"
    "                    up to 1FFFFFFF), data of 0 to 8 bytes as pairs of hex digits, optionally\n"
    "                    separated by '.'; <id>#R or <id>#R<len>: a remote frame of length 0-8.\n"
    "                    Examples: 123#DEADBEEF  18FF50E5#01.02.03  7FF#R8\n"
    "  TYPE              u8 s8 u16 s16 u32 s32 u64 s64 float double (decode ignores letter case)\n"
    "  LIST              the data bytes the value's bytes go to, lowest byte first: 1 to 8\n"
    "                    positions 0-7 separated by commas (0,1 little-endian, 1,0 big-endian)\n"
    "  --json            decode --dbc: one JSON object per line, {\"frame\": \"100#0301\",\n"
    "                    \"message\": \"NAME\" or null, \"signals\": [{\"name\", \"raw\", \"value\",\n"
    "                    \"unit\", \"text\" or null}]}, plus \"time\" and \"interface\" for candump\n"
    "                    lines; values that are not finite as the strings \"nan\", \"inf\", \"-inf\"\n"
    "  --encoding NAME   how a DBC file that is not valid UTF-8 is read: GB18030 (default) or\n"
    "                    Windows-1252\n"
    "  SIGNAL=VALUE      VALUE a number as strtod reads it (sign, decimals, exponent; nan, inf,\n"
    "                    -inf for float and double signals); a value the signal's bits cannot\n"
    "                    hold is refused, one outside the file's [min|max] only warned about\n"
    "  VALUE             a decimal number; an empty VALUE ('') packs zero bytes. Integers that do\n"
    "                    not fit the type wrap; text that is not a whole number packs 0 (with a\n"
    "                    note on stderr); float and double take a point as separator\n"
    "\n"
    "A signal stops a send between writes (within 100 ms, whatever -w says).\n"
    "\n"
    "Exit status: 0 done, stopped by a signal, or the reader of dump's output went away;\n"
    "1 the port could not be opened (an SLCAN adapter also: it refused or did not answer a command\n"
    "of the open), hung up, a write to the port failed or the adapter refused a frame, or dump's output\n"
    "could not be written for another reason (a full disk); 2 a bad command line, FRAME, TYPE,\n"
    "LIST or VALUE (a float or double VALUE that is not a number; nothing has been sent or\n"
    "printed), a DBC file refused (no message in it, not text, not readable) or a signal value\n"
    "refused. decode --dbc gives 1 when a line of standard input could not be decoded (the\n"
    "others are; each such line is named on stderr).\n";

// Help is assembled in this order: dump's usage, one dump line per interface kind, send's usage,
// the same for send, the other commands, the --adapter paragraphs, then the options.
std::string Usage() {
    return kUsageDump + InterfaceUsageLines(Kinds(), "dump", " [-n COUNT] ...") + kUsageSend +
           InterfaceUsageLines(Kinds(), "send", " [-i MS] ... FRAME...") + kUsageCommands +
           AdapterOptionHelp(Kinds()) + kUsageOptions;
}

// Only OnSignal sets this, and nothing clears it once set. The loops in Dump, Send and SleepUntil
// poll it, and Send passes it by reference to SendFrame as its stop flag.
volatile sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

// Every way of being told to stop ends the work the same way: the link is closed and the
// summary printed, which also gives the port back cleanly.
void InstallSignals() {
    // The struct is zero-initialized so no field starts with a stray value. SIGPIPE is not in the
    // list below, because main ignores it.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a signal ends the current wait
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(sig, &sa, nullptr);
}

// Returns 2, the exit status for a bad command line, so callers can return its result directly.
int UsageError(const std::string& what) {
    std::fprintf(stderr, "varnel-cli: %s\nTry 'varnel-cli --help'.\n", what.c_str());
    return 2;
}

// Zero means no limit for count, durationS and repeat. The port and baud reach adapter only for
// kinds on a serial port.
struct Options {
    std::string command;
    std::string port;
    // Kind, Plugin and Interface from --adapter; the rest from the operands and -b, --bitrate.
    AdapterDesc adapter;
    bool bitrateGiven = false;
    int32_t baud = 115200;
    uint64_t count = 0;
    double durationS = 0;
    bool logLines = false;
    bool quiet = false;
    uint32_t intervalMs = 0;
    uint64_t repeat = 1;
    uint32_t waitMs = 5000;
    std::vector<std::string> frames;
    std::vector<std::string> fieldArgs;
};

// Gives 0 when the options are good, -1 after --help or --version, 2 after a usage error.
int ParseOptions(int argc, char** argv, Options& o) {
    // --help and --version are looked for among all arguments before the command is checked, so
    // they win over any error: "varnel-cli dump --help" prints the help.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::string_view a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(Usage().c_str(), stdout);
            return -1;
        }
        if (a == "--version") {
            std::puts("varnel-cli " VARNEL_VERSION);
            return -1;
        }
    }
    if (args.empty()) return UsageError("no command given (ports, dump, send, encode, decode or dbc)");
    o.command = std::string(args[0]);
    // The field and DBC commands return here, before option parsing; their arguments are read
    // later by the commands themselves.
    if (o.command == "encode" || o.command == "decode" || o.command == "dbc") {
        // Only positional arguments: a VALUE such as -1 is not an option.
        o.fieldArgs.assign(args.begin() + 1, args.end());
        return 0;
    }
    if (o.command != "ports" && o.command != "dump" && o.command != "send")
        return UsageError("unknown command '" + o.command + "' (ports, dump, send, encode, decode or dbc)");

    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // A lone "-" and anything not starting with '-' are positional, and after "--" every
        // argument is.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            positional.emplace_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        const bool isDump = o.command == "dump";
        const bool isSend = o.command == "send";
        // Takes the next argument as this option's value and advances i past it so the loop does
        // not read it again. It returns false when the option is the last argument.
        auto value = [&](std::string_view& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string_view v;
        const std::string name(a);
        // Each option is accepted only for its own command: -L given to send falls through to the
        // unknown-option error.
        if (a == "-L" && isDump) {
            o.logLines = true;
        } else if (a == "-q" && isDump) {
            o.quiet = true;
        } else if (a == "-b" && (isDump || isSend)) {
            if (!value(v)) return UsageError(name + " needs a value");
            if (!ParseDecimal(v, o.baud) || o.baud <= 0)
                return UsageError("baud rate '" + std::string(v) + "' must be a whole number above 0");
        } else if (a == "--adapter" && (isDump || isSend)) {
            std::string error;
            if (!value(v)) return UsageError(name + " needs " + AdapterWords(Kinds()));
            // A repeated --adapter overwrites the earlier Kind, and also Plugin and Interface when
            // the new text has a colon.
            if (!ParseAdapterText(Kinds(), v, o.adapter, error)) return UsageError(error);
        } else if (a == "--bitrate" && (isDump || isSend)) {
            // The bit rate is parsed straight into the desc, and 0 is refused.
            if (!value(v) || !ParseDecimal(v, o.adapter.Bitrate) || o.adapter.Bitrate == 0)
                return UsageError("--bitrate needs a bit rate in bit/s");
            o.bitrateGiven = true;
        } else if (a == "-n" && isDump) {
            if (!value(v) || !ParseDecimal(v, o.count))
                return UsageError("-n needs a count of frames (0: no limit)");
        } else if (a == "--duration" && isDump) {
            // !(durationS >= 0) also refuses NaN; the upper bound caps the value at 1e9 seconds.
            if (!value(v) || !ParseDecimalDouble(v, o.durationS) || !(o.durationS >= 0) || o.durationS > 1e9)
                return UsageError("--duration needs a number of seconds (0: no limit)");
        } else if (a == "-i" && isSend) {
            if (!value(v) || !ParseDecimal(v, o.intervalMs))
                return UsageError("-i needs a number of milliseconds");
        } else if (a == "-r" && isSend) {
            if (!value(v) || !ParseDecimal(v, o.repeat))
                return UsageError("-r needs a repeat count (0: until interrupted)");
        } else if (a == "-w" && isSend) {
            // A value equal to RT_COM::kNoTimeLimit is refused, so -w always gives a bounded wait.
            if (!value(v) || !ParseDecimal(v, o.waitMs) || o.waitMs == RT_COM::kNoTimeLimit)
                return UsageError("-w needs a number of milliseconds");
        } else {
            return UsageError("unknown option '" + name + "' for " + o.command);
        }
    }

    if (o.command == "ports") {
        if (!positional.empty()) return UsageError("ports takes no arguments");
        return 0;
    }
    // The adapter rules are checked only after every option is read, so they judge the last
    // --adapter given.
    if (std::string error; !CliAdapterAvailable(Kinds(), o.adapter, error)) return UsageError(error);
    const AdapterKindInfo& kind = Kinds().Of(o.adapter.Kind);
    if (o.bitrateGiven && !kind.Settings.CanBitrate)
        return UsageError("--bitrate needs --adapter " + BitrateAdapterWords(Kinds()) + ": the " + kind.Name +
                          " keeps its own bit rate");
    // For an interface kind no positional argument is used as a port: dump then refuses any
    // positional argument, and send takes them all as frames.
    if (kind.Settings.CanInterface) {
        // The interface is named by --adapter; there is no serial port.
        o.port = o.adapter.Plugin + ":" + o.adapter.Interface;
    } else {
        if (positional.empty()) return UsageError(o.command + " needs a PORT");
        o.port = positional[0];
        o.adapter.Port = o.port;
        o.adapter.BaudRate = o.baud;
        positional.erase(positional.begin());
    }
    if (o.command == "dump") {
        if (!positional.empty()) return UsageError("dump takes one PORT, not '" + positional[0] + "'");
    } else {
        if (positional.empty()) return UsageError("send needs at least one FRAME");
        o.frames = std::move(positional);
    }
    return 0;
}

// Prefers the link's own OpenFailure text and otherwise uses strerror of LastError.
void ReportOpenFailure(const Options& o, const CanLink& link) {
    // An interface has no device file to name, nor a group to join.
    if (Kinds().Of(o.adapter.Kind).Settings.CanInterface) {
        const std::string failure = link.OpenFailure();
        std::fprintf(stderr, "varnel-cli: cannot open %s: %s\n", o.port.c_str(),
                     failure.empty() ? std::strerror(link.LastError()) : failure.c_str());
        return;
    }
    // The resolved path is shown in parentheses only when it differs from what was typed, e.g.
    // "ttyUSB0 (/dev/ttyUSB0)".
    const std::string path = RT_COM::ResolvePortPath(o.port);
    const int error = link.LastError();
    std::string where = o.port;
    if (!path.empty() && path != o.port) where += " (" + path + ")";
    const std::string failure = link.OpenFailure();
    std::fprintf(stderr, "varnel-cli: cannot open %s: %s\n", where.c_str(),
                 failure.empty() ? std::strerror(error) : failure.c_str());
    // For a permission error, names the group that owns the device. It falls back to "dialout"
    // when the path is unknown or stat fails, and to the numeric group id when no group entry
    // exists.
    if (error == EACCES) {
        struct stat st {};
        std::string group = "dialout";
        if (!path.empty() && stat(path.c_str(), &st) == 0) {
            if (const struct group* g = getgrgid(st.st_gid); g != nullptr) {
                group = g->gr_name;
            } else {
                group = std::to_string(st.st_gid);
            }
        }
        std::fprintf(stderr, "varnel-cli: the user must be in the group '%s' that owns %s\n", group.c_str(),
                     path.empty() ? o.port.c_str() : path.c_str());
    }
}

// Received frames with the time the link gave each one, so a log keeps the spacing of the bus
// however late the main loop gets to print them.
class StampedFrames {
public:
    struct Entry {
        int64_t micros;
        CanMessage message;
    };

    // The link's frame callback, on the adapter's thread.
    static void OnFrames(void* user, const RxFrame* frames, size_t count) {
        // lock_ is shared with the main thread's TakeAll and is held only while the batch is
        // appended.
        auto* self = static_cast<StampedFrames*>(user);
        std::lock_guard<std::mutex> lock(self->lock_);
        for (size_t i = 0; i < count; ++i)
            self->queue_.push_back(Entry{frames[i].Micros(), frames[i].Msg});
    }

    // Main thread: replaces out (emptied first) with every frame received so far, in order.
    // The swap hands the emptied vector back, so a steady stream allocates nothing.
    void TakeAll(std::vector<Entry>& out) {
        // Clearing happens outside the lock, so the critical section is only the swap, and queue_
        // gets back the emptied vector with its capacity.
        out.clear();
        std::lock_guard<std::mutex> lock(lock_);
        out.swap(queue_);
    }

private:
    std::mutex lock_;
    std::vector<Entry> queue_;
};

// Serial ports come first, then the interfaces of each kind that can list them, in the kinds'
// order. The function always returns 0.
int Ports() {
    for (const std::string& name : RT_COM::EnumComPorts())
        std::printf("%s\n", name.c_str());
    for (const AdapterKindInfo& kind : Kinds().All()) {
        if (kind.ListInterfaces == nullptr) continue;
        for (const AdapterInterface& found : kind.ListInterfaces())
            std::printf("%s\n", found.Name.c_str());
    }
    return 0;
}

// The link for the options' adapter, not yet open.
std::unique_ptr<CliLink> MakeLink(const Options& o, std::string& error) {
    return MakeCliLink(Kinds(), o.adapter, error);
}

// Makes the link, registers the frame callback, installs the signals and opens the link. It then
// polls every 2 ms: it takes the queued frames, prints them, and stops on count, signal, duration,
// a closed output or a hang-up. Finally it closes the link and prints the counters. The status is
// 1 only for a hang-up or a failed write other than EPIPE.
int Dump(const Options& o) {
    // Declared before the link, so the link (and its reader thread, which calls into this) is
    // gone before it, however Dump is left.
    StampedFrames received;
    std::string unavailable;
    const std::unique_ptr<CliLink> cli = MakeLink(o, unavailable);
    if (!cli) return UsageError(unavailable);
    CanLink& link = cli->Link();
    link.SetFrameCallback(&StampedFrames::OnFrames, &received);
    // From here on a stop signal only sets g_stop, so the loop below ends normally, and Close and
    // the summary still run.
    InstallSignals();
    if (!link.Open(o.adapter)) {
        ReportOpenFailure(o, link);
        return 1;
    }
    // The name is worked out once and used for every -L line.
    const std::string iface = CaptureInterfaceName(link.InterfaceName());
    const auto start = std::chrono::steady_clock::now();
    const auto duration = std::chrono::duration<double>(o.durationS);
    uint64_t shown = 0;
    int status = 0;
    std::vector<StampedFrames::Entry> batch;
    std::string text;
    bool done = false;
    while (!done) {
        // Read the error first: frames that arrived before a hang-up are still shown.
        const int error = link.LastError();
        received.TakeAll(batch);
        text.clear();
        for (const StampedFrames::Entry& e : batch) {
            if (!o.quiet) {
                text += o.logLines ? FormatCandumpLine(e.micros, iface, e.message) : FrameText(e.message);
                text.push_back('\n');
            }
            // shown counts frames even under -q, so "-q -n 10" still stops after ten. When the
            // count is reached mid-batch, the rest of the batch is neither printed nor counted.
            if (o.count != 0 && ++shown == o.count) {
                done = true;
                break;
            }
        }
        // One write and one flush per batch: the flush makes lines reach a pipe promptly and makes
        // any write failure show up here.
        if (!text.empty() &&
            (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)) {
            // Whoever read the output is gone (dump ... | head -5): that ends the dump like a
            // count would. Any other failure to write it is an error.
            const int writeError = errno;
            // EPIPE, which arrives as an error because SIGPIPE is ignored, ends the dump with
            // status 0.
            if (writeError != EPIPE) {
                std::fprintf(stderr, "varnel-cli: writing the frames failed: %s\n",
                             std::strerror(writeError));
                status = 1;
            }
            break;
        }
        if (done || g_stop) break;
        // The duration is measured from just after the open succeeded.
        if (o.durationS > 0 && std::chrono::steady_clock::now() - start >= duration) break;
        // The hang-up is reported only after this pass's frames have been printed.
        if (error != 0) {
            std::fprintf(stderr, "varnel-cli: %s hung up: %s\n", o.port.c_str(), std::strerror(error));
            status = 1;
            break;
        }
        // A stop signal cuts this 2 ms pause short.
        const timespec pause{0, 2 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    // Close comes before the summary so the counters are final. The summary goes to stderr on
    // every path that got past the open.
    link.Close();
    std::fprintf(stderr, "rx_frames=%llu rx_bytes=%llu lost=%llu\n",
                 static_cast<unsigned long long>(link.GetRxPackages()),
                 static_cast<unsigned long long>(link.GetRxBytes()),
                 static_cast<unsigned long long>(link.GetLostPackages()));
    return status;
}

// Sleeps until the deadline; false when a signal asked to stop.
bool SleepUntil(const timespec& deadline) {
    // clock_nanosleep returns its error number instead of setting errno. On EINTR the same
    // absolute deadline is simply waited for again; any other result ends the wait.
    while (!g_stop) {
        const int r = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        if (r == 0) return !g_stop;
        if (r != EINTR) return !g_stop;
    }
    return false;
}

// tv_nsec is below 1e9 and at most 999000000 is added, so a single carry is enough. Example:
// 600000000 ns plus 1500 ms gives one more second and 1100000000 ns, which becomes one more second
// again and 100000000 ns.
void AddMs(timespec& t, uint32_t ms) {
    t.tv_sec += ms / 1000;
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000;
    if (t.tv_nsec >= 1000000000) {
        t.tv_nsec -= 1000000000;
        ++t.tv_sec;
    }
}

int Send(const Options& o) {
    // Every frame is checked before the port is opened, so a bad list sends nothing.
    std::vector<CanMessage> frames;
    for (const std::string& text : o.frames) {
        CanMessage m;
        std::string error;
        // Anything but Ok is refused here, error frames and CAN FD frames included.
        if (ParseCanFrame(text, m, error) != CanFrameParse::Ok)
            return UsageError("bad frame '" + text + "': " + error);
        frames.push_back(m);
    }
    std::string error;
    const std::unique_ptr<CliLink> cli = MakeLink(o, error);
    if (!cli) return UsageError(error);
    CanLink& link = cli->Link();
    InstallSignals();
    if (!link.Open(o.adapter)) {
        ReportOpenFailure(o, link);
        return 1;
    }
    timespec next{};
    // The first frame goes out at once. Each later frame, including the first of every new round,
    // waits until intervalMs after the previous deadline.
    clock_gettime(CLOCK_MONOTONIC, &next);
    bool first = true;
    // With repeat 0 the list is sent again until a signal sets g_stop.
    for (uint64_t round = 0; (o.repeat == 0 || round < o.repeat) && !g_stop; ++round) {
        for (size_t i = 0; i < frames.size() && !g_stop; ++i) {
            if (!first && o.intervalMs > 0) {
                // Absolute deadlines: the spacing does not drift with the time a write takes.
                AddMs(next, o.intervalMs);
                // A signal during the wait leaves the inner loop, and the outer condition then
                // sees g_stop.
                if (!SleepUntil(next)) break;
            }
            first = false;
            size_t written = 0;
            size_t size = 0;
            std::string why;
            const WaitedSendOutcome outcome = cli->SendFrame(frames[i], o.waitMs, g_stop, written, size, why);
            if (outcome == WaitedSendOutcome::Stopped) {
                // A partial frame is reported only when some, but not all, of its bytes went out.
                if (written > 0 && written < size)
                    std::fprintf(
                        stderr,
                        "varnel-cli: stopped while sending %s: %zu of its %zu bytes are on the line\n",
                        o.frames[i].c_str(), written, size);
                break;
            }
            if (outcome == WaitedSendOutcome::Failed) {
                std::fprintf(stderr, "varnel-cli: %s: sending %s failed: %s\n", o.port.c_str(),
                             o.frames[i].c_str(), why.c_str());
                return 1;
            }
        }
    }
    // Frames the device took and could not confirm as gone before it closed count as dropped: the
    // send succeeds only when every frame left.
    const uint64_t droppedBefore = link.GetDroppedSends();
    link.Close();
    if (const uint64_t lost = link.GetDroppedSends() - droppedBefore; lost > 0) {
        std::fprintf(stderr,
                     "varnel-cli: %s: %llu frame(s) may not have reached the bus: the interface did not "
                     "confirm them before it closed\n",
                     o.port.c_str(), static_cast<unsigned long long>(lost));
        return 1;
    }
    return 0;
}

}  // namespace

// Runs encode or decode on the positional arguments. It always writes the command's stderr text
// first; status 2 adds the help hint and returns 2, and otherwise the output is written and
// flushed.
int FieldCommand(const Options& o) {
    const FieldCommandResult r =
        o.command == "encode" ? EncodeCommand(o.fieldArgs) : DecodeCommand(o.fieldArgs);
    std::fputs(r.err.c_str(), stderr);
    if (r.status == 2) {
        std::fputs("Try 'varnel-cli --help'.\n", stderr);
        return 2;
    }
    if (std::fputs(r.out.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "varnel-cli: writing the result failed: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    // A closed output shows as a failed write (EPIPE), which Dump handles, instead of killing
    // the program with the port still set up.
    signal(SIGPIPE, SIG_IGN);
    Options o;
    const int parsed = ParseOptions(argc, argv, o);
    // -1 means help or version was printed, which exits with 0.
    if (parsed == -1) return 0;
    if (parsed != 0) return parsed;
#ifdef VARNEL_CLI_CANBUS
    // Qt SerialBus loads its plugins and runs the device's thread only under an application.
    std::unique_ptr<QCoreApplication> qt;
    // The application lives in qt until main returns, so it outlives any link Dump or Send makes.
    // It is created only for ports and for kinds that need it.
    if (o.command == "ports" || Kinds().Of(o.adapter.Kind).NeedsQtApplication) {
        qt = std::make_unique<QCoreApplication>(argc, argv);
        // The virtualcan plugin tells of every client that comes and goes, on the dump's output.
        // (The listing of the interfaces silences the vendor plugins itself.)
        QLoggingCategory::setFilterRules(QStringLiteral("qt.canbus.plugins.virtualcan.info=false"));
    }
#endif
    if (o.command == "ports") return Ports();
    if (o.command == "dump") return Dump(o);
    // The DBC forms of encode and decode are picked out before FieldCommand; IsDbcForm decides
    // from the arguments.
    if (o.command == "dbc" || ((o.command == "encode" || o.command == "decode") && IsDbcForm(o.fieldArgs))) {
        // Unsyncing stdio from iostreams speeds up the streams DbcCommand works on.
        std::ios::sync_with_stdio(false);
        return DbcCommand(o.command, o.fieldArgs, std::cin, std::cout, std::cerr);
    }
    if (o.command == "encode" || o.command == "decode") return FieldCommand(o);
    // Only "send" gets here, since ParseOptions refused every other command.
    return Send(o);
}
