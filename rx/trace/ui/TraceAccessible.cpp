/*
 * Exposes the receive text display and its header bar to accessibility clients through a factory
 * that Qt consults for each object. The display becomes a list whose items stand for screen
 * positions, not lines: an item's row is the view's top row plus its slot, so scrolling changes
 * what an item reads without replacing it. The header becomes a row whose items are keyed by
 * logical section and placed left to right by Shown(), so hiding the time section changes
 * positions but not keys. Each item asks its owner widget for its text, rectangle and state when a
 * client queries, and reports itself invalid once its slot or section no longer exists.
 */
#include "TraceAccessible.h"

#include <QAccessibleWidget>

#include <algorithm>
#include <vector>

#include "AccessibleChild.h"
#include "TraceHeader.h"
#include "TraceView.h"

namespace {

// The row at a position on screen: its line changes as the view scrolls.
class TraceRowAccessible : public AccessibleChild {
public:
    TraceRowAccessible(TraceView* view, int slot) : AccessibleChild(view), slot_(slot) {}

    TraceView* View() const { return static_cast<TraceView*>(Owner()); }
    int Slot() const { return slot_; }
    // Slot 0 is the top row on screen: with TopRow() 500, slot 3 reads row 503.
    uint64_t Row() const { return View()->TopRow() + uint64_t(slot_); }

    bool isValid() const override {
        // Valid only while its row exists and its slot is still on screen, so after the view
        // shrinks or the trace empties a held item reports invalid instead of reading a row out of
        // range.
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
        // The slot's band of the viewport, clipped to it, so a row cut off at the bottom reports
        // only its visible part.
        return ScreenRect(port, QRect(0, slot_ * h, port->width(), h).intersected(port->rect()));
    }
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
        // One item per row from the top row to the last row, at most RowsOnScreen(), which counts
        // a row cut off at the bottom: 10 rows, top 7 and 20 on screen give 3 items.
        return top < rows ? int(std::min<uint64_t>(uint64_t(View()->RowsOnScreen()), rows - top)) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // Items are asked of rows_ by slot index, with a factory that builds a row item for that
        // slot.
        return rows_.At(quintptr(index), [this, index] { return new TraceRowAccessible(View(), index); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* row = dynamic_cast<const TraceRowAccessible*>(child);
        return row && row->View() == View() && row->Slot() < childCount() ? row->Slot() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QWidget* port = View()->viewport();
        const QPoint at = port->mapFromGlobal(QPoint(x, y));
        if (!port->rect().contains(at)) return nullptr;
        // The slot under the point is its y divided by the row height; child() turns away a slot
        // past the last row.
        return child(at.y() / View()->RowHeight());
    }
    QAccessibleInterface* focusChild() const override {
        const std::optional<uint64_t> current = View()->CurrentRow();
        const uint64_t top = View()->TopRow();
        if (!current || *current < top) return nullptr;
        // The current row is an item only while it is on screen: a row above the top, or at or
        // below top + childCount(), gives nullptr.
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

// One caption of the header bar, by its section (the "Time" section comes and goes).
class TraceCaptionAccessible : public AccessibleChild {
public:
    TraceCaptionAccessible(TraceHeader* header, int section) : AccessibleChild(header), section_(section) {}

    TraceHeader* Header() const { return static_cast<TraceHeader*>(Owner()); }
    int Section() const { return section_; }

    bool isValid() const override {
        return Header() && section_ < Header()->count() && !Header()->isSectionHidden(section_);
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) return {};
        return Header()->model()->headerData(section_, Qt::Horizontal).toString();
    }
    QRect rect() const override {
        if (!isValid()) return {};
        const TraceHeader* h = Header();
        return ScreenRect(h->viewport(), QRect(h->sectionViewportPosition(section_), 0,
                                               h->sectionSize(section_), h->viewport()->height()));
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.invisible = !Header()->isVisible();
        return s;
    }

private:
    int section_;
};

// The header bar over the display: a row of column captions, each named by its caption, so a
// client can tell which field of a line is which.
class TraceHeaderAccessible : public QAccessibleWidget {
public:
    explicit TraceHeaderAccessible(TraceHeader* header) : QAccessibleWidget(header, QAccessible::Row) {}

    TraceHeader* Header() const { return static_cast<TraceHeader*>(widget()); }

    QString text(QAccessible::Text t) const override {
        // When the header has no accessible name of its own a fixed name is given; every other
        // text comes from the widget.
        if (t == QAccessible::Name && Header()->accessibleName().isEmpty()) return QStringLiteral("列标题");
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return int(Shown().size()); }
    QAccessibleInterface* child(int index) const override {
        const std::vector<int> shown = Shown();
        if (index < 0 || index >= int(shown.size())) return nullptr;
        const int section = shown[size_t(index)];
        // Keyed by logical section, so a caption keeps its key when the time section is hidden or
        // shown; only its position changes.
        return captions_.At(quintptr(section),
                            [this, section] { return new TraceCaptionAccessible(Header(), section); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* caption = dynamic_cast<const TraceCaptionAccessible*>(child);
        if (!caption || caption->Header() != Header()) return -1;
        const std::vector<int> shown = Shown();
        const auto at = std::find(shown.begin(), shown.end(), caption->Section());
        // Position among the shown sections, or -1 for a hidden section or another header's
        // caption.
        return at != shown.end() ? int(at - shown.begin()) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QWidget* port = Header()->viewport();
        const QPoint at = port->mapFromGlobal(QPoint(x, y));
        if (!port->rect().contains(at)) return nullptr;
        // The section under x; a hidden section is not in Shown() and gives nullptr.
        const int section = Header()->logicalIndexAt(at.x());
        const std::vector<int> shown = Shown();
        const auto found = std::find(shown.begin(), shown.end(), section);
        return found != shown.end() ? child(int(found - shown.begin())) : nullptr;
    }

private:
    // The sections shown, left to right.
    std::vector<int> Shown() const {
        std::vector<int> shown;
        // Walks visual positions left to right and keeps each logical section that is not hidden;
        // with the time section hidden this gives sections 1 to 12, so position 0 is the ID
        // caption.
        for (int visual = 0; visual < Header()->count(); ++visual) {
            const int section = Header()->logicalIndex(visual);
            if (!Header()->isSectionHidden(section)) shown.push_back(section);
        }
        return shown;
    }

    mutable AccessibleChildren captions_;
};

QAccessibleInterface* TraceFactory(const QString& className, QObject* object) {
    // Only these two classes get an interface here; nullptr leaves any other object to other
    // factories or Qt's own.
    if (className == QLatin1String("TraceView") && qobject_cast<TraceView*>(object))
        return new TraceViewAccessible(static_cast<TraceView*>(object));
    if (className == QLatin1String("TraceHeader") && qobject_cast<TraceHeader*>(object))
        return new TraceHeaderAccessible(static_cast<TraceHeader*>(object));
    return nullptr;
}

}  // namespace

void InstallTraceAccessible() {
    // A function-local static is initialised once, so the factory is installed on the first call
    // and later calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(TraceFactory);
        return true;
    }();
    (void)installed;
}
