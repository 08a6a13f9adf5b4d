/*
 * Edits one receive-chart page in a dialog: the page name and its width and height divisions in
 * masked edits, and one grid row per chart with its kind, axis titles and position. SetPage fills
 * the form from the tab at the given index, or clears it for a new page when that tab has no
 * caption or no info. Each grid row carries two hidden cells, a pointer to its chart record and an
 * action code (0 loaded, 1 new, 2 edited), which the grid callbacks keep up to date. On save the
 * texts are checked, written to the database in one transaction, and only then copied into the tab
 * and its charts.
 */
#include "EditRxChartForm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

#include "ConfigDatabase.h"
#include "GridDialogFit.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "RxChart.h"
#include "RxChartPage.h"
#include "RxChartPages.h"
#include "RxPageInfo.h"
#include "RxStore.h"
#include "SeriesGrid.h"

using namespace chart_page_editor;

// The cells: a fixed drop-down of the two kinds, masked edits for the rest. Enter commits and
// moves on; a text the mask refuses keeps the cell's value.
class PageCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Called from createEditor each time a cell editor opens; the form uses it to note that the
    // user has started an edit.
    std::function<void()> onEditing;
    // Called after Enter has committed and closed an editor, from the editor's event filter.
    std::function<void()> onEnter;

    // Picks the validation pattern for a column: the two axis-title columns take the name mask, X
    // and Y the position mask, and every other column the count mask. The kind column gets a
    // drop-down instead, so its text never reaches the mask check.
    static QString MaskOf(int column) {
        if (column == ColLeftAxis || column == ColBottomAxis) return NameMask();
        if (column == ColX || column == ColY) return PositionMask();
        return CountMask();
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        // The form is told before the editor is built, so the commit that follows counts as a user
        // edit.
        if (onEditing) onEditing();
        QWidget* editor;
        if (index.column() == ColType) {
            auto* box = new QComboBox(parent);
            box->addItems({QStringLiteral("Y-T"), QStringLiteral("X-Y")});
            editor = box;
        } else {
            auto* edit = new QLineEdit(parent);
            // The validator is parented to the edit and goes with it; typing that breaks the
            // pattern is refused while editing.
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(MaskOf(index.column())), edit));
            editor = edit;
        }
        // Each editor is named after its column caption for screen readers.
        editor->setAccessibleName(Captions()[size_t(index.column())]);
        // Remembered so the save button can commit a cell still being edited; QPointer clears
        // itself if the editor is deleted elsewhere.
        open_ = editor;
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // An unknown or empty text makes findText return -1, so the first entry, Y-T, is
            // selected.
            box->setCurrentIndex(std::max(0, box->findText(index.data().toString())));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, box->currentText());
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            // The full text is checked again because the validator lets a partial entry stay in
            // the edit.
            if (MaskAccepts(MaskOf(index.column()), edit->text())) model->setData(index, edit->text());
        }
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // The editor is forgotten before it is destroyed, so CommitOpenEditor never touches a dead
        // widget.
        if (open_ == editor) open_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    // Commits and closes the editor still open, if any, so the last typed cell is part of what is
    // checked and saved. open_ is cleared before the signals, so destroyEditor and a second call
    // find nothing left to do.
    void CommitOpenEditor() {
        if (!open_) return;
        QWidget* editor = open_;
        open_ = nullptr;
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter or Return commits, closes, then lets the form move on; returning true stops
            // the key in the editor so it is not handled twice.
            if (key == Qt::Key_Enter || key == Qt::Key_Return) {
                open_ = nullptr;
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                if (onEnter) onEnter();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // The editor currently open, or null; mutable because the const createEditor and destroyEditor
    // overrides update it.
    mutable QPointer<QWidget> open_;
};

namespace {
// Builds a line edit with its object name, accessible name and a regular-expression validator
// owned by the edit.
QLineEdit* MaskedEdit(QWidget* parent, const QString& name, const QString& mask, const QString& accessible) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(accessible);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(mask), edit));
    return edit;
}
}  // namespace

// Builds the top group of three labelled edits, the grid with its hidden record and action
// columns, the row navigator and the three buttons, then wires the grid callbacks. query_ is one
// query object reused by every database call of the dialog.
TEditRxChartForm::TEditRxChartForm(ConfigDatabase& db, Prompter& prompter, RxChartPages& pages,
                                   QWidget* parent)
    : QDialog(parent),
      db_(db),
      prompter_(prompter),
      pages_(pages),
      query_(std::make_unique<ConfigQuery>(db)) {
    setObjectName(QStringLiteral("EditRxChartForm"));
    setWindowTitle(QStringLiteral("增加接收Chart"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);

    top_ = new QGroupBox(this);
    top_->setObjectName(QStringLiteral("cxGroupBox1"));
    auto* fields = new QHBoxLayout(top_);
    name_ = MaskedEdit(top_, QStringLiteral("cxTextEditName"), NameMask(), QStringLiteral("页名称"));
    width_ = MaskedEdit(top_, QStringLiteral("cxMaskEditWidth"), CountMask(), QStringLiteral("宽度份数"));
    height_ = MaskedEdit(top_, QStringLiteral("cxMaskEditHeight"), CountMask(), QStringLiteral("高度份数"));
    const std::pair<const char*, QLineEdit*> labelled[] = {
        {"页名称：", name_}, {"宽度份数：", width_}, {"高度份数：", height_}};
    for (const auto& [text, edit] : labelled) {
        auto* label = new QLabel(QString::fromUtf8(text), top_);
        label->setBuddy(edit);
        fields->addWidget(label);
        fields->addWidget(edit);
    }
    layout->addWidget(top_);

    QStringList captions;
    for (const QString& c : Captions())
        captions << c;
    grid_ = new EditorGridView(captions, this);
    grid_->setObjectName(QStringLiteral("cxGridRxConfigTableView1"));
    grid_->setAccessibleName(QStringLiteral("图表"));
    // The record and action columns hold bookkeeping only; being hidden, NextCell also skips them
    // when Enter moves along.
    grid_->setColumnHidden(ColRecord, true);
    grid_->setColumnHidden(ColAction, true);
    grid_->horizontalHeader()->setSectionsMovable(false);
    delegate_ = new PageCellDelegate(grid_);
    delegate_->onEditing = [this] { cxGridRxConfigTableView1Editing(); };
    delegate_->onEnter = [this] {
        // Queued so the move runs after the view has finished closing the editor that saw the
        // Enter.
        QMetaObject::invokeMethod(grid_, &EditorGridView::MoveToNextCell, Qt::QueuedConnection);
    };
    grid_->setItemDelegate(delegate_);
    layout->addWidget(grid_, 1);
    FitDialogToGrid(*this, *grid_, QSize(552, 351));

    auto* buttons = new QHBoxLayout;
    grid_->AddNavigator(buttons, QStringLiteral("cxGridRxConfigNavigator"));
    buttons->addStretch(1);
    save_ = new QPushButton(QStringLiteral("确      定"), this);
    save_->setObjectName(QStringLiteral("cxButtonSave"));
    save_->setDefault(true);
    delete_ = new QPushButton(QStringLiteral("删除页面"), this);
    delete_->setObjectName(QStringLiteral("cxButtonDelete"));
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("cxButtonCancel"));
    buttons->addWidget(save_);
    buttons->addWidget(delete_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    connect(save_, &QPushButton::clicked, this, &TEditRxChartForm::cxButtonSaveClick);
    connect(delete_, &QPushButton::clicked, this, &TEditRxChartForm::cxButtonDeleteClick);
    connect(cancel_, &QPushButton::clicked, this, &TEditRxChartForm::cxButtonCancelClick);
    // A row added by the navigator becomes a new record (action 1); removing a row first asks
    // BeforeDelete, which may refuse.
    grid_->NewRow = [this](int row) { cxGridRxConfigTableView1DataControllerNewRecord(row); };
    grid_->BeforeDelete = [this](int row) { return cxGridRxConfigTableView1DataControllerBeforeDelete(row); };
    // Inserted rows start with the cursor in the kind column.
    grid_->FirstColumn = ColType;
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Changes made while loading_ is set, and changes to the hidden columns, never mark a row
        // as edited.
        if (!loading_ && item->column() < ColRecord)
            cxGridRxConfigTableView1DataControllerRecordChanged(item->row());
    });
}

TEditRxChartForm::~TEditRxChartForm() = default;

// Null while no tab index is set (negative); otherwise whatever the page list holds at that index.
RxChartPage* TEditRxChartForm::EditedTab() const {
    return tabIndex_ < 0 ? nullptr : pages_.Page(tabIndex_);
}

void TEditRxChartForm::SetPage(int tabIndex) {
    tabIndex_ = tabIndex;
    RxChartPage* tab = EditedTab();
    QTabWidget* control = pages_.PageControl();
    // For a negative index QTabWidget::tabText returns an empty string, which sends the form into
    // new-page mode below.
    const QString caption = control->tabText(tabIndex);
    // loading_ keeps the itemChanged handler from marking rows while the grid is refilled.
    loading_ = true;
    grid_->setRowCount(0);
    // An existing page needs its tab, its info and a non-blank caption; anything else is treated
    // as a new page.
    if (tab && tab->Info && !caption.trimmed().isEmpty()) {
        name_->setText(caption);
        // The name of an existing page cannot be changed here; Save still writes it back to the
        // tab and the database.
        name_->setEnabled(false);
        newPageMode_ = false;
        delete_->setVisible(true);
        width_->setText(QString::number(tab->Info->ChartWidthDivNum));
        height_->setText(QString::number(tab->Info->ChartHeightDivNum));
        cellEdited_ = false;
        const auto& charts = tab->Info->Charts;
        grid_->setRowCount(int(charts.size()));
        for (int r = 0; r < int(charts.size()); ++r) {
            TRxChartInfo& c = *charts[size_t(r)];
            auto set = [&](int col, const QString& text) {
                grid_->setItem(r, col, new QTableWidgetItem(text));
            };
            set(ColType, c.IsXY ? QStringLiteral("X-Y") : QStringLiteral("Y-T"));
            set(ColLeftAxis, c.Chart ? c.Chart->yAxis->label() : QString());
            set(ColBottomAxis, c.Chart ? c.Chart->xAxis->label() : QString());
            set(ColX, QString::number(c.Left));
            set(ColY, QString::number(c.Top));
            set(ColWidth, QString::number(c.Width));
            set(ColHeight, QString::number(c.Height));
            auto* record = new QTableWidgetItem;
            // The hidden cell keeps the address of the chart record owned by the page's chart
            // list; RecordOf turns it back into a pointer, so it stays valid only while that list
            // holds the record.
            record->setData(kRecordRole, QVariant::fromValue(quintptr(&c)));
            grid_->setItem(r, ColRecord, record);
            set(ColAction, QStringLiteral("0"));
        }
    } else {
        // A new page starts with empty fields, an empty grid and no delete button.
        name_->clear();
        name_->setEnabled(true);
        width_->clear();
        height_->clear();
        newPageMode_ = true;
        delete_->setVisible(false);
    }
    loading_ = false;
    // Set after loading, so the first change the user commits to a loaded row marks it as edited.
    cellEdited_ = true;
}

TRxChartInfo* TEditRxChartForm::RecordOf(int row) const {
    const QTableWidgetItem* item = grid_->item(row, ColRecord);
    // Rows added by the navigator have a record cell with no data, which converts to 0, so they
    // give null.
    return item ? reinterpret_cast<TRxChartInfo*>(item->data(kRecordRole).value<quintptr>()) : nullptr;
}

QString TEditRxChartForm::CellText(int row, int column) const {
    const QTableWidgetItem* item = grid_->item(row, column);
    return item ? item->text() : QString();
}

// Action codes: 0 loaded and unchanged, 1 new, 2 edited; a missing cell reads as 0.
int TEditRxChartForm::RowAction(int row) const {
    return CellText(row, ColAction).toInt();
}

void TEditRxChartForm::SetRowAction(int row, int action) {
    // loading_ is saved and restored so this write is not itself seen as an edit, and a caller
    // that was already loading stays loading.
    const bool was = loading_;
    loading_ = true;
    grid_->setItem(row, ColAction, new QTableWidgetItem(QString::number(action)));
    loading_ = was;
}

void TEditRxChartForm::cxGridRxConfigTableView1Editing() {
    cellEdited_ = true;
}

// The empty record cell is written under loading_, the row is marked for insertion, and
// cellEdited_ is cleared for the new row.
void TEditRxChartForm::cxGridRxConfigTableView1DataControllerNewRecord(int row) {
    loading_ = true;
    grid_->setItem(row, ColRecord, new QTableWidgetItem);
    loading_ = false;
    SetRowAction(row, 1);
    cellEdited_ = false;
}

void TEditRxChartForm::cxGridRxConfigTableView1DataControllerRecordChanged(int row) {
    // A new row keeps action 1; any other row becomes 2 only while cellEdited_ is set, which is
    // then cleared until the next editor opens.
    if (RowAction(row) != 1 && cellEdited_) {
        cellEdited_ = false;
        SetRowAction(row, 2);
    }
}

// Returns whether the grid may remove the row. Rows without a record, or a form without a loaded
// page, go at once; a stored chart is first deleted from the database, and if that fails the
// message is shown and the row stays.
bool TEditRxChartForm::cxGridRxConfigTableView1DataControllerBeforeDelete(int row) {
    TRxChartInfo* record = RecordOf(row);
    RxChartPage* tab = EditedTab();
    if (!record || !tab || !tab->Info) return true;
    if (!ReportFailure(prompter_, QStringLiteral("删除图表失败"),
                       [&] { DeleteRxChart(db_, *query_, record->ID); }))
        return false;
    auto& charts = tab->Info->Charts;
    for (auto it = charts.begin(); it != charts.end(); ++it) {
        if (it->get() != record) continue;
        // The chart pointer is read before erase, because erasing destroys the record that holds
        // it.
        RxChart* chart = record->Chart;
        charts.erase(it);
        delete chart;
        break;
    }
    // Rebuilt after every removal from the page's chart list.
    pages_.RebuildFeedIndex();
    return true;
}

void TEditRxChartForm::cxButtonSaveClick() {
    // A cell still in its editor is committed first so its text is part of the check and the save.
    delegate_->CommitOpenEditor();
    RxChartPage* tab = EditedTab();
    // With no edited tab, or one without info, the dialog closes without storing anything.
    if (!tab || !tab->Info) {
        accept();
        return;
    }
    QTabWidget* control = pages_.PageControl();
    PageInput in;
    in.name = name_->text();
    in.newPageMode = newPageMode_;
    in.width = width_->text();
    in.height = height_->text();
    const QString rxName = QStringLiteral("Rx") + in.name;
    // nameTaken: another tab's widget, from index 1 on, already has the object name Rx followed by
    // this name.
    for (int i = 1; i < control->count(); ++i) {
        if (i == tabIndex_) continue;
        if (control->widget(i)->objectName() == rxName) in.nameTaken = true;
    }
    // captionTaken: a visible tab other than this one, excluding the last tab, already shows this
    // caption.
    for (int i = 0; i < control->count() - 1; ++i)
        if (control->isTabVisible(i) && i != tabIndex_ && control->tabText(i) == in.name)
            in.captionTaken = true;
    // Copies the texts of every column before the hidden ones, in column order, for
    // CheckChartPage.
    for (int r = 0; r < grid_->rowCount(); ++r) {
        std::array<QString, ColRecord> row;
        for (int c = 0; c < ColRecord; ++c)
            row[size_t(c)] = CellText(r, c);
        in.rows.push_back(row);
    }
    // On a failure the message is shown and focus goes to the named edit or grid cell; the dialog
    // stays open.
    if (const auto failure = CheckChartPage(in)) {
        prompter_.Message(QStringLiteral("警告"), failure->message, Prompter::Icon::Information);
        switch (failure->focus) {
            case Focus::Name:
                name_->setFocus();
                break;
            case Focus::Width:
                width_->setFocus();
                break;
            case Focus::Height:
                height_->setFocus();
                break;
            case Focus::Grid:
                grid_->setCurrentCell(failure->row, failure->column);
                grid_->setFocus();
                break;
            case Focus::None:
                break;
        }
        return;
    }
    // Closes only when the store succeeded; otherwise Save has reported the failure and the user
    // can try again.
    if (Save()) accept();
}

// Stores the page and its charts, then updates the live objects. Every text is read from the grid
// before the transaction; the page row is written first so a new page's ID is known for its
// charts. Rows with action 1 are inserted and their new IDs kept by row, rows with action 2 are
// updated, action 0 rows are not written. When ReportFailure reports a failure, false is returned
// before anything in memory changes.
bool TEditRxChartForm::Save() {
    RxChartPage* tab = EditedTab();
    // Callers must make sure the tab and its info exist; cxButtonSaveClick checks both first.
    TRxPageInfo& page = *tab->Info;
    QTabWidget* control = pages_.PageControl();
    const int n = grid_->rowCount();
    const QString name = name_->text();
    RxPageRow pageRow{width_->text(), height_->text(), name, n};
    std::vector<RxChartRow> rows(static_cast<size_t>(n));
    std::vector<int64_t> newIds(size_t(n), 0);
    int64_t pageId = page.ID;
    for (int r = 0; r < n; ++r)
        rows[size_t(r)] = RxChartRow{
            CellText(r, ColType), CellText(r, ColBottomAxis), CellText(r, ColLeftAxis), CellText(r, ColX),
            CellText(r, ColY),    CellText(r, ColWidth),      CellText(r, ColHeight)};
    const bool stored = ReportFailure(prompter_, QStringLiteral("保存接收页失败"), [&] {
        ConfigTransaction transaction(db_);
        if (newPageMode_)
            pageId = InsertRxPage(*query_, pageRow);
        else
            UpdateRxPage(*query_, page.ID, pageRow);
        for (int r = 0; r < n; ++r) {
            const int action = RowAction(r);
            if (action == 1) {
                newIds[size_t(r)] = InsertRxChart(*query_, pageId, rows[size_t(r)]);
            } else if (action == 2) {
                if (TRxChartInfo* record = RecordOf(r)) UpdateRxChart(*query_, record->ID, rows[size_t(r)]);
            }
        }
        // Commit is reached only when every statement before it completed.
        transaction.Commit();
    });
    if (!stored) return false;

    // Committed: the tab, its charts and the menu follow.
    control->setTabText(tabIndex_, name);
    tab->setObjectName(QStringLiteral("Rx") + name);
    page.ID = int32_t(pageId);
    // A division count parsed below 1 is stored as 1.
    page.ChartWidthDivNum = std::max(1, CellNumber(width_->text()));
    page.ChartHeightDivNum = std::max(1, CellNumber(height_->text()));
    page.ChartNum = n;
    // The skin colour is sampled once and given to each new or edited chart below.
    const QColor sampled = pages_.SampleSkinColor ? pages_.SampleSkinColor() : QColor();
    for (int r = 0; r < n; ++r) {
        const int action = RowAction(r);
        TRxChartInfo* record = RecordOf(r);
        if (action == 1) {
            // Example: with RxNameCounter 4, a new chart in row index 2 is named RxPage5Chart3 and
            // the counter becomes 5, so the next new chart takes RxPage6.
            const QString chartName = QStringLiteral("RxPage") + QString::number(pages_.RxNameCounter + 1) +
                                      QStringLiteral("Chart") + QString::number(r + 1);
            auto info = std::make_unique<TRxChartInfo>();
            info->ID = int32_t(newIds[size_t(r)]);
            info->IsXY = rows[size_t(r)].ChartType == QStringLiteral("X-Y");
            info->Chart = pages_.CreateChart(tab, chartName, info->IsXY);
            // The chart and its record point at each other; the record is then owned by the page's
            // chart list.
            info->Chart->Info = info.get();
            record = info.get();
            page.Charts.push_back(std::move(info));
            ++pages_.RxNameCounter;
        }
        // A row that has no record and was not just created is skipped.
        if (!record) continue;
        // A page with a single chart places it at 0,0 with size 1 by 1, whatever its cells say.
        if (n == 1) {
            record->Left = 0;
            record->Top = 0;
            record->Width = 1;
            record->Height = 1;
        } else {
            record->Left = CellNumber(rows[size_t(r)].Left);
            record->Top = CellNumber(rows[size_t(r)].Top);
            record->Width = CellNumber(rows[size_t(r)].Width);
            record->Height = CellNumber(rows[size_t(r)].Height);
        }
        // Unchanged rows keep their axis titles and look; only their position was refreshed above.
        if (action == 0 || !record->Chart) continue;
        RxChart* chart = record->Chart;
        chart->yAxis->setLabel(rows[size_t(r)].LeftAxisName);
        chart->xAxis->setLabel(rows[size_t(r)].BottomAxisName);
        chart->ShowBlankTopTitle();
        if (sampled.isValid()) {
            chart->SetGradientEnd(sampled);
            if (pages_.ToolBarColor) pages_.ToolBarColor(sampled);
        }
        // Queued so the repaint happens from the event loop rather than inside this loop.
        chart->replot(QCustomPlot::rpQueuedReplot);
    }
    // Lays out the page after every record has its final position.
    tab->LayoutRxPage();
    // A new page is announced to the page list once, and the form switches to edit mode so a
    // second save updates instead of inserting.
    if (newPageMode_) {
        pages_.PageAdded(tabIndex_, name);
        newPageMode_ = false;
    }
    pages_.RebuildFeedIndex();
    return true;
}

// Asks for confirmation, deletes the page from the database, and only if that worked removes the
// tab through the page list and closes the dialog.
void TEditRxChartForm::cxButtonDeleteClick() {
    RxChartPage* tab = EditedTab();
    if (!tab || !tab->Info) return;
    if (!prompter_.Question(QStringLiteral("警告"), QStringLiteral("确定删除该页面？"),
                            Prompter::Icon::Information))
        return;
    const int32_t pageId = tab->Info->ID;
    if (!ReportFailure(prompter_, QStringLiteral("删除接收页失败"),
                       [&] { DeleteRxPage(db_, *query_, pageId); }))
        return;
    newPageMode_ = false;
    pages_.DeletePage(tabIndex_);
    accept();
}

// Closes without storing; chart rows already removed through BeforeDelete stay deleted in the
// database.
void TEditRxChartForm::cxButtonCancelClick() {
    reject();
}
