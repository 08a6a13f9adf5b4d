#pragma once
// The dock "信号" holding the signal browser, and its switch "显示信号" in the menu "界面显示".
// The switch is kept in the workspace: it is read at start-up, and a click stores it before the
// dock follows, so what shows is what is stored.
//
// Threads: user-interface thread only.

#include <QObject>

class ConfigDatabase;
class DbcCatalog;
class Prompter;
class QAction;
class QDockWidget;
class QMainWindow;
class SignalBrowser;

class SignalDock : public QObject {
    Q_OBJECT
public:
    // db may be null (no database): the switch then works without being stored.
    SignalDock(ConfigDatabase* db, DbcCatalog& catalog, Prompter& prompter, QAction* menuSwitch,
               QMainWindow& window);

    // Start-up: the stored switch (hidden when the workspace keeps none).
    void Load();
    // The menu's click: store the flipped switch, then show or hide the dock.
    void ShowSignalsClick();
    SignalBrowser* Browser() const { return browser_; }

private:
    void Apply();

    ConfigDatabase* db_;
    Prompter& prompter_;
    QAction* switch_;
    QDockWidget* dock_ = nullptr;
    SignalBrowser* browser_ = nullptr;
    bool shown_ = false;
};
