/*
 * Gives QTabBar an accessibility interface that presents each tab as a child element, ahead of the
 * bar's real child widgets, so assistive tools can name, locate and press single tabs. A
 * TabAccessible has no QObject of its own: it holds the bar and an index and checks that index
 * against the bar's count on every query. TabBarAccessible gets tab interfaces from tabs_ by index
 * and maps child indices, with 0 to count−1 being tabs and higher ones being the widget's own
 * children. InstallTabBarAccessible registers the factory once per process.
 */
#include "TabBarAccessible.h"

#include <QAccessibleWidget>
#include <QTabBar>

#include "AccessibleChild.h"

namespace {

class TabAccessible : public AccessibleChild, public QAccessibleActionInterface {
public:
    TabAccessible(QTabBar* bar, int index) : AccessibleChild(bar), index_(index) {}

    QTabBar* Bar() const { return static_cast<QTabBar*>(Owner()); }
    int Index() const { return index_; }
    // Gates both the action list and doAction: the tab must exist, be visible and be enabled.
    bool Reachable() const { return isValid() && Bar()->isTabVisible(index_) && Bar()->isTabEnabled(index_); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    // An index left beyond the count after tabs were removed makes the interface invalid, and
    // every query then returns empty.
    bool isValid() const override { return Bar() && index_ < Bar()->count(); }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) {
            const QString name = Bar()->accessibleTabName(index_);
            // Without an explicit accessible name, the tab text is used with its mnemonic
            // ampersands removed, so "&File" reads "File".
            return name.isEmpty() ? Bar()->tabText(index_).remove(QLatin1Char('&')) : name;
        }
        if (t == QAccessible::Description) return Bar()->tabToolTip(index_);
        return {};
    }
    QRect rect() const override {
        if (!isValid() || !Bar()->isTabVisible(index_)) return {};
        return ScreenRect(Bar(), Bar()->tabRect(index_));
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool shown = Bar()->isTabVisible(index_);
        // A tab counts as invisible when either it or the whole bar is hidden, and as disabled on
        // the same terms.
        s.invisible = !shown || !Bar()->isVisible();
        s.disabled = !Bar()->isTabEnabled(index_) || !Bar()->isEnabled();
        s.selectable = shown;
        const bool current = Bar()->currentIndex() == index_;
        s.selected = current;
        // The current tab is reported as focused only while the bar itself has keyboard focus.
        s.focused = current && Bar()->hasFocus();
        return s;
    }

    QStringList actionNames() const override {
        return Reachable() ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString& name) override {
        if (name != pressAction() || !Reachable()) return;
        // As a click: the bar reports it, then the tab becomes current.
        QTabBar* bar = Bar();
        // Emitting the click before changing the index keeps the order of a mouse click, so
        // listeners see the press before currentChanged.
        emit bar->tabBarClicked(index_);
        bar->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    int index_;
};

class TabBarAccessible : public QAccessibleWidget {
public:
    explicit TabBarAccessible(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}

    QTabBar* Bar() const { return static_cast<QTabBar*>(widget()); }

    // Tabs come first, then the bar's real child widgets.
    int childCount() const override { return Bar()->count() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        const int tabs = Bar()->count();
        if (index < 0) return nullptr;
        // With 3 tabs, index 4 is the widget's child 1.
        if (index >= tabs) return QAccessibleWidget::child(index - tabs);
        return tabs_.At(quintptr(index), [this, index] { return new TabAccessible(Bar(), index); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        // Only tab interfaces lack an object; the cast and bar check reject interfaces from other
        // bars and invalid ones.
        if (!child->object()) {
            const auto* tab = dynamic_cast<const TabAccessible*>(child);
            return tab && tab->Bar() == Bar() && tab->isValid() ? tab->Index() : -1;
        }
        const int i = QAccessibleWidget::indexOfChild(child);
        // The inverse of child(): widget child i sits at count + i.
        return i < 0 ? -1 : Bar()->count() + i;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The coordinates arrive in screen terms and are mapped into the bar before testing each
        // visible tab's rectangle.
        const QPoint at = Bar()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < Bar()->count(); ++i)
            if (Bar()->isTabVisible(i) && Bar()->tabRect(i).contains(at)) return child(i);
        return QAccessibleWidget::childAt(x, y);
    }
    QAccessibleInterface* focusChild() const override {
        const int current = Bar()->currentIndex();
        return current >= 0 && Bar()->hasFocus() ? child(current) : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        // The bar is named by its current tab.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty() && Bar()->currentIndex() >= 0)
            return child(Bar()->currentIndex())->text(t);
        return QAccessibleWidget::text(t);
    }

private:
    mutable AccessibleChildren tabs_;
};

QAccessibleInterface* TabBarFactory(const QString& className, QObject* object) {
    // Returns null for any other class name, so other factories or Qt's defaults handle it.
    if (className == QLatin1String("QTabBar") && object && object->isWidgetType())
        return new TabBarAccessible(static_cast<QTabBar*>(object));
    return nullptr;
}

}  // namespace

void InstallTabBarAccessible() {
    // The function-local static runs the lambda only once, so repeated calls never install the
    // factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(TabBarFactory);
        return true;
    }();
    (void)installed;
}
