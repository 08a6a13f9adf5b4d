#pragma once
// The overview's panel "ID概览": a sortable table of the overview's rows whose data column draws
// each changed byte highlighted, fading back over about two seconds. Its row actions (context
// menu, the menu key, Ctrl+C) are "仅显示此ID", "隐藏此ID", "复制", "添加到基本数据发送" and
// "清空概览"; what reaches beyond the panel leaves it as a signal. The ID column stays at the
// left edge while the other columns scroll sideways. Under the table, the panel "信号值" decodes
// the current row's last frame.
//
// Threads: user-interface thread only.

#include <QColor>
#include <QStringList>
#include <QWidget>

#include "CanMessage.h"

class IdOverviewModel;
class QAction;
class QMenu;
class QSortFilterProxyModel;
class QTableView;
class SignalValuesPanel;

class IdOverviewPanel : public QWidget {
    Q_OBJECT
public:
    IdOverviewPanel(IdOverviewModel& model, QWidget* parent = nullptr);

    // The glow of a changed byte at full strength; it fades over the cell's own background.
    static inline const QColor kChangedByteGlow{255, 170, 0};

    // The table of every column (what the keyboard and accessibility tools work in).
    QTableView* Table() const { return table_; }
    // The panel "信号值" under the table: the current row's decoded signals.
    SignalValuesPanel* Values() const { return values_; }
    // The view that holds the ID column over the table's left edge.
    QTableView* HeldIdView() const;
    // Wide enough for ID to 周期 with the table's frame and vertical scroll bar.
    int PreferredWidth() const;
    // The selected rows (or the current one) in the order shown, as rows of the model.
    QList<int> SelectedRows() const;
    // The row actions, also for a caller without a menu.
    void ShowOnlySelected();
    void HideSelected();
    void CopySelected();
    void AddSelectedToBasicPage();
    // The context menu of the rows (built on each request).
    QMenu* BuildMenu(QWidget* parent);

signals:
    // Display filter terms to add: the identifiers as the overview writes them, "!" in front
    // to hide.
    void FilterTermsRequested(const QStringList& terms);
    // A row's frame to append to the basic transmit page.
    void AddToBasicPageRequested(const CanMessage& frame);
    // "清空概览".
    void ClearRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QStringList SelectedIdTerms(const QString& prefix) const;

    IdOverviewModel& model_;
    QSortFilterProxyModel* sorted_ = nullptr;
    QTableView* table_ = nullptr;
    SignalValuesPanel* values_ = nullptr;
};
