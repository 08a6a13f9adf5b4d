#pragma once
// The "发送设置" menu (N21): "新建" first, carrying the number of data-group pages, a separator,
// then one entry per data-group page in tab order carrying its 0-based page number (a removed
// page's entry stays, hidden). An entry's number t stands for tab t + 1. Choosing an entry calls
// the opener with its number; while there is no opener, the entries are shown but not available.
//
// Threads: user-interface thread only.

#include <QObject>
#include <functional>

class QAction;
class QMenu;

class TxPageMenu : public QObject {
    Q_OBJECT
public:
    using Opener = std::function<void(int number)>;
    explicit TxPageMenu(QMenu* menu, QObject* parent = nullptr);

    QMenu* Menu() const { return menu_; }
    // AddTxPageTab's entry: "新建" (with the separator after it) or a page's entry.
    QAction* AddNewEntry(int number);
    QAction* AddPageEntry(const QString& name, int number);
    QAction* NewEntry() const { return newEntry_; }
    // The number an entry carries (-1 for the separator or an unknown action).
    static int Number(const QAction* entry);
    void SetNumber(QAction* entry, int number);
    // The entry of page number t; nullptr when there is none.
    QAction* PageEntry(int number) const;
    // A removed page's entry, found by its number, never by its caption.
    void HidePageEntry(int number);
    void SetOpener(Opener opener);

private:
    QAction* MakeEntry(const QString& caption, int number);

    QMenu* menu_;
    QAction* newEntry_ = nullptr;
    Opener opener_;
};
