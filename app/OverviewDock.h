#pragma once
// The dock "ID概览" beside the receive area, holding the receive area's overview panel, and its
// switch "显示ID概览" in the menu "界面显示". The switch is kept in the workspace: it is read at
// start-up, and a click stores it before the dock follows, so what shows is what is stored.
//
// Threads: user-interface thread only.

#include <QObject>

class ConfigDatabase;
class Prompter;
class QAction;
class QDockWidget;
class QMainWindow;
class RxArea;

class OverviewDock : public QObject {
    Q_OBJECT
public:
    // db may be null (no database): the switch then works without being stored.
    OverviewDock(ConfigDatabase* db, RxArea& rx, Prompter& prompter, QAction* menuSwitch,
                 QMainWindow& window);

    // Start-up: the stored switch (hidden when the workspace keeps none).
    void Load();
    // The menu's click: store the flipped switch, then show or hide the dock.
    void ShowOverviewClick();

private:
    void Apply();

    ConfigDatabase* db_;
    Prompter& prompter_;
    QAction* switch_;
    QDockWidget* dock_ = nullptr;
    bool shown_ = false;
};
