/*
 * Turns LookAndFeel's decisions into Qt state. The constructor records the platform's style once
 * on the application, wires every menu and tool action to a handler, and shows the default areas.
 * LoadLookAndFeel and BuildSkinMenu then bring in the stored look and the skin items. The style
 * handlers all go through Change: the step runs on a copy, the copy's setting is stored, and only
 * a stored copy replaces look_ and is drawn. The area switches skip the database. Draw keeps the
 * last look in drawn_, so a repeat of the same look costs nothing.
 */
#include "LookAndFeelController.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QWidget>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "LookStyles.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "RxArea.h"
#include "SettingsStore.h"
#include "WindowLook.h"

namespace {
// The platform's own style and palette, as the application had them before any look was drawn.
// Kept on the application, which owns the style for every window.
constexpr const char* kPlatformStyle = "varnelPlatformStyle";
constexpr const char* kPlatformPalette = "varnelPlatformPalette";

// An empty text clears the tool tip and description, so an enabled sub-menu explains nothing.
void SayWhyDisabled(QMenu* menu, const QString& why) {
    menu->menuAction()->setToolTip(why);
    menu->setAccessibleDescription(why);
}

void SetEnabled(std::initializer_list<QAction*> actions, bool enabled) {
    for (QAction* action : actions)
        action->setEnabled(enabled);
}
}  // namespace

LookAndFeelController::LookAndFeelController(ConfigDatabase* db, RxArea& rx, Prompter& prompter,
                                             const QStringList& skinNames, Controls controls, QObject* parent)
    : QObject(parent), db_(db), rx_(rx), prompter_(prompter), c_(controls), look_(skinNames) {
    // The property is written only while absent. A controller built after a look was drawn
    // therefore still reads the platform's style, not a drawn one, and "使用本地外观" can return to it.
    if (!qApp->property(kPlatformStyle).isValid()) {
        qApp->setProperty(kPlatformStyle, QApplication::style()->name());
        qApp->setProperty(kPlatformPalette, QVariant::fromValue(QApplication::palette()));
    }
    nativeStyle_ = qApp->property(kPlatformStyle).toString();
    nativePalette_ = qApp->property(kPlatformPalette).value<QPalette>();

    connect(c_.NativeSwitch, &QAction::triggered, this, [this] { NativeStyleClick(); });
    // The items of "显示风格" carry their Tags in menu order: "使用皮肤" −1, then the four kinds.
    int tag = LookAndFeel::kUseSkinsTag;
    // Tags follow menu order from −1 upward, so the fifth item gets 3, which is Office11. This
    // holds only while the menu lists its items in the order of the Kind values. Each lambda
    // captures its own copy of tag.
    for (QAction* item : c_.Kinds->actions()) {
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] { SkinKindClick(tag); });
        ++tag;
    }
    for (QAction* areaSwitch : {c_.MenuTxArea, c_.ToolTxArea})
        connect(areaSwitch, &QAction::triggered, this, [this] { TxAreaClick(); });
    for (QAction* areaSwitch : {c_.MenuRxArea, c_.ToolRxArea})
        connect(areaSwitch, &QAction::triggered, this, [this] { RxAreaClick(); });
    connect(c_.ShowRxTime, &QAction::triggered, this, [this] { ShowRxTimeClick(); });
    for (QAction* about : {c_.MenuAbout, c_.ToolAbout})
        connect(about, &QAction::triggered, this, [this] { AboutClick(); });
    // Brings the widgets in line with the default Areas, including the transmit box's fixed height
    // of 200, before any click.
    ShowAreas();
}

void LookAndFeelController::LoadLookAndFeel() {
    // Without an open database the look stays as constructed and nothing is drawn, so drawn_ stays
    // empty.
    if (!db_ || !db_->IsOpen()) return;
    ConfigQuery query(*db_);
    // An empty result, meaning VLConfig has no row, makes Load use EmptyTableSetting.
    look_.Load(ReadLookAndFeel(query));
    Draw();
    showRxTime_ = ReadShowRxTime(query).value_or(false);
    rx_.SetShowRxTime(showRxTime_);
}

void LookAndFeelController::BuildSkinMenu() {
    // Clearing first means a second call replaces the items instead of adding a second set. Each
    // item's data is its position, which ShowMenu compares with SkinTicked.
    c_.Skins->clear();
    const QStringList& names = look_.SkinNames();
    for (int i = 0; i < names.size(); ++i) {
        QAction* item = c_.Skins->addAction(names.at(i));
        item->setObjectName(QStringLiteral("MenuSkin") + names.at(i));
        item->setData(i);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, i] { SkinMenuItemClick(i); });
    }
    ShowMenu();
}

bool LookAndFeelController::SaveLookAndFeel(const LookAndFeelSettings& setting) {
    // Reports success without a database, so Change still adopts and draws the new look.
    if (!db_ || !db_->IsOpen()) return true;
    return ReportFailure(prompter_, QStringLiteral("保存界面风格失败"), [&] {
        ConfigQuery query(*db_);
        WriteLookAndFeel(query, setting);
    });
}

template <class Step>
void LookAndFeelController::Change(Step step) {
    // The copy keeps look_, both its setting and its menu state, unchanged when the store fails.
    // ShowMenu below then resets the tick the clicked action toggled on itself.
    LookAndFeel next = look_;
    step(next);
    if (SaveLookAndFeel(next.Setting())) {
        look_ = std::move(next);
        Draw();
        // A chart page on show takes its colours from the look now drawn.
        ReportFailure(prompter_, QStringLiteral("更新接收页面颜色失败"),
                      [this] { rx_.cxPageControl2Change(); });
    }
    ShowMenu();
}

void LookAndFeelController::SkinMenuItemClick(int tag) {
    Change([tag](LookAndFeel& look) { look.SkinMenuItemClick(tag); });
}

void LookAndFeelController::SkinKindClick(int tag) {
    Change([tag](LookAndFeel& look) { look.SkinKindClick(tag); });
}

void LookAndFeelController::NativeStyleClick() {
    Change([](LookAndFeel& look) { look.NativeStyleClick(); });
}

void LookAndFeelController::TxAreaClick() {
    // Nothing is stored here; the area state lives only as long as the controller.
    look_.TxAreaClick();
    ShowAreas();
}

void LookAndFeelController::RxAreaClick() {
    look_.RxAreaClick();
    ShowAreas();
}

void LookAndFeelController::ShowRxTimeClick() {
    const bool on = !showRxTime_;
    // With no open database the lambda never runs and the switch counts as stored.
    const bool stored =
        !db_ || !db_->IsOpen() || ReportFailure(prompter_, QStringLiteral("保存显示接收时间设置失败"), [&] {
            ConfigQuery query(*db_);
            WriteShowRxTime(query, on);
        });
    if (stored) {
        showRxTime_ = on;
        ReportFailure(prompter_, QStringLiteral("显示接收时间失败"), [&] { rx_.SetShowRxTime(on); });
    }
    // The item flipped its own tick when clicked; it shows what is stored.
    c_.ShowRxTime->setChecked(showRxTime_);
}

QString LookAndFeelController::AboutText() {
    return QStringLiteral(
        "Varnel v2.0\n"
        "CAN 总线调试工具\n"
        "发布日期：2010年12月\n"
        "\n"
        "作者：Varnel 开发者\n"
        "联系方式：请在 Varnel 项目的问题跟踪中留言");
}

void LookAndFeelController::AboutClick() {
    prompter_.Message(QStringLiteral("关于"), AboutText(), Prompter::Icon::Information);
}

void LookAndFeelController::Draw() {
    const LookAndFeel::Drawn drawn = look_.ToDraw();
    // With the native look on, ToDraw gives the same Native result whatever the skin or Kind. A
    // change to either then redraws nothing.
    if (drawn_ && *drawn_ == drawn) return;
    drawn_ = drawn;

    QStyle* style = nullptr;
    QPalette palette;
    switch (drawn.From) {
        case LookAndFeel::Drawn::Source::Native:
            // A fresh style is made on each draw because QApplication::setStyle takes ownership of
            // the style it is given and deletes the one it replaces.
            style = QStyleFactory::create(nativeStyle_);
            palette = nativePalette_;
            break;
        case LookAndFeel::Drawn::Source::Skin:
            style = lookstyles::NewSkinStyle();
            palette = lookstyles::SkinPalette(drawn.Skin);
            break;
        case LookAndFeel::Drawn::Source::Kind:
            style = lookstyles::NewKindStyle(drawn.DrawingKind);
            palette = lookstyles::KindPalette(drawn.DrawingKind);
            break;
    }
    // QStyleFactory::create gives nullptr for a name it does not know; Fusion stands in then.
    if (!style) style = QStyleFactory::create(QStringLiteral("Fusion"));
    // The application's style and palette reach every window, the dialogs opened later too.
    QApplication::setStyle(style);
    QApplication::setPalette(palette);
    // Comes after setStyle and setPalette, so that the standard icons are fetched from the new
    // style.
    DrawWindowLook(palette);
}

void LookAndFeelController::DrawWindowLook(const QPalette& palette) {
    const WindowLook look(palette);
    // Only tools that carry kStandardPictureProperty are re-iconed from the new style; the others
    // keep the icons they have.
    for (QAction* tool : c_.ToolBar->actions()) {
        const QVariant picture = tool->property(kStandardPictureProperty);
        if (picture.isValid())
            tool->setIcon(QApplication::style()->standardIcon(QStyle::StandardPixmap(picture.toInt())));
    }
    c_.ToolOpenPort->setIcon(look.OpenPortIcon());
    c_.ToolClosePort->setIcon(look.ClosePortIcon());
    c_.StatusBar->setPalette(look.StatusBarPalette());
    // Without auto-fill the status bar would not paint its palette's background, and its colours
    // would not show.
    c_.StatusBar->setAutoFillBackground(true);
}

void LookAndFeelController::ShowMenu() {
    const LookAndFeel::MenuState& menu = look_.Menu();
    c_.NativeSwitch->setCheckable(true);
    c_.NativeSwitch->setChecked(menu.NativeTicked);
    c_.Kinds->setEnabled(menu.KindsEnabled);
    c_.Kinds->menuAction()->setEnabled(menu.KindsEnabled);
    c_.Skins->setEnabled(menu.SkinsEnabled);
    c_.Skins->menuAction()->setEnabled(menu.SkinsEnabled);
    // A greyed sub-menu says what makes it available: as its item's tool tip (the menu shows tool
    // tips) and as the description accessibility tools read.
    SayWhyDisabled(c_.Kinds,
                   menu.KindsEnabled ? QString() : QStringLiteral("取消“使用本地外观”后可选择显示风格"));
    SayWhyDisabled(c_.Skins, menu.SkinsEnabled ? QString()
                             : menu.NativeTicked
                                 ? QStringLiteral("取消“使用本地外观”后可选择皮肤")
                                 : QStringLiteral("在“显示风格”中选择“使用皮肤”后可选择皮肤"));
    // Every kind item is enabled; the sub-menu's own enable decides whether any can be chosen.
    // With KindTicked empty, no item is ticked.
    for (QAction* item : c_.Kinds->actions()) {
        item->setEnabled(true);
        item->setChecked(menu.KindTicked && *menu.KindTicked == item->data().toInt());
    }
    for (QAction* item : c_.Skins->actions())
        item->setChecked(menu.SkinTicked && *menu.SkinTicked == item->data().toInt());
    c_.ShowRxTime->setCheckable(true);
    c_.ShowRxTime->setChecked(showRxTime_);
}

void LookAndFeelController::ShowAreas() {
    const LookAndFeel::Areas& areas = look_.AreaState();
    c_.TxBox->setVisible(areas.TxShown);
    c_.RxBox->setVisible(areas.RxShown);
    c_.MenuTxArea->setChecked(areas.TxSwitchTicked);
    c_.MenuRxArea->setChecked(areas.RxSwitchTicked);
    SetEnabled({c_.MenuTxArea, c_.ToolTxArea}, areas.TxSwitchEnabled);
    SetEnabled({c_.MenuRxArea, c_.ToolRxArea}, areas.RxSwitchEnabled);
    // setFixedHeight sets both the minimum and the maximum height. The other branch must therefore
    // lift both limits, and give the box stretch 1 so that it takes the space the hidden receive
    // area leaves.
    if (areas.RxShown) {
        c_.TxBox->setFixedHeight(areas.TxHeight);
        c_.Column->setStretchFactor(c_.TxBox, 0);
    } else {
        // The transmit area fills the window.
        c_.TxBox->setMinimumHeight(0);
        c_.TxBox->setMaximumHeight(QWIDGETSIZE_MAX);
        c_.Column->setStretchFactor(c_.TxBox, 1);
    }
}
