/*
 * Builds the hidden "信号" dock around a new signal browser and ties its visibility to a checkable
 * menu action, with shown_ the one state that both follow. Load reads the stored switch,
 * ShowSignalsClick stores the flipped value before changing shown_, and both end in Apply, which
 * sets the dock and the tick from shown_. Load must run after construction for a stored "on" to
 * show.
 */
#include "SignalDock.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ReportFailure.h"
#include "SettingsStore.h"
#include "SignalBrowser.h"

SignalDock::SignalDock(ConfigDatabase* db, DbcCatalog& catalog, Prompter& prompter, QAction* menuSwitch,
                       QMainWindow& window)
    : QObject(&window), db_(db), prompter_(prompter), switch_(menuSwitch) {
    dock_ = new QDockWidget(QStringLiteral("信号"), &window);
    dock_->setObjectName(QStringLiteral("SignalDock"));
    dock_->setAccessibleName(QStringLiteral("信号"));
    // Shown and hidden from the menu only, so the stored switch always says what is on screen.
    dock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    // Parented to the dock, so Qt deletes it with the dock.
    browser_ = new SignalBrowser(catalog, dock_);
    dock_->setWidget(browser_);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock_);
    dock_->hide();
    switch_->setCheckable(true);
    connect(switch_, &QAction::triggered, this, &SignalDock::ShowSignalsClick);
}

void SignalDock::Load() {
    if (db_ && db_->IsOpen()) {
        ReportFailure(prompter_, QStringLiteral("读取信号面板设置失败"), [this] {
            ConfigQuery query(*db_);
            const std::optional<SignalViewSettings> stored = ReadSignalViewSettings(query);
            // No stored settings leave the dock hidden.
            shown_ = stored && stored->ShowSignals;
        });
    }
    Apply();
}

void SignalDock::ShowSignalsClick() {
    const bool on = !shown_;
    // Without an open database the flip counts as stored and simply takes effect.
    const bool stored =
        !db_ || !db_->IsOpen() || ReportFailure(prompter_, QStringLiteral("保存信号面板设置失败"), [&] {
            ConfigQuery query(*db_);
            WriteShowSignals(query, on);
        });
    // When ReportFailure gives false, shown_ stays as it was, and Apply puts back the tick the
    // click flipped.
    if (stored) shown_ = on;
    Apply();
}

void SignalDock::Apply() {
    dock_->setVisible(shown_);
    // The item flipped its own tick when clicked; it shows what is stored.
    switch_->setChecked(shown_);
}
