#pragma once
// The look-and-feel controller of the main window: the "界面显示" menu's handlers, the area
// switches, the receive display's time column switch and the About box. LookAndFeel (and, for the
// window's own pictures and status bar, WindowLook) decides; this part stores the setting and
// applies the decisions: the style and palette of every window of the program, the tool pictures
// and the status bar's colours, the menus' ticks and enables, the areas' visibility and height,
// the time column.
//
// Threads: user-interface thread only.

#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <optional>

#include "LookAndFeel.h"

class ConfigDatabase;
class Prompter;
class QAction;
class QBoxLayout;
class QMenu;
class QToolBar;
class QWidget;
class RxArea;

class LookAndFeelController : public QObject {
public:
    struct Controls {
        QAction* NativeSwitch;  // "使用本地外观"
        QMenu* Kinds;           // "显示风格": "使用皮肤", "Flat", "Standard", "UltraFlat", "Office11"
        QMenu* Skins;           // "皮肤设定", filled by BuildSkinMenu
        QAction* MenuTxArea;
        QAction* ToolTxArea;
        QAction* MenuRxArea;
        QAction* ToolRxArea;
        QAction* ShowRxTime;  // "显示接收时间"
        QAction* MenuAbout;
        QAction* ToolAbout;
        QWidget* TxBox;      // "发送区域"
        QWidget* RxBox;      // "接收区域"
        QBoxLayout* Column;  // holds both boxes, the transmit box on top
        QWidget* StatusBar;
        QToolBar* ToolBar;  // RzToolbar1
        QAction* ToolOpenPort;
        QAction* ToolClosePort;
    };

    // db may be nullptr (nothing is read or stored then).
    LookAndFeelController(ConfigDatabase* db, RxArea& rx, Prompter& prompter, const QStringList& skinNames,
                          Controls controls, QObject* parent = nullptr);

    // Reads the setting and the time column switch (off when not stored) from VLConfig and draws
    // them (may throw DatabaseError).
    void LoadLookAndFeel();
    // The skin items, one per skin name, and every tick and enable of the menu for the loaded look.
    void BuildSkinMenu();

    // Stores the setting (VLConfig gets its row back when it has none); false when the store
    // failed and was reported.
    bool SaveLookAndFeel(const LookAndFeelSettings& setting);

    void SkinMenuItemClick(int tag);
    void SkinKindClick(int tag);
    void NativeStyleClick();
    void TxAreaClick();
    void RxAreaClick();
    // "显示接收时间": the flipped switch is stored at once and only then shown; a failed store is
    // reported and the switch stays as stored.
    void ShowRxTimeClick();
    void AboutClick();

    const LookAndFeel& Look() const { return look_; }
    bool ShowRxTime() const { return showRxTime_; }

    static QString AboutText();

private:
    // A handler's change: stored first, and only a stored change is drawn, so the window never
    // shows a look the database does not hold. The menus show the state either way.
    template <class Step>
    void Change(Step step);
    void Draw();
    // The window's own pictures and the status bar, in the colours of the look now drawn.
    void DrawWindowLook(const QPalette& palette);
    void ShowMenu();
    void ShowAreas();

    ConfigDatabase* db_;
    RxArea& rx_;
    Prompter& prompter_;
    Controls c_;
    LookAndFeel look_;
    std::optional<LookAndFeel::Drawn> drawn_;
    QString nativeStyle_;
    QPalette nativePalette_;
    bool showRxTime_ = false;
};
