#pragma once
// The look-and-feel setting and what the "界面显示" menu shows for it: which items are ticked
// and enabled, which look is drawn, what is stored, and the two area switches. It decides only;
// LookAndFeelController applies its decisions to the widgets and the database.
//
// Threads: user-interface thread only.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "SettingsStore.h"

class LookAndFeel {
public:
    // The drawing kinds as stored in Kind.
    enum class Kind : int32_t { Flat = 0, Standard = 1, UltraFlat = 2, Office11 = 3 };
    // The Tag of "使用皮肤" under "显示风格"; the kinds' items carry their Kind.
    static constexpr int kUseSkinsTag = -1;

    // What is drawn: the platform's own look, one of the four kinds, or a named skin.
    struct Drawn {
        enum class Source { Native, Kind, Skin };
        Source From;
        Kind DrawingKind;  // when From is Kind
        QString Skin;      // when From is Skin: one of the skin names
        bool operator==(const Drawn&) const = default;
    };

    struct MenuState {
        bool NativeTicked = false;
        bool KindsEnabled = true;  // "显示风格"
        bool SkinsEnabled = true;  // "皮肤设定"
        // Tag of the ticked "显示风格" item (−1 for "使用皮肤"); none ticked when empty.
        std::optional<int> KindTicked;
        // Position of the ticked skin item; none ticked when empty.
        std::optional<int> SkinTicked;
        bool operator==(const MenuState&) const = default;
    };

    struct Areas {
        bool TxShown = true;
        bool RxShown = true;
        bool TxSwitchTicked = true;
        bool RxSwitchTicked = true;
        bool TxSwitchEnabled = true;  // menu item and tool button
        bool RxSwitchEnabled = true;
        // The transmit area's height while the receive area is shown; it fills the window
        // otherwise.
        int TxHeight = kDesignTxHeight;
        bool operator==(const Areas&) const = default;
    };
    static constexpr int kDesignTxHeight = 200;
    static constexpr int kRestoredTxHeight = 192;

    // The setting before anything is loaded: Kind Office11 and the skin "Office2007Silver".
    explicit LookAndFeel(QStringList skinNames);

    // LoadLookAndFeel's decision: the stored setting, or that of an empty VLConfig (Kind 0,
    // native look on, "MoneyTwins", skins on); then the menus' ticks and enables as they are
    // built at the end of FormCreate.
    void Load(const std::optional<LookAndFeelSettings>& stored);
    // The setting of a VLConfig without a row.
    static LookAndFeelSettings EmptyTableSetting();

    // The menu handlers; each changes the setting that is then stored.
    void SkinMenuItemClick(int tag);
    void SkinKindClick(int tag);
    void NativeStyleClick();
    // The area switches; they change nothing stored.
    void TxAreaClick();
    void RxAreaClick();

    const LookAndFeelSettings& Setting() const { return setting_; }
    const MenuState& Menu() const { return menu_; }
    const Areas& AreaState() const { return areas_; }
    const QStringList& SkinNames() const { return skinNames_; }
    // The look to draw. A skin name that is not among the skin names draws as the skin of a new
    // workspace ("MoneyTwins"); a Kind outside 0–3 draws as Office11.
    Drawn ToDraw() const;

    static const QString kNewWorkspaceSkin;

private:
    QStringList skinNames_;
    LookAndFeelSettings setting_;
    MenuState menu_;
    Areas areas_;
};
