// The port settings dialog: the list, the show step, "确定" and "取消".

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>

#include "AppFixture.h"
#include "CommSettingDlg.h"
#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "RtCom.h"

namespace {

// Each test starts from a stored port of /dev/varnel-stored at 57600, written before the window
// exists so the dialog loads it; the dialog and its two fields are looked up once here.
class CommSettingDlgTest : public AppFixture {
protected:
    void SetUp() override {
        StorePort(QStringLiteral("/dev/varnel-stored"), 57600);
        form = MakeForm();
        ASSERT_TRUE(form);
        dlg = &form->CommSettingDlg();
        ports = Find<QComboBox>(dlg, "ComboBoxPort");
        baud = Find<QLineEdit>(dlg, "EditBaudRate");
        ASSERT_TRUE(ports && baud);
    }
    // The stored settings, read through a query object of its own.
    PortSettings Stored() {
        // A separate query reads what the database holds, not what the dialog shows.
        ConfigQuery q(*form->Database());
        std::optional<PortSettings> s = ReadPortSettings(q);
        EXPECT_TRUE(s.has_value());
        // When no row exists, the EXPECT above fails and an empty record is returned so the test
        // can go on.
        return s.value_or(PortSettings{});
    }
    void Click(const char* name) { Find<QPushButton>(dlg, name)->click(); }
    void OpenSettings() {
        Action(*form, "ToolPortSettings")->trigger();
        ASSERT_TRUE(dlg->isVisible());
    }

    std::unique_ptr<TMainForm> form;
    TCommSettingDlg* dlg = nullptr;
    QComboBox* ports = nullptr;
    QLineEdit* baud = nullptr;
};

TEST_F(CommSettingDlgTest, DesignAndShowStepListTheSystemsPortsAndSelectTheStoredOne) {
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("串口配置"));
    EXPECT_EQ(dlg->size(), QSize(219, 118));
    EXPECT_TRUE(Find<QPushButton>(dlg, "cxButtonOK")->isDefault());
    EXPECT_EQ(Find<QPushButton>(dlg, "cxButtonOK")->text(), QStringLiteral("确定"));
    EXPECT_EQ(Find<QPushButton>(dlg, "cxButtonCancel")->text(), QStringLiteral("取消"));
    EXPECT_EQ(Find<QPushButton>(dlg, "ButtonRefresh")->text(), QStringLiteral("刷新"));
    // An accessibility client finds each field under its caption.
    const std::pair<QWidget*, QString> labelled[] = {{ports, QStringLiteral("串口号：")},
                                                     {baud, QStringLiteral("波特率：")}};
    // Each field must report exactly one Label relation, and that relation's name must be its
    // caption.
    for (const auto& [field, caption] : labelled) {
        QStringList labels;
        for (const auto& label : QAccessible::queryAccessibleInterface(field)->relations(QAccessible::Label))
            labels << label.first->text(QAccessible::Name);
        EXPECT_EQ(labels, QStringList{caption});
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(baud)->text(QAccessible::Name),
              QStringLiteral("波特率："));

    OpenSettings();
    EXPECT_TRUE(dlg->isModal());
    // No lister is installed here, so the expected list is the real system enumeration on this
    // machine.
    const std::vector<std::string> system = RT_COM::EnumComPorts();
    // The system's ports in their order, then the stored port that the system does not list.
    ASSERT_EQ(ports->count(), int(system.size()) + 1);
    for (size_t i = 0; i < system.size(); ++i)
        EXPECT_EQ(ports->itemText(int(i)), QString::fromStdString(system[i]));
    EXPECT_EQ(ports->currentText(), QStringLiteral("/dev/varnel-stored"));
    EXPECT_EQ(baud->text(), QStringLiteral("57600"));
    // Before any OK, SelectedPort and SelectedBaudRate already carry the values loaded from the
    // database.
    EXPECT_EQ(dlg->SelectedPort, QStringLiteral("/dev/varnel-stored"));
    EXPECT_EQ(dlg->SelectedBaudRate, 57600);

    // "刷新" refills the list without doubling it.
    Click("ButtonRefresh");
    // Still one more than the system list, so the refresh does not append the stored port a second
    // time.
    EXPECT_EQ(ports->count(), int(system.size()) + 1);
    Click("cxButtonCancel");
}

TEST_F(CommSettingDlgTest, ALongPathShowsWholeOnItsToolTipAndInTheOpenedList) {
    const QString longPath = QStringLiteral("/dev/serial/by-id/usb-Varnel_Adapter_0123456789-if00-port0");
    dlg->SetPortLister([&] { return std::vector<std::string>{"ttyUSB0", longPath.toStdString()}; });
    OpenSettings();
    Click("ButtonRefresh");
    // The dialog keeps its size; the list opens wide enough for its longest entry.
    EXPECT_EQ(dlg->size(), QSize(219, 118));
    // The dropdown view must be at least as wide as the long path's pixel advance in the view's
    // own font.
    EXPECT_GE(ports->view()->minimumWidth(), QFontMetrics(ports->view()->font()).horizontalAdvance(longPath));
    ports->setCurrentIndex(1);
    EXPECT_EQ(ports->toolTip(), longPath);
    // A typed path too.
    ports->setEditText(QStringLiteral("/tmp/varnel-sim"));
    EXPECT_EQ(ports->toolTip(), QStringLiteral("/tmp/varnel-sim"));
    Click("cxButtonCancel");
}

TEST_F(CommSettingDlgTest, AStoredPathOfAListedPortSelectsItsEntry) {
    const std::vector<std::string> system = RT_COM::EnumComPorts();
    // This test needs at least one real port, so it is skipped when the system lists none.
    if (system.empty()) GTEST_SKIP() << "this machine lists no serial port";
    const QString name = QString::fromStdString(system.back());
    {
        ConfigQuery q(*form->Database());
        // The stored path has a /dev/ prefix but the system list holds bare names; the dialog must
        // match them, so no extra entry is added and the bare name becomes current.
        WritePortSettings(q, QStringLiteral("/dev/") + name, 9600);
    }
    OpenSettings();
    EXPECT_EQ(ports->count(), int(system.size()));
    EXPECT_EQ(ports->currentText(), name);
    Click("cxButtonCancel");
}

TEST_F(CommSettingDlgTest, OkStoresTheTypedPortAndABaudRateThatIsNotANumberAs921600) {
    const struct {
        const char* port;
        const char* baudText;
        int32_t stored;
    } cases[] = {{"/dev/pts/77", "abc", 921600},     {"ttyUSB3", "115200", 115200}, {"ttyUSB4", "", 921600},
                 {"ttyUSB5", "99999999999", 921600}, {"ttyUSB6", "0x100", 921600},  {"ttyUSB7", "0250", 250}};
    // Baud text that is not a plain decimal int32 is stored as 921600: "abc", an empty field,
    // "99999999999" (beyond int32), and "0x100" all fall back, while "0250" is read as decimal
    // 250.
    for (const auto& c : cases) {
        // Each case reopens the dialog, so every OK runs against freshly loaded values.
        OpenSettings();
        ports->setEditText(QString::fromUtf8(c.port));
        baud->setText(QString::fromUtf8(c.baudText));
        Click("cxButtonOK");
        EXPECT_FALSE(dlg->isVisible()) << c.port;
        EXPECT_EQ(dlg->result(), QDialog::Accepted) << c.port;
        const PortSettings s = Stored();
        EXPECT_EQ(s.COM, QString::fromUtf8(c.port));
        EXPECT_EQ(s.BaudRate, c.stored) << c.baudText;
        EXPECT_EQ(dlg->SelectedPort, QString::fromUtf8(c.port));
        EXPECT_EQ(dlg->SelectedBaudRate, c.stored);
    }
    // None of these inputs, not even the fallbacks, raises a report.
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(CommSettingDlgTest, CancelStoresNothingAndKeepsTheLoadedValues) {
    OpenSettings();
    ports->setEditText(QStringLiteral("ttyUSB9"));
    baud->setText(QStringLiteral("1200"));
    Click("cxButtonCancel");
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    // Cancel leaves the Selected fields at the stored values, whatever was typed in the fields.
    EXPECT_EQ(dlg->SelectedPort, QStringLiteral("/dev/varnel-stored"));
    EXPECT_EQ(dlg->SelectedBaudRate, 57600);
    const PortSettings s = Stored();
    EXPECT_EQ(s.COM, QStringLiteral("/dev/varnel-stored"));
    EXPECT_EQ(s.BaudRate, 57600);
}

TEST_F(CommSettingDlgTest, OkWithNoPortReportsAnErrorKeepsTheDialogOpenAndStoresNothing) {
    OpenSettings();
    // Both the index and the edit text are cleared, so no port is chosen at all.
    ports->setCurrentIndex(-1);
    ports->setEditText(QString());
    baud->setText(QStringLiteral("1200"));
    Click("cxButtonOK");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, ScriptedPrompter::Kind::ErrorReport);
    // The program's own words are Chinese throughout, the detail too.
    for (const QString& words : {prompter.shown[0].text, prompter.shown[0].detail}) {
        EXPECT_FALSE(words.isEmpty());
        // Neither the message nor its detail may contain any Latin letter.
        EXPECT_FALSE(words.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << words.toStdString();
    }
    EXPECT_TRUE(dlg->isVisible());
    // The typed 1200 reaches neither the database nor SelectedBaudRate.
    EXPECT_EQ(Stored().BaudRate, 57600);
    EXPECT_EQ(dlg->SelectedBaudRate, 57600);
    Click("cxButtonCancel");
}

TEST_F(CommSettingDlgTest, WithNoStoredPortNoEntryIsSelectedAndOkStoresNothing) {
    // Two listed ports, whatever this machine has: the first one is what the box would pick.
    dlg->SetPortLister([] { return std::vector<std::string>{"ttyUSB0", "ttyUSB1"}; });
    // A port chosen before: its selection must not survive into a refresh without one.
    OpenSettings();
    // The first open selects the stored port, so the later checks show that a refresh drops that
    // selection.
    ASSERT_EQ(ports->currentText(), QStringLiteral("/dev/varnel-stored"));
    Click("cxButtonCancel");

    const struct {
        const char* name;
        const char* statement;  // what the settings row becomes
        const char* baudShown;
    } cases[] = {{"no row", "DELETE FROM VLConfig", "0"},
                 {"an empty port", "INSERT INTO VLConfig (COM, BaudRate) VALUES ('', '4800')", "4800"},
                 {"port number 0", "UPDATE VLConfig SET COM='0', BaudRate='9600'", "9600"},
                 {"a negative port number", "UPDATE VLConfig SET COM='-2', BaudRate='19200'", "19200"}};
    // The cases run in order on the same table: the delete empties it, the insert leaves one row,
    // and the two updates rewrite that row with port 0 and then -2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The row is changed through a raw query on the window's connection, bypassing the
            // settings writers.
            QSqlQuery change(form->Database()->Connection());
            ASSERT_TRUE(change.exec(QString::fromUtf8(c.statement)));
        }
        // A snapshot taken before OK, so the comparison after OK shows that nothing was written.
        const std::optional<PortSettings> before = [&] {
            ConfigQuery q(*form->Database());
            return ReadPortSettings(q);
        }();
        const size_t reports = prompter.shown.size();
        OpenSettings();
        EXPECT_EQ(ports->count(), 2);
        // Index -1 although two entries are listed: the box must not fall back to ttyUSB0.
        EXPECT_EQ(ports->currentIndex(), -1);
        EXPECT_TRUE(ports->currentText().isEmpty());
        // The baud field shows the row's rate even when the port is rejected, and 0 when there is
        // no row.
        EXPECT_EQ(baud->text(), QString::fromUtf8(c.baudShown));

        // "确定" with nothing selected: the standard error report, the dialog stays, nothing stored.
        Click("cxButtonOK");
        ASSERT_EQ(prompter.shown.size(), reports + 1);
        EXPECT_EQ(prompter.shown.back().kind, ScriptedPrompter::Kind::ErrorReport);
        EXPECT_TRUE(dlg->isVisible());
        ConfigQuery q(*form->Database());
        const std::optional<PortSettings> after = ReadPortSettings(q);
        // Row presence must match the snapshot, and when a row exists both of its fields must
        // match too.
        ASSERT_EQ(after.has_value(), before.has_value());
        if (after) {
            EXPECT_EQ(after->COM, before->COM);
            EXPECT_EQ(after->BaudRate, before->BaudRate);
        }
        // SelectedPort must not have picked up either listed entry.
        EXPECT_FALSE(dlg->SelectedPort.startsWith(QStringLiteral("ttyUSB")));
        Click("cxButtonCancel");
    }
}

TEST_F(CommSettingDlgTest, ADatabaseErrorOnOkIsReportedAndTheDialogStaysOpen) {
    OpenSettings();
    {
        // The table is dropped after the dialog has loaded its values, so only the write done by
        // OK fails.
        QSqlQuery drop(form->Database()->Connection());
        ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE VLConfig")));
    }
    ports->setEditText(QStringLiteral("ttyUSB1"));
    Click("cxButtonOK");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, ScriptedPrompter::Kind::ErrorReport);
    EXPECT_FALSE(prompter.shown[0].detail.isEmpty());
    EXPECT_TRUE(dlg->isVisible());
    // A failed write leaves SelectedPort at the loaded value.
    EXPECT_EQ(dlg->SelectedPort, QStringLiteral("/dev/varnel-stored"));
    Click("cxButtonCancel");

    // The settings command reads the table too: its failure is reported, nothing escapes.
    Action(*form, "MenuPortSettings")->trigger();
    // The menu command's failed read adds a second report, and no exception gets out of it.
    EXPECT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown.back().kind, ScriptedPrompter::Kind::ErrorReport);
}

}  // namespace
