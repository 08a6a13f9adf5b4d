/*
 * Writes page definitions into data.mdb with plain SQL, builds the whole transmit area from that
 * file, and checks the result. The checks cover tabs, the page menu, each page's send-control box,
 * grid columns, stored rows, the bytes sent, and keyboard and accessibility behaviour.
 * WriteTxPages returns the page ids that the tests use to read stored rows back, and Build then
 * constructs the TxArea, builds its pages and shows it. Frames go either to a RecordingSender that
 * keeps them or, in the packing test, through RT_CAN on a pseudo-terminal so the encoded bytes can
 * be read back. A ScriptedPrompter records every report, and several tests end by requiring it to
 * be empty.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QSqlQuery>
#include <QToolButton>

#include "ConfigQuery.h"
#include "GridRowIndicator.h"
#include "GroupColumns.h"
#include "LinkSender.h"
#include "PtyPair.h"
#include "RtCan.h"
#include "SendEngine.h"
#include "TestFrames.h"
#include "TxGridPanel.h"
#include "TxPage.h"
#include "TxPageMenu.h"
#include "TxTestSupport.h"
#include "TxUiSupport.h"

namespace {
// Pages written into data.mdb with plain SQL, then the transmit area built from it.
class TxPagesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The area is destroyed before the database it was built on is closed.
    void TearDown() override {
        area.reset();
        if (db) db->Close();
    }
    // Opens data.mdb in the temporary directory and keeps it in db for Build and Stored.
    void Open() {
        QString error;
        db = ConfigDatabase::OpenConfigDatabase(dir.filePath("data.mdb"), &error);
        ASSERT_TRUE(db) << error.toStdString();
    }
    // Returns the page ids in the order of the definitions, so ids[0] is the first page written.
    std::vector<int64_t> WritePages(const std::vector<TxPageDef>& pages) {
        Open();
        return WriteTxPages(*db, pages);
    }
    // Build reuses a database that is already open, so BuildTxPages reads the pages written
    // before. The resize and show give the views real geometry, which the painting, focus and key
    // tests rely on.
    void Build(CanSender& sender) {
        if (!db) Open();
        area = std::make_unique<TxArea>(db.get(), sender, pending, prompter);
        area->BuildTxPages();
        area->resize(900, 320);
        area->show();
    }
    // Destroying the area and building it again over the same file gives the state after a
    // restart.
    void Restart(CanSender& sender) {
        area.reset();
        Build(sender);
    }
    // Tab 0 is the basic page, written pages follow from tab 1 on, and the new-page tab is last.
    TxPage* Tab(int i) { return area->Page(i); }
    TxGridModel* Grid(int i) { return Tab(i)->Model(); }
    std::vector<StoredTxRecord> Stored(int64_t pageId) {
        ConfigQuery q(*db);
        return LoadTxRecords(q, int32_t(pageId));
    }
    // Appends a row through the navigator and types the field values into the cells.
    void AddRow(int tab, const std::vector<QString>& values, bool ticked = true, const QString& delay = "0") {
        TxGridPanel* panel = Tab(tab)->Panel();
        // Appending through the panel fills in the page's defaults, such as its identifier in
        // column 2, before any value is typed.
        panel->AppendRow();
        TxGridModel* g = Grid(tab);
        const int r = g->RowCount() - 1;
        for (size_t k = 0; k < values.size(); ++k)
            EXPECT_TRUE(g->setData(g->index(r, GroupColumn::kFirstField + int(k)), values[k]));
        g->setData(g->index(r, g->DelayColumn()), delay);
        if (ticked) g->setData(g->index(r, 1), Qt::Checked, Qt::CheckStateRole);
    }
    // Lists the page menu as "text=number", with "-" for a separator. One comparison then checks
    // both the order of the entries and each entry's page number.
    QStringList MenuEntries() {
        QStringList out;
        for (QAction* a : area->N21()->actions())
            out << (a->isSeparator() ? QStringLiteral("-")
                                     : a->text() + QLatin1Char('=') + QString::number(TxPageMenu::Number(a)));
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<ConfigDatabase> db;
    // This counter is handed to the area; the engine test shows one sent remote frame raising it
    // to 1.
    int32_t pending = 0;
    ScriptedPrompter prompter;
    RecordingSender recorder;
    std::unique_ptr<TxArea> area;
};

// kEngine has identifier 123, a u16 on bytes 0 and 1, and a u8 on byte 2. kGear has a single u8 on
// byte 0.
const TxPageDef kEngine = {"Engine", "123", {{"speed", "u16", "0,1"}, {"mode", "u8", "2"}}};
const TxPageDef kGear = {"Gear", "18FF50E5", {{"g", "u8", "0"}}};

TEST_F(TxPagesTest, WithoutPagesTheAreaHasTheBasicPageAndTheNewPageTab) {
    Build(recorder);
    QTabWidget* pages = area->PageControl();
    // With no stored pages there are only the basic page and the new-page tab.
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->widget(1)->objectName(), "TxNew");
    // The new-page tab's text is blanks only. Its grid has no columns and shows an empty-grid text
    // instead.
    EXPECT_EQ(pages->tabText(1), "     ");
    GridView* grid = Tab(1)->View();
    EXPECT_EQ(grid->EmptyText(), "新页面");
    EXPECT_EQ(Grid(1)->columnCount(), 0);
    for (QToolButton* b : Tab(1)->Panel()->findChildren<QToolButton*>())
        EXPECT_FALSE(b->isVisibleTo(area.get())) << b->objectName().toStdString();
    // The menu holds only the new-page entry, numbered 0, and a separator.
    EXPECT_EQ(MenuEntries(), (QStringList{"新建=0", "-"}));
    // Only the basic page has a send control.
    EXPECT_EQ(area->Engine().SendControls.size(), 1u);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TxPagesTest, TwoPagesLoadAsTabsWithTheirMenuEntriesBoxesAndColumns) {
    const auto ids = WritePages({kEngine, kGear});
    Build(recorder);
    QTabWidget* pages = area->PageControl();
    // There are four tabs: the basic page, Engine, Gear and the new-page tab.
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(1), "Engine");
    EXPECT_EQ(pages->widget(1)->objectName(), "TxEngine");
    EXPECT_EQ(pages->tabText(2), "Gear");
    EXPECT_EQ(pages->widget(3)->objectName(), "TxNew");
    // Written pages get menu numbers 0 and 1 in order, and the new-page entry takes the next
    // number, 2.
    EXPECT_EQ(MenuEntries(), (QStringList{"新建=2", "-", "Engine=0", "Gear=1"}));
    for (QAction* a : area->N21()->actions())
        EXPECT_FALSE(a->isEnabled() && !a->isSeparator());  // no editor yet: not available

    // There is one send control for the basic page and one for each written page.
    ASSERT_EQ(area->Engine().SendControls.size(), 3u);
    EXPECT_EQ(area->Engine().SendControls[1]->Page, pages->widget(1));
    EXPECT_EQ(Tab(1)->PageId(), ids[0]);
    // Grid object names follow the page's menu number (0 for Engine), not its tab index (1).
    EXPECT_EQ(Grid(1)->objectName(), "TxPage0TableView");
    EXPECT_EQ(Grid(2)->objectName(), "TxPage1TableView");

    // The box: names from the tab's name, texts, the frame boxes and the tab order.
    struct Control {
        const char* suffix;
        const char* text;
    };
    const Control controls[] = {{"cxButtonSend", "发送"},           {"cxCheckBoxAutoSend", "定时发送"},
                                {"cxMaskEditSendInterval", "1000"}, {"cxLabelSendInterval", "发送间隔"},
                                {"cxLabelSendIntervalUnit", "ms"},  {"cxLabelFormat", "帧格式"},
                                {"cxLabelType", "帧类型"},          {"cxComboBoxFormat", "扩展帧"},
                                {"cxComboBoxType", "数据帧"}};
    // Control names are "Tx", then the page name, then a fixed suffix.
    auto* box = area->findChild<QGroupBox*>("TxEnginecxGroupBox");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title(), "发送控制");
    for (const Control& c : controls) {
        QWidget* w = box->findChild<QWidget*>(QStringLiteral("TxEngine") + c.suffix);
        ASSERT_TRUE(w) << c.suffix;
        // Labels, buttons and line edits are compared by their text property, and a combo box by
        // its current text.
        QString text = w->property("text").toString();
        if (auto* combo = qobject_cast<QComboBox*>(w)) text = combo->currentText();
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.suffix;
    }
    // The port is not open yet, so the send button is disabled. The add-page test shows the button
    // enabled once SetPortOpen(true) has run.
    EXPECT_FALSE(box->findChild<QWidget*>("TxEnginecxButtonSend")->isEnabled());
    EXPECT_EQ(box->findChild<QComboBox*>("TxEnginecxComboBoxFormat")->count(), 2);
    QWidget* w = box->findChild<QWidget*>("TxEnginecxButtonSend");
    QStringList order;
    // Walks the focus chain from the send button and skips widgets outside the box or without
    // focus. This collects the next four focusable controls in tab order.
    for (int i = 0; i < 4; ++i) {
        w = w->nextInFocusChain();
        while (!box->isAncestorOf(w) || w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
        order << w->objectName();
    }
    EXPECT_EQ(order, (QStringList{"TxEnginecxCheckBoxAutoSend", "TxEnginecxMaskEditSendInterval",
                                  "TxEnginecxComboBoxFormat", "TxEnginecxComboBoxType"}));
    EXPECT_TRUE(area->findChild<QTimer*>("TxEngineAutoSendTimer"));

    // Columns: captions, hidden ones, plain identifier text, shared widths.
    const auto& columns = Grid(1)->Columns();
    QStringList captions;
    for (const TxColumnSpec& c : columns)
        captions << c.caption;
    // There are eight columns: id, check, identifier, the two fields, remark, delay and one more
    // column. Only columns 0 and 7 are hidden.
    EXPECT_EQ(captions, (QStringList{"数据库(Data)ID", "选中", "ID(16进制)", "speed", "mode", "备注", "延时",
                                     "流逝时间"}));
    // Component names count over all columns, so column 4 gives TxPage4TableViewColumn.
    EXPECT_EQ(columns[4].componentName, "TxPage4TableViewColumn");
    GridView* view = Tab(1)->View();
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(view->isColumnHidden(c), c == 0 || c == 7) << c;
        EXPECT_EQ(view->horizontalHeader()->sectionResizeMode(c), QHeaderView::Stretch) << c;
    }
    // setData on a row that does not exist is refused.
    EXPECT_TRUE(Grid(1)->setData(Grid(1)->index(0, 0), "x") == false);  // no rows yet
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TxPagesTest, ANewRowTakesThePagesIdentifierAndIsStoredAsAnExtendedEightByteDataFrame) {
    const auto ids = WritePages({kGear});
    Build(recorder);
    Tab(1)->Panel()->AppendRow();
    ASSERT_EQ(Grid(1)->RowCount(), 1);
    // A new row takes its identifier from the page definition, unchecked and with delay 0.
    EXPECT_EQ(Grid(1)->CellText(0, 2), "18FF50E5");
    EXPECT_EQ(Grid(1)->CellText(0, 1), "0");
    EXPECT_EQ(Grid(1)->CellText(0, Grid(1)->DelayColumn()), "0");
    EXPECT_EQ(Grid(1)->CellText(0, 3), "");
    const auto stored = Stored(ids[0]);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].MsgID.toString(), "18FF50E5");
    // The row is stored with DataLen 8 even though its single u8 field uses one byte.
    EXPECT_EQ(stored[0].DataLen.toString(), "8");
    EXPECT_EQ(stored[0].Format.toString(), "扩展帧");
    EXPECT_EQ(stored[0].Type.toString(), "数据帧");
    EXPECT_TRUE(stored[0].Data[1].isNull());  // one field: one Data column named
    // The grid's id column holds the stored row's id.
    EXPECT_EQ(Grid(1)->CellText(0, 0).toLongLong(), stored[0].ID);
}

TEST_F(TxPagesTest, APageWithoutFieldsStoresItsRowsWithoutDataColumnsAndSendsNoData) {
    const auto ids = WritePages({{"Bare", "5", {}}});
    Build(recorder);
    // A page with no fields has six columns: Engine's eight minus its two field columns.
    EXPECT_EQ(Grid(1)->columnCount(), 6);
    AddRow(1, {});
    const auto stored = Stored(ids[0]);
    ASSERT_EQ(stored.size(), 1u);
    // No Data column is written for such a row.
    for (const QVariant& d : stored[0].Data)
        EXPECT_TRUE(d.isNull());
    area->SetPortOpen(true);
    SendControl& sc = *area->Engine().SendControls[1];
    // Starting the send and running one timer tick sends a single frame with identifier 5 and no
    // data bytes.
    area->cxButtonSendDefaultClick(sc);
    area->Engine().OnTimerSendMessage(sc);
    ASSERT_EQ(recorder.frames.size(), 1u);
    EXPECT_TRUE(SameRecord(recorder.frames[0], MakeFrame(0x5, 1, 0, 0, {})));
    EXPECT_TRUE(prompter.shown.empty());
}

// The packing examples, sent by the "发送" button through the real link on a pseudo-terminal.
TEST_F(TxPagesTest, RowsAreSentWithTheirFieldsPackedOnTheWire) {
    struct Case {
        const char* name;
        TxPageDef page;
        std::vector<QString> values;
        CanMessage expected;
    };
    // In the expected frames the length is the count of list entries over all fields, capped at 8.
    // That gives 2 + 1 = 3 for Engine, 1 + 2 + 0 + 1 = 4 for U, and 8 + 8 + 3 = 19, sent as 8, for
    // L. Values are packed little-endian: 4660 is 0x1234 and gives 34 12, and the float 1.5 is
    // 0x3FC00000 and gives 00 00 C0 3F. When two fields share a byte, the later field's value is
    // the one left there.
    const Case cases[] = {
        {"u16 at 0,1 and u8 at 2", kEngine, {"4660", "255"}, MakeFrame(0x123, 1, 0, 3, {0x34, 0x12, 0xFF})},
        {"two u8 at position 0: the second wins, both count",
         {"P", "7", {{"a", "u8", "0"}, {"b", "u8", "0"}}},
         {"1", "2"},
         MakeFrame(0x7, 1, 0, 2, {0x02})},
        {"an empty float cell packs zeros",
         {"F", "1", {{"x", "u8", "0"}, {"f", "float", "1,2,3,4"}}},
         {"9", ""},
         MakeFrame(0x1, 1, 0, 5, {0x09})},
        {"a real value",
         {"D", "1", {{"f", "float", "0,1,2,3"}}},
         {"1.5"},
         MakeFrame(0x1, 1, 0, 4, {0, 0, 0xC0, 0x3F})},
        {"an unknown type packs nothing, a list \"9,x\" counts two, an empty list none",
         {"U", "2", {{"a", "u12", "0"}, {"b", "u8", "9,x"}, {"c", "u8", ""}, {"d", "s8", "5"}}},
         {"7", "8", "9", "-1"},  // b: byte 0 of 8 goes nowhere (9), byte 1 (0) to 0
         MakeFrame(0x2, 1, 0, 4, {0, 0, 0, 0, 0, 0xFF})},
        {"lists adding up to exactly 8",
         {"E", "3", {{"a", "u32", "0,1,2,3"}, {"b", "u32", "4,5,6,7"}}},
         {"1", "2"},
         MakeFrame(0x3, 1, 0, 8, {1, 0, 0, 0, 2})},
        {"lists adding up to 19 send DataLen 8",
         {"L",
          "4",
          {{"d", "double", "0,1,2,3,4,5,6,7"}, {"q", "u64", "0,1,2,3,4,5,6,7"}, {"b", "u8", "0,1,2"}}},
         {"1", "2", "3"},
         MakeFrame(0x4, 1, 0, 8, {3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts over: the area and the database are closed and data.mdb is removed, so
        // only this case's page is written.
        TearDown();
        ASSERT_TRUE(QFile::remove(dir.filePath("data.mdb")) || !QFile::exists(dir.filePath("data.mdb")));
        // RT_CAN opens the slave side of the pseudo-terminal as its port, and the bytes it writes
        // are read back through the pair.
        PtyPair pty;
        ASSERT_TRUE(pty.Ok());
        RT_CAN can;
        ASSERT_TRUE(can.Open(pty.SlavePath(), 115200));
        LinkSender sender(can);
        const auto ids = WritePages({c.page});
        Build(sender);
        AddRow(1, c.values);
        // The stored row says the length a data-group row can be sent with at most.
        EXPECT_EQ(Stored(ids[0]).at(0).DataLen.toString(), "8");
        area->SetPortOpen(true);
        // Clicking the real button runs the whole send path, from the button to the link.
        QTest::mouseClick(area->findChild<QWidget*>(QStringLiteral("Tx") + c.page.name + "cxButtonSend"),
                          Qt::LeftButton);
        // EncodeRecord gives the bytes the link is expected to write for the frame.
        const std::vector<uint8_t> expected = EncodeRecord(c.expected);
        std::vector<uint8_t> got;
        // Reads until at least as many bytes as expected have arrived, each time asking only for
        // the rest.
        WaitFor([&] {
            const auto more = pty.ReadAvailable(expected.size() - got.size());
            got.insert(got.end(), more.begin(), more.end());
            return got.size() >= expected.size();
        });
        EXPECT_EQ(got, expected);
        // The area is released before the port it sends through is closed.
        area.reset();
        can.Close();
    }
}

TEST_F(TxPagesTest, AfterARestartRowsKeepTheirOwnIdentifierAndTheBoxesStartAgain) {
    WritePages({kEngine});
    Build(recorder);
    AddRow(1, {"1", "2"});
    Grid(1)->setData(Grid(1)->index(0, 2), "ABC");  // differs from the page's 123
    // The box choices are changed here, but the checks after the restart show they are not kept:
    // both boxes return to their defaults.
    area->findChild<QComboBox*>("TxEnginecxComboBoxFormat")->setCurrentText("标准帧");
    area->findChild<QComboBox*>("TxEnginecxComboBoxType")->setCurrentText("远程帧");
    Restart(recorder);
    ASSERT_EQ(Grid(1)->RowCount(), 1);
    EXPECT_EQ(Grid(1)->CellText(0, 2), "ABC");
    // The field values typed before the restart come back in columns 3 and 4.
    EXPECT_EQ(Grid(1)->CellText(0, 3), "1");
    EXPECT_EQ(Grid(1)->CellText(0, 4), "2");
    EXPECT_EQ(area->findChild<QComboBox*>("TxEnginecxComboBoxFormat")->currentText(), "扩展帧");
    EXPECT_EQ(area->findChild<QComboBox*>("TxEnginecxComboBoxType")->currentText(), "数据帧");
}

TEST_F(TxPagesTest, AnEditRewritesThePageOfItsGridOnlyAlsoAfterTheTabChanged) {
    const auto ids = WritePages({kEngine, kGear});
    Build(recorder);
    AddRow(1, {"1", "2"});
    AddRow(2, {"3"});
    // The ids are recorded before the edit, so a new id shows which page was rewritten.
    const int64_t gearId = Stored(ids[1])[0].ID;
    const int64_t engineId = Stored(ids[0])[0].ID;
    // Gear's tab is made current, but the edit goes to Engine's grid.
    area->PageControl()->setCurrentIndex(2);
    Grid(1)->setData(Grid(1)->index(0, 3), "77");
    const auto engine = Stored(ids[0]);
    ASSERT_EQ(engine.size(), 1u);
    EXPECT_EQ(engine[0].Data[0].toString(), "77");
    // Engine's row has a new id, so Engine was rewritten. Gear keeps its id, and the basic page
    // stays empty.
    EXPECT_GT(engine[0].ID, engineId);
    EXPECT_EQ(Stored(ids[1])[0].ID, gearId);
    EXPECT_TRUE(Stored(kBasicTxPageId).empty());
}

// One data-group page through the send engine: a row delay of 5, the page's boxes, a remote
// frame counted.
TEST_F(TxPagesTest, ThePageSendsThroughTheEngineWithItsFormatAndTypeBoxes) {
    WritePages({kEngine});
    Build(recorder);
    // A fake clock drives the engine, so each tick advances by exactly 1 ms.
    FakeClock clock;
    area->Engine().SetClock(clock.Fn());
    AddRow(1, {"4660", "255"}, true, "5");
    area->findChild<QComboBox*>("TxEnginecxComboBoxFormat")->setCurrentText("标准帧");
    area->findChild<QComboBox*>("TxEnginecxComboBoxType")->setCurrentText("远程帧");
    area->SetPortOpen(true);
    SendControl& sc = *area->Engine().SendControls[1];
    // With a row delay of 5, ticks 1 to 5 send nothing and tick 6 sends the row.
    area->cxButtonSendDefaultClick(sc);
    for (int tick = 1; tick <= 5; ++tick) {
        clock.Advance(std::chrono::milliseconds(1));
        area->AutoSendTimerDefaultTimer(sc);
        EXPECT_TRUE(recorder.frames.empty()) << tick;
    }
    clock.Advance(std::chrono::milliseconds(1));
    area->AutoSendTimerDefaultTimer(sc);
    ASSERT_EQ(recorder.frames.size(), 1u);
    // The boxes set standard format and remote type, so the second and third arguments read (0, 1)
    // instead of the (1, 0) the other tests expect. The length 3 and the data bytes are as in the
    // Engine packing case.
    EXPECT_TRUE(SameRecord(recorder.frames[0], MakeFrame(0x123, 0, 1, 3, {0x34, 0x12, 0xFF})));
    // Sending the remote frame raised the counter passed to the area.
    EXPECT_EQ(pending, 1);
    // After the only ticked row is sent, the timer is no longer active.
    EXPECT_FALSE(sc.Timer->isActive());
}

TEST_F(TxPagesTest, StoredOdditiesAreSaidOnceAtLoadAndEncodingFailuresOncePerStart) {
    // Page Nine has nine fields and page Odd has a field of type u12. Both oddities are reported
    // together in the single report at load.
    const auto ids = WritePages({{"Nine",
                                  "1",
                                  {{"a", "u8", "0"},
                                   {"b", "u8", "1"},
                                   {"c", "u8", "2"},
                                   {"d", "u8", "3"},
                                   {"e", "u8", "4"},
                                   {"f", "u8", "5"},
                                   {"g", "u8", "6"},
                                   {"h", "u8", "7"},
                                   {"i", "u8", "7"}}},
                                 {"Odd", "2", {{"x", "u12", "0"}, {"r", "float", "1,2,3,4"}}}});
    // A hand-edited row whose real field is not a number.
    QSqlQuery q(db->Connection());
    // A row for Odd is inserted by hand with 'abc' in Data1, the float field's column. The float
    // field cannot encode that text.
    q.prepare(
        "INSERT INTO VLTxRecord(PageID, Checked, MsgID, TxInterval, Data0, Data1) VALUES(?, '1', '2', '0', "
        "'', 'abc')");
    q.addBindValue(qint64(ids[1]));
    ASSERT_TRUE(q.exec());
    Build(recorder);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("Nine"));
    EXPECT_TRUE(prompter.shown[0].text.contains("u12"));
    // Only eight of Nine's fields are kept.
    EXPECT_EQ(FieldCount(*Grid(1)), 8);

    // Letters typed into a field cell are refused.
    EXPECT_FALSE(Grid(2)->setData(Grid(2)->index(0, 3), "12a"));
    EXPECT_FALSE(Grid(2)->setData(Grid(2)->index(0, 4), "1.x"));

    area->SetPortOpen(true);
    SendControl& sc = *area->Engine().SendControls[2];
    // Interval 0 with the auto-send box ticked starts the timer through the box's handler.
    area->findChild<QLineEdit*>("TxOddcxMaskEditSendInterval")->setText("0");
    area->findChild<QCheckBox*>("TxOddcxCheckBoxAutoSend")->setChecked(true);  // runs the handler
    // Ten ticks send nothing and add only one report.
    for (int i = 0; i < 10; ++i)
        area->Engine().OnTimerSendMessage(sc);
    EXPECT_TRUE(recorder.frames.empty());
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].kind, ScriptedPrompter::Kind::ErrorReport);
    EXPECT_TRUE(prompter.shown[1].detail.contains("abc") || prompter.shown[1].text.contains("abc"));
    area->cxButtonSendDefaultClick(sc);  // a new start reports it again
    area->Engine().OnTimerSendMessage(sc);
    EXPECT_EQ(prompter.shown.size(), 3u);
}

// The grid panel's keys on a real grid: Insert, Ctrl+Delete, Down on the last row; Ctrl+Tab
// leaves the grid; Ctrl+PageDown and Ctrl+PageUp switch pages.
TEST_F(TxPagesTest, RowsAndPagesAreReachedByKeyboard) {
    const auto ids = WritePages({kEngine, kGear});
    Build(recorder);
    area->activateWindow();
    GridView* view = Tab(1)->View();
    area->PageControl()->setCurrentIndex(1);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Insert);  // into the empty grid
    ASSERT_EQ(Grid(1)->RowCount(), 1);
    Grid(1)->setData(Grid(1)->index(0, 3), "1");
    QTest::keyClick(view, Qt::Key_Down);  // on the last row: appends
    ASSERT_EQ(Grid(1)->RowCount(), 2);
    EXPECT_EQ(view->currentIndex().row(), 1);
    Grid(1)->setData(Grid(1)->index(1, 3), "2");
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Down);  // not the last row once more: moves only
    EXPECT_EQ(Grid(1)->RowCount(), 2);
    QTest::keyClick(view, Qt::Key_Insert);  // before the current row
    ASSERT_EQ(Grid(1)->RowCount(), 3);
    EXPECT_EQ(Grid(1)->CellText(2, 3), "2");
    // The second Insert put an empty row before row 1. So stored row 1 has an empty field, and row
    // 2 holds "2".
    auto stored = Stored(ids[0]);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1].Data[0].toString(), "");
    view->setCurrentIndex(Grid(1)->index(0, 3));
    // Ctrl+Delete removes the current row 0, which leaves the empty row and the row holding "2".
    QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
    stored = Stored(ids[0]);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].Data[0].toString(), "");
    EXPECT_EQ(stored[1].Data[0].toString(), "2");
    EXPECT_TRUE(prompter.shown.empty());

    // The navigator's tool tips name the keys.
    EXPECT_TRUE(area->findChild<QToolButton*>("TxPage0Level1NavigatorInsert")->toolTip().contains("Insert"));
    EXPECT_TRUE(
        area->findChild<QToolButton*>("TxPage0Level1NavigatorDelete")->toolTip().contains("Ctrl+Delete"));
    EXPECT_TRUE(area->findChild<QToolButton*>("TxPage0Level1NavigatorAppend")->toolTip().contains("Down"));

    // Ctrl+PageDown from Engine's grid moves to Gear's tab, and Ctrl+PageUp from Gear's grid moves
    // back.
    QTest::keyClick(view, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(area->PageControl()->currentIndex(), 2);
    QTest::keyClick(Tab(2)->View(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(area->PageControl()->currentIndex(), 1);
    view->setFocus();
    // Ctrl+Tab and Ctrl+Shift+Backtab move focus out of the grid without changing the tab.
    QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(view->hasFocus());
    EXPECT_EQ(area->PageControl()->currentIndex(), 1);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(view->hasFocus());
    EXPECT_EQ(area->PageControl()->currentIndex(), 1);
}

TEST_F(TxPagesTest, TheRowIndicatorMarksTheCurrentRow) {
    Build(recorder);
    GridView* view = Tab(0)->View();
    Tab(0)->Panel()->AppendRow();
    Tab(0)->Panel()->AppendRow();
    // Row 1 of two is made current, so the indicator marks it.
    view->setCurrentIndex(Grid(0)->index(1, 2));
    GridRowIndicator* indicator = view->RowIndicator();
    ASSERT_TRUE(indicator->isVisible());
    EXPECT_GE(indicator->width(), 12);
    EXPECT_EQ(indicator->MarkedRow(), 1);
    // The short wait lets the indicator paint before it is grabbed.
    QTest::qWait(10);
    const QImage image = indicator->grab().toImage();
    // The sections are drawn alike but for the mark: count the pixels in which they differ.
    auto differing = [&](int a, int b) {
        const int ya = indicator->sectionViewportPosition(a), yb = indicator->sectionViewportPosition(b);
        int n = 0;
        for (int y = 0; y < indicator->sectionSize(a); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, ya + y) != image.pixel(x, yb + y) ? 1 : 0;
        return n;
    };
    // More than ten differing pixels between row 0 and the marked row 1 show that a mark is drawn.
    EXPECT_GT(differing(0, 1), 10);
    Tab(0)->Panel()->AppendRow();  // now row 2 is current and marked
    const QImage again = indicator->grab().toImage();
    EXPECT_EQ(indicator->MarkedRow(), 2);
    const int y0 = indicator->sectionViewportPosition(0), y1 = indicator->sectionViewportPosition(1);
    int unmarkedDiffer = 0;
    for (int y = 0; y < indicator->sectionSize(0); ++y)
        for (int x = 0; x < again.width(); ++x)
            unmarkedDiffer += again.pixel(x, y0 + y) != again.pixel(x, y1 + y) ? 1 : 0;
    // Rows 0 and 1 are both unmarked now and are drawn identically.
    EXPECT_EQ(unmarkedDiffer, 0);
    view->setCurrentIndex(Grid(0)->index(0, 2));
    EXPECT_EQ(indicator->MarkedRow(), 0);
}

// The editor's entry points: a new page takes the new-page tab's place, a removed page leaves
// the engine and hides its tab and entry by number.
TEST_F(TxPagesTest, PagesAreAddedAndRemovedWithoutShiftingOthers) {
    WritePages({kEngine, kGear});
    Build(recorder);
    area->SetPortOpen(true);
    // The added page goes to tab index 3, just before the new-page tab, which moves to index 4.
    TxPage& added = area->AddTxPage(99, "Added", "55", {{"u8", "v", "0"}});
    EXPECT_EQ(area->PageControl()->indexOf(&added), 3);
    // The new-page tab's blank text is now six blanks, one more than the five it had with no page
    // added.
    EXPECT_EQ(area->PageControl()->tabText(4), "      ");
    // The added page takes menu number 2, and the new-page entry moves on to 3.
    EXPECT_EQ(MenuEntries(), (QStringList{"新建=3", "-", "Engine=0", "Gear=1", "Added=2"}));
    ASSERT_EQ(area->Engine().SendControls.size(), 4u);
    // The port is already open, so the added page's send button is enabled at once.
    EXPECT_TRUE(area->findChild<QWidget*>("TxAddedcxButtonSend")->isEnabled());

    TxPage& gear = *Tab(2);
    SendControl* gearControl = gear.Control();
    // The timer is started so the test can show that removing the page stops it.
    gearControl->Timer->start(1);
    area->RemoveTxPage(gear);
    EXPECT_FALSE(gear.Timer()->isActive());
    // The engine's slot is set to null rather than erased, so the other pages keep their indexes.
    EXPECT_EQ(area->Engine().SendControls[2], nullptr);
    // The removed page is renamed with TXDELETEDPAGE and a number, and its controls are renamed
    // with it.
    EXPECT_EQ(gear.objectName(), "TXDELETEDPAGE0");
    EXPECT_TRUE(area->findChild<QWidget*>("TXDELETEDPAGE0cxButtonSend"));
    EXPECT_FALSE(area->PageControl()->isTabVisible(2));
    // Menu actions are addressed by position. Index 3 is Gear's entry, after the new-page entry
    // and the separator, and it is hidden; Added's entry at index 4 stays visible.
    EXPECT_FALSE(area->N21()->actions()[3]->isVisible());
    EXPECT_TRUE(area->N21()->actions()[4]->isVisible());
    // Its grid no longer reaches the area: an edit stores nothing.
    gear.Panel()->AppendRow();
    // Appending a row on the removed page leaves the added page at its index.
    EXPECT_EQ(area->PageControl()->indexOf(&added), 3);
}

// Read by an accessibility client: every interval edit is named by its caption, a tick cell says
// whether it is ticked, the new-page tab is named, and a deleted page's tab is not showing and
// cannot be made current.
TEST_F(TxPagesTest, AnAccessibilityClientReadsNamesTicksAndTabs) {
    WritePages({kEngine, kGear});
    Build(recorder);
    // Both the basic page's interval edit and Engine's interval edit are named.
    for (const char* name : {"cxMaskEditSendIntervalDefault", "TxEnginecxMaskEditSendInterval"}) {
        QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(area->findChild<QWidget*>(name));
        ASSERT_TRUE(edit) << name;
        EXPECT_EQ(edit->text(QAccessible::Name), "发送间隔") << name;
    }
    // A drop-down is read by its value; its caption labels it.
    const auto labels =
        QAccessible::queryAccessibleInterface(area->findChild<QWidget*>("TxEnginecxComboBoxFormat"))
            ->relations(QAccessible::Label);
    QStringList captions;
    for (const auto& label : labels)
        captions << label.first->text(QAccessible::Name);
    EXPECT_TRUE(captions.contains("帧格式")) << captions.join(',').toStdString();

    // Row 0 is ticked and row 1 is not.
    AddRow(1, {"1"}, true);
    AddRow(1, {"2"}, false);
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(Tab(1)->View());
    ASSERT_TRUE(grid && grid->tableInterface());
    for (int row = 0; row < 2; ++row) {
        QAccessibleInterface* tick = grid->tableInterface()->cellAt(row, TxGridModel::kCheckColumn);
        ASSERT_TRUE(tick) << row;
        EXPECT_TRUE(tick->state().checkable) << row;
        EXPECT_EQ(tick->state().checked, row == 0) << row;
    }
    // Ticked with the keyboard, the cell says so.
    Tab(1)->View()->setCurrentIndex(Grid(1)->index(1, TxGridModel::kCheckColumn));
    // Space on the current check cell ticks row 1.
    QTest::keyClick(Tab(1)->View(), Qt::Key_Space);
    EXPECT_TRUE(grid->tableInterface()->cellAt(1, TxGridModel::kCheckColumn)->state().checked);

    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(area->PageControl()->tabBar());
    ASSERT_TRUE(bar);
    // Child 2 of the tab bar is Gear's tab, and child 3 is the new-page tab.
    QAccessibleInterface* gearTab = bar->child(2);
    ASSERT_TRUE(gearTab && gearTab->actionInterface());
    EXPECT_EQ(gearTab->role(), QAccessible::PageTab);
    EXPECT_EQ(gearTab->text(QAccessible::Name), "Gear");
    EXPECT_EQ(bar->child(3)->text(QAccessible::Name), "新建");
    // Pressing the tab through its action makes it current, as a click would.
    gearTab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(area->PageControl()->currentIndex(), 2);

    area->RemoveTxPage(*Tab(2));
    // After the removal the current tab moves off Gear. The tab is reported invisible and offers
    // no actions, so pressing it has no effect.
    EXPECT_NE(area->PageControl()->currentIndex(), 2);
    EXPECT_TRUE(gearTab->state().invisible);
    EXPECT_TRUE(gearTab->actionInterface()->actionNames().isEmpty());
    gearTab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_NE(area->PageControl()->currentIndex(), 2);
    // Engine's tab stays visible.
    EXPECT_FALSE(bar->child(1)->state().invisible);
}
}  // namespace
