/*
 * Tags each menu action with its page number as a dynamic property, so lookups and triggers go by
 * number, never by caption or position. Each entry's trigger reads the opener at the moment it
 * fires, so an opener set later through SetOpener also serves earlier entries. SetOpener also
 * enables or disables every numbered entry to match.
 */
#include "TxPageMenu.h"

#include <QAction>
#include <QMenu>

namespace {
const char* const kNumber = "txPageNumber";
}

TxPageMenu::TxPageMenu(QMenu* menu, QObject* parent) : QObject(parent), menu_(menu) {}

QAction* TxPageMenu::MakeEntry(const QString& caption, int number) {
    auto* entry = new QAction(caption, menu_);
    SetNumber(entry, number);
    entry->setEnabled(bool(opener_));
    // The number is read when the entry fires, so a later SetNumber changes which page it opens.
    connect(entry, &QAction::triggered, this, [this, entry] {
        if (opener_) opener_(Number(entry));
    });
    return entry;
}

QAction* TxPageMenu::AddNewEntry(int number) {
    newEntry_ = MakeEntry(QStringLiteral("新建"), number);
    newEntry_->setObjectName(QStringLiteral("N21New"));
    // In an empty menu this is null, and insertAction then appends.
    QAction* first = menu_->actions().value(0, nullptr);
    menu_->insertAction(first, newEntry_);
    QAction* separator = new QAction(menu_);
    separator->setSeparator(true);
    separator->setObjectName(QStringLiteral("N21Separator"));
    // Both actions are inserted before the same first action, which gives the order "新建",
    // separator, old first entry.
    menu_->insertAction(first, separator);
    return newEntry_;
}

QAction* TxPageMenu::AddPageEntry(const QString& name, int number) {
    QAction* entry = MakeEntry(name, number);
    entry->setObjectName(QStringLiteral("N21Page") + QString::number(number));
    menu_->addAction(entry);
    return entry;
}

int TxPageMenu::Number(const QAction* entry) {
    if (!entry) return -1;
    const QVariant v = entry->property(kNumber);
    // An action without the property, such as a separator, reads as -1.
    return v.isValid() ? v.toInt() : -1;
}

void TxPageMenu::SetNumber(QAction* entry, int number) {
    entry->setProperty(kNumber, number);
}

QAction* TxPageMenu::PageEntry(int number) const {
    for (QAction* entry : menu_->actions()) {
        // newEntry_ is skipped because its number can equal a page's number. For example, with 2
        // pages "新建" carries 2, the number the next page will take.
        if (entry != newEntry_ && !entry->isSeparator() && Number(entry) == number) return entry;
    }
    return nullptr;
}

void TxPageMenu::HidePageEntry(int number) {
    // The entry is hidden rather than removed, so later entries keep their numbers.
    if (QAction* entry = PageEntry(number)) entry->setVisible(false);
}

void TxPageMenu::SetOpener(Opener opener) {
    opener_ = std::move(opener);
    for (QAction* entry : menu_->actions()) {
        // Numbered entries include newEntry_; separators carry no number and are skipped.
        if (!entry->isSeparator() && Number(entry) >= 0) entry->setEnabled(bool(opener_));
    }
}
