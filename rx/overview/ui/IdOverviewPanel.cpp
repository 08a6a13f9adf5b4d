/*
 * Builds the overview panel from a sort proxy over the model, a table over that proxy, and a
 * splitter that puts the signal values panel beneath the table. A delegate paints the data column
 * byte by byte, using the model's highlight levels. A second view sits over the table's left edge,
 * shares its model, selection and vertical scrolling, and shows only the ID column. Every row
 * action maps the proxy's selection back to model rows first, then emits a signal or writes to the
 * clipboard. Showing and hiding the panel switches the model active or inactive, so refreshes wait
 * while nobody can see the table.
 */
#include "IdOverviewPanel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "Contrast.h"
#include "IdOverviewModel.h"
#include "OverviewText.h"
#include "SignalValuesPanel.h"

namespace {

// Draws the data column byte by byte; a changed byte gets a background whose strength is its
// highlight level.
class DataBytesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the cell in two passes: the style first paints the background, the selection and the
    // focus with the text blanked, and then each space-separated byte is drawn in its own cell of
    // fixed width.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With the text cleared, the style's pass leaves no text behind that the byte-by-byte
        // drawing below would overlap.
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        if (text.isEmpty()) return;

        const QByteArray levels = index.data(IdOverviewModel::kHighlightRole).toByteArray();
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        const QFontMetrics fm(opt.font);
        // Every cell is as wide as "00", and each step adds one space's width, so the cells line
        // up with the single spaces in the text; with a byteWidth of 14 and a gap of 4, the bytes
        // start at left, left+18, left+36 and so on.
        const int byteWidth = fm.horizontalAdvance(QStringLiteral("00"));
        const int gap = fm.horizontalAdvance(QLatin1Char(' '));
        const bool selected = opt.state & QStyle::State_Selected;
        const QColor ink = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QColor under = opt.palette.color(selected ? QPalette::Highlight : QPalette::Base);
        painter->save();
        painter->setFont(opt.font);
        int x = area.left();
        const QStringList bytes = text.split(QLatin1Char(' '));
        for (int i = 0; i < bytes.size(); ++i) {
            const QRect cell(x, area.top() + 1, byteWidth, area.height() - 2);
            // A byte beyond the end of the levels array gets level 0, so it has no glow; the
            // uint8_t cast keeps a level such as 200 from turning negative through a signed char.
            const int level = i < levels.size() ? uint8_t(levels.at(i)) : 0;
            // The look's ink where it still reads on the glow, black or white where it does not.
            const contrast::LitCell lit = contrast::Lit(under, IdOverviewPanel::kChangedByteGlow, level, ink);
            // At level 0 the style's own background stays as drawn; the fill is one pixel wider on
            // each side, so neighbouring glows nearly meet across the gap.
            if (level > 0) painter->fillRect(cell.adjusted(-1, 0, 1, 0), lit.Background);
            painter->setPen(lit.Ink);
            painter->drawText(cell, Qt::AlignCenter, bytes.at(i));
            x += byteWidth + gap;
        }
        painter->restore();
    }
};

// The overview's table with its ID column held at the left edge: a second view over the same
// rows shows only that column, on top of the table's own, sharing the selection and the vertical
// scrolling; the table itself keeps every column, so the keyboard and accessibility tools reach
// them all. A cell the keyboard moves to is scrolled clear of the held column.
class HeldIdTable : public QTableView {
public:
    explicit HeldIdTable(QWidget* parent) : QTableView(parent) {}

    // After the model is set: the view that holds the ID column.
    void HoldIdColumn() {
        // The held view is a child of the table itself, not of its viewport, so it can cover both
        // the header and the rows; it must be set up only after setModel, because it reuses
        // model() and selectionModel().
        held_ = new QTableView(this);
        held_->setObjectName(QStringLiteral("IdOverviewHeldId"));
        held_->setAccessibleName(QStringLiteral("ID概览 ID列"));
        held_->setModel(model());
        // Sharing the selection model means a row selected in either view is selected in both;
        // this only works because both views use the same proxy model.
        held_->setSelectionModel(selectionModel());
        held_->setSelectionBehavior(selectionBehavior());
        held_->setSelectionMode(selectionMode());
        held_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        held_->setWordWrap(false);
        // The table takes the keys; a click on the held column gives it the focus.
        held_->setFocusPolicy(Qt::NoFocus);
        held_->setFrameShape(QFrame::NoFrame);
        held_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        held_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        held_->setVerticalScrollMode(verticalScrollMode());
        held_->verticalHeader()->hide();
        held_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        held_->horizontalHeader()->setHighlightSections(false);
        held_->horizontalHeader()->setSortIndicatorShown(true);
        held_->setContextMenuPolicy(Qt::CustomContextMenu);
        // Every column except ID is hidden in the held view, so it shows exactly the column it
        // covers.
        for (int c = 0; c < model()->columnCount(); ++c)
            held_->setColumnHidden(c, c != IdOverviewModel::kId);
        held_->setColumnWidth(IdOverviewModel::kId, columnWidth(IdOverviewModel::kId));
        // Placing the viewport under the held view keeps the held column drawn on top of the
        // scrolled cells beneath it.
        viewport()->stackUnder(held_);

        connect(held_, &QAbstractItemView::pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
        connect(held_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
            // The point is carried from the held viewport to the table's viewport through global
            // coordinates, so the panel's handler, which maps from table_->viewport(), opens the
            // menu where the click was.
            emit customContextMenuRequested(viewport()->mapFromGlobal(held_->viewport()->mapToGlobal(pos)));
        });
        // The two scroll bars drive each other; setValue with the value a bar already has emits
        // nothing, so the loop stops after one round.
        connect(held_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, held_->verticalScrollBar(),
                &QAbstractSlider::setValue);
        // Only a resize of the table's ID column is mirrored, and the held view is then placed
        // again so its width follows.
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            if (logical != IdOverviewModel::kId) return;
            held_->setColumnWidth(IdOverviewModel::kId, size);
            PlaceHeld();
        });
        // A click on the held caption sorts by ID as the table's own caption would.
        connect(held_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
            const QHeaderView* own = horizontalHeader();
            // The new order is the reverse only when the rows are already ascending by this
            // column; when they are sorted by 计数, for example, a click on ID sorts ascending.
            const bool ascending =
                own->sortIndicatorSection() == logical && own->sortIndicatorOrder() == Qt::AscendingOrder;
            sortByColumn(logical, ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
        });
        connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
                [this](int logical, Qt::SortOrder order) { ShowSortOnHeld(logical, order); });
        // The sort was set before this method ran, so the held caption must pick up the current
        // indicator here rather than wait for a signal.
        ShowSortOnHeld(horizontalHeader()->sortIndicatorSection(), horizontalHeader()->sortIndicatorOrder());
        PlaceHeld();
        held_->show();
    }
    QTableView* Held() const { return held_; }

    // Scrolls to the cell as usual, then corrects the sideways position so a cell reached by the
    // keyboard never ends up under the held column.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override {
        if (!held_ || !index.isValid()) {
            QTableView::scrollTo(index, hint);
            return;
        }
        const int across = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        // Only the vertical part of the scroll is kept, since the held view already shows the ID
        // column at every sideways position.
        if (index.column() == IdOverviewModel::kId) {
            // Always in view: only the rows scroll.
            horizontalScrollBar()->setValue(across);
            return;
        }
        // visualRect is in viewport coordinates; with an ID width of 80 and the cell's left edge
        // at 30, covered is 50, and scrolling back by 50 puts the cell's edge at 80.
        const int covered = columnWidth(IdOverviewModel::kId) - visualRect(index).left();
        if (covered > 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTableView::resizeEvent(event);
        PlaceHeld();
    }
    // The header and the scroll bars change here, so the held view is placed again to keep it over
    // them.
    void updateGeometries() override {
        QTableView::updateGeometries();
        PlaceHeld();
    }

private:
    void PlaceHeld() {
        if (!held_) return;
        // The held view starts one header height above the viewport, so its own header, fixed at
        // the same height, covers the table's ID caption.
        const int header = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
        held_->horizontalHeader()->setFixedHeight(header);
        held_->setGeometry(viewport()->x(), viewport()->y() - header, columnWidth(IdOverviewModel::kId),
                           viewport()->height() + header);
    }
    void ShowSortOnHeld(int logical, Qt::SortOrder order) {
        // The held caption shows the order only while the rows are sorted by ID.
        held_->horizontalHeader()->setSortIndicator(logical == IdOverviewModel::kId ? logical : -1, order);
    }

    QTableView* held_ = nullptr;
};

}  // namespace

IdOverviewPanel::IdOverviewPanel(IdOverviewModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("IdOverviewPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(&model_);
    // Sorting by kSortRole compares numbers, so 9 sorts before 10; dynamic sorting re-sorts rows
    // when refreshes announce changed values.
    sorted_->setSortRole(IdOverviewModel::kSortRole);
    sorted_->setDynamicSortFilter(true);

    auto* table = new HeldIdTable(this);
    table_ = table;
    table_->setObjectName(QStringLiteral("IdOverviewTable"));
    table_->setAccessibleName(QStringLiteral("ID概览"));
    table_->setModel(sorted_);
    table_->setSortingEnabled(true);
    // The initial sort is set here, before HoldIdColumn, which copies the indicator into the held
    // caption.
    table_->sortByColumn(IdOverviewModel::kId, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // The row height must be set before HoldIdColumn, which copies it into the held view so the
    // rows of both views line up.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->setItemDelegateForColumn(IdOverviewModel::kData, new DataBytesDelegate(table_));
    // Columns slide under the held ID column pixel by pixel, never a whole column at a time.
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Each column as wide as its widest value or its caption with the sort mark, and no wider,
    // so that the panel stays narrow.
    const QFontMetrics fm(table_->font());
    // The margin is the focus frame's horizontal margin plus one, on each side.
    const int margin = 2 * (table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 1);
    const struct {
        int column;
        const char* widest;
    } widths[] = {{IdOverviewModel::kId, "00000000"},
                  {IdOverviewModel::kFormat, "扩展帧"},
                  {IdOverviewModel::kType, "远程帧"},
                  {IdOverviewModel::kLen, "Len"},
                  {IdOverviewModel::kData, "00 00 00 00 00 00 00 00"},
                  {IdOverviewModel::kCount, "00000000"},
                  {IdOverviewModel::kPeriod, "0000.000"},
                  {IdOverviewModel::kJitter, "0000.000"},
                  {IdOverviewModel::kLast, "00:00:00.000000"},
                  // Room for a typical message name; longer ones are elided.
                  {IdOverviewModel::kMessage, "EngineStatus_00"}};
    // Each width is the larger of the sample text plus the margins and the header's size hint, so
    // neither a value nor its caption gets cut off.
    for (const auto& w : widths)
        table_->setColumnWidth(w.column,
                               std::max(fm.horizontalAdvance(QString::fromUtf8(w.widest)) + margin + 6,
                                        table_->horizontalHeader()->sectionSizeHint(w.column)));
    // This must come after the widths are set, because the held view copies the ID column's width
    // at this point.
    table->HoldIdColumn();
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The selected row's decoded signals under the table; the table keeps most of the height.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("IdOverviewSplit"));
    split->setChildrenCollapsible(false);
    split->addWidget(table_);
    // The values panel works with rows of the model itself, not of the proxy, so every row handed
    // to it is mapped first.
    values_ = new SignalValuesPanel(model_, split);
    split->addWidget(values_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // An invalid current index becomes -1, which the values panel treats as no row.
                values_->ShowRow(current.isValid() ? sorted_->mapToSource(current).row() : -1);
            });

    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A fresh menu is built on each request, so the enabled state of its actions matches the
        // selection at that moment; WA_DeleteOnClose frees it once it closes.
        QMenu* menu = BuildMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(table_->viewport()->mapToGlobal(pos));
    });
    // With WidgetShortcut, Ctrl+C copies only while the table has the focus; the held view takes
    // no focus, so it never receives the key.
    auto* copy = new QAction(QStringLiteral("复制"), table_);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &IdOverviewPanel::CopySelected);
    table_->addAction(copy);
    // Until the panel is shown nobody looks: its table waits.
    model_.SetActive(false);
}

QTableView* IdOverviewPanel::HeldIdView() const {
    // table_ always holds the HeldIdTable made in the constructor, so the cast holds.
    return static_cast<HeldIdTable*>(table_)->Held();
}

int IdOverviewPanel::PreferredWidth() const {
    int width =
        2 * table_->frameWidth() + table_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table_);
    // The enum order puts seven columns in this range: ID, 格式, 类型, Len, 数据, 计数 and 周期; the columns
    // after 周期 are left to scroll.
    for (int c = IdOverviewModel::kId; c <= IdOverviewModel::kPeriod; ++c)
        width += table_->columnWidth(c);
    return width;
}

QList<int> IdOverviewPanel::SelectedRows() const {
    QList<int> rows;
    // With whole-row selection, every selected row appears once here, in its proxy row number.
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    QList<int> shown;
    for (const QModelIndex& index : selected)
        shown.append(index.row());
    // With nothing selected, the current row counts as the selection, so a context menu opened on
    // a row without a click still acts on it.
    if (shown.isEmpty() && table_->currentIndex().isValid()) shown.append(table_->currentIndex().row());
    // The rows are sorted in proxy order before mapping, so the result follows the order on screen
    // and not the model's order.
    std::sort(shown.begin(), shown.end());
    for (int row : shown)
        rows.append(sorted_->mapToSource(sorted_->index(row, 0)).row());
    return rows;
}

QStringList IdOverviewPanel::SelectedIdTerms(const QString& prefix) const {
    QStringList terms;
    for (int row : SelectedRows()) {
        // The "其他ID" row has no overview row, so it yields no term.
        if (const IdOverview::Row* r = model_.RowOf(row))
            terms.append(prefix + overviewtext::IdText(r->Id, r->Format));
    }
    // removeDuplicates keeps only the first of any equal terms.
    terms.removeDuplicates();
    return terms;
}

void IdOverviewPanel::ShowOnlySelected() {
    const QStringList terms = SelectedIdTerms({});
    // No signal is emitted when nothing usable is selected, for example when only the "其他ID" row
    // is selected.
    if (!terms.isEmpty()) emit FilterTermsRequested(terms);
}

void IdOverviewPanel::HideSelected() {
    const QStringList terms = SelectedIdTerms(QStringLiteral("!"));
    if (!terms.isEmpty()) emit FilterTermsRequested(terms);
}

void IdOverviewPanel::CopySelected() {
    QStringList lines;
    for (int row : SelectedRows())
        lines.append(model_.RowLine(row));
    // The clipboard is left unchanged when there are no lines to copy.
    if (!lines.isEmpty()) QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void IdOverviewPanel::AddSelectedToBasicPage() {
    for (int row : SelectedRows()) {
        const IdOverview::Row* r = model_.RowOf(row);
        if (!r) continue;
        // The frame is value-initialized, so every field not copied below stays zero.
        CanMessage frame{};
        frame.MsgID = r->Id;
        // Every data byte of the row is copied whatever the row's length is; DataLen carries the
        // length.
        std::copy(std::begin(r->Data), std::end(r->Data), std::begin(frame.Data));
        frame.DataLen = r->Len;
        frame.Format = r->Format;
        frame.Type = r->Type;
        emit AddToBasicPageRequested(frame);
    }
}

QMenu* IdOverviewPanel::BuildMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("IdOverviewMenu"));
    // Decided once, when the menu is built: the four row actions are enabled only if a row would
    // be acted on.
    const bool any = !SelectedRows().isEmpty();
    auto add = [&](const char* name, const QString& caption, void (IdOverviewPanel::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setEnabled(any);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add("OverviewShowOnly", QStringLiteral("仅显示此ID"), &IdOverviewPanel::ShowOnlySelected);
    add("OverviewHide", QStringLiteral("隐藏此ID"), &IdOverviewPanel::HideSelected);
    add("OverviewCopy", QStringLiteral("复制"), &IdOverviewPanel::CopySelected)
        ->setShortcut(QKeySequence::Copy);
    add("OverviewAddToBasic", QStringLiteral("添加到基本数据发送"), &IdOverviewPanel::AddSelectedToBasicPage);
    menu->addSeparator();
    // Clearing does not depend on the selection, so this action stays enabled.
    QAction* clear = menu->addAction(QStringLiteral("清空概览"));
    clear->setObjectName(QStringLiteral("OverviewClear"));
    connect(clear, &QAction::triggered, this, &IdOverviewPanel::ClearRequested);
    return menu;
}

void IdOverviewPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Per the model, becoming active refreshes at once, so the table catches up as soon as it
    // appears.
    model_.SetActive(true);
}

void IdOverviewPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    model_.SetActive(false);
}
