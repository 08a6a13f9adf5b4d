#pragma once
// The signal browser: the messages of the DBC files in use (identifier, name, length, cycle
// time), each with its signals (unit, range, the comment as tool tip), and the search line
// "查找" that narrows the tree as one types. A message defined again by a later file is shown
// greyed, naming the file whose definition the window uses.
//
// Threads: user-interface thread only. The tree is rebuilt from the catalog on every Changed(),
// and keeps no pointer into it.

#include <QString>
#include <QWidget>

class DbcCatalog;
class QLineEdit;
class QTreeWidget;

class SignalBrowser : public QWidget {
    Q_OBJECT
public:
    enum Column { kName, kId, kLength, kCycle, kUnit, kRange, kColumns };

    SignalBrowser(DbcCatalog& catalog, QWidget* parent = nullptr);

    QLineEdit* SearchLine() const { return search_; }
    QTreeWidget* Tree() const { return tree_; }

    // The tree again from the catalog, with the search line's narrowing kept.
    void Rebuild();
    // Shows the messages and signals whose name or comment holds text (letter case ignored):
    // a matching signal unfolded under its message, a matching message with all its signals.
    // An empty text shows everything folded.
    void Narrow(const QString& text);

private:
    DbcCatalog& catalog_;
    QLineEdit* search_ = nullptr;
    QTreeWidget* tree_ = nullptr;
};
