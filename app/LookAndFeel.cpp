#include "LookAndFeel.h"

#include <utility>

const QString LookAndFeel::kNewWorkspaceSkin = QStringLiteral("MoneyTwins");

namespace {
bool IsKind(int32_t kind) {
    return kind >= int32_t(LookAndFeel::Kind::Flat) && kind <= int32_t(LookAndFeel::Kind::Office11);
}
}  // namespace

LookAndFeel::LookAndFeel(QStringList skinNames)
    : skinNames_(std::move(skinNames)),
      setting_{int32_t(Kind::Office11), false, QStringLiteral("Office2007Silver"), true} {}

LookAndFeelSettings LookAndFeel::EmptyTableSetting() {
    return {int32_t(Kind::Flat), true, kNewWorkspaceSkin, true};
}

void LookAndFeel::Load(const std::optional<LookAndFeelSettings>& stored) {
    setting_ = stored ? *stored : EmptyTableSetting();

    // The menus as built at the end of FormCreate, from their design state.
    menu_ = MenuState{};
    const int skin = int(skinNames_.indexOf(setting_.SkinName));
    if (skin >= 0) menu_.SkinTicked = skin;
    if (setting_.UseSkins) {
        menu_.KindTicked = kUseSkinsTag;
    } else {
        // A Kind outside the four items ticks none of them (the literal "item at Kind + 1" would
        // tick a neighbour or run past the menu).
        if (IsKind(setting_.Kind)) menu_.KindTicked = int(setting_.Kind);
        menu_.SkinsEnabled = false;
    }
    if (setting_.NativeStyle) {
        menu_.KindsEnabled = false;
        menu_.SkinsEnabled = false;
        menu_.NativeTicked = true;
    }
}

void LookAndFeel::SkinMenuItemClick(int tag) {
    if (tag < 0 || tag >= skinNames_.size()) return;
    menu_.SkinTicked = tag;
    setting_.SkinName = skinNames_.at(tag);
}

void LookAndFeel::SkinKindClick(int tag) {
    if (tag != kUseSkinsTag && !IsKind(tag)) return;
    menu_.KindTicked = tag;
    if (tag == kUseSkinsTag) {
        setting_.UseSkins = true;
        menu_.SkinsEnabled = true;
    } else {
        setting_.UseSkins = false;
        setting_.Kind = tag;
        menu_.SkinsEnabled = false;
    }
}

void LookAndFeel::NativeStyleClick() {
    menu_.NativeTicked = !menu_.NativeTicked;
    setting_.NativeStyle = menu_.NativeTicked;
    // Both sub-menus follow the switch alone, whatever UseSkins is.
    menu_.KindsEnabled = !menu_.NativeTicked;
    menu_.SkinsEnabled = !menu_.NativeTicked;
}

void LookAndFeel::TxAreaClick() {
    areas_.TxShown = !areas_.TxShown;
    // While one area is hidden the other's switch is disabled, so both are never hidden.
    areas_.RxSwitchEnabled = areas_.TxShown;
    areas_.TxSwitchTicked = !areas_.TxSwitchTicked;
}

void LookAndFeel::RxAreaClick() {
    areas_.RxShown = !areas_.RxShown;
    areas_.TxSwitchEnabled = areas_.RxShown;
    areas_.RxSwitchTicked = !areas_.RxSwitchTicked;
    if (areas_.RxShown) areas_.TxHeight = kRestoredTxHeight;
}

LookAndFeel::Drawn LookAndFeel::ToDraw() const {
    if (setting_.NativeStyle) return {Drawn::Source::Native, Kind::Flat, {}};
    if (setting_.UseSkins) {
        const QString skin = skinNames_.contains(setting_.SkinName) ? setting_.SkinName : kNewWorkspaceSkin;
        return {Drawn::Source::Skin, Kind::Flat, skin};
    }
    return {Drawn::Source::Kind, IsKind(setting_.Kind) ? Kind(setting_.Kind) : Kind::Office11, {}};
}
