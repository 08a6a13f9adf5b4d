#pragma once
// Keeps one transmit page's rows in the configuration database: loads them, rewrites the whole
// page after every posted edit of its own grid (one transaction; the new IDs go into the grid
// only after the commit), and deletes a row before it leaves the grid. A database error is shown
// through the standard error report and leaves the stored rows as they were.
//
// Threads: user-interface thread only.

#include <QObject>
#include <cstdint>

class ConfigDatabase;
class Prompter;
class TxGridModel;

class TxPageStore : public QObject {
    Q_OBJECT
public:
    // db may be null (no database): nothing is loaded or stored. dataColumns: how many of
    // Data0..Data7 the page's rows name.
    TxPageStore(ConfigDatabase* db, Prompter& prompter, TxGridModel& grid, int32_t pageId,
                int dataColumns = 8, QObject* parent = nullptr);

    int32_t PageId() const { return pageId_; }
    // LoadBasicTxRecords for the basic page: the page's rows in stored order.
    bool Load();
    // RewriteTxPage: stores every row of the grid; false after an error (reported).
    bool RewriteTxPage();
    // Before-delete and delete: a stored row is deleted from the database first and stays in
    // the grid when that fails; a row never stored is just removed.
    bool DeleteRow(int row);

private:
    ConfigDatabase* db_;
    Prompter& prompter_;
    TxGridModel& grid_;
    int32_t pageId_;
    int dataColumns_;
};
