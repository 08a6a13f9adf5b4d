// The adapter choice of the port settings dialog: what each kind shows, what "确定" stores for
// each kind, and what the open command is then given.

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <set>

#include "AppFixture.h"
#include "CommSettingDlg.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "SlcanLink.h"

namespace {

// Every control of the dialog, top to bottom as the keyboard reaches them.
const char* const kControls[] = {"ComboBoxAdapter",    "ComboBoxPort", "ComboBoxCanInterface",
                                 "ButtonRefresh",      "EditBaudRate", "ComboBoxCanBitrate",
                                 "CheckBoxListenOnly", "cxButtonOK",   "cxButtonCancel"};

// Each test builds a fresh main form whose dialog lists two fixed serial ports and two fixed CAN
// interfaces, so the list contents and counts checked below come from these stubs and not from the
// machine's devices.
class AdapterChoiceTest : public AppFixture {
protected:
    void SetUp() override {
        // A serial port is stored before the form is made, so the workspace has a port record but
        // no adapter record when the dialog first opens.
        StorePort(QStringLiteral("/dev/varnel-stored"), 57600);
        form = MakeForm();
        ASSERT_TRUE(form);
        dlg = &form->CommSettingDlg();
        dlg->SetPortLister([] { return std::vector<std::string>{"ttyUSB0", "ttyACM0"}; });
        // The interface lister counts its calls in interfaceListings, which the rate test reads to
        // prove that ButtonRefresh lists again; only the first entry has a description, and it
        // later appears as that item's tooltip.
        dlg->SetCanInterfaceLister([this] {
            ++interfaceListings;
            return std::vector<CanInterfaceEntry>{
                {QStringLiteral("socketcan:can0"), QStringLiteral("PCAN-USB")},
                {QStringLiteral("virtualcan:can1"), QString()}};
        });
        // Controls are looked up by object name; the assertion below ends setup before any null
        // pointer is used if one is missing.
        adapters = Find<QComboBox>(dlg, "ComboBoxAdapter");
        ports = Find<QComboBox>(dlg, "ComboBoxPort");
        interfaces = Find<QComboBox>(dlg, "ComboBoxCanInterface");
        bitrates = Find<QComboBox>(dlg, "ComboBoxCanBitrate");
        listenOnly = Find<QCheckBox>(dlg, "CheckBoxListenOnly");
        baud = Find<QLineEdit>(dlg, "EditBaudRate");
        ASSERT_TRUE(adapters && ports && interfaces && bitrates && listenOnly && baud);
    }
    // Opens the dialog through the main form's action, as the user does; a failed assertion here
    // ends only this helper, and the calling test goes on.
    void OpenSettings() {
        Action(*form, "ToolPortSettings")->trigger();
        ASSERT_TRUE(dlg->isVisible());
    }
    void Click(const char* name) { Find<QPushButton>(dlg, name)->click(); }
    // Picks the kind by the int value held as item data, not by position; findData gives -1 for a
    // kind that is not listed, and index -1 clears the current item.
    void Choose(AdapterKind kind) { adapters->setCurrentIndex(adapters->findData(static_cast<int>(kind))); }
    // With no current item the data is invalid and toInt gives 0, the value the stored cases below
    // pair with AdapterKind::Package.
    AdapterKind Shown() { return static_cast<AdapterKind>(adapters->currentData().toInt()); }
    // Looks the rate up among the current list's item data, so a rate missing from the shown
    // kind's list fails the test with that rate named instead of choosing a wrong entry.
    void ChooseBitrate(uint32_t bitrate) {
        const int i = bitrates->findData(bitrate);
        ASSERT_GE(i, 0) << bitrate;
        bitrates->setCurrentIndex(i);
    }
    // For the CanBus list the system entry carries 0, as the rate test checks.
    uint32_t ShownBitrate() { return bitrates->currentData().toUInt(); }
    static QStringList Entries(const QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    // Reads back what the dialog wrote through a fresh query; a missing record is a non-fatal
    // failure that yields default settings, so the field comparisons after it still run and
    // report.
    AdapterSettings StoredAdapter() {
        ConfigQuery q(*form->Database());
        const std::optional<AdapterSettings> s = ReadAdapterSettings(q);
        EXPECT_TRUE(s.has_value());
        return s.value_or(AdapterSettings{});
    }
    // Same reading for the serial port record, which the CAN kinds must leave as it was stored.
    PortSettings StoredPort() {
        ConfigQuery q(*form->Database());
        const std::optional<PortSettings> s = ReadPortSettings(q);
        EXPECT_TRUE(s.has_value());
        return s.value_or(PortSettings{});
    }

    std::unique_ptr<TMainForm> form;
    TCommSettingDlg* dlg = nullptr;
    QComboBox* adapters = nullptr;
    QComboBox* ports = nullptr;
    QComboBox* interfaces = nullptr;
    QComboBox* bitrates = nullptr;
    QCheckBox* listenOnly = nullptr;
    QLineEdit* baud = nullptr;
    // Counts calls of the interface lister installed in SetUp.
    int interfaceListings = 0;
};

TEST_F(AdapterChoiceTest, EachKindShowsItsOwnControlsAndThePackageAdapterTheSerialPortAlone) {
    OpenSettings();
    // A workspace from before the choice opens the package adapter.
    EXPECT_EQ(Shown(), AdapterKind::Package);
    EXPECT_EQ(Entries(adapters), (QStringList{QStringLiteral("串口CAN适配器"), QStringLiteral("SLCAN"),
                                              QStringLiteral("SocketCAN / Qt SerialBus")}));
    // The first and last cases share this set, so going back to Package must restore exactly the
    // same controls.
    const std::set<std::string> serialPort = {"ComboBoxAdapter", "ComboBoxPort", "ButtonRefresh",
                                              "EditBaudRate",    "cxButtonOK",   "cxButtonCancel"};
    // Each case is a kind, the object names that must be visible for it, and the captions its
    // visible labels must carry.
    const struct {
        AdapterKind kind;
        std::set<std::string> shown;
        QStringList captions;
    } cases[] = {
        {AdapterKind::Package,
         serialPort,
         {QStringLiteral("适配器："), QStringLiteral("串口号："), QStringLiteral("波特率：")}},
        {AdapterKind::Slcan,
         {"ComboBoxAdapter", "ComboBoxPort", "ButtonRefresh", "EditBaudRate", "ComboBoxCanBitrate",
          "CheckBoxListenOnly", "cxButtonOK", "cxButtonCancel"},
         {QStringLiteral("适配器："), QStringLiteral("串口号："), QStringLiteral("波特率："),
          QStringLiteral("CAN波特率：")}},
        {AdapterKind::CanBus,
         {"ComboBoxAdapter", "ComboBoxCanInterface", "ButtonRefresh", "ComboBoxCanBitrate",
          "CheckBoxListenOnly", "cxButtonOK", "cxButtonCancel"},
         {QStringLiteral("适配器："), QStringLiteral("CAN接口："), QStringLiteral("CAN波特率：")}},
        // And back: exactly the serial port's dialog again.
        {AdapterKind::Package,
         serialPort,
         {QStringLiteral("适配器："), QStringLiteral("串口号："), QStringLiteral("波特率：")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Choose(c.kind);
        if (c.kind == AdapterKind::Package) {
            // The exact size is checked each time Package is chosen, including the return, so the
            // dialog must shrink back after showing a CAN kind's extra rows.
            EXPECT_EQ(dlg->size(), QSize(219, 118));
        }

        std::vector<QWidget*> shown;
        for (const char* name : kControls) {
            QWidget* control = Find<QWidget>(dlg, name);
            // isVisibleTo judges visibility against the dialog alone; every control in kControls
            // must be shown exactly when its name is in the case's set.
            EXPECT_EQ(control->isVisibleTo(dlg), c.shown.count(name) == 1) << name;
            if (!control->isVisibleTo(dlg)) continue;
            shown.push_back(control);
            // A shown control without Tab focus would drop out of the focus-order check further
            // down.
            EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus) << name;
        }
        // Each shown field carries its caption; the check box its own text.
        QStringList captions;
        // Hidden labels are skipped; each visible label needs a visible buddy, and that buddy's
        // accessible Label relations must be exactly this one label, so a field with two captions
        // fails.
        for (QLabel* label : dlg->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(dlg)) continue;
            captions << label->text();
            ASSERT_TRUE(label->buddy() && label->buddy()->isVisibleTo(dlg)) << label->text().toStdString();
            QStringList labels;
            for (const auto& relation :
                 QAccessible::queryAccessibleInterface(label->buddy())->relations(QAccessible::Label))
                labels << relation.first->text(QAccessible::Name);
            EXPECT_EQ(labels, QStringList{label->text()});
            shown.push_back(label);
        }
        // Both lists are sorted because findChildren gives no layout order.
        captions.sort();
        QStringList expected = c.captions;
        expected.sort();
        EXPECT_EQ(captions, expected);
        if (listenOnly->isVisibleTo(dlg)) {
            EXPECT_EQ(QAccessible::queryAccessibleInterface(listenOnly)->text(QAccessible::Name),
                      QStringLiteral("只听模式"));
        }
        // Nothing shown overlaps or stands outside the dialog.
        for (size_t i = 0; i < shown.size(); ++i) {
            // Geometry is in parent coordinates, so comparing with the dialog's rect fits widgets
            // whose parent is the dialog itself.
            EXPECT_TRUE(dlg->rect().contains(shown[i]->geometry())) << shown[i]->objectName().toStdString();
            // Each pair i < j is checked once for overlap among the shown controls and labels.
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << shown[i]->objectName().toStdString() << " " << shown[j]->objectName().toStdString();
        }
        // Tab goes through the shown controls from top to bottom.
        std::vector<std::string> order;
        // Walks the focus ring from the adapter box until it comes back, keeping only visible
        // controls named in the case; the expected order is kControls filtered by the same set.
        QWidget* w = adapters;
        do {
            if (w->isVisibleTo(dlg) && c.shown.count(w->objectName().toStdString()))
                order.push_back(w->objectName().toStdString());
            w = w->nextInFocusChain();
        } while (w != adapters);
        std::vector<std::string> expectedOrder;
        for (const char* name : kControls)
            if (c.shown.count(name)) expectedOrder.push_back(name);
        EXPECT_EQ(order, expectedOrder);
    }
    Click("cxButtonCancel");
}

// CanBus offers a system entry with value 0 before the bus rates, while SLCAN offers the rates
// alone and defaults to 500000.
TEST_F(AdapterChoiceTest, TheBitRateListsOfferTheBusRatesAndEachKindKeepsItsOwnRateWhileOpen) {
    OpenSettings();
    const QStringList rates = {
        QStringLiteral("10 kbit/s"),  QStringLiteral("20 kbit/s"),  QStringLiteral("50 kbit/s"),
        QStringLiteral("100 kbit/s"), QStringLiteral("125 kbit/s"), QStringLiteral("250 kbit/s"),
        QStringLiteral("500 kbit/s"), QStringLiteral("800 kbit/s"), QStringLiteral("1 Mbit/s")};
    Choose(AdapterKind::CanBus);
    EXPECT_EQ(Entries(bitrates), QStringList{QStringLiteral("系统设置")} + rates);
    EXPECT_EQ(bitrates->currentText(), QStringLiteral("系统设置"));
    EXPECT_EQ(ShownBitrate(), 0u);
    // SLCAN must be told a rate: 500 kbit/s unless one was chosen.
    Choose(AdapterKind::Slcan);
    EXPECT_EQ(Entries(bitrates), rates);
    EXPECT_EQ(ShownBitrate(), 500000u);
    // SLCAN picks 125000, a detour through Package leads to CanBus still on its system entry,
    // CanBus picks 1000000, and SLCAN then shows 125000 again: the two kinds hold their rates side
    // by side while the dialog is open.
    ChooseBitrate(125000);
    Choose(AdapterKind::Package);
    Choose(AdapterKind::CanBus);
    // The CAN interface was left to the system a moment ago: SLCAN's rate is not carried over.
    EXPECT_EQ(bitrates->currentText(), QStringLiteral("系统设置"));
    ChooseBitrate(1000000);
    Choose(AdapterKind::Slcan);
    EXPECT_EQ(ShownBitrate(), 125000u);
    // "刷新" refills the lists and keeps the choice being made, the other kind's rate too.
    const int listings = interfaceListings;
    Click("ButtonRefresh");
    EXPECT_EQ(interfaceListings, listings + 1);
    EXPECT_EQ(Shown(), AdapterKind::Slcan);
    EXPECT_EQ(ShownBitrate(), 125000u);
    Choose(AdapterKind::CanBus);
    EXPECT_EQ(ShownBitrate(), 1000000u);
    // The description from the lister's first entry becomes the tooltip of item 0.
    EXPECT_EQ(interfaces->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("PCAN-USB"));
    // The drop-downs open as wide as their longest entry.
    for (const QComboBox* box : {adapters, bitrates, interfaces}) {
        int widest = 0;
        for (const QString& text : Entries(box))
            widest = std::max(widest, QFontMetrics(box->view()->font()).horizontalAdvance(text));
        EXPECT_GE(box->view()->minimumWidth(), widest) << box->objectName().toStdString();
    }
    Click("cxButtonCancel");

    // A stored rate that is no entry is shown as it is.
    {
        ConfigQuery q(*form->Database());
        // 83333 is not one of the list's entries; the dialog shows it in the BitrateText form and
        // reports it from SelectedAdapter before any OK.
        WriteAdapterSettings(q, {static_cast<int32_t>(AdapterKind::Slcan), 83333, false, QString()});
    }
    OpenSettings();
    EXPECT_EQ(Shown(), AdapterKind::Slcan);
    EXPECT_EQ(bitrates->currentText(), QStringLiteral("83333 bit/s"));
    EXPECT_EQ(dlg->SelectedAdapter().Bitrate, 83333u);
    Click("cxButtonCancel");
}

// The four cases run in order on one fixture, each starting from what the case before stored: the
// CanBus cases expect the port and baud stored by the SLCAN case, and the Package case keeps the
// interface typed in the case before.
TEST_F(AdapterChoiceTest, OkStoresEachKindWithThePortAndTheShowStepLoadsItBack) {
    const QString typed = QStringLiteral("virtualcan:tcp://127.0.0.1:35468/can0");
    const struct {
        const char* what;
        AdapterKind kind;
        // nullptr for port and baud leaves those fields as the dialog shows them.
        const char* port;  // typed; nullptr: left as shown
        const char* baud;
        uint32_t bitrate;
        bool listenOnly;
        QString iface;  // chosen or typed; empty: left as shown
        AdapterSettings stored;
        const char* storedPort;
        int32_t storedBaud;
        // What the open command receives; for CanBus the interface text is split at its first
        // colon into plugin and name.
        AdapterDesc opened;
    } cases[] = {
        {"SLCAN",
         AdapterKind::Slcan,
         "/dev/ttyACM7",
         "115200",
         250000,
         true,
         {},
         {1, 250000, true, QString()},
         "/dev/ttyACM7",
         115200,
         {AdapterKind::Slcan, "/dev/ttyACM7", 115200, 250000, true, "", ""}},
        // The serial port is not shown and stays as stored.
        {"a listed interface",
         AdapterKind::CanBus,
         nullptr,
         nullptr,
         0,
         false,
         QStringLiteral("socketcan:can0"),
         {2, 0, false, QStringLiteral("socketcan:can0")},
         "/dev/ttyACM7",
         115200,
         {AdapterKind::CanBus, "", 115200, 0, false, "socketcan", "can0"}},
        {"a typed interface",
         AdapterKind::CanBus,
         nullptr,
         nullptr,
         1000000,
         true,
         typed,
         {2, 1000000, true, typed},
         "/dev/ttyACM7",
         115200,
         {AdapterKind::CanBus, "", 115200, 1000000, true, "virtualcan", "tcp://127.0.0.1:35468/can0"}},
        // The package adapter keeps the CAN settings for later but opens without them.
        {"the package adapter",
         AdapterKind::Package,
         "ttyUSB3",
         "9600",
         1000000,
         true,
         {},
         {0, 1000000, true, typed},
         "ttyUSB3",
         9600,
         {AdapterKind::Package, "ttyUSB3", 9600, 0, false, "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenSettings();
        Choose(c.kind);
        if (c.port) ports->setEditText(QString::fromUtf8(c.port));
        if (c.baud) baud->setText(QString::fromUtf8(c.baud));
        // Package hides the CAN controls, so they are left as they stand, and the stored CAN
        // values are those kept from earlier cases.
        if (c.kind != AdapterKind::Package) {
            ChooseBitrate(c.bitrate);
            listenOnly->setChecked(c.listenOnly);
        }
        // Typing the text selects the interface; for socketcan:can0 it matches a listed entry.
        if (!c.iface.isEmpty()) interfaces->setEditText(c.iface);
        Click("cxButtonOK");
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        // A successful OK shows no message.
        EXPECT_TRUE(prompter.shown.empty());

        const AdapterSettings stored = StoredAdapter();
        EXPECT_EQ(stored.Adapter, c.stored.Adapter);
        EXPECT_EQ(stored.CanBitrate, c.stored.CanBitrate);
        EXPECT_EQ(stored.ListenOnly, c.stored.ListenOnly);
        EXPECT_EQ(stored.CanInterface, c.stored.CanInterface);
        EXPECT_EQ(StoredPort().COM, QString::fromUtf8(c.storedPort));
        EXPECT_EQ(StoredPort().BaudRate, c.storedBaud);

        const AdapterDesc opened = dlg->SelectedAdapter();
        EXPECT_EQ(opened.Kind, c.opened.Kind);
        EXPECT_EQ(opened.Port, c.opened.Port);
        // BaudRate is compared only for the serial kinds; the CanBus expectations carry 115200 but
        // it is not checked.
        if (c.kind != AdapterKind::CanBus) {
            EXPECT_EQ(opened.BaudRate, c.opened.BaudRate);
        }
        EXPECT_EQ(opened.Bitrate, c.opened.Bitrate);
        EXPECT_EQ(opened.ListenOnly, c.opened.ListenOnly);
        EXPECT_EQ(opened.Plugin, c.opened.Plugin);
        EXPECT_EQ(opened.Interface, c.opened.Interface);

        // Shown again from the file, whatever the controls held.
        Choose(AdapterKind::Package);
        interfaces->setEditText(QString());
        OpenSettings();
        EXPECT_EQ(Shown(), c.kind);
        EXPECT_EQ(ports->currentText(), QString::fromUtf8(c.storedPort));
        EXPECT_EQ(baud->text(), QString::number(c.storedBaud));
        EXPECT_EQ(ShownBitrate(), c.stored.CanBitrate);
        EXPECT_EQ(listenOnly->isChecked(), c.stored.ListenOnly);
        EXPECT_EQ(interfaces->currentText(), c.stored.CanInterface);
        // The stored interface stands in the list even when the system does not list it.
        EXPECT_EQ(interfaces->count(), c.stored.CanInterface == typed ? 3 : 2);
        Click("cxButtonCancel");
    }
}

// After CanBus is stored, SLCAN starts again from its default rate, neither from the 250000 it had
// before nor from a rate chosen in a cancelled visit.
TEST_F(AdapterChoiceTest, AKindChosenAnewStartsFromItsDefaultRateAndOkStoresTheOneShown) {
    {
        ConfigQuery q(*form->Database());
        // SLCAN at 250000 is written straight to the database, so the first open shows that rate.
        WriteAdapterSettings(q, {static_cast<int32_t>(AdapterKind::Slcan), 250000, false, QString()});
    }
    OpenSettings();
    EXPECT_EQ(ShownBitrate(), 250000u);
    Choose(AdapterKind::CanBus);
    EXPECT_EQ(bitrates->currentText(), QStringLiteral("系统设置"));
    interfaces->setEditText(QStringLiteral("socketcan:can0"));
    Click("cxButtonOK");
    ASSERT_FALSE(dlg->isVisible());
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(StoredAdapter().Adapter, static_cast<int32_t>(AdapterKind::CanBus));
    // The system entry stores and opens with rate 0.
    EXPECT_EQ(StoredAdapter().CanBitrate, 0u);
    EXPECT_EQ(dlg->SelectedAdapter().Bitrate, 0u);

    // Opened again, only the stored kind has a rate of its own: SLCAN starts from its default,
    // not from the 250 kbit/s it had before, nor from what a cancelled visit chose for it.
    OpenSettings();
    Choose(AdapterKind::Slcan);
    EXPECT_EQ(ShownBitrate(), SlcanLink::kDefaultBitrate);
    ChooseBitrate(20000);
    Click("cxButtonCancel");
    OpenSettings();
    EXPECT_EQ(Shown(), AdapterKind::CanBus);
    EXPECT_EQ(bitrates->currentText(), QStringLiteral("系统设置"));
    Choose(AdapterKind::Slcan);
    EXPECT_EQ(ShownBitrate(), SlcanLink::kDefaultBitrate);
    Click("cxButtonCancel");
}

TEST_F(AdapterChoiceTest, OkWithNoInterfaceReportsInChineseKeepsTheDialogOpenAndStoresNothing) {
    // Both an empty text and one of only spaces count as no interface.
    for (const QString& text : {QString(), QStringLiteral("   ")}) {
        OpenSettings();
        Choose(AdapterKind::CanBus);
        // Clearing the current index first leaves no listed entry chosen behind the typed text.
        interfaces->setCurrentIndex(-1);
        interfaces->setEditText(text);
        const size_t reports = prompter.shown.size();
        Click("cxButtonOK");
        ASSERT_EQ(prompter.shown.size(), reports + 1);
        const ScriptedPrompter::Shown& report = prompter.shown.back();
        EXPECT_EQ(report.kind, ScriptedPrompter::Kind::ErrorReport);
        EXPECT_EQ(report.detail, QStringLiteral("请在列表中选择一个CAN接口，或输入接口名称。"));
        // Chinese words; "CAN" is the bus's own name.
        for (QString words : {report.text, report.detail}) {
            EXPECT_FALSE(
                words.remove(QStringLiteral("CAN")).contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
                << words.toStdString();
        }
        EXPECT_TRUE(dlg->isVisible());
        // Setup stored only a port, so an adapter value of 0 and SelectedKind still Package show
        // that the refused OK stored and chose nothing.
        EXPECT_EQ(StoredAdapter().Adapter, 0);
        EXPECT_EQ(dlg->SelectedKind, AdapterKind::Package);
        Click("cxButtonCancel");
    }
}

// A rate uses the largest unit it fills exactly: 1500000 is not a whole number of Mbit/s and so
// becomes 1500 kbit/s, and 83333 is not a whole number of kbit/s and so stays in bit/s.
TEST(BitrateText, NamesTheRateInItsLargestWholeUnit) {
    const struct {
        uint32_t bitrate;
        const char* text;
    } cases[] = {{10000, "10 kbit/s"},  {125000, "125 kbit/s"}, {1000000, "1 Mbit/s"},
                 {2000000, "2 Mbit/s"}, {83333, "83333 bit/s"}, {1500000, "1500 kbit/s"}};
    for (const auto& c : cases)
        EXPECT_EQ(TCommSettingDlg::BitrateText(c.bitrate), QString::fromUtf8(c.text)) << c.bitrate;
}

// Surrounding spaces are trimmed, the split is at the first colon so later colons stay in the
// name, and text without a colon gets the socketcan plugin.
TEST(SplitInterface, SplitsAtTheFirstColonAndTakesABareNameAsSocketCan) {
    const struct {
        const char* text;
        const char* plugin;
        const char* name;
    } cases[] = {{"socketcan:can0", "socketcan", "can0"},
                 {" virtualcan:tcp://host:35468/can0 ", "virtualcan", "tcp://host:35468/can0"},
                 {"can1", "socketcan", "can1"},
                 {"peakcan:usb0", "peakcan", "usb0"}};
    for (const auto& c : cases) {
        std::string plugin, name;
        TCommSettingDlg::SplitInterface(QString::fromUtf8(c.text), &plugin, &name);
        EXPECT_EQ(plugin, c.plugin) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
    }
}

}  // namespace
