// The DBC reader: a table of statements (each broken one with its warning and line), the three
// text encodings from files of bytes, identifiers, attributes and marks, and refused files.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DbcReader.h"

using namespace std::string_literals;

namespace {

// A message every statement of the tables below can refer to, on line 1.
const std::string kHead = "BO_ 100 Base: 8 Engine\n SG_ Base : 0|8@1+ (1,0) [0|0] \"\" Dash\n";

// Writes one "line: text" row per warning, so a failing assertion shows them all and an empty
// string means there are none.
std::string AllWarnings(const DbcDatabase& db) {
    std::string all;
    for (const DbcWarning& w : db.Warnings)
        all += std::to_string(w.Line) + ": " + w.What + "\n";
    return all;
}

const DbcMessage* FindMessage(const DbcDatabase& db, const std::string& name) {
    for (const DbcMessage& m : db.Messages)
        if (m.Name == name) return &m;
    return nullptr;
}

// A null message gives null, so FindSignal(FindMessage(...)) chains without a separate check for a
// missing message.
const DbcSignal* FindSignal(const DbcMessage* m, const std::string& name) {
    if (!m) return nullptr;
    for (const DbcSignal& s : m->Signals)
        if (s.Name == name) return &s;
    return nullptr;
}

struct BadCase {
    const char* statement;  // on line 3, after kHead
    const char* warning;    // a part of the warning's text
};

class BadStatement : public testing::TestWithParam<BadCase> {};

// Each broken statement is skipped with one warning naming line 3, and the file around it is
// still read: the message before it and the message after it.
TEST_P(BadStatement, IsSkippedWithItsWarningAndLine) {
    const BadCase& c = GetParam();
    const std::string text =
        kHead + c.statement + "\nBO_ 101 After: 8 Engine\n SG_ Later : 0|1@1+ (1,0) [0|0] \"\" Dash\n";
    const DbcReadResult r = ReadDbc(text);
    ASSERT_TRUE(r.Ok) << r.Error;
    // Exactly one warning: a skipped statement must cause no further warnings on the lines after
    // it.
    ASSERT_EQ(r.Database.Warnings.size(), 1u) << AllWarnings(r.Database);
    EXPECT_EQ(r.Database.Warnings[0].Line, 3u);
    EXPECT_NE(r.Database.Warnings[0].What.find(c.warning), std::string::npos) << r.Database.Warnings[0].What;
    EXPECT_NE(FindSignal(FindMessage(r.Database, "Base"), "Base"), nullptr);
    EXPECT_NE(FindSignal(FindMessage(r.Database, "After"), "Later"), nullptr);
    // A is the signal the SG_ rows try to add. For statements of other kinds the check holds
    // anyway.
    EXPECT_EQ(FindSignal(FindMessage(r.Database, "Base"), "A"), nullptr);
}

// Intel 60|8 needs bits 60-67, but 8 bytes end at bit 63. 5000000000 exceeds 32 bits. 2684354560
// is 0xA0000000: bit 31 plus bit 29. 1073741824 is 0x40000000, bit 30. BO_ 100 repeats Base's
// identifier. The SG_ named Base repeats a signal name, and the first Base stays.
INSTANTIATE_TEST_SUITE_P(
    Reader, BadStatement,
    testing::Values(BadCase{" SG_ A : 0|0@1+ (1,0) [0|0] \"\" Dash", "length 0 bits"},
                    BadCase{" SG_ A : 0|65@1+ (1,0) [0|0] \"\" Dash", "length 65 bits"},
                    BadCase{" SG_ A : 60|8@1+ (1,0) [0|0] \"\" Dash",
                            "does not fit in the message's 8 bytes"},
                    // Motorola from the top bit of byte 7: sixteen bits run past the last byte.
                    BadCase{" SG_ A : 63|16@0+ (1,0) [0|0] \"\" Dash", "does not fit"},
                    BadCase{" SG_ A : 0|8@2+ (1,0) [0|0] \"\" Dash", "START|LENGTH@ORDER SIGN"},
                    BadCase{" SG_ A 0|8@1+ (1,0) [0|0] \"\" Dash", "':' expected"},
                    BadCase{" SG_ A : 0|8@1+ (1 0) [0|0] \"\" Dash", "(FACTOR,OFFSET)"},
                    BadCase{" SG_ A : 0|8@1+ (1,0) [0|x] \"\" Dash", "[MINIMUM|MAXIMUM]"},
                    BadCase{" SG_ A : 0|8@1+ (1,0) [0|0] Dash", "quoted unit"},
                    BadCase{" SG_ A x3 : 0|8@1+ (1,0) [0|0] \"\" Dash", "multiplexing 'x3'"},
                    BadCase{" SG_ Base : 8|8@1+ (1,0) [0|0] \"\" Dash", "name already used"},
                    BadCase{"BO_ 5000000000 Huge: 8 Engine", "message does not parse"},
                    BadCase{"BO_ 2684354560 Wide: 8 Engine", "wider than 29 bits"},
                    BadCase{"BO_ 1073741824 Wide: 8 Engine", "wider than 29 bits"},
                    BadCase{"BO_ 200 Long: 65 Engine", "more than 64"},
                    BadCase{"BO_ 100 Again: 8 Engine", "identifier already used"},
                    BadCase{"garbage on a line", "begins no statement"},
                    BadCase{"SIG_VALTYPE_ 100 Base : 7;", "TYPE 0, 1 or 2"},
                    BadCase{"CM_ SG_ 100 Nope \"x\";", "has no signal Nope"},
                    BadCase{"VAL_ 999 Base 1 \"x\";", "no message with identifier 999"},
                    BadCase{"VAL_ 100 Base 1 \"x\" 2;", "VALUE \"TEXT\" pairs"},
                    BadCase{"BA_ \"GenMsgCycleTime\" BO_ 100 fast;", "GenMsgCycleTime: a number expected"}));

// A float that is not 32 bits, or a double that is not 64, takes its signal out: nothing decodes
// it wrongly.
TEST(DbcReader, FloatOrDoubleOfWrongWidthRemovesItsSignal) {
    // Base is 8 bits wide, so both type 1 (float) and type 2 (double) mismatch.
    for (const auto& [type, warning] :
         {std::pair{"1", "a float of 8 bits, not 32"}, std::pair{"2", "a double of 8 bits, not 64"}}) {
        const DbcReadResult r = ReadDbc(kHead + "SIG_VALTYPE_ 100 Base : " + type + ";\n");
        ASSERT_TRUE(r.Ok);
        // The signal is taken out of Base rather than kept with its integer type.
        EXPECT_EQ(FindSignal(FindMessage(r.Database, "Base"), "Base"), nullptr);
        ASSERT_EQ(r.Database.Warnings.size(), 1u);
        EXPECT_EQ(r.Database.Warnings[0].Line, 3u);
        EXPECT_NE(r.Database.Warnings[0].What.find(warning), std::string::npos)
            << r.Database.Warnings[0].What;
    }
}

// Statements that Varnel does not use pass without a word, including the list of new symbols,
// whose names stand alone on their lines.
TEST(DbcReader, PassesOverOtherStatementsSilently) {
    // The NS_ block lists symbol names on their own indented lines. The last VAL_ names an
    // environment variable without a message identifier. The test requires all of these to pass
    // without a warning.
    const std::string text =
        "VERSION \"1.0\"\n"
        "NS_ :\n  NS_DESC_\n  CM_\n  BA_DEF_\n  BA_\n  VAL_\n  SIG_VALTYPE_\n  BO_TX_BU_\n\n"
        "BS_:\n"
        "BU_: Engine Dash\n"
        "VAL_TABLE_ Gears 0 \"P\" 1 \"R\" ;\n" +
        kHead +
        "EV_ Speed: 0 [0|100] \"\" 0 1 DUMMY_NODE_VECTOR0 Vector__XXX;\n"
        "BO_TX_BU_ 100 : Engine,Dash;\n"
        "SIG_GROUP_ 100 Group 1 : Base;\n"
        "BA_DEF_ BO_ \"GenMsgSendType\" STRING ;\n"
        "BA_ \"GenMsgSendType\" BO_ 100 \"Cyclic\";\n"
        "BA_DEF_DEF_ \"GenMsgSendType\" \"\";\n"
        "CM_ \"The whole file\";\n"
        "CM_ EV_ Speed \"an environment variable\";\n"
        "VAL_ Speed 0 \"stopped\" ;\n";
    const DbcReadResult r = ReadDbc(text);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(AllWarnings(r.Database), "");
    ASSERT_EQ(r.Database.Messages.size(), 1u);
    // BU_ lists Engine then Dash, and the nodes keep that order.
    ASSERT_EQ(r.Database.Nodes.size(), 2u);
    EXPECT_EQ(r.Database.Nodes[1].Name, "Dash");
}

TEST(DbcReader, ReadsMessagesAndSignalsAsWritten) {
    // Gear is Motorola (@0) and signed (-) with a factor and offset. 1e3 is read as the maximum
    // 1000. Its receivers are split at the comma. Flag's receiver Vector__XXX stands for no node
    // and leaves the list empty.
    const std::string text =
        "BO_ 1234 Gear_Cmd: 8 Engine\n"
        " SG_ Mux M : 0|4@1+ (1,0) [0|15] \"\" Dash\n"
        " SG_ Gear m3 : 15|12@0- (0.5,-10.25) [-100|1e3] \"km/h\" Dash,Engine\n"
        " SG_ Flag : 4|1@1- (1,0) [0|0] \"\" Vector__XXX\n"
        " SG_ Wide : 0|64@1+ (1,0) [0|0] \"\" Dash\n";
    const DbcReadResult r = ReadDbc(text);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(AllWarnings(r.Database), "");
    ASSERT_EQ(r.Database.Messages.size(), 1u);
    const DbcMessage& m = r.Database.Messages[0];
    // 1234 is below 0x7FF and carries no flag, so the message is standard.
    EXPECT_EQ(m.Id, 1234u);
    EXPECT_FALSE(m.Extended);
    EXPECT_EQ(m.Name, "Gear_Cmd");
    EXPECT_EQ(m.Length, 8u);
    EXPECT_EQ(m.Transmitter, "Engine");
    EXPECT_EQ(m.Line, 1u);
    ASSERT_EQ(m.Signals.size(), 4u);
    EXPECT_EQ(m.Signals[0].Mux, DbcMux::Multiplexor);
    const DbcSignal& g = m.Signals[1];
    EXPECT_EQ(g.Name, "Gear");
    EXPECT_EQ(g.Mux, DbcMux::Multiplexed);
    EXPECT_EQ(g.MuxValue, 3u);
    EXPECT_EQ(g.StartBit, 15u);
    EXPECT_EQ(g.Length, 12u);
    EXPECT_EQ(g.Order, DbcByteOrder::Motorola);
    EXPECT_EQ(g.Type, DbcValueType::Signed);
    EXPECT_EQ(g.Factor, 0.5);
    EXPECT_EQ(g.Offset, -10.25);
    EXPECT_EQ(g.Minimum, -100);
    EXPECT_EQ(g.Maximum, 1000);
    EXPECT_EQ(g.Unit, "km/h");
    EXPECT_EQ(g.Receivers, (std::vector<std::string>{"Dash", "Engine"}));
    EXPECT_EQ(g.Line, 3u);
    EXPECT_EQ(m.Signals[2].Type, DbcValueType::Signed);
    EXPECT_EQ(m.Signals[2].Length, 1u);
    EXPECT_TRUE(m.Signals[2].Receivers.empty());
    EXPECT_EQ(m.Signals[3].Length, 64u);
    // One multiplexor with plain mN signals is not extended multiplexing.
    EXPECT_FALSE(m.ExtendedMultiplexing);
}

// A quoted text may run over lines; the statements after it keep their own line numbers.
TEST(DbcReader, ReadsCommentsAndTextsOverSeveralLines) {
    const std::string text = kHead +
                             "CM_ SG_ 100 Base \"first line\n"
                             "second line with \\\"quotes\\\"\";\n"
                             "CM_ BO_ 100 \"the message\";\n"
                             "CM_ BU_ Engine \"the node\";\n"
                             "BU_: Engine\n"
                             "VAL_ 100 Base 0 \"off\" 1 \"on,\n"
                             "really\" -1 \"all\" 18446744073709551615 \"top\" ;\n"
                             "CM_ BU_ Engine \"the node, after BU_\";\n"
                             "garbage\n";
    const DbcReadResult r = ReadDbc(text);
    ASSERT_TRUE(r.Ok);
    const DbcMessage& m = r.Database.Messages[0];
    EXPECT_EQ(m.Comment, "the message");
    EXPECT_EQ(m.Signals[0].Comment, "first line\nsecond line with \"quotes\"");
    // The comma and line break inside the quoted text are kept.
    EXPECT_EQ(m.Signals[0].Values.at(1), "on,\nreally");
    EXPECT_EQ(m.Signals[0].Values.at(0), "off");
    // Raw values above INT64_MAX keep their 64 bits.
    EXPECT_EQ(m.Signals[0].Values.at(-1), "top");
    ASSERT_EQ(r.Database.Nodes.size(), 1u);
    EXPECT_EQ(r.Database.Nodes[0].Comment, "the node, after BU_");
    ASSERT_EQ(r.Database.Warnings.size(), 1u);
    EXPECT_EQ(r.Database.Warnings[0].Line, 11u);
}

TEST(DbcReader, ReadsIdentifiers) {
    const std::string text =
        "BO_ 2147484672 Flagged: 8 Engine\n"  // bit 31 and 0x400
        "BO_ 4096 Unflagged: 8 Engine\n"      // 0x1000 without the flag
        "BO_ 2047 Standard: 8 Engine\n"       // 0x7FF
        "BO_ 2684354559 Widest: 8 Engine\n"   // bit 31 and 0x1FFFFFFF
        "BO_ 3221225472 VECTOR__INDEPENDENT_SIG_MSG: 0 Vector__XXX\n"
        " SG_ Orphan : 0|8@1+ (1,0) [0|0] \"\" Vector__XXX\n"
        "CM_ SG_ 3221225472 Orphan \"belongs to no message\";\n"
        "VAL_ 3221225472 Orphan 1 \"one\" ;\n";
    const DbcReadResult r = ReadDbc(text);
    ASSERT_TRUE(r.Ok);
    // Four messages: the one of identifier 3221225472 (0xC0000000) is not among them. Its CM_ and
    // VAL_ statements raise no warning either.
    ASSERT_EQ(r.Database.Messages.size(), 4u);
    // Bit 31 marks the message as extended and is removed: 0x80000400 becomes 0x400.
    EXPECT_EQ(r.Database.Messages[0].Id, 0x400u);
    EXPECT_TRUE(r.Database.Messages[0].Extended);
    EXPECT_EQ(r.Database.Messages[1].Id, 0x1000u);
    EXPECT_TRUE(r.Database.Messages[1].Extended);
    EXPECT_EQ(r.Database.Messages[2].Id, 0x7FFu);
    EXPECT_FALSE(r.Database.Messages[2].Extended);
    // 2684354559 is 0x9FFFFFFF, so bit 31 plus the widest 29-bit identifier, 0x1FFFFFFF.
    EXPECT_EQ(r.Database.Messages[3].Id, 0x1FFFFFFFu);
    EXPECT_TRUE(r.Database.Messages[3].Extended);
    // Only the unflagged identifier above 0x7FF is worth a word.
    ASSERT_EQ(r.Database.Warnings.size(), 1u) << AllWarnings(r.Database);
    EXPECT_EQ(r.Database.Warnings[0].Line, 2u);
    EXPECT_NE(r.Database.Warnings[0].What.find("read as extended"), std::string::npos);
}

TEST(DbcReader, ReadsAttributesTypesAndMarks) {
    const std::string text =
        "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\n"
        "BA_DEF_ SG_ \"GenSigStartValue\" FLOAT -1e10 1e10;\n"
        "BA_DEF_ BO_ \"VFrameFormat\" ENUM \"StandardCAN\",\"ExtendedCAN\",\"J1939PG\";\n"
        "BA_DEF_DEF_ \"GenMsgCycleTime\" 0;\n"
        "BA_DEF_DEF_ \"VFrameFormat\" \"StandardCAN\";\n"
        "BO_ 100 Cyclic: 8 Engine\n"
        " SG_ Speed : 0|16@1+ (0.1,0) [0|0] \"\" Dash\n"
        " SG_ Ratio : 16|32@1- (1,0) [0|0] \"\" Dash\n"
        "BO_ 2364539904 Pgn: 8 Engine\n"  // 0x8CF00400: J1939 electronic engine controller 1
        " SG_ Torque : 0|64@1- (1,0) [0|0] \"\" Dash\n"
        "BO_ 300 Fd: 64 Engine\n"
        " SG_ Far : 500|8@1+ (1,0) [0|0] \"\" Dash\n"
        "BO_ 301 Extended_Mux: 8 Engine\n"
        " SG_ Sel M : 0|8@1+ (1,0) [0|0] \"\" Dash\n"
        " SG_ Sub m1M : 8|8@1+ (1,0) [0|0] \"\" Dash\n"
        "BO_ 302 Listed_Mux: 8 Engine\n"
        " SG_ Sel M : 0|8@1+ (1,0) [0|0] \"\" Dash\n"
        " SG_ Val m1 : 8|8@1+ (1,0) [0|0] \"\" Dash\n"
        "BA_ \"GenMsgCycleTime\" BO_ 100 20;\n"
        "BA_ \"GenSigStartValue\" SG_ 100 Speed 500;\n"
        "BA_ \"VFrameFormat\" BO_ 2364539904 2;\n"
        "SIG_VALTYPE_ 100 Ratio : 1;\n"
        "SIG_VALTYPE_ 2364539904 Torque : 2;\n"
        "SG_MUL_VAL_ 302 Val Sel 1-1;\n";
    const DbcReadResult r = ReadDbc(text);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(AllWarnings(r.Database), "");
    const DbcMessage* cyclic = FindMessage(r.Database, "Cyclic");
    ASSERT_NE(cyclic, nullptr);
    // Cyclic gets 20 from its BA_. Pgn has no BA_ for the cycle time and reads 0.
    EXPECT_EQ(cyclic->CycleTimeMs, 20u);
    EXPECT_FALSE(cyclic->J1939);
    EXPECT_TRUE(FindSignal(cyclic, "Speed")->HasStartValue);
    // The start value is kept as written, 500, although Speed has factor 0.1.
    EXPECT_EQ(FindSignal(cyclic, "Speed")->StartValue, 500);
    EXPECT_FALSE(FindSignal(cyclic, "Ratio")->HasStartValue);
    EXPECT_EQ(FindSignal(cyclic, "Ratio")->Type, DbcValueType::Float);
    const DbcMessage* pgn = FindMessage(r.Database, "Pgn");
    // The value 2 picks J1939PG, the third entry of VFrameFormat's ENUM, and the message becomes
    // J1939.
    EXPECT_TRUE(pgn->J1939);
    EXPECT_EQ(pgn->CycleTimeMs, 0u);
    // Type 2 is accepted on a 64-bit signal as a double, as type 1 was on the 32-bit Ratio as a
    // float.
    EXPECT_EQ(FindSignal(pgn, "Torque")->Type, DbcValueType::Double);
    const DbcMessage* fd = FindMessage(r.Database, "Fd");
    // 64 bytes make a CAN FD message, and bit 500 lies inside its 512 bits, so Far is kept.
    EXPECT_TRUE(fd->IsFd());
    EXPECT_NE(FindSignal(fd, "Far"), nullptr);
    // m1M marks a signal that is both multiplexed and a multiplexor. On Listed_Mux the SG_MUL_VAL_
    // statement sets the flag although its signals use only M and m1.
    EXPECT_TRUE(FindMessage(r.Database, "Extended_Mux")->ExtendedMultiplexing);
    EXPECT_TRUE(FindMessage(r.Database, "Listed_Mux")->ExtendedMultiplexing);
    EXPECT_FALSE(fd->ExtendedMultiplexing);
}

std::string DataFile(const char* name) {
    // Joins the directory given by the VARNEL_DBC_TEST_DATA macro with the file name.
    return std::string(VARNEL_DBC_TEST_DATA) + "/" + name;
}

struct EncodingCase {
    const char* file;
    // The encoding asked for; an empty text leaves the choice to the reader.
    const char* choice;
    // The encoding the database reports it used.
    const char* used;
    const char* comment;
    const char* text;  // of Mode's value 1
};

class FileEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(FileEncoding, ReadsTextsAsUtf8) {
    const EncodingCase& c = GetParam();
    const DbcReadResult r = ReadDbcFile(DataFile(c.file), c.choice);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(AllWarnings(r.Database), "");
    EXPECT_EQ(r.Database.Encoding, c.used);
    const DbcMessage& m = r.Database.Messages.at(0);
    EXPECT_EQ(m.Comment, c.comment);
    EXPECT_EQ(FindSignal(&m, "Temperature")->Unit, "°C");
    EXPECT_EQ(FindSignal(&m, "Mode")->Values.at(1), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, FileEncoding,
    testing::Values(EncodingCase{"utf8.dbc", "", "UTF-8", "Temperatur des Motors, °C", "Lüfter"},
                    // Valid UTF-8 is read as such whatever the choice.
                    EncodingCase{"utf8.dbc", "Windows-1252", "UTF-8", "Temperatur des Motors, °C", "Lüfter"},
                    EncodingCase{"gb18030.dbc", "", "GB18030", "发动机温度，°C", "风扇"},
                    EncodingCase{"windows1252.dbc", "windows-1252", "Windows-1252",
                                 "Température du moteur – °C €", "Lüfter"}));

// Western text read as GB18030 is wrong but readable text: the user's choice of encoding is what
// mends it.
TEST(DbcReader, WindowsTextUnderTheDefaultIsReadAsGb18030) {
    const DbcReadResult r = ReadDbcFile(DataFile("windows1252.dbc"));
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.Database.Encoding, "GB18030");
    // Only the unit is checked, and only that it differs from °C.
    EXPECT_NE(FindSignal(&r.Database.Messages[0], "Temperature")->Unit, "°C");
}

struct RefusedCase {
    std::string bytes;
    const char* encoding;
    const char* error;
};

TEST(DbcReader, RefusesWhatIsNoDbcFile) {
    // An empty text and a header with no BO_ describe no message. A BO_ without its colon is no
    // message either, so the whole file is refused rather than read with a warning.
    const std::vector<RefusedCase> cases = {
        {"", "", "describes no message"},
        {"VERSION \"\"\nBS_:\nBU_: A\n", "", "describes no message"},
        {"BO_ 100 A: 8 N\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" N\0\x01\x02"s, "", "not text"},
        {"BO_ 200 Broken 8 N\n", "", "describes no message"},
        {"BO_ 100 A: 8 N\n", "EBCDIC", "unknown encoding 'EBCDIC'"},
    };
    for (const RefusedCase& c : cases) {
        const DbcReadResult r = ReadDbc(c.bytes, c.encoding);
        EXPECT_FALSE(r.Ok) << c.bytes;
        EXPECT_NE(r.Error.find(c.error), std::string::npos) << r.Error;
    }
    // This path names a file that does not exist.
    const DbcReadResult missing = ReadDbcFile(DataFile("no-such-file.dbc"));
    EXPECT_FALSE(missing.Ok);
    EXPECT_NE(missing.Error.find("cannot open"), std::string::npos);
}

}  // namespace
