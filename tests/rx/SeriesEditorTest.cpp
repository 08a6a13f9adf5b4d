// The series editor on a real database file with real widgets (offscreen): what it shows, the
// messages of its checks with nothing stored, what "确定" stores and changes on the chart, the
// deletes, a save the database refuses, and the frames received while it is open.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <QStandardItemModel>
#include "ChartDatabase.h"
#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "EditChartSeriesForm.h"
#include "GridCellDelegate.h"
#include "GridView.h"
#include "RxArea.h"
#include "RxChart.h"
#include "RxChartPages.h"
#include "RxDrainer.h"
#include "RxFrames.h"
#include "RxHandOver.h"
#include "ScriptedPrompter.h"

using namespace series_editor;

namespace {

// SetUp opens the chart database and adds one page holding a Y-T chart (left "0") and an X-Y chart
// (left "1"). Tests add series and then call Build, because the area builds its pages from the
// stored rows. The editor is opened through the chart's own button and driven through the grid's
// real editors, while the ScriptedPrompter records every message instead of showing it.
class SeriesEditorTest : public ::testing::Test {
public:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(data.Open(&error)) << error.toStdString();
        db = &data.Db();
        q = &data.Query();
        page =
            data.AddPage(QStringLiteral("P"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2"));
        ytChart = AddChart(QStringLiteral("Y-T"), QStringLiteral("0"));
        xyChart = AddChart(QStringLiteral("X-Y"), QStringLiteral("1"));
    }
    // Destroying the area at the end of each test also destroys any editor still open, ahead of
    // the fixture's other members.
    void TearDown() override { area.reset(); }

    // Both charts get the axis titles "值" (left) and "点" (bottom), which the editor's two title
    // fields must show.
    int64_t AddChart(const QString& type, const QString& left) {
        ChartDatabase::Chart c;
        c.type = type;
        c.left = left;
        c.leftAxis = QStringLiteral("值");
        c.bottomAxis = QStringLiteral("点");
        return data.AddChart(page, c);
    }
    // Every series gets XID "00000010", so an X-Y series has an X identifier, and K defaults to
    // "1".
    int64_t AddSeries(int64_t chart, const QString& name, const QString& yid, const QString& yFormat,
                      const QString& k = QStringLiteral("1")) {
        ChartDatabase::Series s;
        s.name = name;
        s.xid = QStringLiteral("00000010");
        s.yid = yid;
        s.yFormat = yFormat;
        s.k = k;
        return data.AddSeries(page, chart, s);
    }
    // Stored and Count read one value, so the SQL handed to them names its column v or n.
    QString Stored(const QString& sql, const QVariantList& values = {}) { return data.Stored(sql, values); }
    int Count(const QString& table) {
        return data.Count(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table);
    }

    // Build creates the area from the database, shows it at 900×500 and sorts the built charts
    // into yt and xy by IsXY. It fails the test unless both kinds were found.
    void Build() {
        area = std::make_unique<RxArea>(handOver, pending, prompter);
        menu = std::make_unique<QMenu>();
        area->BuildRxPages(*db, menu.get());
        area->resize(900, 500);
        area->show();
        area->PageControl()->setCurrentIndex(1);
        for (RxChart* c : area->ChartPages().Charts())
            (c->Core().IsXY() ? xy : yt) = c;
        ASSERT_TRUE(yt && xy);
    }
    // "设置" of the chart's tool strip.
    TEditChartSeriesForm* Open(RxChart* chart) {
        // The button is looked up by the chart's object name plus "BtnConfig". If it is missing,
        // the expectation fails and no click happens.
        auto* button = chart->findChild<QPushButton*>(chart->objectName() + QStringLiteral("BtnConfig"));
        EXPECT_TRUE(button);
        if (button) button->click();
        // The form is taken from the area after the click; it is null when no editor opened.
        form = area->EditChartSeriesForm();
        EXPECT_TRUE(form);
        grid = form ? form->Grid() : nullptr;
        return form;
    }
    // Edit and Click search the open form by object name, so a form must be open before they are
    // called.
    QLineEdit* Edit(const char* name) { return form->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    void Click(const char* name) {
        auto* b = form->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(b) << name;
        b->click();
        // Processing events lets queued work started by the click finish before the test checks
        // its result.
        QApplication::processEvents();
    }
    // Types into a cell through its editor and presses Enter, as a user does.
    void Type(int row, int column, const QString& text) {
        // Type makes the cell current and opens its delegate editor. The newest QLineEdit in the
        // viewport is taken as that editor, and Return commits it the way a user would.
        grid->setCurrentIndex(grid->model()->index(row, column));
        grid->edit(grid->model()->index(row, column));
        auto edits = grid->viewport()->findChildren<QLineEdit*>();
        ASSERT_FALSE(edits.isEmpty());
        QLineEdit* e = edits.last();
        e->setText(text);
        QTest::keyClick(e, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Chooses an entry of a drop-down cell (a colour by its stored value).
    void Choose(int row, int column, const QVariant& value) {
        // Choose opens the drop-down editor and finds the colour column's entry by its stored
        // data, and any other column's entry by its text.
        grid->setCurrentIndex(grid->model()->index(row, column));
        grid->edit(grid->model()->index(row, column));
        auto boxes = grid->viewport()->findChildren<QComboBox*>();
        ASSERT_FALSE(boxes.isEmpty());
        QComboBox* box = boxes.last();
        const int i = column == ColColor ? box->findData(value) : box->findText(value.toString());
        ASSERT_GE(i, 0);
        box->setCurrentIndex(i);
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Cell reads the form's item model directly. A cell that never had an item reads as an empty
    // string.
    QString Cell(int row, int column) {
        QStandardItem* item = form->Cells()->item(row, column);
        return item ? item->text() : QString();
    }
    // ShownCaptions lists, in model order, the header captions of the columns that are not hidden.
    QStringList ShownCaptions() {
        QStringList shown;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->isColumnHidden(c)) shown << grid->model()->headerData(c, Qt::Horizontal).toString();
        return shown;
    }
    // A complete new Y-T row.
    void FillYT(int row, const QString& name, const QString& yid, const QString& items, const QString& type) {
        // FillYT types the name, YID and YItems, then chooses the type, "标准帧" and colour 255. K
        // and B keep the new-row defaults of 1 and 0.
        Type(row, ColName, name);
        Type(row, ColYID, yid);
        Type(row, ColYItems, items);
        Choose(row, ColYDataType, type);
        Choose(row, ColYFormat, QStringLiteral("标准帧"));
        Choose(row, ColColor, 255u);
    }
    // Frame builds a frame with the given id and format and puts d0 in the first data byte. The
    // tests read that byte back as the plotted value.
    static CanMessage Frame(uint32_t id, uint8_t d0, uint8_t format = 0) {
        CanMessage m = MakeFrame(id, format, 0);
        m.Data[0] = d0;
        return m;
    }

    ChartDatabase data;
    ConfigDatabase* db = nullptr;
    ConfigQuery* q = nullptr;
    int64_t page = 0, ytChart = 0, xyChart = 0;
    RxHandOver handOver;
    int32_t pending = 0;
    ScriptedPrompter prompter;
    std::unique_ptr<RxArea> area;
    std::unique_ptr<QMenu> menu;
    RxChart* yt = nullptr;
    RxChart* xy = nullptr;
    TEditChartSeriesForm* form = nullptr;
    GridView* grid = nullptr;
};

// A Y-T chart shows only Name, the Y cells, K, B and SeriesColor. An X-Y chart also shows the four
// X cells, and each editor lists only its own chart's series.
TEST_F(SeriesEditorTest, ShowsTheColumnsOfTheChartKindAndItsSeries) {
    AddSeries(ytChart, QStringLiteral("temp"), QStringLiteral("00000123"), QStringLiteral("标准帧"),
              QStringLiteral("0.1"));
    AddSeries(xyChart, QStringLiteral("path"), QStringLiteral("00000124"), QStringLiteral("扩展帧"));
    Build();
    ASSERT_TRUE(Open(yt));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("修改曲线属性"));
    EXPECT_EQ(ShownCaptions(),
              (QStringList{"Name", "YID", "YItems", "YDataType", "YFormat", "K", "B", "SeriesColor"}));
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(Cell(0, ColName), QStringLiteral("temp"));
    EXPECT_EQ(Cell(0, ColK), QStringLiteral("0.1"));
    // A loaded, unchanged row has RowAction 0. The later tests show 1 for an appended row and 2
    // for an edited one.
    EXPECT_EQ(form->RowAction(0), 0);
    EXPECT_EQ(Edit("cxTextEditLeftAxis")->text(), QStringLiteral("值"));
    EXPECT_EQ(Edit("cxTextEditBottomAxis")->text(), QStringLiteral("点"));
    // Cancel closes the editor, and the area then returns no form.
    Click("cxButtonCancle");
    EXPECT_FALSE(area->EditChartSeriesForm());

    ASSERT_TRUE(Open(xy));
    EXPECT_EQ(ShownCaptions(), (QStringList{"Name", "XID", "XItems", "XDataType", "XFormat", "YID", "YItems",
                                            "YDataType", "YFormat", "K", "B", "SeriesColor"}));
    EXPECT_EQ(Cell(0, ColYFormat), QStringLiteral("扩展帧"));
    EXPECT_EQ(Cell(0, ColXID), QStringLiteral("00000010"));
}

// The colour cell is read out by its colour's name, the stored one and a chosen one alike.
TEST_F(SeriesEditorTest, TheColourCellIsReadByItsColoursName) {
    AddSeries(ytChart, QStringLiteral("temp"), QStringLiteral("00000123"), QStringLiteral("标准帧"));
    Build();
    ASSERT_TRUE(Open(yt));
    // The accessible text of the colour cell is the colour's name. It comes from the stored value
    // 255 at first, and from 0xFF0000 after that value is chosen, while kColorRole holds the
    // number itself.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    ASSERT_TRUE(table && table->tableInterface());
    auto colourName = [&] { return table->tableInterface()->cellAt(0, ColColor)->text(QAccessible::Name); };
    EXPECT_EQ(colourName(), "红色");  // stored as 255
    Choose(0, ColColor, 0xFF0000u);
    EXPECT_EQ(grid->model()->index(0, ColColor).data(kColorRole).toUInt(), 0xFF0000u);
    EXPECT_EQ(colourName(), "蓝色");
}

// An appended row starts with K "1", B "0" and RowAction 1. Return after typing a cell moves the
// current index to the next shown column, Name to YID. Return on the grid moves on again, to
// YItems, and the form stays open with no message.
TEST_F(SeriesEditorTest, ANewRowStartsWithKOneAndBZeroAndEnterMovesOnWithoutSaving) {
    Build();
    ASSERT_TRUE(Open(yt));
    Click("cxGrid1NavigatorAppend");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(Cell(0, ColK), QStringLiteral("1"));
    EXPECT_EQ(Cell(0, ColB), QStringLiteral("0"));
    EXPECT_EQ(form->RowAction(0), 1);
    Type(0, ColName, QStringLiteral("rpm"));
    EXPECT_EQ(Cell(0, ColName), QStringLiteral("rpm"));
    // Enter went to the next shown cell, not to "确定".
    EXPECT_EQ(grid->currentIndex().column(), int(ColYID));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(prompter.shown.empty());
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().column(), int(ColYItems));
    EXPECT_TRUE(form->isVisible());
}

// The chart already shows colours 0 and 255, so `unused` is the standard colours without those
// two, in table order.
TEST_F(SeriesEditorTest, ANewRowStartsWithTheFirstStandardColourNoOtherRowShowsAndOkKeepsIt) {
    ChartDatabase::Series black;
    black.name = QStringLiteral("black");
    black.color = QStringLiteral("0");
    data.AddSeries(page, ytChart, black);
    AddSeries(ytChart, QStringLiteral("red"), QStringLiteral("00000002"), QStringLiteral("标准帧"));  // 255
    Build();
    ASSERT_TRUE(Open(yt));
    const auto& standard = StandardSeriesColors();
    std::vector<uint32_t> unused;
    for (const uint32_t c : standard)
        if (c != 0u && c != 255u) unused.push_back(c);
    // An invalid QVariant here would mean the appended row got no colour at all.
    auto colourOf = [&](int row) { return grid->model()->index(row, ColColor).data(kColorRole); };
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    ASSERT_TRUE(table && table->tableInterface());

    Click("cxGrid1NavigatorAppend");
    ASSERT_EQ(grid->model()->rowCount(), 3);
    ASSERT_TRUE(colourOf(2).isValid());
    EXPECT_EQ(colourOf(2).toUInt(), unused[0]);
    EXPECT_EQ(table->tableInterface()->cellAt(2, ColColor)->text(QAccessible::Name), ColorName(unused[0]));
    Type(2, ColName, QStringLiteral("new"));
    Type(2, ColYID, QStringLiteral("5"));
    Type(2, ColYItems, QStringLiteral("0"));
    Choose(2, ColYDataType, QStringLiteral("u8"));
    Choose(2, ColYFormat, QStringLiteral("标准帧"));
    // With every cell of the new row filled, OK shows no message and closes the editor. It stores
    // the colour number and gives the chart three series.
    Click("cxButtonOK");
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_FALSE(area->EditChartSeriesForm() && area->EditChartSeriesForm()->isVisible());
    EXPECT_EQ(Stored(QStringLiteral("SELECT Color AS v FROM VLRxSeries WHERE SeriesName='new'")),
              QString::number(unused[0]));
    ASSERT_EQ(yt->Core().SeriesCount(), 3u);

    // Each further row takes the next colour no row shows, until all sixteen are shown; then they
    // go round again from the first.
    ASSERT_TRUE(Open(yt));
    // After reopening, the rows already use 0, 255 and unused[0], so appending continues from
    // unused[1].
    for (size_t i = 1; i < unused.size(); ++i) {
        Click("cxGrid1NavigatorAppend");
        const int row = grid->model()->rowCount() - 1;
        EXPECT_EQ(colourOf(row).toUInt(), unused[i]) << row;
    }
    // Once every standard colour is in use, the next appended row gets standard[0] again.
    Click("cxGrid1NavigatorAppend");
    EXPECT_EQ(colourOf(grid->model()->rowCount() - 1).toUInt(), standard[0]);
    Click("cxButtonCancle");
}

// Each case reopens the editor, appends a valid row and applies one change before OK. Exactly one
// "警告" information message with the case's text is expected. The form stays open with CheckFailed
// set, and nothing reaches the database or the chart: no VLRxSeries rows, SeriesNum still "0", no
// series.
TEST_F(SeriesEditorTest, EveryCheckShowsItsMessageAndStoresNothing) {
    struct Case {
        const char* what;
        std::function<void(SeriesEditorTest&)> change;
        QString message;
    };
    // The colour and name cases put a blank item in the model directly instead of typing through
    // the cell editor.
    const std::vector<Case> cases = {
        {"bottom axis", [](SeriesEditorTest& t) { t.Edit("cxTextEditBottomAxis")->clear(); },
         QStringLiteral("横坐标不能为空!")},
        {"left axis", [](SeriesEditorTest& t) { t.Edit("cxTextEditLeftAxis")->clear(); },
         QStringLiteral("纵坐标不能为空!")},
        {"no colour", [](SeriesEditorTest& t) { t.form->Cells()->setItem(0, ColColor, new QStandardItem); },
         QStringLiteral("\"SeriesColor\"字段不能为空!")},
        {"no name", [](SeriesEditorTest& t) { t.form->Cells()->setItem(0, ColName, new QStandardItem); },
         QStringLiteral("\"Name\"字段不能为空!")},
        {"emptied K", [](SeriesEditorTest& t) { t.Type(0, ColK, QString()); },
         QStringLiteral("\"K\"字段不能为空!")},
        {"emptied B", [](SeriesEditorTest& t) { t.Type(0, ColB, QString()); },
         QStringLiteral("\"B\"字段不能为空!")},
        {"u16 on one byte", [](SeriesEditorTest& t) { t.Type(0, ColYItems, QStringLiteral("0")); },
         QStringLiteral("\"u16类型需要占用2个字节!\"")},
        {"double on four",
         [](SeriesEditorTest& t) {
             // The type is chosen before the four-byte list is typed, so the rule applied to the
             // list is that of double.
             t.Choose(0, ColYDataType, QStringLiteral("double"));
             t.Type(0, ColYItems, QStringLiteral("0,1,2,3"));
         },
         QStringLiteral("\"double类型需要占用8个字节!\"")},
    };
    // Build runs once; each case then opens a fresh editor on the same chart.
    Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open(yt));
        Click("cxGrid1NavigatorAppend");
        FillYT(0, QStringLiteral("rpm"), QStringLiteral("123"), QStringLiteral("0,1"), QStringLiteral("u16"));
        // An earlier case's emptied title went to the chart: each case starts from two titles.
        Edit("cxTextEditBottomAxis")->setText(QStringLiteral("t"));
        Edit("cxTextEditLeftAxis")->setText(QStringLiteral("v"));
        // Clearing the prompter before the change means only the message from OK is counted.
        prompter.shown.clear();
        c.change(*this);
        Click("cxButtonOK");
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].title, QStringLiteral("警告"));
        EXPECT_EQ(prompter.shown[0].text, c.message);
        EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Information);
        EXPECT_TRUE(form->CheckFailed());
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(Count(QStringLiteral("VLRxSeries")), 0);
        EXPECT_EQ(
            Stored(QStringLiteral("SELECT SeriesNum AS v FROM VLRxChart WHERE ID=?"), {qint64(ytChart)}),
            QStringLiteral("0"));
        EXPECT_EQ(yt->Core().SeriesCount(), 0u);
        Click("cxButtonCancle");
    }
    // The titles were applied before the checks: the emptied bottom axis shows on the chart.
    ASSERT_TRUE(Open(yt));
    // The check fails and the form stays open, so Cancel must still close it after the label is
    // checked.
    Edit("cxTextEditBottomAxis")->clear();
    Click("cxButtonOK");
    EXPECT_EQ(yt->xAxis->label(), QString());
    Click("cxButtonCancle");
}

// Each text below is refused by its cell's mask: a nine-character YID, K "0", YItems "8" and a
// name with a hyphen. A refused edit leaves the cell's previous value in place.
TEST_F(SeriesEditorTest, MasksRefuseWhatTheyDoNotAccept) {
    AddSeries(ytChart, QStringLiteral("temp"), QStringLiteral("00000123"), QStringLiteral("标准帧"));
    Build();
    ASSERT_TRUE(Open(yt));
    Type(0, ColYID, QStringLiteral("12345678G"));
    Type(0, ColK, QStringLiteral("0"));
    Type(0, ColYItems, QStringLiteral("8"));
    Type(0, ColName, QStringLiteral("a-b"));
    EXPECT_EQ(Cell(0, ColYID), QStringLiteral("00000123"));
    EXPECT_EQ(Cell(0, ColK), QStringLiteral("1"));
    EXPECT_EQ(Cell(0, ColYItems), QStringLiteral("0"));
    EXPECT_EQ(Cell(0, ColName), QStringLiteral("temp"));
}

TEST_F(SeriesEditorTest, AnIdentifierTypedShortIsStoredHeldAndMatchedPadded) {
    const int64_t old =
        AddSeries(ytChart, QStringLiteral("old"), QStringLiteral("00000002"), QStringLiteral("标准帧"));
    Build();
    ASSERT_TRUE(Open(yt));
    Click("cxGrid1NavigatorAppend");
    FillYT(1, QStringLiteral("new"), QStringLiteral("1A5"), QStringLiteral("0"), QStringLiteral("u8"));
    // Retyping a loaded row's YID changes its RowAction to 2.
    Type(0, ColYID, QStringLiteral("1a5"));
    EXPECT_EQ(form->RowAction(0), 2);
    Click("cxButtonOK");
    EXPECT_TRUE(prompter.shown.empty()) << prompter.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(area->EditChartSeriesForm());
    // Both identifiers are stored padded to eight characters, each in the case it was typed in.
    EXPECT_EQ(Stored(QStringLiteral("SELECT YID AS v FROM VLRxSeries WHERE ID=?"), {qint64(old)}),
              QStringLiteral("000001a5"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT YID AS v FROM VLRxSeries WHERE SeriesName='new'")),
              QStringLiteral("000001A5"));
    // A new Y-T row stores XID as eight zeros, XItem "0", XDataType "u8" and XFormat "标准帧", which
    // concatenate to the expected text.
    EXPECT_EQ(Stored(QStringLiteral("SELECT XID || XItem || XDataType || XFormat AS v FROM VLRxSeries WHERE "
                                    "SeriesName='new'")),
              QStringLiteral("000000000u8标准帧"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT SeriesNum AS v FROM VLRxChart WHERE ID=?"), {qint64(ytChart)}),
              QStringLiteral("2"));
    ASSERT_EQ(yt->Core().SeriesCount(), 2u);
    EXPECT_EQ(yt->Core().Series(0).Base().YID, QStringLiteral("000001a5"));
    EXPECT_EQ(yt->Core().Series(1).Base().YID, QStringLiteral("000001A5"));
    EXPECT_EQ(yt->Core().Series(1).Title(), QStringLiteral("new(K=1, B=0)"));

    // Both series, one stored with lower case and one with upper case, take a point from the
    // standard frame 0x1A5. The frame with format 1 adds a point to neither.
    Receive(handOver, {Frame(0x1A5, 7), Frame(0x1A5, 9, 1)});
    // Calling the timer's slot directly drains the hand-over queue without waiting for the timer.
    area->RxPackageTimerTimer();
    EXPECT_EQ(yt->Core().Series(0).PointCount(), 1u);
    EXPECT_EQ(yt->Core().Series(1).PointCount(), 1u);
    EXPECT_EQ(yt->Core().Series(1).ytPoints.At(0), 7.0);
}

// Renaming an X-Y series stores only the new name. The stored YFormat "扩展帧" and the XFormat "标准帧"
// survive, and the chart's arrow and title follow the new name.
TEST_F(SeriesEditorTest, AnXYSeriesRenamedKeepsItsStoredFormats) {
    const int64_t id =
        AddSeries(xyChart, QStringLiteral("path"), QStringLiteral("00000124"), QStringLiteral("扩展帧"));
    Build();
    ASSERT_TRUE(Open(xy));
    Type(0, ColName, QStringLiteral("route"));
    Click("cxButtonOK");
    EXPECT_TRUE(prompter.shown.empty()) << prompter.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(
        Stored(QStringLiteral("SELECT SeriesName || '/' || YFormat || '/' || XFormat AS v FROM VLRxSeries "
                              "WHERE ID=?"),
               {qint64(id)}),
        QStringLiteral("route/扩展帧/标准帧"));
    EXPECT_EQ(xy->Core().Series(0).arrow->SeriesName, QStringLiteral("route"));
    EXPECT_EQ(xy->Core().Series(0).Title(), QStringLiteral("route(K=1, B=0)"));
}

TEST_F(SeriesEditorTest, DeletingIsFinalAtOnceAndAllDeletedLeavesABlankTitle) {
    AddSeries(ytChart, QStringLiteral("a"), QStringLiteral("00000001"), QStringLiteral("标准帧"));
    AddSeries(ytChart, QStringLiteral("b"), QStringLiteral("00000002"), QStringLiteral("标准帧"));
    Build();
    ASSERT_TRUE(Open(yt));
    grid->setCurrentIndex(grid->model()->index(0, ColName));
    // The navigator's delete removes the row from the database at once: the later Cancel leaves
    // one stored series, "b", on the chart.
    Click("cxGrid1NavigatorDelete");
    Click("cxButtonCancle");
    EXPECT_EQ(Count(QStringLiteral("VLRxSeries")), 1);
    ASSERT_EQ(yt->Core().SeriesCount(), 1u);
    EXPECT_EQ(yt->Core().Series(0).Name(), QStringLiteral("b"));
    // The deleted series receives nothing any more.
    Receive(handOver, {Frame(1, 1), Frame(2, 2)});
    area->RxPackageTimerTimer();
    EXPECT_EQ(yt->Core().Series(0).PointCount(), 1u);
    Receive(handOver, {Frame(2, 40), Frame(2, 90)});
    area->RxPackageTimerTimer();
    yt->Refresh();
    // After a refresh, the value axis spans the remaining series' points 2, 40 and 90, from 2 to
    // 90.
    EXPECT_EQ(yt->yAxis->range(), QCPRange(2, 90));

    ASSERT_TRUE(Open(yt));
    EXPECT_EQ(grid->model()->rowCount(), 1);
    grid->setCurrentIndex(grid->model()->index(0, ColName));
    // Ctrl+Delete on the grid deletes the current row, the only one left.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    Click("cxButtonOK");
    EXPECT_EQ(Count(QStringLiteral("VLRxSeries")), 0);
    EXPECT_EQ(Stored(QStringLiteral("SELECT SeriesNum AS v FROM VLRxChart WHERE ID=?"), {qint64(ytChart)}),
              QStringLiteral("0"));
    // With no series left, the top axis label is a single space.
    EXPECT_EQ(yt->xAxis2->label(), QStringLiteral(" "));
    // The emptied chart scales to an empty chart and draws no legend.
    yt->Refresh();
    EXPECT_EQ(yt->xAxis->range(), QCPRange(0, 1));
    EXPECT_EQ(yt->yAxis->range(), QCPRange(0, 1));
    EXPECT_FALSE(yt->legend->visible());
}

TEST_F(SeriesEditorTest, TextsRoundTripAndAFailedSaveChangesNothing) {
    const int64_t id =
        AddSeries(ytChart, QStringLiteral("a"), QStringLiteral("00000001"), QStringLiteral("标准帧"));
    Build();
    ASSERT_TRUE(Open(yt));
    // The name mixes both quote characters, a letter that needs a surrogate pair and a space. It
    // must come back exactly as typed from the database and from the chart.
    const QString name = QStringLiteral("温度'\"𠀀 x");
    Type(0, ColName, name);
    Click("cxButtonOK");
    EXPECT_EQ(Stored(QStringLiteral("SELECT SeriesName AS v FROM VLRxSeries WHERE ID=?"), {qint64(id)}),
              name);
    EXPECT_EQ(yt->Core().Series(0).Name(), name);

    // The trigger aborts every insert, so the appended row cannot be stored.
    q->ExecuteSql(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON VLRxSeries BEGIN SELECT RAISE(ABORT, "
                       "'refused'); END"));
    ASSERT_TRUE(Open(yt));
    Type(0, ColName, QStringLiteral("changed"));
    Click("cxGrid1NavigatorAppend");
    FillYT(1, QStringLiteral("new"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("u8"));
    prompter.shown.clear();
    // The rename of the existing row and the refused insert are saved together. One error report
    // appears, the editor stays open with both rows, and neither the stored name, SeriesNum "1",
    // the row count nor the chart's series changes.
    Click("cxButtonOK");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, ScriptedPrompter::Kind::ErrorReport);
    EXPECT_TRUE(area->EditChartSeriesForm());
    EXPECT_EQ(Stored(QStringLiteral("SELECT SeriesName AS v FROM VLRxSeries WHERE ID=?"), {qint64(id)}),
              name);
    EXPECT_EQ(Stored(QStringLiteral("SELECT SeriesNum AS v FROM VLRxChart WHERE ID=?"), {qint64(ytChart)}),
              QStringLiteral("1"));
    EXPECT_EQ(Count(QStringLiteral("VLRxSeries")), 1);
    ASSERT_EQ(yt->Core().SeriesCount(), 1u);
    EXPECT_EQ(yt->Core().Series(0).Name(), name);
    EXPECT_EQ(grid->model()->rowCount(), 2);
}

// While the editor is open, a drain empties the hand-over queue but adds no lines and no points.
// After Cancel, the next drain shows the 50 held frames followed by the new one: 51 lines and
// points with values 0 to 50 in receive order.
TEST_F(SeriesEditorTest, FramesReceivedWhileOpenAreShownAndPlottedInOrderAfterItCloses) {
    AddSeries(ytChart, QStringLiteral("a"), QStringLiteral("00000001"), QStringLiteral("标准帧"));
    Build();
    ASSERT_TRUE(Open(yt));
    std::vector<CanMessage> frames;
    for (int i = 0; i < 50; ++i)
        frames.push_back(Frame(1, uint8_t(i)));
    Receive(handOver, frames);
    area->RxPackageTimerTimer();
    EXPECT_EQ(handOver.Size(), 0u);
    EXPECT_EQ(area->LineCount(), 0u);
    EXPECT_EQ(yt->Core().Series(0).PointCount(), 0u);
    Click("cxButtonCancle");
    Receive(handOver, {Frame(1, 50)});
    area->RxPackageTimerTimer();
    EXPECT_EQ(area->LineCount(), 51u);
    ASSERT_EQ(yt->Core().Series(0).PointCount(), 51u);
    for (int i = 0; i <= 50; ++i)
        EXPECT_EQ(yt->Core().Series(0).ytPoints.At(uint64_t(i)), double(i));
}

TEST_F(SeriesEditorTest, OpensWideEnoughForEveryColumnAsTheScreenAllowsAndResizesNoSmallerThanDesigned) {
    AddSeries(ytChart, QStringLiteral("temp"), QStringLiteral("00000123"), QStringLiteral("标准帧"));
    AddSeries(xyChart, QStringLiteral("path"), QStringLiteral("00000124"), QStringLiteral("扩展帧"));
    Build();
    for (RxChart* chart : {yt, xy}) {
        SCOPED_TRACE(chart->objectName().toStdString());
        ASSERT_TRUE(Open(chart));
        QApplication::processEvents();
        // The available width comes from the offscreen screen, so either branch may be the one
        // that runs.
        const int available = form->screen()->availableGeometry().width();
        // A form narrower than the screen must show every visible column inside the viewport, with
        // no horizontal scroll bar. Otherwise the form is exactly as wide as the screen.
        if (form->frameGeometry().width() < available) {
            // Every shown column in view, no horizontal scroll bar.
            EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                if (grid->isColumnHidden(c)) continue;
                EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(0, c))))
                    << c;
            }
        } else {
            // More columns than the screen holds: as wide as the screen.
            EXPECT_EQ(form->frameGeometry().width(), available);
        }
        // Whatever the opening size, the minimum is 746×282. A taller size is accepted as asked,
        // while 300×100 is raised to that minimum.
        EXPECT_EQ(form->minimumSize(), QSize(746, 282));
        const QSize opened = form->size();
        form->resize(opened + QSize(0, 100));
        EXPECT_EQ(form->size(), opened + QSize(0, 100));
        form->resize(300, 100);
        EXPECT_EQ(form->size(), QSize(746, 282));
        Click("cxButtonCancle");
    }
}

}  // namespace
