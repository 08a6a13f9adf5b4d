#pragma once
// Keeps one transmit page's rows in the configuration database: loads them, rewrites the whole
// page after every posted edit of its own grid (one transaction; the new IDs go into the grid
// only after the commit), and deletes a row before it leaves the grid. A database error is shown
// through the standard error report and leaves the stored rows as they were; after a failed
// rewrite the grid shows the stored rows again, so what the user sees is what is stored. A file
// locked by another program is the exception: the edit stays in the grid (Unsaved) and the next
// post stores it with the rest of the page.
//
// Threads: user-interface thread only.

#include <QObject>
#include <QString>
#include <cstdint>

class ConfigDatabase;
class Prompter;
class TxGridModel;

class TxPageStore : public QObject {
    Q_OBJECT
public:
    // db may be null (no database): nothing is loaded or stored. dataColumns: how many of
    // Data0..Data7 the page's rows name. The grid's owner routes the grid's posts to
    // RewriteTxPage (the after-post handler of its transmit grids).
    TxPageStore(ConfigDatabase* db, Prompter& prompter, TxGridModel& grid, int32_t pageId,
                int dataColumns = 8, QObject* parent = nullptr);

    int32_t PageId() const { return pageId_; }
    // The page was stored under another ID or with other fields (its grid was rebuilt).
    void SetPage(int32_t pageId, int dataColumns);
    // The page's rows in stored order (LoadBasicTxRecords for the basic page).
    bool Load();
    // The page's rows have been read from the database. Until then a post stores nothing: the
    // grid does not hold the stored page, and rewriting it would replace the page.
    bool Loaded() const { return loaded_; }
    // The grid shows changes the database does not hold: a rewrite failed because another program
    // held the file locked, or it failed and reading the page back failed too. The next post
    // stores the whole page again.
    bool Unsaved() const { return unsaved_; }
    // RewriteTxPage: stores every row of the grid; false after an error (reported), and the grid
    // then shows the stored rows again (their DelayLeft starts at 0).
    bool RewriteTxPage();
    // The before-delete handler: a stored row is deleted from the database; false (reported) when
    // that fails, and the row must then stay in the grid. A row never stored needs no statement.
    bool BeforeDelete(int row);
    // BeforeDelete, then the row leaves the grid.
    bool DeleteRow(int row);

private:
    // Replaces the grid's rows with the stored ones; the database's words in *failure when the
    // read fails (the grid is then left as it is).
    bool ReadRows(QString* what, QString* failure);

    ConfigDatabase* db_;
    Prompter& prompter_;
    TxGridModel& grid_;
    int32_t pageId_;
    int dataColumns_;
    bool loaded_ = false;
    bool unsaved_ = false;
    QString loadFailure_;  // why the page could not be read at start-up
};
