/*
 * Builds a transmit area over a configuration database in a temporary folder and keeps pointers to
 * its grid, model and send controls, each null if no child of that name and type exists. Tests
 * click widgets or cells, or edit the model directly, then read back what the basic page stored.
 * The destructor drops the area before closing the database it uses.
 */
#pragma once
// A transmit area on a real data.mdb in a temporary folder, found through its widgets' names.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "GridView.h"
#include "ScriptedPrompter.h"
#include "TxArea.h"
#include "TxGridModel.h"

// Events are processed between checks, so timers and queued signals can make pred true; the result
// is false only after more than limitMs has passed.
inline bool WaitFor(const std::function<bool()>& pred, int limitMs = 3000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limitMs) return false;
        QTest::qWait(1);
    }
    return true;
}

struct AreaRig {
    AreaRig(QTemporaryDir& dir, CanSender& sender) {
        QString error;
        db = ConfigDatabase::OpenConfigDatabase(dir.filePath("data.mdb"), &error);
        // pending and prompter are declared before area, so they outlive the area that holds
        // references to them.
        area = std::make_unique<TxArea>(db.get(), sender, pending, prompter);
        area->BuildTxPages();
        area->resize(900, 320);
        area->show();
        view = area->findChild<GridView*>("cxGrid1");
        // model stays null when the grid is missing or its model is not a TxGridModel.
        model = view ? qobject_cast<TxGridModel*>(view->model()) : nullptr;
        sendButton = area->findChild<QPushButton*>("cxButtonSendDefault");
        autoSend = area->findChild<QCheckBox*>("cxCheckBoxAutoSendDefault");
        interval = area->findChild<QLineEdit*>("cxMaskEditSendIntervalDefault");
        timer = area->findChild<QTimer*>("AutoSendTimerDefault");
    }
    ~AreaRig() {
        // The area goes first so nothing touches the database after Close.
        area.reset();
        if (db) db->Close();
    }
    std::vector<StoredTxRecord> Stored() {
        ConfigQuery q(*db);
        // A fresh query reads back what was actually stored for the basic page.
        return LoadTxRecords(q, kBasicTxPageId);
    }
    void Click(const QString& name) { QTest::mouseClick(area->findChild<QWidget*>(name), Qt::LeftButton); }
    void ClickCell(int row, int column) {
        // Clicks the centre of the cell's rectangle in viewport coordinates, so the cell must be
        // visible in the 900×320 area.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(model->index(row, column)).center());
    }
    // Appends a row through the navigator and fills it as a user would (each edit is posted).
    void AddRow(const QString& id, bool ticked, const QString& delay = "0") {
        Click("cxGrid1NavigatorAppend");
        // The appended row is taken to be the last one; e.g. its data bytes get the hex texts "1"
        // to "8".
        const int r = model->RowCount() - 1;
        model->setData(model->index(r, 2), id);
        model->setData(model->index(r, 3), "8");
        for (int i = 0; i < 8; ++i)
            model->setData(model->index(r, 4 + i), QString::number(i + 1, 16));
        model->setData(model->index(r, 15), delay);
        // The tick is set last, through the check-state role, after the other cells are filled.
        if (ticked) model->setData(model->index(r, 1), Qt::Checked, Qt::CheckStateRole);
    }

    std::unique_ptr<ConfigDatabase> db;
    int32_t pending = 0;
    ScriptedPrompter prompter;
    std::unique_ptr<TxArea> area;
    GridView* view = nullptr;
    TxGridModel* model = nullptr;
    QPushButton* sendButton = nullptr;
    QCheckBox* autoSend = nullptr;
    QLineEdit* interval = nullptr;
    QTimer* timer = nullptr;
};
