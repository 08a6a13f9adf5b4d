// varnel-cli dbc, decode --dbc and encode --dbc as a script runs them: command lines, standard
// input, their output and exit status, over a small DBC file of the tests' own.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "Subprocess.h"

namespace {

// Both paths come from macros defined outside this file.
const std::string kCli = VARNEL_CLI_PATH;
const std::string kDbc = std::string(VARNEL_DBC_DATA) + "/commands.dbc";
// Every run that loads kDbc prints this warning on stderr, so exact-stderr cases begin with it.
const std::string kWarning =
    kDbc + ":22: signal BROKEN: 60|8@1+ does not fit in the message's 8 bytes, skipped\n";

// One invocation and its expected result: args follow the program path, status is the exit status,
// and out is all of stdout.
struct CliCase {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;  // all of stderr, or (errPart) a piece it must hold
    bool errPart = false;
};

// Builds trace text only, each argument single-quoted without escaping: {"dbc", "x.dbc"} gives
// varnel-cli 'dbc' 'x.dbc'.
std::string Joined(const std::vector<std::string>& args) {
    std::string s = "varnel-cli";
    for (const std::string& a : args) {
        s += " '" + a + "'";
    }
    return s;
}

// On a status mismatch stderr is printed to explain it. With errPart, stderr need only contain
// c.err; otherwise it must equal c.err exactly.
void Check(const CliCase& c, const ToolResult& r) {
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    if (c.errPart) {
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    } else {
        EXPECT_EQ(r.err, c.err);
    }
}

// Each case runs as its own process with the CLI path as argv[0], and the trace names the case in
// any failure.
void RunCases(const std::vector<CliCase>& cases) {
    for (const CliCase& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        std::vector<std::string> argv = {kCli};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Check(c, RunTool(argv));
    }
}

// A scratch directory made by mkdtemp. path_ stays empty when creation fails, and the destructor
// then removes nothing.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/varnel-dbc-cli-XXXXXX";
        if (mkdtemp(pattern)) {
            path_ = pattern;
        }
    }
    ~TempDir() {
        if (!path_.empty()) {
            // rm -rf runs as a child process and deletes the directory together with everything
            // Write put in it.
            RunTool({"/bin/rm", "-rf", path_});
        }
    }
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string file = path_ + "/" + name;
        // The temporary ofstream closes at the end of the statement, so the file is complete
        // before its path is returned.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

private:
    std::string path_;
};

// Lines of standard input, decoded: the shell gives the file as the program's standard input.
ToolResult DecodeInput(const TempDir& dir, const std::string& input,
                       const std::vector<std::string>& options) {
    const std::string file = dir.Write("input.log", input);
    // exec replaces the shell with the CLI, so the status returned is the CLI's own. The paths are
    // single-quoted, while options are appended unquoted.
    std::string command = "exec '" + kCli + "' decode --dbc '" + kDbc + "'";
    for (const std::string& o : options) {
        command += " " + o;
    }
    command += " < '" + file + "'";
    return RunTool({"/bin/sh", "-c", command});
}

// A file holding only a version and a node list has no message, so the tool exits 2. A missing
// file, a missing argument or an unknown encoding also exits 2, with the error naming the problem.
TEST(CliDbc, ListsMessagesAndSignals) {
    TempDir dir;
    const std::string empty = dir.Write("empty.dbc", "VERSION \"\"\n\nBU_: A\n");
    RunCases({
        {{"dbc", kDbc},
         0,
         "100 GEAR_CMD len=2 cycle=100ms tx=ECU\n"
         "  GEAR 0|3@1+ (1,0) [0|5] \"\"\n"
         "  TORQUE 15|8@0- (0.5,0) [-64|63.5] \"Nm\"\n"
         "18FEF100 COUNTERS len=8 tx=ECU\n"
         "  TOTAL 0|64@1+ (1,0) [0|0] \"km\"\n"
         "200 SENSOR len=8 tx=Dash\n"
         "  MUX 0|8@1+ (1,0) [0|0] \"\" M\n"
         "  TEMP 8|32@1- float (1,0) [0|0] \"\xC2\xB0"
         "C\" m1\n"
         "  PRESSURE 8|16@1+ (0.1,0) [0|1000] \"kPa\" m2\n",
         kWarning},
        {{"dbc", empty}, 2, "", "no message", true},
        {{"dbc", "/nonexistent/x.dbc"}, 2, "", "/nonexistent/x.dbc", true},
        {{"dbc"}, 2, "", "dbc needs one FILE", true},
        {{"dbc", kDbc, "--encoding", "EBCDIC"}, 2, "", "unknown encoding 'EBCDIC'", true},
    });
}

TEST(CliDbc, DecodesFrameArguments) {
    // Frames decode one per line, in argument order. 200#010000C03F holds MUX 1 and the
    // little-endian float bytes 00 00 C0 3F, which is 0x3FC00000, or 1.5. TORQUE raw 1 times 0.5
    // gives 0.5. An identifier the file lacks (300) prints the frame alone. 100#03 prints only
    // GEAR, since TORQUE's byte is absent, and a remote frame prints just the message name.
    RunCases({
        {{"decode", "--dbc", kDbc, "100#0301", "18FEF100#FFFFFFFFFFFFFFFF", "200#010000C03F", "200#020A01",
          "200#010000C07F", "300#11", "100#03", "100#R"},
         0,
         "100#0301 GEAR_CMD GEAR=3 (Drive) TORQUE=0.5 Nm\n"
         "18FEF100#FFFFFFFFFFFFFFFF COUNTERS TOTAL=18446744073709551615 km\n"
         "200#010000C03F SENSOR MUX=1 TEMP=1.5 \xC2\xB0"
         "C\n"
         "200#020A01 SENSOR MUX=2 PRESSURE=26.6 kPa\n"
         "200#010000C07F SENSOR MUX=1 TEMP=nan \xC2\xB0"
         "C\n"
         "300#11\n"
         "100#03 GEAR_CMD GEAR=3 (Drive)\n"
         "100#R GEAR_CMD\n",
         kWarning},
        // Any priority and source address match neither plain message: exact identifiers only.
        {{"decode", "--dbc", kDbc, "0CFEF1FE#00"}, 0, "0CFEF1FE#00\n", kWarning},
        {{"decode", "--json", "--dbc", kDbc, "100#0501", "200#010000C07F", "300#11"},
         0,
         "{\"frame\": \"100#0501\", \"message\": \"GEAR_CMD\", \"signals\": [{\"name\": "
         "\"GEAR\", \"raw\": 5, \"value\": 5, \"unit\": \"\", \"text\": \"Say \\\"hi\\\"\"}, "
         "{\"name\": \"TORQUE\", \"raw\": 1, \"value\": 0.5, \"unit\": \"Nm\", \"text\": null}]}\n"
         "{\"frame\": \"200#010000C07F\", \"message\": \"SENSOR\", \"signals\": [{\"name\": "
         "\"MUX\", \"raw\": 1, \"value\": 1, \"unit\": \"\", \"text\": null}, {\"name\": "
         "\"TEMP\", \"raw\": \"nan\", \"value\": \"nan\", \"unit\": \"\xC2\xB0"
         "C\", \"text\": null}]}\n"
         "{\"frame\": \"300#11\", \"message\": null, \"signals\": []}\n",
         kWarning},
        // A bad FRAME anywhere: nothing printed, not even the file's warnings.
        {{"decode", "--dbc", kDbc, "100#0301", "1000#01"}, 2, "", "bad frame '1000#01'", true},
        {{"decode", "--dbc", kDbc, "100##0301"}, 2, "", "CAN FD", true},
        {{"decode", "--dbc", "/nonexistent/x.dbc", "100#01"}, 2, "", "/nonexistent/x.dbc", true},
        {{"decode", "--dbc"}, 2, "", "--dbc needs a DBC file", true},
        {{"decode", "--dbc", kDbc, "--csv"}, 2, "", "unknown option '--csv'", true},
    });
}

TEST(CliDbc, DecodesStandardInputWithCandumpLines) {
    TempDir dir;
    const std::string input =
        "(1700000000.123456) can0 100#0501\n"
        "100#0301\n"
        "\n"
        "# a comment\n"
        "bad line here\n"
        "  can1  200   [3]  02 0A 01\n"
        "(1700000001.000002) vcan0 18FEF100#0100000000000000\n";
    {
        SCOPED_TRACE("plain");
        const ToolResult r = DecodeInput(dir, input, {});
        // Check ignores args, so an empty list is enough here. The bad line gives status 1 while
        // the lines around it still decode.
        Check({{},
               1,
               "(1700000000.123456) can0 100#0501 GEAR_CMD GEAR=5 (Say \"hi\") TORQUE=0.5 Nm\n"
               "100#0301 GEAR_CMD GEAR=3 (Drive) TORQUE=0.5 Nm\n"
               "200#020A01 SENSOR MUX=2 PRESSURE=26.6 kPa\n"
               "(1700000001.000002) vcan0 18FEF100#0100000000000000 COUNTERS TOTAL=1 km\n",
               "varnel-cli: standard input line 5: not decoded: ",
               true},
              r);
    }
    {
        SCOPED_TRACE("json");
        const ToolResult r = DecodeInput(dir, "(1700000000.123456) can0 100#0301\n", {"--json"});
        // In JSON, a stdin line's timestamp becomes a number and its interface a string, ahead of
        // the frame.
        Check({{},
               0,
               "{\"time\": 1700000000.123456, \"interface\": \"can0\", \"frame\": \"100#0301\", "
               "\"message\": \"GEAR_CMD\", \"signals\": [{\"name\": \"GEAR\", \"raw\": 3, "
               "\"value\": 3, \"unit\": \"\", \"text\": \"Drive\"}, {\"name\": \"TORQUE\", "
               "\"raw\": 1, \"value\": 0.5, \"unit\": \"Nm\", \"text\": null}]}\n",
               kWarning},
              r);
    }
}

TEST(CliDbc, EncodesAMessage) {
    // Signals left unset encode as 0, and the length comes from the message. TORQUE=-1.5 divided
    // by its 0.5 scale is raw -3, which is FD in 8 signed bits. Setting TEMP or PRESSURE also
    // writes its multiplexor value, 01 or 02, into the first byte. GEAR=7 fits 3 bits but lies
    // outside [0|5], so it only warns. GEAR=8 overflows the bits and exits 2.
    RunCases({
        {{"encode", "--dbc", kDbc, "GEAR_CMD", "GEAR=3"}, 0, "100#0300\n", kWarning},
        {{"encode", "--dbc", kDbc, "GEAR_CMD", "GEAR=3", "TORQUE=-1.5"}, 0, "100#03FD\n", kWarning},
        {{"encode", "--dbc", kDbc, "COUNTERS", "TOTAL=18446744073709551615"},
         0,
         "18FEF100#FFFFFFFFFFFFFFFF\n",
         kWarning},
        {{"encode", "--dbc", kDbc, "SENSOR", "TEMP=-inf"}, 0, "200#01000080FF000000\n", kWarning},
        {{"encode", "--dbc", kDbc, "SENSOR", "PRESSURE=2.66e1"}, 0, "200#020A010000000000\n", kWarning},
        {{"encode", "--dbc", kDbc, "GEAR_CMD", "GEAR=7"},
         0,
         "100#0700\n",
         kWarning + "varnel-cli: warning: GEAR: 7 is outside the file's range [0|5]\n"},
        {{"encode", "--dbc", kDbc, "GEAR_CMD", "GEAR=8"},
         2,
         "",
         kWarning + "varnel-cli: GEAR: 8 is outside what its 3 bits hold (0 to 7)\n"},
        {{"encode", "--dbc", kDbc, "SENSOR", "MUX=1", "PRESSURE=3"},
         2,
         "",
         "PRESSURE is sent only with multiplexor value 2, not 1 (MUX)",
         true},
        {{"encode", "--dbc", kDbc, "NOPE"}, 2, "", "has no message NOPE", true},
        {{"encode", "--dbc", kDbc, "GEAR_CMD", "GEAR"}, 2, "", "'GEAR' is not SIGNAL=VALUE", true},
        {{"encode", "--dbc", kDbc}, 2, "", "needs a MESSAGE name", true},
    });
}

}  // namespace
