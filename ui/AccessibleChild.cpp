/*
 * Accessible parts of a widget that are not widgets themselves, plus a keyed registry that holds
 * their QAccessible ids. AccessibleChild answers window and parent through its owner, held by a
 * QPointer, so both answers turn null once the owner is destroyed. AccessibleChildren makes a part
 * on first request, registers it, and later deletes parts that have gone invalid, were pruned, or
 * are still held when the registry itself is destroyed.
 */
#include "AccessibleChild.h"

#include <QWindow>

QWindow* AccessibleChild::window() const {
    return owner_ ? owner_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* AccessibleChild::parent() const {
    return owner_ ? QAccessible::queryAccessibleInterface(owner_.data()) : nullptr;
}

QRect AccessibleChild::ScreenRect(const QWidget* widget, const QRect& rect) {
    // An empty rectangle (for example a part scrolled out of view or of zero size) gives a null
    // QRect rather than a zero-sized rectangle at a screen position.
    if (!widget || rect.isEmpty()) return {};
    return QRect(widget->mapToGlobal(rect.topLeft()), rect.size());
}

AccessibleChildren::~AccessibleChildren() {
    // Each part was registered by At, so deleting it through its id also removes it from
    // QAccessible's table.
    for (const auto& [key, id] : ids_)
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* AccessibleChildren::At(quintptr key,
                                             const std::function<QAccessibleInterface*()>& make) {
    const auto found = ids_.find(key);
    if (found != ids_.end()) {
        // The id comes back to an interface only while it is still registered.
        QAccessibleInterface* part = QAccessible::accessibleInterface(found->second);
        // A key whose thing went away and came back (a reused address) gets a new part.
        if (part && part->isValid()) return part;
        QAccessible::deleteAccessibleInterface(found->second);
        ids_.erase(found);
    }
    QAccessibleInterface* part = make();
    // Registering hands the part to QAccessible, and the map keeps only its id.
    ids_.emplace(key, QAccessible::registerAccessibleInterface(part));
    return part;
}

void AccessibleChildren::Prune(const std::function<bool(quintptr key)>& keep) {
    for (auto it = ids_.begin(); it != ids_.end();) {
        if (keep(it->first)) {
            ++it;
        } else {
            QAccessible::deleteAccessibleInterface(it->second);
            // erase returns the next element, so the loop can go on without a stale iterator.
            it = ids_.erase(it);
        }
    }
}
