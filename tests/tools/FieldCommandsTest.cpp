// varnel-cli encode and decode as a script runs them: command lines, their output and status.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Subprocess.h"

namespace {

// The path is given to execv as the program itself, and execv does not search PATH, so it must
// name the built binary.
const std::string kCli = VARNEL_CLI_PATH;

// The expectations for one run: the exit status, the whole of stdout, and a piece of stderr.
struct CliCase {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string errPart;  // a piece the message on stderr must hold ("" when stderr stays empty)
};

// This builds a readable command line that is used only as the trace label. Each argument is
// quoted, so an empty one shows as ''; for example {"encode", "u8"} gives varnel-cli 'encode'
// 'u8'.
std::string Joined(const std::vector<std::string>& args) {
    std::string s = "varnel-cli";
    for (const std::string& a : args)
        s += " '" + a + "'";
    return s;
}

// Each case starts the program afresh with argv = kCli followed by the case's arguments. Stdout
// must match exactly, including the final newline. Stderr must contain errPart as a substring, or
// must be entirely empty when errPart is "".
void RunCases(const std::vector<CliCase>& cases) {
    for (const CliCase& c : cases) {
        // The trace labels every failure raised in this iteration, so a failing case names its own
        // command line.
        SCOPED_TRACE(Joined(c.args));
        std::vector<std::string> argv = {kCli};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ToolResult r = RunTool(argv);
        // Stderr is printed next to a wrong status, since it usually says why the tool stopped.
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        // An empty errPart also rules out warnings, so a case that expects no message fails if the
        // tool prints one.
        if (c.errPart.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
        }
    }
}

// Each value is stored little-endian across the listed byte positions, in list order. For example,
// u16 "0,1" 4660 (0x1234) puts 34 in byte 0 and 12 in byte 1, while "1,0" reverses them. The len
// is the total length of all lists, capped at 8: u16 plus u8 gives 3. A later write to the same
// byte wins, and values are cut to the type's width, so 300 becomes 2C. An empty value packs 0
// silently. An unreadable or out-of-range integer packs 0 with a warning and still exits 0.
TEST(CliEncode, PacksFieldsIntoOneMessage) {
    RunCases({
        {{"encode", "u16", "0,1", "4660", "u8", "2", "255"}, 0, "34 12 FF 00 00 00 00 00 len=3\n", ""},
        {{"encode", "u16", "1,0", "4660"}, 0, "12 34 00 00 00 00 00 00 len=2\n", ""},
        {{"encode", "u8", "0", "1", "u8", "0", "2"}, 0, "02 00 00 00 00 00 00 00 len=2\n", ""},
        {{"encode", "u16", "0,0", "4660"}, 0, "12 00 00 00 00 00 00 00 len=2\n", ""},
        {{"encode", "u8", "7", "300"}, 0, "00 00 00 00 00 00 00 2C len=1\n", ""},
        {{"encode", "u16", "0,1", "-1"}, 0, "FF FF 00 00 00 00 00 00 len=2\n", ""},
        {{"encode", "u64", "0,1,2,3,4,5,6,7", "-1"}, 0, "FF FF FF FF FF FF FF FF len=8\n", ""},
        {{"encode", "u64", "7,6,5,4,3,2,1,0", "9223372036854775808"},
         0,
         "80 00 00 00 00 00 00 00 len=8\n",
         ""},
        {{"encode", "s32", "0,1,2,3", "-2"}, 0, "FE FF FF FF 00 00 00 00 len=4\n", ""},
        {{"encode", "float", "0,1,2,3", "2.75"}, 0, "00 00 30 40 00 00 00 00 len=4\n", ""},
        {{"encode", "double", "0,1,2,3,4,5,6,7", "-2.75"}, 0, "00 00 00 00 00 00 06 C0 len=8\n", ""},
        {{"encode", "u32", "0,1,2,3", ""}, 0, "00 00 00 00 00 00 00 00 len=4\n", ""},
        {{"encode", "u8", "0,1,2", "5"}, 0, "05 00 00 00 00 00 00 00 len=3\n", ""},
        {{"encode", "double", "0,1,2,3,4,5,6,7", "1", "double", "0,1,2,3,4,5,6,7", "2"},
         0,
         "00 00 00 00 00 00 00 40 len=8\n",
         ""},
        // Lists adding up to more than 8: the page sends DataLen 8.
        {{"encode", "double", "0,1,2,3,4,5,6,7", "1", "u64", "0,1,2,3,4,5,6,7", "2", "u8", "0,1,2", "3"},
         0,
         "03 00 00 00 00 00 00 00 len=8\n",
         ""},
        {{"encode", "u64", "0,1,2,3,4,5,6,7", "0", "u8", "7", "9"}, 0, "00 00 00 00 00 00 00 09 len=8\n", ""},
        {{"encode", "u8", "0", "12x"}, 0, "00 00 00 00 00 00 00 00 len=1\n", "packs it as 0"},
        {{"encode", "s64", "0,1,2,3,4,5,6,7", "9223372036854775808"},
         0,
         "00 00 00 00 00 00 00 00 len=8\n",
         "packs it as 0"},
    });
}

// Refusals exit 2 with stdout empty. Type names are case-sensitive here, so "U8" is refused. List
// entries must be 0 to 7, none may be empty, and there may be at most eight. Float input rejects
// "nan" and a decimal comma. The whole line is checked before anything is printed. Too few
// arguments print the usage text.
TEST(CliEncode, RefusesBadTypesListsAndValues) {
    RunCases({
        {{"encode", "U8", "0", "1"}, 2, "", "unknown type 'U8'"},
        {{"encode", "int", "0", "1"}, 2, "", "unknown type 'int'"},
        {{"encode", "u8", "9,x", "1"}, 2, "", "bad list '9,x'"},
        {{"encode", "u8", "", "1"}, 2, "", "bad list ''"},
        {{"encode", "u8", "8", "1"}, 2, "", "bad list '8'"},
        {{"encode", "u8", "0,1,2,3,4,5,6,7,0", "1"}, 2, "", "bad list"},
        {{"encode", "u8", "0,", "1"}, 2, "", "bad list"},
        {{"encode", "float", "0,1,2,3", "abc"}, 2, "", "'abc' is not a number for float"},
        {{"encode", "double", "0,1,2,3,4,5,6,7", "nan"}, 2, "", "not a number for double"},
        {{"encode", "double", "0,1,2,3,4,5,6,7", "1,5"}, 2, "", "not a number for double"},
        // A bad field later on the line prints nothing for the earlier ones.
        {{"encode", "u8", "0", "1", "float", "1,2,3,4", "x"}, 2, "", "not a number for float"},
        {{"encode", "u8", "0"}, 2, "", "TYPE LIST VALUE"},
        {{"encode"}, 2, "", "TYPE LIST VALUE"},
    });
}

// The frame is written ID#HEX, and dotted bytes are accepted. Listed bytes are read little-endian,
// and bytes past the frame's data read as 0. A float is printed as an integer truncated toward
// zero: 000030C0 is -2.75 and prints -2. NaN prints 0. Values above the signed 64-bit maximum,
// whether infinity or u64 all-FF, print 9223372036854775807. Decode accepts "U8", unlike encode. A
// remote frame (R8) reads 0.
TEST(CliDecode, ReadsAFieldOutOfAFrame) {
    RunCases({
        {{"decode", "s16", "0,1", "123#FFFF"}, 0, "-1\n", ""},
        {{"decode", "u16", "0,1", "123#FFFF"}, 0, "65535\n", ""},
        {{"decode", "u16", "1,0", "123#1234"}, 0, "4660\n", ""},
        {{"decode", "s8", "3", "18FF50E5#00.00.00.80"}, 0, "-128\n", ""},
        {{"decode", "U8", "0", "123#80"}, 0, "128\n", ""},
        {{"decode", "float", "0,1,2,3", "123#0000C0C0"}, 0, "-6\n", ""},
        {{"decode", "float", "0,1,2,3", "123#000030C0"}, 0, "-2\n", ""},
        {{"decode", "float", "0,1,2,3", "123#0000C07F"}, 0, "0\n", ""},
        {{"decode", "double", "0,1,2,3,4,5,6,7", "123#000000000000F07F"}, 0, "9223372036854775807\n", ""},
        {{"decode", "u64", "0,1,2,3,4,5,6,7", "123#FFFFFFFFFFFFFFFF"}, 0, "9223372036854775807\n", ""},
        {{"decode", "s64", "0,1,2,3,4,5,6,7", "123#0000000000000080"}, 0, "-9223372036854775808\n", ""},
        {{"decode", "u32", "0,1,2,3", "123#AB"}, 0, "171\n", ""},  // bytes beyond the frame's data are 0
        {{"decode", "u8", "0", "7FF#R8"}, 0, "0\n", ""},
    });
}

// A frame with an odd number of hex digits, or a standard identifier above 7FF, is refused. An
// extra trailing argument gets the usage text, just like a missing one.
TEST(CliDecode, RefusesBadTypesListsAndFrames) {
    RunCases({
        {{"decode", "uint8", "0", "123#80"}, 2, "", "unknown type 'uint8'"},
        {{"decode", "u8", "0,9", "123#80"}, 2, "", "bad list '0,9'"},
        {{"decode", "u8", "0", "123#8"}, 2, "", "bad frame '123#8'"},
        {{"decode", "u8", "0", "800#80"}, 2, "", "bad frame"},
        {{"decode", "u8", "0"}, 2, "", "TYPE LIST FRAME"},
        {{"decode", "u8", "0", "123#80", "extra"}, 2, "", "TYPE LIST FRAME"},
    });
}

}  // namespace
