/*
 * Shows the model's per-identifier rows in a sortable table and turns the selected rows into
 * requests to the rest of the program. A sort proxy sits between the model and the table, so each
 * action first maps table rows back to model rows through SelectedRows before reading the model.
 * The data column is drawn by a delegate that puts each byte in its own cell and tints it by the
 * level from the model's highlight role. A context menu, built afresh at each request, and a Copy
 * shortcut run the actions, which emit filter terms, frames or a clear request, or fill the
 * clipboard. Showing and hiding the panel switches the model's refreshing on and off.
 */
#include "IdOverviewPanel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "IdOverviewModel.h"
#include "OverviewText.h"

namespace {

// Draws the data column byte by byte; a changed byte gets a background whose strength is its
// highlight level.
class DataBytesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The item background, selection and focus are drawn first with the text blanked, then
        // each byte is painted over them. Painting the text afterwards lets every byte get its own
        // tint.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        if (text.isEmpty()) return;

        // One level per data byte, 0 to 255, used directly as the tint's alpha. Positions past the
        // array's end count as 0, so a short or missing array just means no tint.
        const QByteArray levels = index.data(IdOverviewModel::kHighlightRole).toByteArray();
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        const QFontMetrics fm(opt.font);
        // The pitch per byte is the width of "00" plus one space, the same units the constructor
        // uses to size this column from "00 00 00 00 00 00 00 00".
        const int byteWidth = fm.horizontalAdvance(QStringLiteral("00"));
        const int gap = fm.horizontalAdvance(QLatin1Char(' '));
        const bool selected = opt.state & QStyle::State_Selected;
        const QColor ink = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        painter->save();
        painter->setFont(opt.font);
        int x = area.left();
        const QStringList bytes = text.split(QLatin1Char(' '));
        for (int i = 0; i < bytes.size(); ++i) {
            const QRect cell(x, area.top() + 1, byteWidth, area.height() - 2);
            // For example, level 128 gives an orange tint at alpha 128, about half strength, and
            // level 0 draws no tint at all.
            const int level = i < levels.size() ? uint8_t(levels.at(i)) : 0;
            if (level > 0) {
                QColor glow(255, 170, 0);
                glow.setAlpha(level);
                // The tint is widened by one pixel on each side of the byte's cell.
                painter->fillRect(cell.adjusted(-1, 0, 1, 0), glow);
            }
            painter->setPen(ink);
            painter->drawText(cell, Qt::AlignCenter, bytes.at(i));
            x += byteWidth + gap;
        }
        painter->restore();
    }
};

}  // namespace

// model_ is held by reference, so the model must outlive the panel.
IdOverviewPanel::IdOverviewPanel(IdOverviewModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("IdOverviewPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(&model_);
    // Sorting uses the model's sort role, so identifiers, counts and times compare by the numeric
    // keys the model returns instead of by their display text.
    sorted_->setSortRole(IdOverviewModel::kSortRole);
    // With dynamic sorting the proxy re-sorts whenever the model reports inserted or changed rows,
    // so the order holds as counts and times update.
    sorted_->setDynamicSortFilter(true);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("IdOverviewTable"));
    table_->setAccessibleName(QStringLiteral("ID概览"));
    table_->setModel(sorted_);
    table_->setSortingEnabled(true);
    // The table starts sorted by identifier, ascending.
    table_->sortByColumn(IdOverviewModel::kId, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // Every row is one font line plus 4 pixels high.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setHighlightSections(false);
    // The delegate is parented to the table, which therefore owns and deletes it.
    table_->setItemDelegateForColumn(IdOverviewModel::kData, new DataBytesDelegate(table_));
    // Each column as wide as its widest value (or its caption), so that the panel stays narrow.
    const QFontMetrics fm(table_->font());
    const struct {
        int column;
        const char* widest;
    } widths[] = {{IdOverviewModel::kId, "00000000"},
                  {IdOverviewModel::kFormat, "扩展帧"},
                  {IdOverviewModel::kType, "远程帧"},
                  {IdOverviewModel::kLen, "Len"},
                  {IdOverviewModel::kData, "00 00 00 00 00 00 00 00"},
                  {IdOverviewModel::kCount, "00000000"},
                  {IdOverviewModel::kPeriod, "周期(ms)"},
                  {IdOverviewModel::kJitter, "抖动(ms)"},
                  {IdOverviewModel::kLast, "00:00:00.000000"}};
    // Each width is the text's advance in the table font plus 24 pixels.
    for (const auto& w : widths)
        table_->setColumnWidth(w.column, fm.horizontalAdvance(QString::fromUtf8(w.widest)) + 24);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(table_);

    // The menu is built at each request, so its enabled states match the selection at that moment.
    // WA_DeleteOnClose frees the menu once it closes.
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = BuildMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(table_->viewport()->mapToGlobal(pos));
    });
    // This action lives on the table with a widget-level shortcut, so Ctrl+C copies only while the
    // table has focus. The menu's Copy entry merely shows the same key.
    auto* copy = new QAction(QStringLiteral("复制"), table_);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &IdOverviewPanel::CopySelected);
    table_->addAction(copy);
    // Until the panel is shown nobody looks: its table waits.
    model_.SetActive(false);
}

// Returns model rows for the selected table rows, in on-screen order. When nothing is selected it
// falls back to the current row. The other-identifiers row also appears here; RowOf returns null
// for it, so most actions skip it, while copying still includes its line.
QList<int> IdOverviewPanel::SelectedRows() const {
    QList<int> rows;
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    QList<int> shown;
    for (const QModelIndex& index : selected)
        shown.append(index.row());
    // Clicking once leaves a current index even where no row is selected, so the menu still acts
    // on the row under focus.
    if (shown.isEmpty() && table_->currentIndex().isValid()) shown.append(table_->currentIndex().row());
    // Sorting proxy row numbers makes copied lines and emitted frames follow the table's visible
    // order rather than the order rows were clicked.
    std::sort(shown.begin(), shown.end());
    for (int row : shown)
        rows.append(sorted_->mapToSource(sorted_->index(row, 0)).row());
    return rows;
}

// Returns one filter term per selected identifier row, each text prefixed by prefix.
QStringList IdOverviewPanel::SelectedIdTerms(const QString& prefix) const {
    QStringList terms;
    for (int row : SelectedRows()) {
        if (const IdOverview::Row* r = model_.RowOf(row))
            terms.append(prefix + overviewtext::IdText(r->Id, r->Format));
    }
    // A data row and a remote row with the same identifier and format both give the same text, for
    // example "123", so duplicates are dropped.
    terms.removeDuplicates();
    return terms;
}

// Bare terms, for the show-only action. Nothing is emitted when no selected row is an identifier
// row.
void IdOverviewPanel::ShowOnlySelected() {
    const QStringList terms = SelectedIdTerms({});
    if (!terms.isEmpty()) emit FilterTermsRequested(terms);
}

// Terms prefixed with "!", the hide form.
void IdOverviewPanel::HideSelected() {
    const QStringList terms = SelectedIdTerms(QStringLiteral("!"));
    if (!terms.isEmpty()) emit FilterTermsRequested(terms);
}

// Writes one tab-separated line per selected row, joined by newlines. The clipboard is left as it
// was when nothing is selected.
void IdOverviewPanel::CopySelected() {
    QStringList lines;
    for (int row : SelectedRows())
        lines.append(model_.RowLine(row));
    if (!lines.isEmpty()) QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

// Emits one frame per selected identifier row, in on-screen order; the other-identifiers row has
// no frame and is skipped.
void IdOverviewPanel::AddSelectedToBasicPage() {
    for (int row : SelectedRows()) {
        const IdOverview::Row* r = model_.RowOf(row);
        if (!r) continue;
        // The frame is value-initialised, so any field not set below stays zero.
        CanMessage frame{};
        frame.MsgID = r->Id;
        // The row's whole Data array is copied whatever its length; DataLen tells how many bytes
        // count.
        std::copy(std::begin(r->Data), std::end(r->Data), std::begin(frame.Data));
        frame.DataLen = r->Len;
        frame.Format = r->Format;
        frame.Type = r->Type;
        emit AddToBasicPageRequested(frame);
    }
}

// Which actions are enabled is fixed once, from the selection when the menu is built. Each action
// calls a slot of this panel, and the clear entry is always enabled.
QMenu* IdOverviewPanel::BuildMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("IdOverviewMenu"));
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
    // The shortcut is only displayed in the menu; the table's own Copy action is what reacts to
    // the key.
    add("OverviewCopy", QStringLiteral("复制"), &IdOverviewPanel::CopySelected)
        ->setShortcut(QKeySequence::Copy);
    add("OverviewAddToBasic", QStringLiteral("添加到基本数据发送"), &IdOverviewPanel::AddSelectedToBasicPage);
    menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("清空概览"));
    clear->setObjectName(QStringLiteral("OverviewClear"));
    // Connecting to a signal forwards the click as ClearRequested without a slot in between.
    connect(clear, &QAction::triggered, this, &IdOverviewPanel::ClearRequested);
    return menu;
}

void IdOverviewPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Activating the model refreshes it at once, so rows received while hidden appear on showing.
    model_.SetActive(true);
}

void IdOverviewPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // While inactive the model skips refreshes.
    model_.SetActive(false);
}
