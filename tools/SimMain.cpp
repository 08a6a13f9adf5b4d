// varnel-adapter-sim: a serial-to-CAN adapter on a pseudo-terminal, so Varnel, varnel-cli and the
// tests can run without hardware.

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "AdapterEngine.h"
#include "CaptureLog.h"
#include "FrameGenerator.h"
#include "FrameText.h"
#include "NumberParse.h"
#include "PortSymlink.h"
#include "PseudoTerminal.h"
#include "VarnelVersion.h"

namespace {

// Printed by --help; each option it lists is parsed in ParseOptions below, and the exit statuses
// it names are the values main returns.
constexpr const char* kUsage =
    "usage: varnel-adapter-sim [--link PATH] [--baud N] [--protocol package|slcan]\n"
    "                          [--refuse-bitrate N] [--echo] [--reply] [--answer-remote] [--print]\n"
    "                          [--gen ID:PERIOD_MS[:PATTERN]]... [--replay FILE [--speed X] [--loop]]\n"
    "                          [--corrupt-every N] [--noise-every N] [--seed N] [--flood N]\n"
    "       varnel-adapter-sim --help | --version\n"
    "\n"
    "Plays a serial-to-CAN adapter on a new pseudo-terminal until SIGINT (Ctrl-C) or SIGTERM.\n"
    "The first line on stdout is the pseudo-terminal's device path: open it in Varnel or varnel-cli.\n"
    "\n"
    "  --link PATH        make PATH a symlink to that device, removed at exit (a dangling symlink\n"
    "                     is replaced; a file or a symlink that still leads somewhere is refused)\n"
    "  --baud N           pace what is sent at N/10 bytes per second (default: as fast as taken)\n"
    "  --protocol P       package: the 16-byte packages (the default); slcan: SLCAN's ASCII lines.\n"
    "                     An SLCAN adapter answers C, S0-S8, O, L, F (status flags 00), V (its\n"
    "                     version: V1013) and N (its serial number: NA123), sends z or Z for every\n"
    "                     frame it takes and BEL for a command it refuses, and passes bus traffic\n"
    "                     (generators, replay, flood) only while its channel is open; its faults\n"
    "                     are unreadable lines\n"
    "  --refuse-bitrate N slcan: refuse (BEL) the S command of the bit rate N bit/s\n"
    "  --echo             send every received frame back as a received frame\n"
    "  --reply            package: acknowledge every received frame with an adapter reply\n"
    "                     (byte 13 = 0xFF)\n"
    "  --answer-remote    answer a remote frame with a data frame of the same identifier, format\n"
    "                     and length, data 0\n"
    "  --print            print every received frame on stdout as Varnel's receive display does\n"
    "  --gen ID:PERIOD_MS[:PATTERN]\n"
    "                     send a data frame with identifier ID (3 hex digits standard, 8 extended)\n"
    "                     every PERIOD_MS (>= 1) milliseconds; PATTERN is counter (u32 counter in\n"
    "                     bytes 0-3, the default), sine (s16 in bytes 0-1), float (float in bytes\n"
    "                     0-3) or random (8 bytes); sine and float: amplitude 1000, period 2 s.\n"
    "                     Repeatable.\n"
    "  --replay FILE      play a candump log, (seconds.micros) iface id#data per line, with its own\n"
    "                     timing; error frames, CAN FD frames and unreadable lines are reported\n"
    "                     with their line numbers and skipped\n"
    "  --speed X          replay X times as fast (default 1; 0: as fast as the line takes)\n"
    "  --loop             replay the log again and again\n"
    "  --corrupt-every N  give every N-th package sent a wrong checksum (slcan: a digit that is\n"
    "                     not hex) (0: off)\n"
    "  --noise-every N    put a few random bytes (never 0xAA) after every N-th package (slcan: a\n"
    "                     line of a few letters) (0: off)\n"
    "  --seed N           seed of the noise and the random pattern (default: a random seed)\n"
    "  --flood N          send N frames (identifier 100, a counter in bytes 0-3, length 8) as fast\n"
    "                     as the line takes them, then keep running. package: from the start, so\n"
    "                     a program that opens the port later misses the first ones (opening\n"
    "                     clears the line); slcan: from the moment the channel opens\n"
    "\n"
    "Exit status: 0 after SIGINT or SIGTERM; 1 the pseudo-terminal or the link could not be made,\n"
    "or the replay file could not be read; 2 a bad command line.\n";

// Points at main's engine from just before the handlers are installed until Run returns; a signal
// arriving after that finds null and is ignored instead of reaching an engine that is gone.
AdapterEngine* g_engine = nullptr;

// The handler only asks the engine to stop; Run then returns, and main removes the link and prints
// the counts.
void OnSignal(int) {
    if (g_engine != nullptr) g_engine->RequestStop();
}

// Prints the complaint and the --help hint to stderr and yields 2, the exit status of a bad
// command line, so each option branch can return its result directly.
int UsageError(const std::string& what) {
    std::fprintf(stderr, "varnel-adapter-sim: %s\nTry 'varnel-adapter-sim --help'.\n", what.c_str());
    return 2;
}

// The parsed command line: what AdapterEngine needs goes into config; the rest is used by main
// itself.
struct Options {
    std::string linkPath;
    std::string replayPath;
    // Recorded separately so the check after the loop can tell a given --speed from the default.
    bool speedGiven = false;
    bool print = false;
    // Lets main draw a random seed only when none was given, so --seed 0 is kept as a real seed.
    bool seedGiven = false;
    AdapterConfig config;
};

// Gives 0 when the options are good, -1 after --help or --version, 2 after a usage error.
int ParseOptions(int argc, char** argv, Options& o) {
    // argv[0], the program name, is skipped.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        const std::string name(a);
        std::string_view v;
        // Takes the next argument as the option's value and advances i past it, so the loop does
        // not read that value as an option; false when the line ends first.
        auto value = [&] {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        // Reports a missing or non-decimal value itself and yields false through the comma
        // operator, so callers only have to return 2.
        auto count = [&](uint64_t& out) {
            if (!value() || !ParseDecimal(v, out)) return UsageError(name + " needs a whole number"), false;
            return true;
        };
        // -1 makes main exit with 0 without opening anything.
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return -1;
        } else if (a == "--version") {
            std::puts("varnel-adapter-sim " VARNEL_VERSION);
            return -1;
        } else if (a == "--echo") {
            o.config.echo = true;
        } else if (a == "--reply") {
            o.config.reply = true;
        } else if (a == "--answer-remote") {
            o.config.answerRemote = true;
        } else if (a == "--print") {
            o.print = true;
        } else if (a == "--loop") {
            o.config.replayLoop = true;
        } else if (a == "--protocol") {
            if (!value() || (v != "package" && v != "slcan"))
                return UsageError("--protocol needs package or slcan");
            // Only these two spellings reach here, so anything other than slcan is the package
            // protocol.
            o.config.protocol = v == "slcan" ? AdapterProtocol::Slcan : AdapterProtocol::Package;
        } else if (a == "--refuse-bitrate") {
            // 0 is refused because 0 is the value the check after the loop reads as no refused bit
            // rate.
            if (!value() || !ParseDecimal(v, o.config.refuseBitrate) || o.config.refuseBitrate == 0)
                return UsageError("--refuse-bitrate needs a bit rate in bit/s");
        } else if (a == "--link") {
            if (!value() || v.empty()) return UsageError("--link needs a PATH");
            o.linkPath = std::string(v);
        } else if (a == "--replay") {
            if (!value() || v.empty()) return UsageError("--replay needs a FILE");
            o.replayPath = std::string(v);
        } else if (a == "--baud") {
            if (!value() || !ParseDecimal(v, o.config.baud) || o.config.baud <= 0)
                return UsageError("--baud needs a whole number above 0");
        } else if (a == "--speed") {
            // The negated comparison also refuses NaN, which fails every comparison; 1e6 times as
            // fast is the upper bound.
            if (!value() || !ParseDecimalDouble(v, o.config.replaySpeed) || !(o.config.replaySpeed >= 0) ||
                o.config.replaySpeed > 1e6)
                return UsageError("--speed needs a number of 0 or more (0: as fast as the line takes)");
            o.speedGiven = true;
        } else if (a == "--gen") {
            if (!value()) return UsageError("--gen needs ID:PERIOD_MS[:PATTERN]");
            GeneratorSetup setup;
            std::string error;
            if (!ParseGeneratorSetup(v, setup, error))
                return UsageError("bad --gen '" + std::string(v) + "': " + error);
            o.config.generators.push_back(setup);
        } else if (a == "--corrupt-every") {
            if (!count(o.config.corruptEvery)) return 2;
        } else if (a == "--noise-every") {
            if (!count(o.config.noiseEvery)) return 2;
        } else if (a == "--seed") {
            if (!count(o.config.seed)) return 2;
            o.seedGiven = true;
        } else if (a == "--flood") {
            if (!count(o.config.flood)) return 2;
        } else {
            return UsageError("unknown option '" + name + "'");
        }
    }
    // Checks that need the whole command line run after the loop, since options may come in any
    // order: --reply only with package, --refuse-bitrate only with slcan, --speed and --loop only
    // with --replay.
    const bool slcan = o.config.protocol == AdapterProtocol::Slcan;
    if (slcan && o.config.reply)
        return UsageError("--reply is for the package protocol (SLCAN answers z or Z)");
    if (!slcan && o.config.refuseBitrate != 0) return UsageError("--refuse-bitrate needs --protocol slcan");
    if (o.replayPath.empty() && (o.speedGiven || o.config.replayLoop))
        return UsageError("--speed and --loop need --replay");
    return 0;
}

// Flags are left 0, so SA_RESTART is not set and a blocking call interrupted by one of these
// signals returns with EINTR.
void InstallSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A hang-up stops the adapter the same way as SIGINT and SIGTERM, so its link is still
    // removed.
    sigaction(SIGHUP, &sa, nullptr);
    // A closed stdout must not kill the adapter (and leave its link behind).
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    const int parsed = ParseOptions(argc, argv, o);
    if (parsed == -1) return 0;
    if (parsed != 0) return parsed;

    // The replay file is read before any device is made, so an unreadable file exits with 1 and
    // leaves no pseudo-terminal or link behind.
    if (!o.replayPath.empty()) {
        std::ifstream in(o.replayPath);
        if (!in) {
            std::fprintf(stderr, "varnel-adapter-sim: cannot read %s: %s\n", o.replayPath.c_str(),
                         std::strerror(errno));
            return 1;
        }
        // Each line the loader rejects is reported through this callback with the file name and
        // its line number.
        o.config.replay = LoadCandumpLog(in, [&](size_t line, const std::string& why) {
            std::fprintf(stderr, "varnel-adapter-sim: %s:%zu: %s\n", o.replayPath.c_str(), line, why.c_str());
        });
        // An empty replay is only a warning; the adapter still runs with its other traffic.
        if (o.config.replay.empty())
            std::fprintf(stderr, "varnel-adapter-sim: %s holds no frame to replay\n", o.replayPath.c_str());
    }
    if (!o.seedGiven) o.config.seed = std::random_device{}();

    PseudoTerminal pty;
    std::string error;
    if (!pty.Open(error)) {
        std::fprintf(stderr, "varnel-adapter-sim: cannot make a pseudo-terminal: %s\n", error.c_str());
        return 1;
    }
    PortSymlink link;
    // The link needs the slave's path, so it can only be made after the pseudo-terminal; on
    // failure pty's destructor closes both ends.
    if (!o.linkPath.empty() && !link.Create(o.linkPath, pty.SlavePath(), error)) {
        std::fprintf(stderr, "varnel-adapter-sim: %s\n", error.c_str());
        return 1;
    }

    // The engine works on the master end; the program under test opens the slave by its path.
    AdapterEngine engine(pty.Master(), o.config);
    if (o.print) {
        // Flushed after each line, so a reader on a pipe sees every frame as it arrives rather
        // than when a buffer fills.
        engine.SetFrameObserver([](const CanMessage& m) {
            const std::string line = FrameText(m) + "\n";
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
        });
    }
    g_engine = &engine;
    InstallSignals();
    // The device path is the first stdout line, flushed at once and printed only after the
    // handlers are in place, so a script can wait for it before opening the port.
    std::printf("%s\n", pty.SlavePath().c_str());
    std::fflush(stdout);

    // A nonzero result is an errno value, handed to strerror below.
    const int failure = engine.Run();
    // Cleared before engine goes out of scope, so a late signal cannot reach it.
    g_engine = nullptr;
    // Removed before the counts are printed; the destructor calls Remove again, and that second
    // call does nothing because linkPath_ is now empty.
    link.Remove();
    const AdapterStats s = engine.Stats();
    // The counts go to stderr, keeping stdout for the device path and, with --print, the frames.
    std::fprintf(
        stderr,
        "varnel-adapter-sim: rx_frames=%llu lost=%llu other=%llu tx_packages=%llu tx_bytes=%llu "
        "dropped=%llu\n",
        static_cast<unsigned long long>(s.framesReceived), static_cast<unsigned long long>(s.lostPackages),
        static_cast<unsigned long long>(s.otherPackages), static_cast<unsigned long long>(s.packagesQueued),
        static_cast<unsigned long long>(s.bytesSent), static_cast<unsigned long long>(s.framesDropped));
    if (failure != 0) {
        std::fprintf(stderr, "varnel-adapter-sim: the pseudo-terminal failed: %s\n", std::strerror(failure));
        return 1;
    }
    return 0;
}
