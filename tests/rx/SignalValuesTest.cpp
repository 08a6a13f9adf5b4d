// Decoded signals where the overview shows frames: a frame's signals as the panel "信号值" writes
// them (values, units, value texts, multiplexed signals of the value received, short, long and
// remote frames), and the overview's column "报文" and the panel following the selected row.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "DbcCodec.h"
#include "DbcReader.h"
#include "IdOverview.h"
#include "IdOverviewModel.h"
#include "IdOverviewPanel.h"
#include "SignalValues.h"
#include "SignalValuesPanel.h"
#include "TestFrames.h"

namespace {

// ENGINE: Intel, Motorola and signed fields with a value table; MUXED: a multiplexor selecting
// one of two signals over the same bytes; BODY: an extended identifier.
const char kDbc[] = R"(VERSION ""

NS_ :

BS_:

BU_: ECU

BO_ 256 ENGINE: 8 ECU
 SG_ EngineSpeed : 0|16@1+ (0.25,0) [0|16383.75] "rpm" Vector__XXX
 SG_ Gear : 16|4@1+ (1,0) [0|15] "" Vector__XXX
 SG_ CoolantTemp : 31|8@0+ (1,-40) [-40|215] "degC" Vector__XXX
 SG_ Torque : 32|16@1- (0.5,0) [-1000|1000] "Nm" Vector__XXX

BO_ 512 MUXED: 4 ECU
 SG_ Page M : 0|8@1+ (1,0) [0|255] "" Vector__XXX
 SG_ Pressure m1 : 8|16@1+ (0.1,0) [0|6553.5] "kPa" Vector__XXX
 SG_ Level m2 : 8|8@1+ (1,0) [0|100] "%" Vector__XXX

BO_ 2566844672 BODY: 2 ECU
 SG_ Doors : 0|8@1+ (1,0) [0|255] "" Vector__XXX

VAL_ 256 Gear 0 "Neutral" 1 "First" 2 "Second" ;
)";

DbcDatabase ReadTestDbc() {
    DbcReadResult read = ReadDbc(kDbc);
    EXPECT_TRUE(read.Ok) << read.Error;
    EXPECT_TRUE(read.Database.Warnings.empty());
    return std::move(read.Database);
}

// name|value|unit|text per line.
QStringList Lines(const signalvalues::Decoded& d) {
    QStringList out;
    for (const signalvalues::Line& l : d.Lines)
        out << QStringList{l.Name, l.Value, l.Unit, l.Text}.join(QLatin1Char('|'));
    return out;
}

const QString kNotInFrame = QStringLiteral("帧内没有此信号的字节");

TEST(SignalValues, FramesAreDecodedIntoTheSignalsTheyHold) {
    const DbcDatabase db = ReadTestDbc();
    const DbcFrameDecoder decoder(db);
    const struct {
        uint32_t id;
        bool extended;
        std::vector<uint8_t> data;
        bool remote;
        QStringList lines;
        QString note;
    } cases[] = {
        {0x100,
         false,
         {0x40, 0x1F, 0x02, 0x5A, 0x30, 0xF8, 0x00, 0x00},
         false,
         {"EngineSpeed|2000|rpm|", "Gear|2||Second", "CoolantTemp|50|degC|", "Torque|-1000|Nm|"},
         ""},
        // Short: the signals wholly inside the three bytes, the others listed without a value.
        {0x100,
         false,
         {0x41, 0x1F, 0x01},
         false,
         {"EngineSpeed|2000.25|rpm|", "Gear|1||First", "CoolantTemp||degC|" + kNotInFrame,
          "Torque||Nm|" + kNotInFrame},
         "帧长3字节，短于报文的8字节：只解码帧内的信号"},
        {0x100,
         false,
         {},
         false,
         {"EngineSpeed||rpm|" + kNotInFrame, "Gear|||" + kNotInFrame, "CoolantTemp||degC|" + kNotInFrame,
          "Torque||Nm|" + kNotInFrame},
         "帧长0字节，短于报文的8字节：只解码帧内的信号"},
        // A value the table has no text for.
        {0x100,
         false,
         {0, 0, 0x07, 0x28, 0x01, 0x00, 0, 0},
         false,
         {"EngineSpeed|0|rpm|", "Gear|7||", "CoolantTemp|0|degC|", "Torque|0.5|Nm|"},
         ""},
        // The multiplexor selects the signals shown.
        {0x200, false, {0x01, 0xE8, 0x03, 0x00}, false, {"Page|1||", "Pressure|100|kPa|"}, ""},
        {0x200, false, {0x02, 0x37, 0x00, 0x00}, false, {"Page|2||", "Level|55|%|"}, ""},
        {0x200, false, {0x03, 0x37, 0x00, 0x00}, false, {"Page|3||"}, ""},
        // The multiplexed signal of the value received is there but its bytes are not.
        {0x200,
         false,
         {0x01, 0xE8},
         false,
         {"Page|1||", "Pressure||kPa|" + kNotInFrame},
         "帧长2字节，短于报文的4字节：只解码帧内的信号"},
        {0x200,
         false,
         {0x02, 0x37, 0x00, 0x00, 0xFF, 0xFF},
         false,
         {"Page|2||", "Level|55|%|"},
         "帧长6字节，长于报文的4字节：多出的字节不解码"},
        {0x18FEF100, true, {0x05, 0x00}, false, {"Doors|5||"}, ""},
        {0x100, false, {}, true, {}, "远程帧没有数据，不解码"},
    };
    for (const auto& c : cases) {
        const DbcMessageCodec* codec = decoder.Find(c.id, c.extended);
        ASSERT_NE(codec, nullptr) << std::hex << c.id;
        const signalvalues::Decoded d = signalvalues::Decode(*codec, c.data.data(), c.data.size(), c.remote);
        EXPECT_EQ(d.Message, QString::fromStdString(codec->Message().Name));
        EXPECT_EQ(Lines(d), c.lines) << std::hex << c.id << " " << c.data.size();
        EXPECT_EQ(d.Note, c.note) << std::hex << c.id << " " << c.data.size();
    }
}

TEST(SignalValues, ValuesAreWrittenWithTheDigitsTheyNeed) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0, "0"},
                 {-0.0, "0"},
                 {1500, "1500"},
                 {0.1 * 1234, "123.4"},
                 {-40, "-40"},
                 {1e-7, "1e-07"},
                 {18446744073709551615.0, "1.84467440737096e+19"}};
    for (const auto& c : cases)
        EXPECT_EQ(signalvalues::ValueText(c.value), QString::fromLatin1(c.text)) << c.value;
}

// The overview's table row of an identifier (as the ID column writes it), -1 when none.
int ShownRowOf(QTableView* table, const QString& id) {
    for (int r = 0; r < table->model()->rowCount(); ++r)
        if (table->model()->index(r, IdOverviewModel::kId).data().toString() == id) return r;
    return -1;
}

QStringList PanelLines(const SignalValuesPanel& panel) {
    QStringList out;
    const QTableWidget* t = panel.Table();
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < SignalValuesPanel::kColumns; ++c)
            cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

TEST(SignalValuesPanel, FollowsTheSelectedRowAndTheOverviewsRefreshes) {
    const DbcDatabase db = ReadTestDbc();
    auto decoder = std::make_unique<DbcFrameDecoder>(db);
    IdOverview overview;
    IdOverviewModel model(overview, [] { return int64_t(1); });
    model.SetMessageLookup([&](uint32_t id, bool extended) { return decoder->Find(id, extended); });
    IdOverviewPanel panel(model);
    panel.resize(600, 500);
    panel.show();
    SignalValuesPanel& values = *panel.Values();
    EXPECT_EQ(values.accessibleName(), QStringLiteral("信号值"));
    EXPECT_EQ(model.headerData(IdOverviewModel::kMessage, Qt::Horizontal).toString(), QStringLiteral("报文"));
    EXPECT_EQ(values.Note()->text(), QStringLiteral("选择ID概览的一行，显示其信号值"));

    const RxFrame frames[] = {
        {MakeFrame(0x200, 0, 0, 4, {0x01, 0xE8, 0x03, 0x00}), RxFrame::MakeStamp(1000, false)},
        {MakeFrame(0x100, 0, 0, 8, {0x40, 0x1F, 0x02, 0x5A, 0x30, 0xF8, 0, 0}),
         RxFrame::MakeStamp(2000, false)},
        {MakeFrame(0x7FF, 0, 0, 1, {0x01}), RxFrame::MakeStamp(3000, false)},
        {MakeFrame(0x18FEF100, 1, 0, 2, {0x05, 0x00}), RxFrame::MakeStamp(4000, false)},
    };
    overview.Add(frames, std::size(frames), 1);
    model.Refresh();
    QTableView* table = panel.Table();
    ASSERT_EQ(table->model()->rowCount(), 4);
    const struct {
        const char* id;
        const char* message;
    } names[] = {{"100", "ENGINE"}, {"200", "MUXED"}, {"7FF", ""}, {"18FEF100", "BODY"}};
    for (const auto& n : names) {
        const int row = ShownRowOf(table, QString::fromLatin1(n.id));
        ASSERT_GE(row, 0) << n.id;
        EXPECT_EQ(table->model()->index(row, IdOverviewModel::kMessage).data().toString(),
                  QString::fromLatin1(n.message))
            << n.id;
    }

    // A copied row holds the name as its last column.
    EXPECT_EQ(model.RowLine(int(overview.Find(0x100, 0, 0))).split(QLatin1Char('\t')).last(),
              QStringLiteral("ENGINE"));

    // Selecting a row shows its signals.
    table->setFocus();
    table->setCurrentIndex(table->model()->index(ShownRowOf(table, "200"), IdOverviewModel::kData));
    EXPECT_EQ(values.Note()->text(), QStringLiteral("MUXED"));
    EXPECT_EQ(PanelLines(values), (QStringList{"Page|1||", "Pressure|100|kPa|"}));
    // Another multiplexor value arrives: the next refresh shows that value's signals.
    const RxFrame page2{MakeFrame(0x200, 0, 0, 4, {0x02, 0x37, 0, 0}), RxFrame::MakeStamp(5000, false)};
    overview.Add(page2, 2);
    EXPECT_EQ(PanelLines(values), (QStringList{"Page|1||", "Pressure|100|kPa|"}));
    model.Refresh();
    EXPECT_EQ(PanelLines(values), (QStringList{"Page|2||", "Level|55|%|"}));
    // A frame shorter than its message says so and decodes what is there.
    const RxFrame shortFrame{MakeFrame(0x200, 0, 0, 1, {0x01}), RxFrame::MakeStamp(6000, false)};
    overview.Add(shortFrame, 3);
    model.Refresh();
    EXPECT_EQ(values.Note()->text(), QStringLiteral("MUXED：帧长1字节，短于报文的4字节：只解码帧内的信号"));
    EXPECT_EQ(PanelLines(values), (QStringList{"Page|1||", "Pressure||kPa|" + kNotInFrame}));

    // The keyboard moves the selection to the next row (sorted by ID: 7FF after 200).
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->model()->index(table->currentIndex().row(), IdOverviewModel::kId).data().toString(),
              QStringLiteral("7FF"));
    EXPECT_EQ(values.Note()->text(), QStringLiteral("使用中的DBC文件没有描述此ID的报文"));
    EXPECT_TRUE(PanelLines(values).isEmpty());
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(values.Note()->text(), QStringLiteral("BODY"));
    EXPECT_EQ(PanelLines(values), QStringList{"Doors|5||"});

    // The files in use change: the old codecs go, names and values follow the new lookup.
    decoder.reset();
    model.SetMessageLookup({});
    EXPECT_EQ(table->model()->index(ShownRowOf(table, "100"), IdOverviewModel::kMessage).data().toString(),
              QString());
    EXPECT_EQ(values.Note()->text(), QStringLiteral("使用中的DBC文件没有描述此ID的报文"));
    EXPECT_TRUE(PanelLines(values).isEmpty());
    // Clearing the overview leaves nothing selected.
    overview.Clear();
    model.Refresh();
    EXPECT_EQ(values.Note()->text(), QStringLiteral("选择ID概览的一行，显示其信号值"));
}

}  // namespace
