/*
 * Shows accessibility clients each RxChart. A factory, installed once, builds a ChartAccessible
 * for every RxChart; it names the chart from its axis labels and legend titles. Its children are
 * the chart's widget children followed by one LegendCheckAccessible per legend entry. An entry
 * holds its plottable through a QPointer and finds its legend position again on every query, so it
 * turns invalid once its series or chart is gone. Entry interfaces are made on demand and kept in
 * entries_, keyed by the plottable's address.
 */
#include "ChartAccessible.h"

#include <QAccessibleWidget>
#include <QPointer>

#include "AccessibleChild.h"
#include "RxChart.h"

namespace {

// The legend entry of one series, found again by its plottable (entries leave with their
// series, so a position would name another series after a removal).
class LegendCheckAccessible : public AccessibleChild, public QAccessibleActionInterface {
public:
    LegendCheckAccessible(RxChart* chart, QCPAbstractPlottable* plottable)
        : AccessibleChild(chart), plottable_(plottable) {}

    RxChart* Chart() const { return static_cast<RxChart*>(Owner()); }
    QCPAbstractPlottable* Plottable() const { return plottable_; }
    // The entry's position in the legend, which is its series' position; -1 once it is gone.
    int Index() const {
        // The result is -1 when the chart or the plottable is gone; plottable_ reads null once its
        // plottable is deleted.
        if (!Chart() || !plottable_) return -1;
        QCPLegend* legend = Chart()->legend;
        QCPPlottableLegendItem* item = legend->itemWithPlottable(plottable_);
        // The loop runs only while the legend still holds an entry for this plottable, and the
        // result is that entry's current position.
        for (int i = 0; item && i < legend->itemCount(); ++i)
            if (legend->item(i) == item) return i;
        return -1;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    bool isValid() const override { return Index() >= 0; }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QString text(QAccessible::Text t) const override {
        // A stale entry reports no name.
        return t == QAccessible::Name && isValid() ? plottable_->name() : QString();
    }
    QRect rect() const override {
        const int i = Index();
        if (i < 0) return {};
        return ScreenRect(Chart(), Chart()->legend->item(i)->outerRect());
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const int i = Index();
        if (i < 0) {
            s.invalid = true;
            return s;
        }
        s.checkable = true;
        s.checked = plottable_->visible();
        s.focusable = false;
        // The entry counts as invisible when the chart widget is hidden or the entry itself is not
        // drawn, as when the whole legend is hidden.
        s.invisible = !Chart()->isVisible() || !Chart()->legend->item(i)->realVisibility();
        return s;
    }

    QStringList actionNames() const override {
        return isValid() ? QStringList{toggleAction(), pressAction()} : QStringList();
    }
    void doAction(const QString& name) override {
        const int i = Index();
        // Unknown action names are ignored, as is any action on a stale entry.
        if (i < 0 || (name != toggleAction() && name != pressAction())) return;
        // What a click on the entry does.
        Chart()->SetSeriesVisible(size_t(i), !plottable_->visible());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QCPAbstractPlottable> plottable_;
};

class ChartAccessible : public QAccessibleWidget {
public:
    explicit ChartAccessible(RxChart* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}

    RxChart* Chart() const { return static_cast<RxChart*>(widget()); }
    int Entries() const { return Chart()->legend ? Chart()->legend->itemCount() : 0; }

    QString text(QAccessible::Text t) const override {
        // Only the Name text is built here; every other text comes from the widget.
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        // "left axis / bottom axis: series, series", leaving out what is empty.
        QStringList axes;
        // The left axis comes first, then the bottom axis; a label of blanks only is left out.
        // Example: labels "V" and "t" with series "a(K=1, B=0)" give "V / t: a(K=1, B=0)".
        for (const QCPAxis* axis : {Chart()->yAxis, Chart()->xAxis})
            if (!axis->label().trimmed().isEmpty()) axes << axis->label();
        QStringList series;
        for (int i = 0; i < Entries(); ++i)
            if (auto* item = qobject_cast<QCPPlottableLegendItem*>(Chart()->legend->item(i)))
                series << item->plottable()->name();
        QString name = axes.join(QStringLiteral(" / "));
        if (!series.isEmpty()) {
            if (!name.isEmpty()) name += QStringLiteral(": ");
            name += series.join(QStringLiteral(", "));
        }
        // With no labels and no series, the widget's own accessible name is used.
        return name.isEmpty() ? QAccessibleWidget::text(t) : name;
    }

    // Widget children come first and legend entries after them, so an entry's index is the widget
    // count plus its legend position.
    int childCount() const override { return QAccessibleWidget::childCount() + Entries(); }
    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index < 0 || index >= widgets + Entries()) return nullptr;
        if (index < widgets) return QAccessibleWidget::child(index);
        // Example: with 6 widget children, index 7 is legend item 1.
        auto* item = qobject_cast<QCPPlottableLegendItem*>(Chart()->legend->item(index - widgets));
        if (!item) return nullptr;
        QCPAbstractPlottable* plottable = item->plottable();
        // entries_ returns the interface already made for this plottable or makes a new one, so
        // repeated queries give the same object.
        return entries_.At(quintptr(plottable),
                           [this, plottable] { return new LegendCheckAccessible(Chart(), plottable); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        // Children backed by an object are widgets; an entry is matched by its type and by
        // belonging to this chart.
        if (child->object()) return QAccessibleWidget::indexOfChild(child);
        const auto* entry = dynamic_cast<const LegendCheckAccessible*>(child);
        // An entry of another chart, or a stale one, gives -1.
        const int i = entry && entry->Chart() == Chart() ? entry->Index() : -1;
        return i < 0 ? -1 : QAccessibleWidget::childCount() + i;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // x and y are screen coordinates; they are mapped into the chart before the test.
        const QPoint at = Chart()->mapFromGlobal(QPoint(x, y));
        const int widgets = QAccessibleWidget::childCount();
        // Legend entries are tested before the widget children, and only where they are drawn.
        for (int i = 0; i < Entries(); ++i)
            if (Chart()->legend->item(i)->realVisibility() &&
                Chart()->legend->item(i)->outerRect().contains(at))
                return child(widgets + i);
        return QAccessibleWidget::childAt(x, y);
    }

private:
    mutable AccessibleChildren entries_;
};

// The factory answers only for objects whose class name is RxChart and that really are RxChart; it
// returns null for everything else.
QAccessibleInterface* ChartFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("RxChart") && qobject_cast<RxChart*>(object))
        return new ChartAccessible(static_cast<RxChart*>(object));
    return nullptr;
}

}  // namespace

void InstallChartAccessible() {
    // The static's initialiser runs only on the first call, so the factory is installed a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(ChartFactory);
        return true;
    }();
    (void)installed;
}
