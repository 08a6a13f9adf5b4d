/*
 * Connects the transmit area's tab bar and page-opener callback to one shared page editor dialog.
 * A click on the last, new-page tab opens the editor in add mode, and a double click on a
 * data-group tab opens it in edit mode. N21ChildClick selects a tab by number and then does the
 * same. Form creates the editor on demand, reuses it while alive, and forgets it when it finishes,
 * since it deletes itself. No editor opens without a database.
 */
#include "TxPageOpeners.h"

#include <QTabBar>
#include <QTabWidget>

#include "EditTxForm.h"
#include "TxArea.h"
#include "TxPage.h"

TxPageOpeners::TxPageOpeners(TxArea& area, ConfigDatabase* db, Prompter& prompter, QWidget* mainWindow)
    : QObject(&area), area_(area), db_(db), prompter_(prompter), mainWindow_(mainWindow) {
    QTabBar* bar = area_.PageControl()->tabBar();
    connect(bar, &QTabBar::tabBarClicked, this, [this](int tab) {
        // The queued call runs the handler from the event loop, after the tab bar has finished
        // with the press that emitted the signal.
        QMetaObject::invokeMethod(
            this, [this, tab] { cxPageControl1Click(tab); }, Qt::QueuedConnection);
    });
    connect(bar, &QTabBar::tabBarDoubleClicked, this, [this](int tab) {
        QMetaObject::invokeMethod(
            this, [this, tab] { cxPageControl1DblClick(tab); }, Qt::QueuedConnection);
    });
    setObjectName(QStringLiteral("TxPageOpeners"));
    // The page opener is registered only when a database exists.
    if (db_) area_.SetPageOpener([this](int number) { N21ChildClick(number); });
    Form();
}

TxPageOpeners::~TxPageOpeners() {
    // QPointer's data is null once the dialog has deleted itself, so only a live editor is deleted
    // here.
    delete editTxForm_.data();
}

TEditTxForm* TxPageOpeners::EditTxForm() const {
    return editTxForm_.data();
}

TEditTxForm& TxPageOpeners::Form() {
    if (!editTxForm_) {
        auto* form = new TEditTxForm(area_, db_, prompter_, mainWindow_);
        editTxForm_ = form;
        // A closed editor is on its way out: the next opening creates a new one.
        connect(form, &QDialog::finished, this, [this, form] {
            // The check keeps an older editor's finish from clearing a newer one.
            if (editTxForm_ == form) editTxForm_ = nullptr;
        });
    }
    return *editTxForm_;
}

void TxPageOpeners::cxPageControl1Click(int tab) {
    // Only the new-page tab, found as the last tab whatever its component name.
    QTabWidget* pages = area_.PageControl();
    // Tab 0 never opens. With 4 tabs, only tab 3 opens here, while the double-click handler
    // accepts tabs 1 and 2.
    if (!db_ || tab <= 0 || tab != pages->count() - 1 || !pages->isTabVisible(tab)) return;
    // A visible editor is never reloaded under the user.
    if (editTxForm_ && editTxForm_->isVisible()) return;
    Open(tab, true);
}

void TxPageOpeners::cxPageControl1DblClick(int tab) {
    QTabWidget* pages = area_.PageControl();
    if (!db_ || tab <= 0 || tab >= pages->count() - 1 || !pages->isTabVisible(tab)) return;
    if (editTxForm_ && editTxForm_->isVisible()) return;
    Open(tab, false);
}

void TxPageOpeners::N21ChildClick(int number) {
    QTabWidget* pages = area_.PageControl();
    // number counts from 0 after tab 0. For example, number 2 selects tab 3, and with 4 tabs that
    // is the new-page tab (4 == 2 + 2), so it opens in add mode.
    const int tab = number + 1;
    // A deleted page is never made active again.
    if (tab <= 0 || tab >= pages->count() || !pages->isTabVisible(tab)) return;
    pages->setCurrentIndex(tab);
    if (pages->count() == number + 2) {
        cxPageControl1Click(tab);
    } else {
        cxPageControl1DblClick(tab);
    }
}

void TxPageOpeners::Open(int tab, bool addMode) {
    QTabWidget* pages = area_.PageControl();
    TxPage* page = area_.Page(tab);
    if (!page) return;
    TEditTxForm& form = Form();
    form.SetTable(page);
    // SetTable decides the mode from the page itself. When that differs from the requested mode,
    // as for a double-clicked page with no fields and a blank caption, nothing opens.
    if (form.AddMode() != addMode) return;
    form.setWindowTitle(addMode ? QStringLiteral("添加新页面")
                                : QStringLiteral("修改 [") + pages->tabText(tab) + QStringLiteral("] 页面"));
    if (mainWindow_) {
        const QRect frame = mainWindow_->frameGeometry();
        // Centers the editor on the main window's frame.
        form.move(frame.center() - QPoint(form.width() / 2, form.height() / 2));
    }
    // open() shows the dialog window-modal and returns at once.
    form.open();
}
