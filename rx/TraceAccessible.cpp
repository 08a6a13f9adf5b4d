/*
 * Shows the trace view to accessibility clients as a list whose children are screen slots, not
 * trace rows: slot n always means the n-th visible row, so the row behind a child shifts as the
 * view scrolls. The list derives its child count from the top row, total rows and rows on screen.
 * Each slot object reads its text, rectangle, selection and focus from the view at the moment a
 * client asks.
 */
#include "TraceAccessible.h"

#include <QAccessibleWidget>

#include "AccessibleChild.h"
#include "TraceView.h"

namespace {

// The row at a position on screen: its line changes as the view scrolls.
class TraceRowAccessible : public AccessibleChild {
public:
    TraceRowAccessible(TraceView* view, int slot) : AccessibleChild(view), slot_(slot) {}

    TraceView* View() const { return static_cast<TraceView*>(Owner()); }
    int Slot() const { return slot_; }
    // The row follows scrolling: with TopRow 40, slot 3 stands for row 43.
    uint64_t Row() const { return View()->TopRow() + uint64_t(slot_); }

    bool isValid() const override {
        // A slot past the trace's last row, or past a screen that has shrunk, reports itself
        // invalid instead of naming a stale row.
        return View() && Row() < View()->Rows() && slot_ < View()->RowsOnScreen();
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) return {};
        return View()->RowText(Row());
    }
    QRect rect() const override {
        if (!isValid()) return {};
        const QWidget* port = View()->viewport();
        const int h = View()->RowHeight();
        // Clipped to the viewport, so a partly visible bottom row does not reach below it.
        return ScreenRect(port, QRect(0, slot_ * h, port->width(), h).intersected(port->rect()));
    }
    // An empty CurrentRow never equals a row, so then no row is focused.
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.invisible = !View()->isVisible();
        s.selectable = true;
        s.focusable = true;
        s.selected = View()->RowSelected(Row());
        // The current row, as an item view marks its current cell.
        s.focused = View()->CurrentRow() == Row();
        return s;
    }

private:
    int slot_;
};

class TraceViewAccessible : public QAccessibleWidget {
public:
    explicit TraceViewAccessible(TraceView* view) : QAccessibleWidget(view, QAccessible::List) {}

    TraceView* View() const { return static_cast<TraceView*>(widget()); }

    int childCount() const override {
        const uint64_t top = View()->TopRow();
        const uint64_t rows = View()->Rows();
        // Example: 100 rows, top 95 and 20 rows on screen give 5 children; a top at or past the
        // end gives none.
        return top < rows ? int(std::min<uint64_t>(uint64_t(View()->RowsOnScreen()), rows - top)) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // rows_ is asked for this index's object, and the lambda builds one when it needs one.
        return rows_.At(quintptr(index), [this, index] { return new TraceRowAccessible(View(), index); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* row = dynamic_cast<const TraceRowAccessible*>(child);
        // A slot of another view, or one at or beyond the current child count after the trace
        // shrank, is not a child.
        return row && row->View() == View() && row->Slot() < childCount() ? row->Slot() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QWidget* port = View()->viewport();
        const QPoint at = port->mapFromGlobal(QPoint(x, y));
        if (!port->rect().contains(at)) return nullptr;
        // Example: with rows 15 pixels high, a point 40 pixels below the viewport's top falls in
        // slot 2; child rejects a slot past the last row.
        return child(at.y() / View()->RowHeight());
    }
    QAccessibleInterface* focusChild() const override {
        const std::optional<uint64_t> current = View()->CurrentRow();
        const uint64_t top = View()->TopRow();
        // Only a current row that is on screen has a focus child; one scrolled above or below
        // gives none.
        if (!current || *current < top) return nullptr;
        return *current - top < uint64_t(childCount()) ? child(int(*current - top)) : nullptr;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiSelectable = true;
        s.extSelectable = true;
        return s;
    }

private:
    mutable AccessibleChildren rows_;
};

QAccessibleInterface* TraceFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TraceView") && qobject_cast<TraceView*>(object))
        return new TraceViewAccessible(static_cast<TraceView*>(object));
    return nullptr;
}

}  // namespace

void InstallTraceAccessible() {
    // The static is initialised once, so the factory is installed a single time however often this
    // is called.
    static const bool installed = [] {
        QAccessible::installFactory(TraceFactory);
        return true;
    }();
    (void)installed;
}
