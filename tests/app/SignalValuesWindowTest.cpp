// DBC messages where the window shows frames: frames from the adapter on a pseudo-terminal named
// in the overview's column "报文" and decoded in the panel "信号值", each value compared with one
// worked out from the frame's bytes here.

#include <QDockWidget>
#include <QLabel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <vector>

#include "AppFixture.h"
#include "DbcCatalog.h"
#include "DbcReader.h"
#include "IdOverviewModel.h"
#include "IdOverviewPanel.h"
#include "PtyPair.h"
#include "RxArea.h"
#include "SignalValuesPanel.h"
#include "TestFrames.h"

namespace {

// A standard message with Intel, Motorola and signed fields and a value table, a multiplexed
// one, and an extended one.
const char kVehicle[] = R"(VERSION ""

NS_ :

BS_:

BU_: ECU GW

BO_ 257 EngineData: 8 ECU
 SG_ EngineSpeed : 0|16@1+ (0.125,0) [0|8191.875] "rpm" GW
 SG_ OilTemp : 23|12@0+ (0.1,-50) [-50|359.5] "degC" GW
 SG_ Torque : 40|16@1- (0.25,0) [-8192|8191.75] "Nm" GW
 SG_ State : 56|2@1+ (1,0) [0|3] "" GW

BO_ 768 Battery: 6 ECU
 SG_ Cell M : 0|8@1+ (1,0) [0|255] "" GW
 SG_ Voltage1 m1 : 8|16@1+ (0.001,0) [0|65.535] "V" GW
 SG_ Voltage2 m2 : 8|16@1+ (0.001,0) [0|65.535] "V" GW
 SG_ Current : 24|16@1- (0.1,0) [-3276.8|3276.7] "A" GW

BO_ 2365484286 Wheels: 4 GW
 SG_ FrontLeft : 0|16@1+ (0.01,0) [0|655.35] "km/h" ECU
 SG_ FrontRight : 16|16@1+ (0.01,0) [0|655.35] "km/h" ECU

VAL_ 257 State 0 "Off" 1 "Cranking" 2 "Running" 3 "Fault" ;
)";

class SignalValuesWindowTest : public AppFixture {
protected:
    static int ShownRowOf(QTableView* table, const QString& id) {
        for (int r = 0; r < table->model()->rowCount(); ++r)
            if (table->model()->index(r, IdOverviewModel::kId).data().toString() == id) return r;
        return -1;
    }
    static QStringList Cells(const QTableWidget* t, int row) {
        QStringList cells;
        for (int c = 0; c < SignalValuesPanel::kColumns; ++c)
            cells << (t->item(row, c) ? t->item(row, c)->text() : QString());
        return cells;
    }
    // The panel's value of a signal read back as a number; NaN when the signal is not listed.
    static double Shown(const SignalValuesPanel& panel, const char* name) {
        const QTableWidget* t = panel.Table();
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, SignalValuesPanel::kName)->text() == QLatin1String(name))
                return t->item(r, SignalValuesPanel::kValue)->text().toDouble();
        return std::nan("");
    }
    static QStringList Names(const SignalValuesPanel& panel) {
        QStringList names;
        for (int r = 0; r < panel.Table()->rowCount(); ++r)
            names << panel.Table()->item(r, SignalValuesPanel::kName)->text();
        return names;
    }
    PtyPair pty;
};

TEST_F(SignalValuesWindowTest, FramesFromTheAdapterAreNamedAndDecodedInTheOverview) {
    ASSERT_TRUE(pty.Ok());
    StorePort(QString::fromStdString(pty.SlavePath()), 115200);
    auto form = MakeForm();
    ASSERT_TRUE(form);
    // The window's own catalog, as an import fills it.
    DbcCatalog& catalog = form->Catalog();
    DbcReadResult read = ReadDbc(kVehicle);
    ASSERT_TRUE(read.Ok) << read.Error;
    std::vector<DbcCatalog::File> files(1);
    files[0].Id = 1;
    files[0].Name = QStringLiteral("vehicle.dbc");
    files[0].Database = std::move(read.Database);
    catalog.Set(std::move(files));

    form->show();
    Action(*form, "MenuShowOverview")->trigger();
    IdOverviewPanel* panel = form->Rx().OverviewPanel();
    ASSERT_TRUE(panel->isVisible());
    SignalValuesPanel* values = panel->Values();
    ASSERT_NE(values, nullptr);
    EXPECT_TRUE(values->isVisible());
    EXPECT_EQ(values->Table()->accessibleName(), QStringLiteral("信号值"));

    form->OpenPortClick();
    ASSERT_TRUE(form->CanLink().IsOpen());
    const uint8_t engine[8] = {0x3C, 0x5A, 0x04, 0xD2, 0x00, 0x9C, 0xFF, 0x02};
    const std::vector<CanMessage> frames = {
        MakeFrame(0x101, 0, 0, 8,
                  {engine[0], engine[1], engine[2], engine[3], engine[4], engine[5], engine[6], engine[7]}),
        MakeFrame(0x300, 0, 0, 6, {0x02, 0x10, 0x0E, 0x38, 0xFF, 0x00}),
        MakeFrame(0x0CFE6CFE, 1, 0, 4, {0x10, 0x27, 0xE8, 0x03}),
        MakeFrame(0x555, 0, 0, 2, {0x01, 0x02}),
    };
    for (const CanMessage& m : frames)
        ASSERT_TRUE(pty.WriteFrame(m));
    ASSERT_TRUE(WaitFor([&] { return form->CanLink().GetRxPackages() == frames.size(); }));
    form->RxPackageTimerTimer();
    QTableView* table = panel->Table();
    ASSERT_TRUE(WaitFor([&] { return table->model()->rowCount() == int(frames.size()); }, 5000, true));
    const struct {
        const char* id;
        const char* message;
    } names[] = {{"101", "EngineData"}, {"300", "Battery"}, {"0CFE6CFE", "Wheels"}, {"555", ""}};
    for (const auto& n : names) {
        const int row = ShownRowOf(table, QString::fromLatin1(n.id));
        ASSERT_GE(row, 0) << n.id;
        EXPECT_EQ(table->model()->index(row, IdOverviewModel::kMessage).data().toString(),
                  QString::fromLatin1(n.message))
            << n.id;
    }
    EXPECT_EQ(table->model()->headerData(IdOverviewModel::kMessage, Qt::Horizontal).toString(),
              QStringLiteral("报文"));

    // EngineData, each value worked out from the bytes: Intel 16 bits; Motorola 12 bits whose
    // most significant bit is bit 7 of byte 2; signed Intel 16 bits; 2 bits of byte 7.
    table->setFocus();
    table->setCurrentIndex(table->model()->index(ShownRowOf(table, "101"), IdOverviewModel::kId));
    EXPECT_EQ(values->Note()->text(), QStringLiteral("EngineData"));
    EXPECT_EQ(Names(*values), (QStringList{"EngineSpeed", "OilTemp", "Torque", "State"}));
    const double speed = (engine[0] | engine[1] << 8) * 0.125;
    const double oil = (((engine[2] << 8) | engine[3]) >> 4) * 0.1 - 50;
    const double torque = int16_t(uint16_t(engine[5] | engine[6] << 8)) * 0.25;
    EXPECT_DOUBLE_EQ(Shown(*values, "EngineSpeed"), speed);
    EXPECT_NEAR(Shown(*values, "OilTemp"), oil, 1e-9);
    EXPECT_DOUBLE_EQ(Shown(*values, "Torque"), torque);
    EXPECT_EQ(Cells(values->Table(), 0), (QStringList{"EngineSpeed", QString::number(speed), "rpm", ""}));
    EXPECT_EQ(Cells(values->Table(), 3), (QStringList{"State", "2", "", "Running"}));

    // Battery with multiplexor value 2: Voltage2 and the plain Current, never Voltage1.
    table->setCurrentIndex(table->model()->index(ShownRowOf(table, "300"), IdOverviewModel::kId));
    EXPECT_EQ(Names(*values), (QStringList{"Cell", "Voltage2", "Current"}));
    EXPECT_DOUBLE_EQ(Shown(*values, "Voltage2"), 0x0E10 * 0.001);
    EXPECT_DOUBLE_EQ(Shown(*values, "Current"), int16_t(0xFF38) * 0.1);

    table->setCurrentIndex(table->model()->index(ShownRowOf(table, "0CFE6CFE"), IdOverviewModel::kId));
    EXPECT_DOUBLE_EQ(Shown(*values, "FrontLeft"), 10000 * 0.01);
    EXPECT_DOUBLE_EQ(Shown(*values, "FrontRight"), 1000 * 0.01);

    table->setCurrentIndex(table->model()->index(ShownRowOf(table, "555"), IdOverviewModel::kId));
    EXPECT_EQ(values->Note()->text(), QStringLiteral("使用中的DBC文件没有描述此ID的报文"));
    EXPECT_EQ(values->Table()->rowCount(), 0);

    // The selected row's next frames: the other multiplexor value, then a frame too short for the
    // message, each shown after the overview's refresh.
    table->setCurrentIndex(table->model()->index(ShownRowOf(table, "300"), IdOverviewModel::kId));
    ASSERT_TRUE(pty.WriteFrame(MakeFrame(0x300, 0, 0, 6, {0x01, 0xE8, 0x03, 0x0A, 0x00, 0x00})));
    ASSERT_TRUE(WaitFor(
        [&] {
            form->RxPackageTimerTimer();
            return Names(*values).contains(QStringLiteral("Voltage1"));
        },
        5000, true));
    EXPECT_EQ(Names(*values), (QStringList{"Cell", "Voltage1", "Current"}));
    EXPECT_DOUBLE_EQ(Shown(*values, "Voltage1"), 1000 * 0.001);
    EXPECT_DOUBLE_EQ(Shown(*values, "Current"), 10 * 0.1);
    ASSERT_TRUE(pty.WriteFrame(MakeFrame(0x300, 0, 0, 3, {0x01, 0x20, 0x4E})));
    ASSERT_TRUE(WaitFor(
        [&] {
            form->RxPackageTimerTimer();
            return values->Note()->text().contains(QStringLiteral("帧长3字节"));
        },
        5000, true));
    EXPECT_EQ(values->Note()->text(),
              QStringLiteral("Battery：帧长3字节，短于报文的6字节：只解码帧内的信号"));
    EXPECT_DOUBLE_EQ(Shown(*values, "Voltage1"), 20000 * 0.001);
    EXPECT_EQ(Cells(values->Table(), 2), (QStringList{"Current", "", "A", "帧内没有此信号的字节"}));

    // Files no longer in use: the names and values go with them.
    catalog.Set({});
    EXPECT_EQ(table->model()->index(ShownRowOf(table, "101"), IdOverviewModel::kMessage).data().toString(),
              QString());
    EXPECT_EQ(values->Note()->text(), QStringLiteral("使用中的DBC文件没有描述此ID的报文"));
    form->ClosePortClick();
}

}  // namespace
