#pragma once
// The accessible parts of a widget that are no widgets of their own (a tab of a tab bar, a
// painted row, a legend entry). The widget's own interface makes them when a client first asks,
// keeps them registered with QAccessible under a key of its choosing, and lets them go with it.
//
// Threads: user-interface thread only.

#include <QAccessible>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

class AccessibleChild : public QAccessibleInterface {
public:
    explicit AccessibleChild(QWidget* owner) : owner_(owner) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    QWidget* Owner() const { return owner_; }
    // A rectangle of the owner (or of one of its children) in screen coordinates.
    static QRect ScreenRect(const QWidget* widget, const QRect& rect);

private:
    QPointer<QWidget> owner_;
};

class AccessibleChildren {
public:
    AccessibleChildren() = default;
    AccessibleChildren(const AccessibleChildren&) = delete;
    AccessibleChildren& operator=(const AccessibleChildren&) = delete;
    ~AccessibleChildren();

    // The part under key, made by make the first time (and again when the one held is no
    // longer valid).
    QAccessibleInterface* At(quintptr key, const std::function<QAccessibleInterface*()>& make);
    // Lets go of the parts whose key keep refuses (their things are gone).
    void Prune(const std::function<bool(quintptr key)>& keep);

private:
    std::map<quintptr, QAccessible::Id> ids_;
};
