/*
 * Exercises the dialog that adds, edits and deletes transmit pages, from end to end. Pages are
 * seeded with WriteTxPages, and the TxArea with its TxPageOpeners is built on that database. The
 * dialog is driven through its named widgets, and the results are checked on screen (tab names,
 * the page menu's entries, grid rows, send controls) and by SQL on VLTxPage, VLTxDataGroup and
 * VLTxRecord. Build has to follow WritePages, because the area reads the pages when it builds;
 * Restart rebuilds it on the same open database to show what survives. Answers to questions must
 * be queued in the ScriptedPrompter before the button that asks.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>

#include "EditTxForm.h"
#include "GroupColumns.h"
#include "LinkSender.h"
#include "PtyPair.h"
#include "RtCan.h"
#include "SendEngine.h"
#include "TestFrames.h"
#include "TxGridPanel.h"
#include "TxPage.h"
#include "TxPageMenu.h"
#include "TxPageOpeners.h"
#include "TxTestSupport.h"
#include "TxUiSupport.h"

namespace {
// The transmit area on a real data.mdb with the editor's openers; pages written with plain SQL,
// the editor driven through its real controls, the database read back with plain SQL.
class TxEditorTest : public ::testing::Test {
protected:
    // The database is opened lazily by Open or Build, so a test can write pages before anything
    // reads them.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The area keeps db.get(), so it has to go before the connection is closed.
    void TearDown() override {
        area.reset();
        if (db) db->Close();
    }
    void Open() {
        QString error;
        db = ConfigDatabase::OpenConfigDatabase(dir.filePath("data.mdb"), &error);
        ASSERT_TRUE(db) << error.toStdString();
    }
    void Sql(const QString& statement) {
        QSqlQuery q(db->Connection());
        ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
    }
    void WritePages(const std::vector<TxPageDef>& pages) {
        Open();
        WriteTxPages(*db, pages);
    }
    // openers is a raw pointer that each Build replaces; Form() is reached through it.
    void Build(CanSender& sender) {
        if (!db) Open();
        area = std::make_unique<TxArea>(db.get(), sender, pending, prompter);
        area->BuildTxPages();
        area->resize(900, 320);
        // The area is shown so that isVisible on its child widgets and on the dialog reflects what
        // is on screen.
        area->show();
        openers = new TxPageOpeners(*area, db.get(), prompter, area.get());
    }
    void Restart(CanSender& sender) {
        area.reset();
        Build(sender);
    }
    QTabWidget* Tabs() { return area->PageControl(); }
    int LastTab() { return Tabs()->count() - 1; }
    TEditTxForm* Form() { return openers->EditTxForm(); }
    // Form() can be null once the dialog has gone, so it is checked before isVisible.
    bool FormShown() { return Form() && Form()->isVisible(); }
    QLineEdit* Edit(const char* name) { return Form()->findChild<QLineEdit*>(name); }
    void Press(const char* button) {
        QTest::mouseClick(Form()->findChild<QPushButton*>(button), Qt::LeftButton);
    }
    // The editor on the new-page tab, as a click on it opens it.
    void OpenAdd() {
        // The tab is made current first, as the tab bar does before it reports the click.
        Tabs()->setCurrentIndex(LastTab());
        openers->cxPageControl1Click(LastTab());
        ASSERT_TRUE(FormShown());
        ASSERT_TRUE(Form()->AddMode());
    }
    void OpenEdit(int tab) {
        Tabs()->setCurrentIndex(tab);
        openers->cxPageControl1DblClick(tab);
        ASSERT_TRUE(FormShown());
        ASSERT_FALSE(Form()->AddMode());
    }
    // Fields typed into the editor's grid: a row appended with the navigator for each.
    void TypeFields(const std::vector<TxFieldDef>& fields) {
        TxGridModel* grid = Form()->FieldGrid();
        for (const TxFieldDef& f : fields) {
            QTest::mouseClick(Form()->findChild<QWidget*>("cxGridTxConfig1NavigatorAppend"), Qt::LeftButton);
            // The navigator appends at the end, so the new row is the last one.
            const int r = grid->RowCount() - 1;
            // The editor grid's columns are name, type and byte list, in that order.
            grid->setData(grid->index(r, 0), f.name);
            grid->setData(grid->index(r, 1), f.type);
            grid->setData(grid->index(r, 2), f.list);
        }
    }
    void Save() {
        Press("cxButtonSave");
        // Processing events lets a dialog closed by the save actually go away before the next
        // check.
        QCoreApplication::processEvents();
    }
    void AddPage(const QString& name, const QString& msgId, const std::vector<TxFieldDef>& fields) {
        OpenAdd();
        Edit("cxTextEditName")->setText(name);
        Edit("cxTextEditID")->setText(msgId);
        TypeFields(fields);
        Save();
    }
    void DeletePage(int tab) {
        OpenEdit(tab);
        // The delete asks a question, so its answer must be queued before the press.
        prompter.questionAnswers.push_back(true);
        Press("cxButtonDelete");
        QCoreApplication::processEvents();
    }
    int Count(const QString& sql) {
        QSqlQuery q(db->Connection());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        // The result is -1 when the query returns no row, so a missing row never reads as a count
        // of 0.
        return q.next() ? q.value(0).toInt() : -1;
    }
    QStringList Column(const QString& sql) {
        QStringList out;
        QSqlQuery q(db->Connection());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            // Each row's values are joined with '|', so a row reads like "3|Speed|1A".
            out << row.join('|');
        }
        return out;
    }
    QStringList MenuEntries() {
        QStringList out;
        for (QAction* a : area->N21()->actions()) {
            if (a->isSeparator()) {
                out << "-";
                continue;
            }
            // A hidden entry is prefixed "hidden:", and each entry ends with its menu number,
            // giving for example "Engine=0" or "hidden:Gear=1".
            out << (a->isVisible() ? "" : "hidden:") + a->text() + "=" +
                       QString::number(TxPageMenu::Number(a));
        }
        return out;
    }
    QStringList TabNames() {
        QStringList out;
        for (int i = 0; i < Tabs()->count(); ++i)
            out << (Tabs()->isTabVisible(i) ? "" : "hidden:") + Tabs()->widget(i)->objectName() + "=" +
                       Tabs()->tabText(i);
        return out;
    }
    void AddGridRow(int tab, const std::vector<QString>& values) {
        TxPage* page = area->Page(tab);
        page->Panel()->AppendRow();
        TxGridModel* g = page->Model();
        const int r = g->RowCount() - 1;
        for (size_t k = 0; k < values.size(); ++k)
            EXPECT_TRUE(g->setData(g->index(r, GroupColumn::kFirstField + int(k)), values[k]));
        // The row's check box (column 1) is ticked after its fields are filled.
        g->setData(g->index(r, 1), Qt::Checked, Qt::CheckStateRole);
    }

    QTemporaryDir dir;
    std::unique_ptr<ConfigDatabase> db;
    int32_t pending = 0;
    ScriptedPrompter prompter;
    RecordingSender recorder;
    // Declared after db, so even without TearDown the area is destroyed before the database.
    std::unique_ptr<TxArea> area;
    TxPageOpeners* openers = nullptr;
};

// Seeded pages are written in order; the tests below expect them to get page IDs and tab indices
// from 1 (Engine 1, Gear 2, Brake 3).
const TxPageDef kEngine = {"Engine", "123", {{"speed", "u16", "0,1"}, {"mode", "u8", "2"}}};
const TxPageDef kGear = {"Gear", "18FF50E5", {{"g", "u8", "0"}}};
const TxPageDef kBrake = {"Brake", "7", {{"b", "s8", "1"}}};

TEST_F(TxEditorTest, TheDialogAsDesigned) {
    WritePages({kEngine});
    Build(recorder);
    OpenAdd();
    TEditTxForm& form = *Form();
    EXPECT_EQ(form.objectName(), "EditTxForm");
    // Opened at the designed size, which is also the least; every field column in view, and the
    // user may make it larger.
    EXPECT_EQ(form.size(), QSize(477, 254));
    EXPECT_EQ(form.minimumSize(), QSize(477, 254));
    EXPECT_FALSE(form.FieldGridView()->horizontalScrollBar()->isVisible());
    form.resize(700, 400);
    EXPECT_EQ(form.size(), QSize(700, 400));
    // Asking for less than the minimum leaves the dialog at the designed size.
    form.resize(300, 200);
    EXPECT_EQ(form.size(), QSize(477, 254));
    EXPECT_TRUE(form.isModal());
    EXPECT_EQ(form.windowTitle(), "添加新页面");
    EXPECT_EQ(form.findChild<QWidget*>("cxGroupBox1")->height(), 49);
    EXPECT_EQ(form.findChild<QWidget*>("cxGroupBox2")->height(), 52);
    EXPECT_EQ(Edit("cxTextEditName")->geometry(), QRect(104, 16, 121, 21));
    EXPECT_EQ(Edit("cxTextEditID")->geometry(), QRect(296, 16, 121, 21));
    EXPECT_EQ(form.findChild<QLabel*>("cxlbl3")->text(), "页名称：");
    EXPECT_EQ(form.findChild<QLabel*>("cxlbl1")->text(), "ID：");
    auto* save = form.findChild<QPushButton*>("cxButtonSave");
    EXPECT_EQ(save->text(), "确      定");
    EXPECT_EQ(save->geometry(), QRect(56, 14, 129, 25));
    EXPECT_TRUE(save->isDefault());
    EXPECT_EQ(form.findChild<QPushButton*>("cxButtonDelete")->text(), "删除页面");
    EXPECT_EQ(form.findChild<QPushButton*>("cxButtonDelete")->geometry(), QRect(216, 14, 75, 25));
    EXPECT_FALSE(form.findChild<QPushButton*>("cxButtonDelete")->isVisible());
    EXPECT_EQ(form.findChild<QPushButton*>("cxButtonCancel")->text(), "取消");
    EXPECT_EQ(form.findChild<QPushButton*>("cxButtonCancel")->geometry(), QRect(324, 14, 75, 25));
    // The masks: the name refuses ~ ^ ! @ & $ -, the identifier takes 1 to 8 hexadecimal digits.
    struct Typed {
        const char* edit;
        QString text;
        bool accepted;
    };
    // The name mask accepts a blank, an underscore and CJK characters, yet a name with a blank is
    // refused later, at save time. The ID mask takes eight digits in either case but refuses a
    // ninth digit or a G.
    for (const Typed& t : {Typed{"cxTextEditName", "速度_1 x", true}, Typed{"cxTextEditName", "a-b", false},
                           Typed{"cxTextEditName", "a$", false}, Typed{"cxTextEditID", "18FF50e5", true},
                           Typed{"cxTextEditID", "123456789", false}, Typed{"cxTextEditID", "12G", false}}) {
        QString text = t.text;
        int pos = 0;
        // Only Acceptable counts as accepted; an Intermediate result counts as refused.
        EXPECT_EQ(Edit(t.edit)->validator()->validate(text, pos) == QValidator::Acceptable, t.accepted)
            << t.text.toStdString();
    }
    // The field grid: three columns, the fixed list of the ten types, Insert, Append and Delete.
    TxGridModel* grid = form.FieldGrid();
    EXPECT_EQ(grid->objectName(), "cxGridTxConfig1TableView1");
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->headerData(0, Qt::Horizontal).toString(), "名称");
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), "类型");
    EXPECT_EQ(grid->headerData(2, Qt::Horizontal).toString(), "占用字节");
    EXPECT_EQ(grid->Columns()[1].choices,
              (QStringList{"u8", "s8", "u16", "s16", "u32", "s32", "u64", "s64", "float", "double"}));
    for (const char* b : {"Insert", "Append", "Delete"})
        EXPECT_TRUE(form.findChild<QWidget*>(QString("cxGridTxConfig1Navigator") + b)->isVisible()) << b;
    // The field grid has no Post button, unlike the page grids.
    EXPECT_FALSE(form.findChild<QWidget*>("cxGridTxConfig1NavigatorPost")->isVisible());
    TypeFields({{"a", "u8", "0"}});
    // The grid itself refuses a type outside the list, a byte list that names byte 8, and a name
    // containing '-'.
    EXPECT_FALSE(grid->setData(grid->index(0, 1), "u12"));
    EXPECT_FALSE(grid->setData(grid->index(0, 2), "0,8"));
    EXPECT_FALSE(grid->setData(grid->index(0, 0), "a-b"));
}

TEST_F(TxEditorTest, EnterInTheFieldGridGoesToTheNextCellAndNeverSaves) {
    Build(recorder);
    OpenAdd();
    Edit("cxTextEditName")->setText("P");
    // Two blank rows, so Enter has a next row to move to.
    TypeFields({{"", "", ""}, {"", "", ""}});
    GridView* view = Form()->FieldGridView();
    view->FocusCell(0, 0);
    // Enter on the grid moves one cell to the right.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(view->currentIndex(), Form()->FieldGrid()->index(0, 1));
    // Inside a cell editor: the typed text is committed and the next cell becomes current.
    view->FocusCell(0, 2);
    view->edit(view->currentIndex());
    QWidget* editor = view->indexWidget(view->currentIndex());
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    QTest::keyClicks(editor, "0");
    // Enter on the last column commits the typed text and wraps to the first cell of the next row.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Form()->FieldGrid()->CellText(0, 2), "0");
    EXPECT_EQ(view->currentIndex(), Form()->FieldGrid()->index(1, 0));
    // Also the type's drop-down.
    view->FocusCell(1, 1);
    view->edit(view->currentIndex());
    QWidget* box = view->indexWidget(view->currentIndex());
    ASSERT_TRUE(box);
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->currentIndex(), Form()->FieldGrid()->index(1, 2));
    // An Enter that reaches the grid itself while a cell editor is open stays in the grid.
    Form()->activateWindow();
    view->edit(view->currentIndex());
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(FormShown());
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxPage"), 0);
}

// Each failing save: its message in a "警告" box with an information icon, the dialog still open,
// the database and the window as they were.
TEST_F(TxEditorTest, EveryValidationMessageStoresNothing) {
    WritePages({kEngine});
    struct Case {
        const char* what;
        bool edit;
        QString name;
        std::vector<TxFieldDef> fields;
        QString message;
    };
    // Nine u8 fields on bytes 0 to 7 and then 0 again. Each field is valid alone, so only their
    // number can fail.
    std::vector<TxFieldDef> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back({QString("f%1").arg(i), "u8", QString::number(i % 8)});
    // A name of blanks only counts as empty, and the new-page tab's name counts as taken. The edit
    // cases keep the page's two existing fields and add more, so their name value is unused.
    const Case cases[] = {
        {"empty name", false, "", {{"a", "u8", "0"}}, "名称不能为空!"},
        {"blanks only", false, "  ", {{"a", "u8", "0"}}, "名称不能为空!"},
        {"a blank inside", false, "a b", {{"a", "u8", "0"}}, "名称包含非法字符!"},
        {"a quote", false, "it's", {{"a", "u8", "0"}}, "名称包含非法字符!"},
        {"an existing caption", false, "Engine", {{"a", "u8", "0"}}, "页名称不能相同!"},
        {"the new-page tab's name", false, "新建", {{"a", "u8", "0"}}, "页名称不能相同!"},
        {"an empty name cell", false, "P", {{"", "u8", "0"}}, "\"名称\"字段不能为空!"},
        {"an empty type cell", false, "P", {{"a", "", "0"}}, "\"类型\"字段不能为空!"},
        {"an empty list cell", false, "P", {{"a", "u8", ""}}, "\"占用字节\"字段不能为空!"},
        {"u16 on one byte", false, "P", {{"a", "u16", "0"}}, "\"u16类型需要占用2个字节!\""},
        {"float on three bytes", false, "P", {{"a", "float", "0,1,2"}}, "\"float类型需要占用4个字节!\""},
        {"double on four bytes", false, "P", {{"a", "double", "0,1,2,3"}}, "\"double类型需要占用8个字节!\""},
        {"nine fields", false, "P", nine, "最多只能定义8个字段!"},
        {"edit: a field too narrow", true, "", {{"x", "s32", "0"}}, "\"s32类型需要占用4个字节!\""},
        {"edit: a ninth field", true, "", nine, "最多只能定义8个字段!"},
    };
    Build(recorder);
    // Page 1 is given a stored row, so each failed save can be seen to keep it.
    AddGridRow(1, {"1", "2"});
    const QStringList tabsBefore = TabNames();
    const QStringList menuBefore = MenuEntries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The messages are cleared for each case, so exactly one is expected from its save.
        prompter.shown.clear();
        if (c.edit) {
            OpenEdit(1);
        } else {
            OpenAdd();
            Edit("cxTextEditName")->setText(c.name);
        }
        TypeFields(c.fields);
        Save();
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].kind, ScriptedPrompter::Kind::Message);
        EXPECT_EQ(prompter.shown[0].title, "警告");
        EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Information);
        EXPECT_EQ(prompter.shown[0].text, c.message);
        EXPECT_TRUE(FormShown());
        EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxPage"), 1);
        EXPECT_EQ(Column("SELECT DataGroupName, DataGroupType, DataGroupItem FROM VLTxDataGroup ORDER BY ID"),
                  (QStringList{"speed|u16|0,1", "mode|u8|2"}));
        EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxRecord WHERE PageID=1"), 1);
        EXPECT_EQ(area->Page(1)->Model()->RowCount(), 1);
        EXPECT_EQ(TabNames(), tabsBefore);
        EXPECT_EQ(MenuEntries(), menuBefore);
        Press("cxButtonCancel");
        QCoreApplication::processEvents();
        // Cancel removes the dialog, so every case starts from a fresh one.
        EXPECT_FALSE(Form());
    }
}

TEST_F(TxEditorTest, AddingTheThirdPage) {
    WritePages({kEngine, kGear});
    Build(recorder);
    // Tab 1 is current, so the menu entry is seen to switch to the new-page tab itself.
    Tabs()->setCurrentIndex(1);
    // "新建" carries 2: tab 3, the new-page tab.
    area->PageMenu().NewEntry()->trigger();
    ASSERT_TRUE(FormShown());
    EXPECT_EQ(Form()->windowTitle(), "添加新页面");
    EXPECT_EQ(Tabs()->currentIndex(), 3);
    Edit("cxTextEditName")->setText("Speed");
    Edit("cxTextEditID")->setText("1A");
    // The quotes in the field name check that it is stored and shown exactly as typed.
    TypeFields({{"v", "u16", "0,1"}, {"it's \"m\"", "u8", "2"}});
    Save();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_FALSE(Form());

    EXPECT_EQ(TabNames(), (QStringList{"cxTabSheet1=基本数据发送", "TxEngine=Engine", "TxGear=Gear",
                                       "TxSpeed=Speed", "TxNew=      "}));
    // After the add, the new entry's number is the page count, 3. Speed's entry is 2, one less
    // than its tab index.
    EXPECT_EQ(MenuEntries(), (QStringList{"新建=3", "-", "Engine=0", "Gear=1", "Speed=2"}));
    EXPECT_EQ(Tabs()->currentIndex(), 3);
    EXPECT_EQ(area->LastTxPageIndex(), 3);
    const QStringList pages = Column("SELECT ID, PageName, MsgID FROM VLTxPage ORDER BY ID");
    ASSERT_EQ(pages.size(), 3);
    // The new page gets ID 3, after the two seeded pages.
    EXPECT_EQ(pages[2], "3|Speed|1A");
    EXPECT_EQ(Column("SELECT DataGroupName, DataGroupType, DataGroupItem FROM VLTxDataGroup WHERE PageID=3 "
                     "ORDER BY ID"),
              (QStringList{"v|u16|0,1", "it's \"m\"|u8|2"}));
    TxPage* page = area->Page(3);
    EXPECT_EQ(page->PageId(), 3);
    EXPECT_EQ(page->Model()->columnCount(), 8);
    // Column 4 carries the second field's name as its header.
    EXPECT_EQ(page->Model()->headerData(4, Qt::Horizontal).toString(), "it's \"m\"");
    EXPECT_EQ(page->View()->EmptyText(), "请点击左下角\"+\"号添加数据");
    const auto appends = page->findChildren<QWidget*>(QRegularExpression("NavigatorAppend$"));
    ASSERT_EQ(appends.size(), 1);
    EXPECT_TRUE(appends[0]->isVisible());
    // Tab 4 is now the new-page tab, with its own empty text.
    EXPECT_EQ(area->Page(4)->View()->EmptyText(), "新页面");
    // One send control for the basic page and one for each of the three pages.
    ASSERT_EQ(area->Engine().SendControls.size(), 4u);
    EXPECT_TRUE(area->findChild<QWidget*>("TxSpeedcxButtonSend"));
    // A row of the new page is stored under its ID, with its identifier.
    AddGridRow(3, {"5", "6"});
    // The row is stored under page 3 with the page's identifier, 1A.
    EXPECT_EQ(Column("SELECT MsgID, Data0, Data1 FROM VLTxRecord WHERE PageID=3"), QStringList{"1A|5|6"});

    Restart(recorder);
    EXPECT_EQ(TabNames(), (QStringList{"cxTabSheet1=基本数据发送", "TxEngine=Engine", "TxGear=Gear",
                                       "TxSpeed=Speed", "TxNew=     "}));
    EXPECT_EQ(area->Page(3)->Model()->RowCount(), 1);
}

TEST_F(TxEditorTest, DeletingTheSecondOfThreePages) {
    WritePages({kEngine, kGear, kBrake});
    Build(recorder);
    AddGridRow(2, {"1"});
    AddGridRow(3, {"2"});
    OpenEdit(2);
    EXPECT_EQ(Form()->windowTitle(), "修改 [Gear] 页面");
    // Cancel in the question does nothing.
    prompter.questionAnswers.push_back(false);
    Press("cxButtonDelete");
    EXPECT_TRUE(FormShown());
    EXPECT_EQ(prompter.shown.back().text, "确定删除该页面？");
    EXPECT_EQ(prompter.shown.back().title, "警告");
    EXPECT_EQ(prompter.shown.back().icon, Prompter::Icon::Information);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxPage"), 3);
    TxPage* gear = area->Page(2);
    // Gear's timer is started so the delete can be seen to stop it.
    gear->Control()->Timer->start(1);
    prompter.questionAnswers.push_back(true);
    Press("cxButtonDelete");
    QCoreApplication::processEvents();
    EXPECT_FALSE(Form());

    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxPage WHERE ID=2"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxDataGroup WHERE PageID=2"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxRecord WHERE PageID=2"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxRecord WHERE PageID=3"), 1);
    // The deleted page's tab stays where it was, hidden and renamed TXDELETEDPAGE0 in both name
    // and caption. Its menu entry is hidden, not removed, so the tab indices and menu numbers
    // after it do not shift.
    EXPECT_EQ(TabNames(),
              (QStringList{"cxTabSheet1=基本数据发送", "TxEngine=Engine",
                           "hidden:TXDELETEDPAGE0=TXDELETEDPAGE0", "TxBrake=Brake", "TxNew=     "}));
    EXPECT_EQ(MenuEntries(), (QStringList{"新建=3", "-", "Engine=0", "hidden:Gear=1", "Brake=2"}));
    EXPECT_FALSE(gear->Timer()->isActive());
    // The send-control slot is set to null rather than erased, which keeps the indices aligned
    // with the tabs.
    EXPECT_EQ(area->Engine().SendControls[2], nullptr);
    // The hidden tab does not stay current.
    EXPECT_NE(Tabs()->currentIndex(), 2);
    // The box's controls carry the new name; the port opening skips the empty slot.
    EXPECT_TRUE(area->findChild<QWidget*>("TXDELETEDPAGE0cxButtonSend"));
    // Opening the port must skip the null slot and still enable Brake's controls.
    area->SetPortOpen(true);
    EXPECT_TRUE(area->findChild<QWidget*>("TxBrakecxButtonSend")->isEnabled());
    area->SetPortOpen(false);
    // The menu entry of the third page still opens the third page.
    area->PageMenu().PageEntry(2)->trigger();
    ASSERT_TRUE(FormShown());
    EXPECT_EQ(Tabs()->currentIndex(), 3);
    EXPECT_EQ(Form()->windowTitle(), "修改 [Brake] 页面");
    prompter.questionAnswers.push_back(true);
    Press("cxButtonDelete");
    QCoreApplication::processEvents();
    // The second deletion gets the next number, TXDELETEDPAGE1.
    EXPECT_EQ(Tabs()->widget(3)->objectName(), "TXDELETEDPAGE1");
    EXPECT_FALSE(Tabs()->isTabVisible(3));
    EXPECT_EQ(Column("SELECT PageName FROM VLTxPage"), QStringList{"Engine"});

    Restart(recorder);
    // After a restart the deleted pages no longer exist, and the tabs close up.
    EXPECT_EQ(TabNames(), (QStringList{"cxTabSheet1=基本数据发送", "TxEngine=Engine", "TxNew=     "}));
}

TEST_F(TxEditorTest, AReusedOrCaseDifferingNameHidesTheRightMenuEntry) {
    WritePages({{"abc", "1", {{"a", "u8", "0"}}}});
    Build(recorder);
    DeletePage(1);
    // The deleted page's name is free again, and so is another letter case of it.
    AddPage("abc", "2", {{"a", "u8", "0"}});
    AddPage("ABC", "3", {{"a", "u8", "0"}});
    EXPECT_TRUE(prompter.Texts().filter("页名称不能相同!").isEmpty());
    EXPECT_EQ(MenuEntries(), (QStringList{"新建=3", "-", "hidden:abc=0", "abc=1", "ABC=2"}));
    // Tab 2 is the second "abc". Its entry, number 1, is hidden, even though entry 0 has the same
    // name.
    DeletePage(2);
    EXPECT_EQ(MenuEntries(), (QStringList{"新建=3", "-", "hidden:abc=0", "hidden:abc=1", "ABC=2"}));
    // This is the second deletion of the session, so the tab becomes TXDELETEDPAGE1.
    EXPECT_EQ(Tabs()->widget(2)->objectName(), "TXDELETEDPAGE1");
    EXPECT_EQ(Tabs()->widget(3)->objectName(), "TxABC");
    EXPECT_EQ(Column("SELECT PageName, MsgID FROM VLTxPage"), QStringList{"ABC|3"});
}

TEST_F(TxEditorTest, NamesAreStoredAsTyped) {
    Build(recorder);
    // The name starts with a character outside the Basic Multilingual Plane, so cutting it
    // anywhere between storage and object names would show.
    const QString name = QString::fromUtf8("𠀀速度_1");
    AddPage(name, "", {{"it's \"q\"", "float", "0,1,2,3"}});
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(Tabs()->widget(1)->objectName(), "Tx" + name);
    EXPECT_EQ(Column("SELECT PageName, MsgID FROM VLTxPage"), QStringList{name + "|"});
    // An empty identifier is stored as an empty string, not as NULL.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxPage WHERE MsgID IS NULL"), 0);
    EXPECT_EQ(Column("SELECT DataGroupName FROM VLTxDataGroup"), QStringList{"it's \"q\""});
    Restart(recorder);
    EXPECT_EQ(Tabs()->tabText(1), name);
    OpenEdit(1);
    EXPECT_EQ(Edit("cxTextEditName")->text(), name);
    // In edit mode the name is shown but cannot be changed.
    EXPECT_FALSE(Edit("cxTextEditName")->isEnabled());
    EXPECT_EQ(Form()->FieldGrid()->CellText(0, 0), "it's \"q\"");
    EXPECT_EQ(Form()->FieldGrid()->CellText(0, 2), "0,1,2,3");
    Press("cxButtonCancel");
    QCoreApplication::processEvents();
    // A page named "New" has the new-page tab's component name; the new-page tab is still the last.
    AddPage("New", "5", {{"n", "u8", "0"}});
    AddPage("After", "6", {{"n", "u8", "0"}});
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(TabNames(), (QStringList{"cxTabSheet1=基本数据发送", "Tx" + name + "=" + name, "TxNew=New",
                                       "TxAfter=After", "TxNew=      "}));
    // Tab 2 is the page named "New", and double-clicking it opens it for editing, not as a new
    // page.
    OpenEdit(2);
    EXPECT_EQ(Form()->windowTitle(), "修改 [New] 页面");
}

TEST_F(TxEditorTest, AnUnchangedPageKeepsItsRowsAChangedFieldDiscardsThem) {
    WritePages({kEngine, kGear});
    Build(recorder);
    AddGridRow(1, {"4660", "3"});
    AddGridRow(1, {"1", "2"});
    AddGridRow(2, {"9"});
    OpenEdit(1);
    EXPECT_EQ(Edit("cxTextEditName")->text(), "Engine");
    EXPECT_EQ(Edit("cxTextEditID")->text(), "123");
    ASSERT_EQ(Form()->FieldRows().size(), 2u);
    EXPECT_EQ(Form()->FieldRows()[0].type, "u16");
    EXPECT_EQ(Form()->FieldRows()[0].list, "0,1");
    // A new identifier, the same fields: the rows stay, in the file and on screen.
    Edit("cxTextEditID")->setText("124");
    Save();
    EXPECT_FALSE(Form());
    EXPECT_EQ(Column("SELECT MsgID FROM VLTxPage WHERE ID=1"), QStringList{"124"});
    // The stored rows keep their rows and the identifier 123 they were written with, while the
    // page now reports 124.
    EXPECT_EQ(Column("SELECT MsgID, Data0, Data1 FROM VLTxRecord WHERE PageID=1 ORDER BY ID"),
              (QStringList{"123|4660|3", "123|1|2"}));
    EXPECT_EQ(area->Page(1)->Model()->RowCount(), 2);
    EXPECT_EQ(PageMsgId(*area->Page(1)->Model()), "124");

    // One type changed: the page's rows go, its fields are replaced; the other page keeps its own.
    // A timed send standing on the second row does not point past the rows afterwards.
    SendControl& sc = *area->Page(1)->Control();
    // The timed send is set to stand on row 1 with its timer running, so the reset below can be
    // seen.
    sc.RecordIndex = 1;
    sc.Timer->start(1000);
    OpenEdit(1);
    // The second field, mode, changes from u8 to s8, and that change discards the page's rows.
    Form()->FieldGrid()->setData(Form()->FieldGrid()->index(1, 1), "s8");
    Save();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxRecord WHERE PageID=1"), 0);
    EXPECT_EQ(area->Page(1)->Model()->RowCount(), 0);
    EXPECT_EQ(Column("SELECT DataGroupName, DataGroupType, DataGroupItem FROM VLTxDataGroup WHERE PageID=1 "
                     "ORDER BY ID"),
              (QStringList{"speed|u16|0,1", "mode|s8|2"}));
    // Column 4 holds the second field, and its group now reads s8.
    EXPECT_EQ(area->Page(1)->Model()->Columns()[4].dataGroup->DataType, "s8");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxRecord WHERE PageID=2"), 1);
    EXPECT_EQ(sc.RecordIndex, 0);
    // A timed pass over the now empty page sends nothing.
    area->Engine().OnTimerSendMessage(sc);
    EXPECT_TRUE(recorder.frames.empty());
    // The timer is stopped so it cannot fire during the rest of the test.
    sc.Timer->stop();

    // A field added: rows go as well.
    AddGridRow(1, {"1", "2"});
    OpenEdit(1);
    TypeFields({{"x", "u8", "5"}});
    Save();
    // One more field gives one more column.
    EXPECT_EQ(area->Page(1)->Model()->columnCount(), 9);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxRecord WHERE PageID=1"), 0);
}

// A statement that fails (a trigger refuses the fields) rolls the whole save back and changes
// nothing in the window.
TEST_F(TxEditorTest, AFailedSaveLeavesDatabaseAndWindowAsTheyWere) {
    WritePages({kEngine});
    // The trigger aborts every insert into VLTxDataGroup. It is created after the seeding, so
    // Engine's fields are already stored.
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON VLTxDataGroup BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Build(recorder);
    AddGridRow(1, {"7", "8"});
    const QStringList tabs = TabNames();
    const QStringList menu = MenuEntries();

    AddPage("Speed", "1", {{"v", "u8", "0"}});
    ASSERT_FALSE(prompter.shown.empty());
    // A failed statement is shown as an error report, not as the warning used for validation
    // messages.
    EXPECT_EQ(prompter.shown.back().kind, ScriptedPrompter::Kind::ErrorReport);
    // The database's message may be in either the detail or the text.
    EXPECT_TRUE(prompter.shown.back().detail.contains("refused") ||
                prompter.shown.back().text.contains("refused"))
        << prompter.shown.back().text.toStdString();
    EXPECT_TRUE(FormShown());
    EXPECT_TRUE(Form()->AddMode());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxPage"), 1);
    EXPECT_EQ(TabNames(), tabs);
    EXPECT_EQ(MenuEntries(), menu);
    // The failed page got no send control.
    EXPECT_EQ(area->Engine().SendControls.size(), 2u);
    Press("cxButtonCancel");
    QCoreApplication::processEvents();

    OpenEdit(1);
    // The type change makes the save rewrite the fields. The insert is refused, so the rows, the
    // stored types and the model's column all stay as they were.
    Form()->FieldGrid()->setData(Form()->FieldGrid()->index(1, 1), "s8");
    Save();
    EXPECT_TRUE(FormShown());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxRecord WHERE PageID=1"), 1);
    EXPECT_EQ(Column("SELECT DataGroupType FROM VLTxDataGroup ORDER BY ID"), (QStringList{"u16", "u8"}));
    EXPECT_EQ(area->Page(1)->Model()->RowCount(), 1);
    EXPECT_EQ(area->Page(1)->Model()->Columns()[4].dataGroup->DataType, "u8");
}

TEST_F(TxEditorTest, CancellingInAddModeBringsBackThePreviousTab) {
    WritePages({kEngine, kGear});
    Build(recorder);
    Tabs()->setCurrentIndex(2);
    // A real click on the new-page tab: the tab bar reports it, the dialog opens after it.
    QTabBar* bar = Tabs()->tabBar();
    // A click at the centre of the last tab.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(LastTab()).center());
    QCoreApplication::processEvents();
    ASSERT_TRUE(FormShown());
    EXPECT_EQ(Form()->windowTitle(), "添加新页面");
    EXPECT_EQ(Tabs()->currentIndex(), LastTab());
    Press("cxButtonCancel");
    QCoreApplication::processEvents();
    EXPECT_FALSE(Form());
    // Cancelling an add returns to the tab that was current before the new-page tab was clicked.
    EXPECT_EQ(Tabs()->currentIndex(), 2);
    // The window's close box does the same.
    openers->N21ChildClick(2);
    ASSERT_TRUE(FormShown());
    Form()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(Tabs()->currentIndex(), 2);
    // Neither cancelling nor closing the dialog wrote a page.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxPage"), 2);
}

// Which tab, how: nothing, add or edit, with the caption; one editor at a time.
TEST_F(TxEditorTest, TheOpeners) {
    WritePages({kEngine, kGear});
    enum class How { Click, DoubleClick, Menu };
    struct Case {
        const char* what;
        How how;
        int tab;          // Menu: the entry's number
        QString caption;  // empty: nothing opens
        bool addMode;
        int activeTab;
    };
    // A click opens only the new-page tab, and a double click opens only a page tab. Menu entry n
    // goes to tab n+1, and with two pages the new entry is number 2 and goes to tab 3.
    const Case cases[] = {
        {"click on the basic page", How::Click, 0, "", false, 0},
        {"click on a page", How::Click, 1, "", false, 1},
        {"click on the new-page tab", How::Click, 3, "添加新页面", true, 3},
        {"double click on the basic page", How::DoubleClick, 0, "", false, 0},
        {"double click on a page", How::DoubleClick, 2, "修改 [Gear] 页面", false, 2},
        {"double click on the new-page tab", How::DoubleClick, 3, "", false, 3},
        {"the first page's entry", How::Menu, 0, "修改 [Engine] 页面", false, 1},
        {"the second page's entry", How::Menu, 1, "修改 [Gear] 页面", false, 2},
        {"the \"新建\" entry", How::Menu, 2, "添加新页面", true, 3},
    };
    Build(recorder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.how == How::Menu) {
            // Tab 0 is made current first, so the switch made by the menu entry is visible.
            Tabs()->setCurrentIndex(0);
            QAction* entry = c.tab == 2 ? area->PageMenu().NewEntry() : area->PageMenu().PageEntry(c.tab);
            ASSERT_TRUE(entry && entry->isEnabled());
            entry->trigger();
        } else {
            Tabs()->setCurrentIndex(c.tab);
            if (c.how == How::Click) {
                openers->cxPageControl1Click(c.tab);
            } else {
                openers->cxPageControl1DblClick(c.tab);
            }
        }
        EXPECT_EQ(Tabs()->currentIndex(), c.activeTab);
        if (c.caption.isEmpty()) {
            EXPECT_FALSE(FormShown());
            continue;
        }
        ASSERT_TRUE(FormShown());
        TEditTxForm* form = Form();
        EXPECT_EQ(form->windowTitle(), c.caption);
        EXPECT_EQ(form->AddMode(), c.addMode);
        EXPECT_EQ(form->findChild<QPushButton*>("cxButtonDelete")->isVisible(), !c.addMode);
        EXPECT_EQ(Edit("cxTextEditName")->isEnabled(), c.addMode);
        // A second opening while it is on screen changes nothing.
        openers->cxPageControl1DblClick(1);
        openers->cxPageControl1Click(3);
        EXPECT_EQ(Form(), form);
        EXPECT_EQ(form->windowTitle(), c.caption);
        // Cancelling each time lets the next case start with no dialog.
        Press("cxButtonCancel");
        QCoreApplication::processEvents();
    }
    // A real double click on a page's tab opens it for editing.
    Tabs()->setCurrentIndex(0);
    QTabBar* bar = Tabs()->tabBar();
    // A real double click at the centre of tab 1.
    QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QCoreApplication::processEvents();
    ASSERT_TRUE(FormShown());
    EXPECT_EQ(Form()->windowTitle(), "修改 [Engine] 页面");
}

TEST_F(TxEditorTest, APageAddedWhileThePortIsOpenSendsItsFieldsOnTheWire) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    RT_CAN can;
    ASSERT_TRUE(can.Open(pty.SlavePath(), 115200));
    // The area sends over the real link, so the frame is read from the pseudo-terminal's far end.
    LinkSender sender(can);
    Build(sender);
    // The port is opened before the add, so the new page's send button is enabled as soon as the
    // page is created.
    area->SetPortOpen(true);
    AddPage("Speed", "123", {{"v", "u16", "0,1"}, {"m", "u8", "2"}});
    ASSERT_TRUE(prompter.shown.empty());
    auto* send = area->findChild<QPushButton*>("TxSpeedcxButtonSend");
    ASSERT_TRUE(send);
    EXPECT_TRUE(send->isEnabled());
    AddGridRow(1, {"4660", "255"});
    QTest::mouseClick(send, Qt::LeftButton);
    // 4660 is 0x1234, written low byte first into bytes 0 and 1, and 255 fills byte 2.
    const std::vector<uint8_t> expected = EncodeRecord(MakeFrame(0x123, 1, 0, 3, {0x34, 0x12, 0xFF}));
    std::vector<uint8_t> got;
    WaitFor([&] {
        // Only the bytes still missing are asked for, and the wait ends once the whole record has
        // arrived.
        const auto more = pty.ReadAvailable(expected.size() - got.size());
        got.insert(got.end(), more.begin(), more.end());
        return got.size() >= expected.size();
    });
    EXPECT_EQ(got, expected);
    // The area, whose engine sends through this link, is destroyed before the link is closed.
    area.reset();
    can.Close();
}
}  // namespace
