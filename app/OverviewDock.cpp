#include "OverviewDock.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "IdOverviewPanel.h"
#include "ReportFailure.h"
#include "RxArea.h"
#include "SettingsStore.h"

OverviewDock::OverviewDock(ConfigDatabase* db, RxArea& rx, Prompter& prompter, QAction* menuSwitch,
                           QMainWindow& window)
    : QObject(&window), db_(db), prompter_(prompter), switch_(menuSwitch) {
    dock_ = new QDockWidget(QStringLiteral("ID概览"), &window);
    dock_->setObjectName(QStringLiteral("IdOverviewDock"));
    dock_->setAccessibleName(QStringLiteral("ID概览"));
    // Shown and hidden from the menu only, so the stored switch always says what is on screen.
    dock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    dock_->setWidget(rx.OverviewPanel());
    window.addDockWidget(Qt::RightDockWidgetArea, dock_);
    // Room for ID to 周期 at the window's first size; the columns after them scroll in under the
    // ID column, which stays in view.
    window.resizeDocks({dock_}, {rx.OverviewPanel()->PreferredWidth()}, Qt::Horizontal);
    dock_->hide();
    switch_->setCheckable(true);
    connect(switch_, &QAction::triggered, this, &OverviewDock::ShowOverviewClick);
}

void OverviewDock::Load() {
    if (db_ && db_->IsOpen()) {
        ReportFailure(prompter_, QStringLiteral("读取ID概览设置失败"), [this] {
            ConfigQuery query(*db_);
            const std::optional<ViewFilterSettings> stored = ReadViewFilterSettings(query);
            shown_ = stored && stored->ShowOverview;
        });
    }
    Apply();
}

void OverviewDock::ShowOverviewClick() {
    const bool on = !shown_;
    const bool stored =
        !db_ || !db_->IsOpen() || ReportFailure(prompter_, QStringLiteral("保存ID概览设置失败"), [&] {
            ConfigQuery query(*db_);
            WriteShowOverview(query, on);
        });
    if (stored) shown_ = on;
    Apply();
}

void OverviewDock::Apply() {
    dock_->setVisible(shown_);
    // The item flipped its own tick when clicked; it shows what is stored.
    switch_->setChecked(shown_);
}
