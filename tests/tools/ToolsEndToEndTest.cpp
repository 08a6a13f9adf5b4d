// The built varnel-cli and varnel-adapter-sim against each other on real pseudo-terminals.

#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AdapterEngine.h"
#include "CaptureLog.h"
#include "FrameCodec.h"
#include "FrameText.h"
#include "PseudoTerminal.h"
#include "Subprocess.h"
#include "TestFrames.h"
#include "VarnelVersion.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// VARNEL_CLI_PATH and VARNEL_SIM_PATH are preprocessor macros holding the tools' paths; every test
// that runs a tool puts one of these strings in front as argv[0].
const std::string kCli = VARNEL_CLI_PATH;
const std::string kSim = VARNEL_SIM_PATH;

// Splits at '\n' with getline, so a final line break adds no empty entry while an empty line in
// the middle does; "a\nb\n" gives {"a", "b"} and "" gives nothing.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Counters taken from a tool's summary line on stderr; found stays false when no summary matched,
// so callers assert on it before trusting the zeros.
struct Summary {
    bool found = false;
    uint64_t rxFrames = 0, rxBytes = 0, lost = 0;
};

// Takes the first match anywhere in err; the three fields must appear in this order, each
// separated by one space, and the regex admits only digits, so each stoull sees a plain decimal
// number.
Summary ReadSummary(const std::string& err) {
    // static, so the pattern is compiled once per process rather than on every call.
    static const std::regex re("rx_frames=([0-9]+) rx_bytes=([0-9]+) lost=([0-9]+)");
    std::smatch m;
    Summary s;
    if (std::regex_search(err, m, re)) {
        s.found = true;
        s.rxFrames = std::stoull(m[1]);
        s.rxBytes = std::stoull(m[2]);
        s.lost = std::stoull(m[3]);
    }
    return s;
}

// The frame part (id#data) of every candump line.
std::vector<std::string> FrameTokens(const std::string& log) {
    // A line that fails to parse records a nonfatal failure but still pushes a token, so the
    // result always has one entry per line of log and size checks stay meaningful.
    std::vector<std::string> tokens;
    for (const std::string& line : Lines(log)) {
        CandumpRecord r;
        std::string error;
        EXPECT_EQ(ParseCandumpLine(line, r, error), CanFrameParse::Ok) << line << ": " << error;
        tokens.push_back(FormatCanFrame(r.message));
    }
    return tokens;
}

// True when got is a stretch of cycle repeated over and over, starting anywhere.
bool IsCyclicStretch(const std::vector<std::string>& got, const std::vector<std::string>& cycle) {
    // An empty cycle matches only an empty got; this return also keeps the modulo below from
    // dividing by zero.
    if (cycle.empty()) return got.empty();
    // Tries every phase of the cycle; an empty got matches at offset 0 at once. With cycle {A, B,
    // C}, got {C, A, B, C} fails at offsets 0 and 1 and matches at offset 2.
    for (size_t offset = 0; offset < cycle.size(); ++offset) {
        bool match = true;
        for (size_t i = 0; i < got.size() && match; ++i)
            match = got[i] == cycle[(offset + i) % cycle.size()];
        if (match) return true;
    }
    return false;
}

// A running simulator: started with its arguments, its device path read from the first line.
class Sim {
public:
    // The program path is put in front inside the initializer, so process_ is built with a full
    // argv. The first stdout line names the device; if none comes within 10 s path_ is cleared,
    // which every test checks with ASSERT_FALSE(path().empty()).
    explicit Sim(std::vector<std::string> args) : process_(WithProgram(std::move(args))) {
        if (!process_.ReadLine(path_, 10s)) path_.clear();
    }
    // An ASSERT that returns early still ends the simulator here with SIGTERM and a bounded wait.
    ~Sim() { Stop(); }

    const std::string& path() const { return path_; }
    Subprocess& process() { return process_; }
    // Only the first call signals and waits; later calls give the stored status, so a test may
    // check Stop() and the destructor will not signal again. The status is the exit code, 128 +
    // the signal when killed, or kTimedOut after 10 s.
    int Stop() {
        if (!stopped_) {
            process_.Signal(SIGTERM);
            status_ = process_.Wait(10s);
            stopped_ = true;
        }
        return status_;
    }

private:
    static std::vector<std::string> WithProgram(std::vector<std::string> args) {
        args.insert(args.begin(), kSim);
        return args;
    }
    Subprocess process_;
    std::string path_;
    bool stopped_ = false;
    // Stays kTimedOut until Stop has run once.
    int status_ = Subprocess::kTimedOut;
};

// Writes the packages of the frames on a non-blocking descriptor, waiting while the line is full.
bool WriteFrames(int fd, const std::vector<CanMessage>& frames) {
    // All frames are encoded into one buffer first: each package is the CanMessage's raw bytes
    // passed through EncodePackage into a stack buffer sized by MaxEncodedLength.
    std::vector<uint8_t> wire;
    for (const CanMessage& m : frames) {
        uint8_t package[MaxEncodedLength(sizeof m)];
        const size_t n = EncodePackage(reinterpret_cast<const uint8_t*>(&m), sizeof m, package);
        wire.insert(wire.end(), package, package + n);
    }
    size_t done = 0;
    // A partial write just advances done. EAGAIN means the line is full, so poll waits up to 5 s
    // for room; EINTR retries the same way. Any other write error, or poll failing or timing out,
    // gives false.
    while (done < wire.size()) {
        const ssize_t n = write(fd, wire.data() + done, wire.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd pfd{fd, POLLOUT, 0};
        if (poll(&pfd, 1, 5000) <= 0) return false;
    }
    return true;
}

// Runs varnel-cli with args to its end under RunTool's default 30 s limit.
ToolResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), kCli);
    return RunTool(args);
}

class ToolsEndToEnd : public ::testing::Test {
protected:
    // mkdtemp rewrites the XXXXXX in place, so pattern then holds the created directory's name; a
    // fatal failure here keeps the test body from running.
    void SetUp() override {
        char pattern[] = "/tmp/varnel-tools-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    // remove_all deletes symlinks made inside dir_ without following them, so the pseudo-terminals
    // they point at are untouched.
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(ToolsEndToEnd, SentFramesReachTheAdapterInOrder) {
    // After the path line, the simulator's stdout is read below as one FrameText line for each
    // frame it received.
    Sim sim({"--echo", "--print"});
    ASSERT_FALSE(sim.path().empty());
    // Per the reads below, -r 2 sends the four frames twice in the given order, so the simulator
    // sees 8 frames and its summary must say so.
    const ToolResult r = Cli(
        {"send", sim.path(), "123#DEADBEEF", "18FF50E5#01.02.03", "7FF#R8", "000#", "-i", "5", "-r", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // Each entry mirrors one token of the command: 18FF50E5 has MakeFrame's second argument set,
    // 7FF#R8 its third with length 8 and no data, and "000#" is id 0 with length 0.
    const std::vector<CanMessage> expected = {
        MakeFrame(0x123, 0, 0, 4, {0xDE, 0xAD, 0xBE, 0xEF}),
        MakeFrame(0x18FF50E5, 1, 0, 3, {1, 2, 3}),
        MakeFrame(0x7FF, 0, 1, 8),
        MakeFrame(0, 0, 0, 0),
    };
    for (int round = 0; round < 2; ++round) {
        for (const CanMessage& m : expected) {
            std::string line;
            ASSERT_TRUE(sim.process().ReadLine(line, 10s));
            EXPECT_EQ(line, FrameText(m));
        }
    }
    EXPECT_EQ(sim.Stop(), 0);
    // Stop comes first because the summary with rx_frames is looked for in stderr once the
    // simulator has ended.
    EXPECT_NE(sim.process().Stderr().find("rx_frames=8 lost=0"), std::string::npos) << sim.process().Stderr();
}

TEST_F(ToolsEndToEnd, DumpShowsGeneratedFramesAsTheReceiveDisplayDoes) {
    Sim sim({"--gen", "123:5", "--gen", "18FF50E5:7:sine"});
    ASSERT_FALSE(sim.path().empty());
    const ToolResult r = Cli({"dump", sim.path(), "-n", "12"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // -n 12 makes dump stop after exactly twelve display lines.
    ASSERT_EQ(lines.size(), 12u);
    // The regexes pin the receive display: right-aligned id, eight data bytes in hex with the
    // unused ones 0x00, then the length, kind and trailing spaces; 123 has four varying bytes and
    // length 0x04, 18FF50E5 two and 0x02.
    static const std::regex standard(
        "     0x123 0x[0-9a-f]{2} 0x[0-9a-f]{2} 0x[0-9a-f]{2} 0x[0-9a-f]{2}( 0x00){4} 0x04 Standard Data  ");
    static const std::regex extended("0x18ff50e5 0x[0-9a-f]{2} 0x[0-9a-f]{2}( 0x00){6} 0x02 Extended Data  ");
    long lastCounter = -1;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(std::regex_match(line, standard) || std::regex_match(line, extended));
        // Columns 13 and 18 hold the hex digits of the first two data bytes, read little-endian:
        // "05" and "01" give 0x0105 = 261. Only 123 lines are compared, so interleaved 18FF50E5
        // lines do not break the chain, and the first one only seeds lastCounter.
        if (std::regex_match(line, standard)) {
            // Successive counters of the 123 generator follow each other.
            const long counter =
                std::stol(line.substr(13, 2), nullptr, 16) | std::stol(line.substr(18, 2), nullptr, 16) << 8;
            if (lastCounter >= 0) {
                EXPECT_EQ(counter, lastCounter + 1);
            }
            lastCounter = counter;
        }
    }
    const Summary s = ReadSummary(r.err);
    ASSERT_TRUE(s.found) << r.err;
    // Only lower bounds on what dump counted; with 12 frames the byte floor is 12 * 21 = 252.
    EXPECT_GE(s.rxFrames, 12u);
    EXPECT_GE(s.rxBytes, 12u * 21);
    EXPECT_EQ(s.lost, 0u);

    // With -q stdout must stay empty, while the summary on stderr still reports at least the 5
    // frames.
    const ToolResult quiet = Cli({"dump", sim.path(), "-n", "5", "-q"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_GE(ReadSummary(quiet.err).rxFrames, 5u);
}

TEST_F(ToolsEndToEnd, DumpEndsAfterItsDurationOrASignal) {
    Sim sim({"--gen", "321:10"});
    ASSERT_FALSE(sim.path().empty());
    const auto start = std::chrono::steady_clock::now();
    // The duration is checked against wall time around the whole run, so it must take at least 500
    // ms and still exit 0 with a summary.
    const ToolResult timed = Cli({"dump", sim.path(), "--duration", "0.5", "-q"});
    EXPECT_EQ(timed.status, 0) << timed.err;
    EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_TRUE(ReadSummary(timed.err).found) << timed.err;

    // For each signal, the first line read proves dump has opened the port and is printing before
    // the signal arrives; each must give status 0 and a summary.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        Subprocess dump({kCli, "dump", sim.path()});
        std::string line;
        ASSERT_TRUE(dump.ReadLine(line, 10s));
        dump.Signal(sig);
        EXPECT_EQ(dump.Wait(10s), 0);
        EXPECT_TRUE(ReadSummary(dump.Stderr()).found) << dump.Stderr();
    }
}

TEST_F(ToolsEndToEnd, DumpEndsWithAnErrorWhenTheAdapterGoesAway) {
    auto sim = std::make_unique<Sim>(std::vector<std::string>{"--gen", "123:10"});
    ASSERT_FALSE(sim->path().empty());
    Subprocess dump({kCli, "dump", sim->path()});
    std::string line;
    ASSERT_TRUE(dump.ReadLine(line, 10s));
    // Once the simulator has ended under dump, dump is expected to exit with status 1, say "hung
    // up" on stderr and still print its summary.
    EXPECT_EQ(sim->Stop(), 0);
    EXPECT_EQ(dump.Wait(10s), 1);
    EXPECT_NE(dump.Stderr().find("hung up"), std::string::npos) << dump.Stderr();
    EXPECT_TRUE(ReadSummary(dump.Stderr()).found);
}

TEST_F(ToolsEndToEnd, ExitCodesAndMessages) {
    Sim sim({"--print"});
    ASSERT_FALSE(sim.path().empty());
    const std::string port = sim.path();
    // Per the table, status 1 marks a port that cannot be opened and 2 a bad frame, option or
    // command; every string in inErr must appear somewhere in stderr.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> inErr;
    };
    const std::vector<Case> cases = {
        {{"send", "/dev/varnel-no-such-port", "123#00"},
         1,
         {"/dev/varnel-no-such-port", "No such file or directory"}},
        {{"dump", "varnel-no-such-port"}, 1, {"varnel-no-such-port", "No such file or directory"}},
        {{"send", "0", "123#00"}, 1, {"cannot open 0"}},
        {{"send", port, "123#11", "12X#00"}, 2, {"12X#00", "bad hex digit 'X' in identifier"}},
        {{"send", port, "123#0"}, 2, {"123#0", "odd number of hex digits"}},
        {{"send", port, "123#001122334455667788"}, 2, {"more than 8 data bytes"}},
        {{"send", port, "1234#00"}, 2, {"1234#00", "3 hex digits"}},
        {{"send", port, "800#00"}, 2, {"exceeds 7FF"}},
        {{"send", port, "20000000#00"}, 2, {"exceeds 1FFFFFFF"}},
        {{"send", port, "123##100"}, 2, {"CAN FD"}},
        {{"send", port, "123#11_9"}, 2, {"_dlc"}},
        {{"send", port}, 2, {"at least one FRAME"}},
        {{"send", port, "123#00", "-b", "0"}, 2, {"baud rate '0'"}},
        {{"dump", port, "-b", "-9600"}, 2, {"baud rate '-9600'"}},
        {{"dump", port, "-n"}, 2, {"-n needs"}},
        {{"dump", port, "-i", "5"}, 2, {"unknown option '-i' for dump"}},
        {{"dump"}, 2, {"needs a PORT"}},
        {{"frobnicate"}, 2, {"unknown command 'frobnicate'"}},
        {{}, 2, {"no command given"}},
    };
    // The args are joined with spaces into the trace so a failure names its command line; the
    // empty case gives an empty trace.
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        const ToolResult r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& text : c.inErr)
            EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
    }
    // None of the refused commands sent anything: the adapter's first frame is this marker.
    ASSERT_EQ(Cli({"send", port, "7AA#01"}).status, 0);
    std::string line;
    // The path line was already taken by Sim's constructor, so this is the simulator's first frame
    // line; had any refused send reached it, this line would show that frame instead of the 7AA
    // marker.
    ASSERT_TRUE(sim.process().ReadLine(line, 10s));
    EXPECT_EQ(line, FrameText(MakeFrame(0x7AA, 0, 0, 1, {1})));

    // --help prints its usage on stdout and exits 0.
    const ToolResult help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: varnel-cli ports"), std::string::npos);
    // --version answers wherever it stands, without touching a port.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--version"}, {"dump", "/nonexistent/port", "--version"}}) {
        // VARNEL_VERSION is a string literal joined to the name at compile time, so the expected
        // text is the exact whole output. In the second argv --version follows a port that does
        // not exist, and status 0 shows the port was never opened.
        const ToolResult version = Cli(args);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, "varnel-cli " VARNEL_VERSION "\n");
        EXPECT_EQ(version.err, "");
    }
}

TEST_F(ToolsEndToEnd, PermissionDeniedNamesTheOwningGroup) {
    // Needs a user without access: run as root, the tool is started as nobody through setpriv.
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
    // mkdtemp makes dir_ mode 0700; widening it to 0755 lets uid 65534 reach the device file
    // inside it.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    // The device is a plain one-byte file owned by root and group 20 with mode 0660, so an open by
    // nobody is denied.
    const fs::path device = dir_ / "ttyLocked";
    std::ofstream(device).put('x');
    ASSERT_EQ(chmod(device.c_str(), 0660), 0);
    ASSERT_EQ(chown(device.c_str(), 0, 20), 0);
    // The expected message names the group, or "20" when no group with that id exists.
    const struct group* g = getgrgid(20);
    const std::string group = g != nullptr ? g->gr_name : "20";
    // setpriv drops to uid and gid 65534 with no supplementary groups before starting the cli, so
    // neither owner nor group access applies.
    const ToolResult r = RunTool({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                  kCli, "send", device.string(), "123#00"});
    // Statuses 126 and 127 are taken as the tool not being runnable as nobody, and the test is
    // skipped rather than failed.
    if (r.status == 126 || r.status == 127) GTEST_SKIP() << "the tool cannot be run as nobody: " << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("must be in the group '" + group + "' that owns " + device.string()),
              std::string::npos)
        << r.err;
}

TEST_F(ToolsEndToEnd, SimulatorLinkIsCreatedReplacedOrRefused) {
    const fs::path link = dir_ / "adapter";
    {
        // With --link the simulator makes link a symlink to its device path, which the send below
        // opens like any port.
        Sim sim({"--link", link.string()});
        ASSERT_FALSE(sim.path().empty());
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link).string(), sim.path());
        // The link opens like any port.
        ASSERT_EQ(Cli({"send", link.string(), "123#01"}).status, 0);
        EXPECT_EQ(sim.Stop(), 0);
        // symlink_status does not follow the link, so this checks the link itself is gone after
        // Stop, not its target.
        EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    }
    // A dangling link, as a crashed simulator leaves it, is replaced.
    fs::create_symlink(dir_ / "gone", link);
    {
        // The dangling link to dir_/gone is replaced; leaving the block runs ~Sim, whose Stop
        // removes the link again, checked just after.
        Sim sim({"--link", link.string()});
        ASSERT_FALSE(sim.path().empty());
        EXPECT_EQ(fs::read_symlink(link).string(), sim.path());
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));

    // A regular file and a link that still leads somewhere are left alone.
    const fs::path file = dir_ / "file";
    // The temporary ofstream writes and closes at the end of the statement, before the link is
    // made.
    std::ofstream(file) << "keep me";
    const fs::path live = dir_ / "live";
    fs::create_symlink(file, live);
    // For both a regular file and a live link the simulator must exit 1 with nothing on stdout, so
    // no path line was printed; the 10 s limit turns a simulator that starts anyway into
    // kTimedOut.
    for (const fs::path& target : {file, live}) {
        SCOPED_TRACE(target.string());
        const ToolResult r = RunTool({kSim, "--link", target.string()}, 10s);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("refusing to replace"), std::string::npos) << r.err;
    }
    // Afterwards the file is still a regular file with its content, and the live link still points
    // at it.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    std::ifstream in(file);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
    EXPECT_EQ(fs::read_symlink(live), file);
}

TEST_F(ToolsEndToEnd, AdapterRepliesAreDroppedByDump) {
    // The engine runs in this process; the test writes as the program would through its own
    // slave descriptor, while varnel-cli dump holds the port.
    PseudoTerminal pty;
    std::string error;
    ASSERT_TRUE(pty.Open(error)) << error;
    // reply and echo are both on: per the check below, each package written gets a reply and an
    // echo back, and dump must show only the echoes.
    AdapterConfig config;
    config.reply = true;
    config.echo = true;
    AdapterEngine engine(pty.Master(), config);
    // The thread captures engine by reference, so it is joined after RequestStop and before engine
    // goes out of scope.
    std::thread runner([&] { engine.Run(); });

    Subprocess dump({kCli, "dump", pty.SlavePath(), "-n", "2"});
    // Until dump has opened the port its flush may discard what comes; keep sending distinct
    // frames until it has shown two.
    std::vector<std::string> lines;
    // Ids run from 0x101 for at most 200 frames, each carrying its id's low byte; the loop ends
    // once two lines came. The 100 ms ReadLine also paces the writes.
    for (uint32_t id = 0x101; id < 0x101 + 200 && lines.size() < 2; ++id) {
        const CanMessage m = MakeFrame(id, 0, 0, 1, {static_cast<uint8_t>(id)});
        uint8_t package[MaxEncodedLength(sizeof m)];
        const size_t n = EncodePackage(reinterpret_cast<const uint8_t*>(&m), sizeof m, package);
        // Written on the slave, the same side dump opened, as the program would write.
        ASSERT_EQ(write(pty.Slave(), package, n), static_cast<ssize_t>(n));
        std::string line;
        if (dump.ReadLine(line, 100ms)) lines.push_back(line);
    }
    // dump must end by itself with 0 after -n 2; only then is the engine stopped and its thread
    // joined.
    EXPECT_EQ(dump.Wait(10s), 0) << dump.Stderr();
    engine.RequestStop();
    runner.join();
    // Lines dump printed after the last successful ReadLine are still buffered; Stdout() gives
    // those not yet taken, so lines must end up with exactly two.
    std::string rest = dump.Stdout();
    for (const std::string& line : Lines(rest))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    // Each write brings a reply and an echo; only the echoes are shown, so the two lines are
    // two different frames, one after the other.
    static const std::regex shape("     0x1([0-9a-f]{2}) 0x([0-9a-f]{2})( 0x00){7} 0x01 Standard Data  ");
    std::smatch first, second;
    ASSERT_TRUE(std::regex_match(lines[0], first, shape)) << lines[0];
    ASSERT_TRUE(std::regex_match(lines[1], second, shape)) << lines[1];
    EXPECT_EQ(std::stoi(second[1], nullptr, 16), std::stoi(first[1], nullptr, 16) + 1);
    const Summary s = ReadSummary(dump.Stderr());
    EXPECT_EQ(s.lost, 0u);
    // Replies are on the line (bytes) but never counted as frames.
    EXPECT_GE(s.rxBytes, (2 * s.rxFrames - 1) * 21);
}

TEST_F(ToolsEndToEnd, CorruptedPackagesShowAsLostInTheSummary) {
    // Per the existing comment and bounds below, every third package from the 123 generator
    // arrives corrupted.
    Sim sim({"--gen", "123:2", "--corrupt-every", "3"});
    ASSERT_FALSE(sim.path().empty());
    const ToolResult r = Cli({"dump", sim.path(), "-n", "40", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Summary s = ReadSummary(r.err);
    ASSERT_TRUE(s.found) << r.err;
    // Two good packages for every corrupted one.
    EXPECT_GE(s.rxFrames, 40u);
    // With rxFrames = 40 the two bounds below put lost between 18 and 22, since 2 * lost must lie
    // within 4 of rxFrames.
    EXPECT_GE(s.lost, 15u);
    EXPECT_LE(s.lost * 2, s.rxFrames + 4);
    EXPECT_GE(s.lost * 2 + 4, s.rxFrames);
}

TEST_F(ToolsEndToEnd, ReplayReportsUnplayableLinesAndPlaysTheRest) {
    const fs::path log = dir_ / "in.log";
    std::ofstream(log) << "(1000.000000) can0 123#11\n"
                          "(1000.010000) can0 20000080#0000000000000000\n"
                          "this is not a log line\n"
                          "(1000.020000) can0 18FF50E5#R4\n"
                          "(1000.030000) can0 456##1AABB\n"
                          "(1000.040000) can0 7FF#0102030405060708\n";
    Sim sim({"--replay", log.string(), "--loop"});
    ASSERT_FALSE(sim.path().empty());
    // -L prints candump lines, which FrameTokens reads back. Nine tokens are three rounds of the
    // three playable frames, but dump may join the loop mid-cycle, so any starting phase is
    // accepted.
    const ToolResult r = Cli({"dump", sim.path(), "-L", "-n", "9"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> tokens = FrameTokens(r.out);
    EXPECT_EQ(tokens.size(), 9u);
    EXPECT_TRUE(IsCyclicStretch(tokens, {"123#11", "18FF50E5#R4", "7FF#0102030405060708"})) << r.out;
    EXPECT_EQ(sim.Stop(), 0);
    const std::string& err = sim.process().Stderr();
    // The simulator names the log and line number in each message; no ":1:" or ":6:" shows the
    // good lines gave no message.
    EXPECT_NE(err.find(log.string() + ":2: error frame skipped"), std::string::npos) << err;
    EXPECT_NE(err.find(log.string() + ":3: cannot read line"), std::string::npos) << err;
    EXPECT_NE(err.find(log.string() + ":5: CAN FD frame skipped"), std::string::npos) << err;
    EXPECT_EQ(err.find(":1:"), std::string::npos);
    EXPECT_EQ(err.find(":6:"), std::string::npos);
}

TEST_F(ToolsEndToEnd, DumpLogReplaysToTheSameFrames) {
    std::string recorded;
    {
        // --seed 7 fixes the random generator; eight frames are recorded as candump lines.
        Sim sim({"--gen", "123:3", "--gen", "18FF50E5:5:random", "--seed", "7"});
        ASSERT_FALSE(sim.path().empty());
        const ToolResult r = Cli({"dump", sim.path(), "-L", "-n", "8"});
        ASSERT_EQ(r.status, 0) << r.err;
        recorded = r.out;
    }
    const std::vector<std::string> original = FrameTokens(recorded);
    ASSERT_EQ(original.size(), 8u);
    // The port's name is the interface, and every line reads back as it was written.
    static const std::regex line(R"(\(\d{10}\.\d{6}\) pts\d+ [0-9A-F]+#[0-9A-F]*)");
    for (const std::string& l : Lines(recorded)) {
        EXPECT_TRUE(std::regex_match(l, line)) << l;
        CandumpRecord rec;
        std::string error;
        ASSERT_EQ(ParseCandumpLine(l, rec, error), CanFrameParse::Ok);
        // Parsing and formatting again must reproduce the line byte for byte.
        EXPECT_EQ(FormatCandumpLine(rec.micros, rec.iface, rec.message), l);
    }

    const fs::path log = dir_ / "dump.log";
    std::ofstream(log) << recorded;
    // The recorded log replays in a loop; 20 frames cover the 8 recorded ones two and a half
    // times, in order from any starting point.
    Sim replay({"--replay", log.string(), "--loop"});
    ASSERT_FALSE(replay.path().empty());
    const ToolResult again = Cli({"dump", replay.path(), "-L", "-n", "20"});
    ASSERT_EQ(again.status, 0) << again.err;
    const std::vector<std::string> replayed = FrameTokens(again.out);
    EXPECT_EQ(replayed.size(), 20u);
    EXPECT_TRUE(IsCyclicStretch(replayed, original)) << recorded << "---\n" << again.out;
    EXPECT_EQ(replay.Stop(), 0);
    // ".log:" would start any path:line message the replay makes, so none of the recorded lines
    // was refused.
    EXPECT_EQ(replay.process().Stderr().find(".log:"), std::string::npos) << replay.process().Stderr();
}

TEST_F(ToolsEndToEnd, SlcanSendAndDumpThroughTheSimulator) {
    {
        Sim sim({"--protocol", "slcan", "--echo", "--print"});
        ASSERT_FALSE(sim.path().empty());
        // -w waits for each frame's acknowledgement as well.
        const ToolResult r = Cli({"send", sim.path(), "--adapter", "slcan", "--bitrate", "250000", "-w",
                                  "2000", "123#DEADBEEF", "18FF50E5#01.02.03", "7FF#R8", "000#", "-r", "2"});
        // With slcan and -w, stderr must be empty as well as the status 0.
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::vector<CanMessage> expected = {
            MakeFrame(0x123, 0, 0, 4, {0xDE, 0xAD, 0xBE, 0xEF}),
            MakeFrame(0x18FF50E5, 1, 0, 3, {1, 2, 3}),
            MakeFrame(0x7FF, 0, 1, 8),
            MakeFrame(0, 0, 0, 0),
        };
        // The simulator must print the same eight lines in the same order as over the package
        // protocol.
        for (int round = 0; round < 2; ++round) {
            for (const CanMessage& m : expected) {
                std::string line;
                ASSERT_TRUE(sim.process().ReadLine(line, 10s));
                EXPECT_EQ(line, FrameText(m));
            }
        }
        EXPECT_EQ(sim.Stop(), 0);
        EXPECT_NE(sim.process().Stderr().find("rx_frames=8 lost=0"), std::string::npos)
            << sim.process().Stderr();
    }
    {
        // Same generators and seed as the package-protocol recording.
        Sim sim({"--protocol", "slcan", "--gen", "123:3", "--gen", "18FF50E5:5:random", "--seed", "7"});
        ASSERT_FALSE(sim.path().empty());
        const ToolResult r = Cli({"dump", sim.path(), "--adapter", "slcan", "-L", "-n", "8"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The interface column names the port, as for the package adapter.
        static const std::regex line(R"(\(\d{10}\.\d{6}\) pts\d+ (123#[0-9A-F]{8}|18FF50E5#[0-9A-F]{16}))");
        const std::vector<std::string> lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 8u) << r.out;
        // Per the regex, 123 frames carry four data bytes and 18FF50E5 frames eight.
        for (const std::string& l : lines)
            EXPECT_TRUE(std::regex_match(l, line)) << l;
        const Summary s = ReadSummary(r.err);
        ASSERT_TRUE(s.found) << r.err;
        EXPECT_GE(s.rxFrames, 8u);
        // The line's ASCII bytes: "t1234" + 8 digits + CR at least per frame.
        EXPECT_GE(s.rxBytes, 8u * 14);
        EXPECT_EQ(s.lost, 0u);
        // The simulator's faults are unreadable lines, counted as lost.
        Sim faulty({"--protocol", "slcan", "--gen", "123:2", "--corrupt-every", "3"});
        ASSERT_FALSE(faulty.path().empty());
        const ToolResult lossy = Cli({"dump", faulty.path(), "--adapter", "slcan", "-n", "20", "-q"});
        ASSERT_EQ(lossy.status, 0) << lossy.err;
        const Summary l = ReadSummary(lossy.err);
        // The bounds need at least 8 lost and 2 * lost no more than rxFrames + 4; with rxFrames =
        // 20, lost may be at most 12.
        EXPECT_GE(l.lost, 8u);
        EXPECT_LE(l.lost * 2, l.rxFrames + 4);
    }
}

TEST_F(ToolsEndToEnd, SlcanOpenFailuresAndAdapterOptions) {
    // The simulator refuses 500000 bit/s; the first case below passes no --bitrate and must still
    // name that rate.
    Sim sim({"--protocol", "slcan", "--refuse-bitrate", "500000", "--print"});
    ASSERT_FALSE(sim.path().empty());
    const std::string port = sim.path();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> inErr;
    };
    // Status 1 marks a failed open, 2 a bad option; the Qt SerialBus cases depend on whether the
    // build defines VARNEL_CLI_CANBUS.
    const std::vector<Case> cases = {
        {{"send", port, "--adapter", "slcan", "123#00"},
         1,
         {"cannot open", "refused \"S6\"", "500000 bit/s"}},
        {{"dump", port, "--adapter", "slcan", "--bitrate", "33333"}, 1, {"cannot open", "33333 bit/s"}},
#ifdef VARNEL_CLI_CANBUS
        // A Qt SerialBus interface is named by --adapter alone: an unknown plugin is a usage error
        // naming it, an interface the plugin cannot open fails the open with its words.
        {{"send", "--adapter", "nosuchplugin:can0", "123#00"}, 2, {"no Qt SerialBus plugin 'nosuchplugin'"}},
        {{"dump", "--adapter", "socketcan:nosuch9", "-n", "1"}, 1, {"cannot open socketcan:nosuch9"}},
        {{"send", "--adapter", "socketcan:", "123#00"}, 2, {"names no interface"}},
#else
        // A build without Qt has no Qt SerialBus interfaces.
        {{"dump", "--adapter", "socketcan:can0"}, 2, {"'socketcan:can0' is a Qt SerialBus interface"}},
#endif
        {{"dump", port, "--adapter", "lawicel"}, 2, {"unknown adapter 'lawicel'"}},
        {{"dump", port, "--adapter"}, 2, {"--adapter needs"}},
        {{"send", port, "--bitrate", "250000", "123#00"}, 2, {"--bitrate needs --adapter slcan"}},
        {{"send", port, "--adapter", "slcan", "--bitrate", "x", "123#00"}, 2, {"--bitrate needs a bit rate"}},
    };
    // The args are joined into the trace as in ExitCodesAndMessages.
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        const ToolResult r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& text : c.inErr)
            EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
    }
    // The refused opens left the port free and sent no frame: the adapter's first frame is this one.
    ASSERT_EQ(Cli({"send", port, "--adapter", "slcan", "--bitrate", "1000000", "7AA#01"}).status, 0);
    std::string line;
    // The path line was taken earlier, so this is the simulator's first frame; any frame sent by a
    // refused case would show here instead of 7AA.
    ASSERT_TRUE(sim.process().ReadLine(line, 10s));
    EXPECT_EQ(line, FrameText(MakeFrame(0x7AA, 0, 0, 1, {1})));
}

TEST_F(ToolsEndToEnd, SlcanSendWaitsForTheAdaptersAnswer) {
    // An adapter of the test's own: it carries out every command, refuses extended frames (BEL)
    // and leaves standard frames unanswered.
    PseudoTerminal pty;
    std::string error;
    ASSERT_TRUE(pty.Open(error)) << error;
    std::atomic<bool> stop{false};
    // Reads the master one byte at a time behind a 10 ms poll so stop is seen soon; bytes gather
    // until CR, then the command's first character picks the answer: 't' gets none, 'T' gets BEL,
    // anything else gets CR.
    std::thread adapter([&] {
        std::string line;
        char c = 0;
        while (!stop) {
            pollfd pfd{pty.Master(), POLLIN, 0};
            if (poll(&pfd, 1, 10) <= 0 || read(pty.Master(), &c, 1) != 1) continue;
            if (c != '\r') {
                line.push_back(c);
                continue;
            }
            // An empty command gets '\0', which falls to the CR answer.
            const char first = line.empty() ? '\0' : line[0];
            line.clear();
            if (first == 't') continue;
            const char answer = first == 'T' ? '\a' : '\r';
            EXPECT_EQ(write(pty.Master(), &answer, 1), 1);
        }
    });
    // Eight id digits make this an extended frame, so the test's adapter answers BEL and send must
    // fail with status 1.
    const ToolResult refused = Cli({"send", pty.SlavePath(), "--adapter", "slcan", "00000123#01"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("sending 00000123#01 failed: the adapter refused it (BEL)"), std::string::npos)
        << refused.err;
    // Timed from before the second send: a standard frame gets no answer, so -w 300 must run at
    // least 300 ms and fail with status 1.
    const auto start = std::chrono::steady_clock::now();
    const ToolResult silent = Cli({"send", pty.SlavePath(), "--adapter", "slcan", "-w", "300", "123#01"});
    EXPECT_EQ(silent.status, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_NE(silent.err.find("sending 123#01 failed: the adapter did not answer within 300 ms"),
              std::string::npos)
        << silent.err;
    // The thread sees stop within one 10 ms poll and is joined before pty goes out of scope.
    stop = true;
    adapter.join();
}

TEST_F(ToolsEndToEnd, SimulatorRefusesBadArguments) {
    // Each case must give status 2, nothing on stdout and the listed text on stderr.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--gen", "123:0"}, "period '0'"},
        {{"--gen", "800:10"}, "exceeds 7FF"},
        {{"--baud", "0"}, "--baud"},
        {{"--speed", "2"}, "need --replay"},
        {{"--corrupt-every", "x"}, "--corrupt-every needs a whole number"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--protocol", "can"}, "--protocol needs package or slcan"},
        {{"--protocol", "slcan", "--reply"}, "--reply is for the package protocol"},
        {{"--refuse-bitrate", "500000"}, "--refuse-bitrate needs --protocol slcan"},
    };
    for (const auto& [args, text] : cases) {
        std::vector<std::string> argv = args;
        argv.insert(argv.begin(), kSim);
        const ToolResult r = RunTool(argv, 10s);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
    }
    // A replay file that cannot be read gives status 1, not a usage error.
    const ToolResult missing = RunTool({kSim, "--replay", (dir_ / "none.log").string()}, 10s);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
    // --help prints its usage on stdout and exits 0.
    const ToolResult help = RunTool({kSim, "--help"}, 10s);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: varnel-adapter-sim"), std::string::npos);
    // --version answers without making a pseudo-terminal.
    const ToolResult version = RunTool({kSim, "--version"}, 10s);
    // The expected text is the whole stdout, name and version joined at compile time.
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "varnel-adapter-sim " VARNEL_VERSION "\n");
}

TEST_F(ToolsEndToEnd, DumpStopsCleanlyWhenItsReaderGoesAway) {
    // dump ... | head -5: once head has its lines, dump's next write fails; it stops, closes the
    // port and prints its summary instead of dying of SIGPIPE with the port still set up.
    Sim sim({"--gen", "123:1"});
    ASSERT_FALSE(sim.path().empty());
    // $0 and $1 carry the cli path and port, so neither is spliced into the script. The braces
    // group dump with the echo, which reports dump's own status on stderr, while the pipeline's
    // status is head's.
    const ToolResult r =
        RunTool({"/bin/sh", "-c", "{ \"$0\" dump \"$1\" -L; echo \"cli_status=$?\" >&2; } | head -n 5", kCli,
                 sim.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Five candump lines show head got what it asked for before dump stopped.
    EXPECT_EQ(FrameTokens(r.out).size(), 5u) << r.out;
    EXPECT_NE(r.err.find("cli_status=0"), std::string::npos) << r.err;
    EXPECT_TRUE(ReadSummary(r.err).found) << r.err;
}

TEST_F(ToolsEndToEnd, SignalStopsAStalledSendAtOnce) {
    // Nobody reads the adapter's side: the line fills up and the send waits for room.
    PseudoTerminal pty;
    std::string error;
    ASSERT_TRUE(pty.Open(error)) << error;
    // The master side is never read, so send's writes stall once the line fills; -w 30000 would
    // let a send wait that long.
    Subprocess send({kCli, "send", pty.SlavePath(), "-r", "0", "-w", "30000", "123#0102030405060708"});
    // A second for the line to fill before the signal.
    std::this_thread::sleep_for(1s);
    send.Signal(SIGINT);
    // Timed from the signal: send must exit 0 well under 5 s.
    const auto start = std::chrono::steady_clock::now();
    // Without a look at the stop request between writes this would wait out all of -w.
    EXPECT_EQ(send.Wait(20s), 0) << send.Stderr();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    int waiting = 0;
    // FIONREAD on the master counts bytes waiting to be read; more than 1000 shows send was
    // stalled by a full line, not finished.
    ASSERT_EQ(ioctl(pty.Master(), FIONREAD, &waiting), 0);
    EXPECT_GT(waiting, 1000) << "the line never filled up";
}

TEST_F(ToolsEndToEnd, DumpLogLinesAreStampedOnArrivalAndReadLikeCandumps) {
    // The port is opened through a link whose name needs mending for the interface column.
    PseudoTerminal pty;
    std::string error;
    ASSERT_TRUE(pty.Open(error)) << error;
    // Per the check below, the interface column turns the spaces into underscores and keeps 15
    // characters, so "my adapter on the bench" becomes "my_adapter_on_t".
    const fs::path port = dir_ / "my adapter on the bench";
    fs::create_symlink(pty.SlavePath(), port);
    Subprocess dump({kCli, "dump", port.string(), "-L"});
    // Until dump has opened the port its flush may discard what comes.
    std::string line;
    bool synced = false;
    // Up to 200 tries of the 7AA sync frame with no data, 50 ms each, until dump shows one line.
    for (int i = 0; i < 200 && !synced; ++i) {
        ASSERT_TRUE(WriteFrames(pty.Master(), {MakeFrame(0x7AA, 0, 0, 0)}));
        synced = dump.ReadLine(line, 50ms);
    }
    ASSERT_TRUE(synced) << dump.Stderr();

    // Fill dump's output pipe while this test reads nothing, so dump's printing falls behind;
    // then two frames half a second apart, with identifiers beyond their formats' bits.
    ASSERT_TRUE(
        WriteFrames(pty.Master(), std::vector<CanMessage>(4000, MakeFrame(0x100, 0, 0, 8, {1, 2, 3}))));
    std::this_thread::sleep_for(200ms);
    // Not extended, so per the check below only the low 11 bits survive: 0xFFFFF201 shows as
    // "201#AA".
    ASSERT_TRUE(WriteFrames(pty.Master(), {MakeFrame(0xFFFFF201, 0, 0, 1, {0xAA})}));
    std::this_thread::sleep_for(500ms);
    // Extended remote with length 2: 0xE0000202 keeps its low 29 bits and shows as "00000202#R2".
    ASSERT_TRUE(WriteFrames(pty.Master(), {MakeFrame(0xE0000202, 1, 1, 2)}));

    std::map<std::string, CandumpRecord> seen;
    // Reads until both marked frames are seen, up to 10 s per line; filler and sync lines only
    // pass the interface check.
    while (seen.size() < 2 && dump.ReadLine(line, 10s)) {
        CandumpRecord r;
        ASSERT_EQ(ParseCandumpLine(line, r, error), CanFrameParse::Ok) << line << ": " << error;
        EXPECT_EQ(r.iface, "my_adapter_on_t") << line;
        const std::string token = FormatCanFrame(r.message);
        if (token != "100#0102030000000000" && token != "7AA#") seen[token] = r;
    }
    // SIGINT ends dump, which must exit 0.
    dump.Signal(SIGINT);
    EXPECT_EQ(dump.Wait(10s), 0) << dump.Stderr();
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_EQ(seen.count("201#AA"), 1u);
    ASSERT_EQ(seen.count("00000202#R2"), 1u);
    // Each frame keeps the time it came, not the time dump got round to printing it.
    const int64_t gap = seen["00000202#R2"].micros - seen["201#AA"].micros;
    // The frames were written 500 ms apart while dump's printing lagged behind the full pipe;
    // arrival stamps keep a gap of at least 250 ms, and under 5 s.
    EXPECT_GE(gap, 250000) << "stamps " << seen["201#AA"].micros << " and " << seen["00000202#R2"].micros;
    EXPECT_LT(gap, 5000000);
}

// Traffic sent as fast as the line takes (the flood, a replay at speed 0) reaches a dump that
// keeps up whole and in order. SLCAN starts its traffic when the channel opens, so dump sees
// it from the first frame.
TEST_F(ToolsEndToEnd, UnpacedTrafficReachesDumpWhole) {
    constexpr int kFlood = 30000;
    std::vector<std::string> flood;
    // Each token holds i little-endian in its first four bytes and four zero bytes after; i = 258
    // gives "100#0201000000000000".
    for (int i = 0; i < kFlood; ++i) {
        char token[32];
        std::snprintf(token, sizeof token, "100#%02X%02X%02X%02X00000000", i & 0xFF, (i >> 8) & 0xFF,
                      (i >> 16) & 0xFF, (i >> 24) & 0xFF);
        flood.push_back(token);
    }
    std::vector<std::string> logged;
    const fs::path log = dir_ / "bus.log";
    {
        std::ofstream out(log);
        // Three shapes by i % 3: extended 0x18FF0000 + i with one byte, standard remote of length
        // i % 9, and standard with eight bytes; i = 4 gives "004#R4". The timestamp fraction
        // 100000 + i keeps six digits.
        for (int i = 0; i < 3000; ++i) {
            char token[40];
            if (i % 3 == 0) {
                std::snprintf(token, sizeof token, "%08X#%02X", 0x18FF0000 + i, i & 0xFF);
            } else if (i % 3 == 1) {
                std::snprintf(token, sizeof token, "%03X#R%d", i % 0x800, i % 9);
            } else {
                std::snprintf(token, sizeof token, "%03X#%02X%02X0000FFEE", i % 0x800, i & 0xFF, i >> 8);
            }
            out << "(1700000000." << 100000 + i << ") can0 " << token << "\n";
            logged.push_back(token);
        }
    }
    // expected refers to flood or logged, both of which outlive cases.
    struct Case {
        std::vector<std::string> simArgs;
        const std::vector<std::string>& expected;
    };
    const Case cases[] = {
        {{"--flood", std::to_string(kFlood)}, flood},
        {{"--replay", log.string(), "--speed", "0"}, logged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.simArgs[0]);
        // Both cases run over the slcan protocol.
        std::vector<std::string> args = {"--protocol", "slcan"};
        args.insert(args.end(), c.simArgs.begin(), c.simArgs.end());
        Sim sim(args);
        ASSERT_FALSE(sim.path().empty());
        const ToolResult r =
            Cli({"dump", sim.path(), "--adapter", "slcan", "-L", "-n", std::to_string(c.expected.size())});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> got = FrameTokens(r.out);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], c.expected[i]) << "frame " << i;
        const Summary s = ReadSummary(r.err);
        ASSERT_TRUE(s.found) << r.err;
        EXPECT_EQ(s.rxFrames, c.expected.size());
        EXPECT_EQ(s.lost, 0u);
    }
}

}  // namespace
