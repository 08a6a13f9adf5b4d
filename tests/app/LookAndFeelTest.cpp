// The look and feel: the "界面显示" menu's ticks and enables, what is stored and drawn, the area
// switches, the time column switch, the About box, and the look kept over a restart.

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>

#include "AppFixture.h"
#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "Contrast.h"
#include "GridView.h"
#include "IdOverviewPanel.h"
#include "LookAndFeelController.h"
#include "LookStyles.h"
#include "RxArea.h"
#include "RxChart.h"
#include "RxChartPages.h"
#include "StatusLamp.h"
#include "TraceHeader.h"
#include "TxArea.h"

namespace {

class LookAndFeelTest : public AppFixture {
protected:
    // Runs statements on the folder's data.mdb before the window exists.
    void Prepare(const std::function<void(ConfigQuery&)>& work) {
        // Opens its own connection to the workspace file, so the rows are on disk before MakeForm
        // reads them. A failed ASSERT_TRUE here returns from Prepare only, and the calling test
        // still goes on to build its window.
        QString error;
        std::unique_ptr<ConfigDatabase> db = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
        ASSERT_TRUE(db) << error.toStdString();
        {
            // The inner scope destroys the query before db->Close(), so no statement is still open
            // on the connection when it closes.
            ConfigQuery q(*db);
            work(q);
        }
        db->Close();
    }

    // Reads through the window's own connection, so it sees exactly what the window last wrote. A
    // missing row is marked as a failure by EXPECT_TRUE. The fallback Kind of -100 is not a value
    // any test expects, so any later check on the returned settings also fails rather than passing
    // by chance.
    static LookAndFeelSettings Stored(TMainForm& form) {
        ConfigQuery q(*form.Database());
        const auto look = ReadLookAndFeel(q);
        EXPECT_TRUE(look);
        return look.value_or(LookAndFeelSettings{-100, false, {}, false});
    }

    // Looks the menu up by object name anywhere under the window. Callers dereference the result
    // without a null check, so a misspelled name stops the test.
    static QMenu* Menu(TMainForm& form, const char* name) { return Find<QMenu>(&form, name); }

    // Names of the ticked items of a menu.
    static QStringList Ticked(TMainForm& form, const char* menu) {
        // Items are listed in the menu's own order. Comparing the result to a one-element list
        // therefore checks that exactly that item, and no other, is ticked.
        QStringList ticked;
        for (QAction* item : Menu(form, menu)->actions())
            if (item->isChecked()) ticked << item->objectName();
        return ticked;
    }

    // The application-wide style carries the look's object name only while the look is drawn by
    // lookstyles. With the native look, the name differs and this returns false.
    static bool DrawnByUs() {
        return QApplication::style()->objectName() == QLatin1String(lookstyles::kStyleObjectName);
    }
    // Reads the application palette, not the window's, because these tests expect a look to be
    // applied to the whole application.
    static QColor WindowColour() { return QApplication::palette().color(QPalette::Window); }
};

TEST_F(LookAndFeelTest, AnEmptySettingsTableStartsWithMoneyTwinsAndTheNativeLookAndAChoiceBringsTheRowBack) {
    // With no VLConfig rows at all, the window has to fall back to its built-in defaults for both
    // the look and the port.
    Prepare([](ConfigQuery& q) { q.ExecuteSql(QStringLiteral("DELETE FROM VLConfig")); });
    auto form = MakeForm();
    ASSERT_TRUE(form);

    const LookAndFeelSettings& look = form->Look().Look().Setting();
    EXPECT_EQ(look.Kind, 0);
    EXPECT_TRUE(look.NativeStyle);
    EXPECT_EQ(look.SkinName, QStringLiteral("MoneyTwins"));
    EXPECT_TRUE(look.UseSkins);
    EXPECT_TRUE(Action(*form, "MenuNativeStyle")->isChecked());
    EXPECT_EQ(Ticked(*form, "MenuSkinKind"), QStringList{"MenuKindUseSkins"});
    EXPECT_EQ(Ticked(*form, "MenuSkins"), QStringList{"MenuSkinMoneyTwins"});
    // There are 19 skin items. Together with the four kinds in EveryLook, this gives the 23 looks
    // that a later test counts.
    EXPECT_EQ(Menu(*form, "MenuSkins")->actions().size(), 19);
    // While the native look is on, both sub-menus are greyed, even though the stored settings say
    // skins are in use.
    EXPECT_FALSE(Action(*form, "MenuSkinKindItem")->isEnabled());
    EXPECT_FALSE(Action(*form, "MenuSkinsItem")->isEnabled());
    EXPECT_FALSE(DrawnByUs());

    // Switching the native look off stores the look in a new row, with the port of a new workspace.
    Action(*form, "MenuNativeStyle")->trigger();
    // The first store goes into an empty table without prompting. The port row read next shows
    // that defaults for COM and baud rate were written with it.
    EXPECT_TRUE(prompter.shown.empty());
    ConfigQuery q(*form->Database());
    const auto port = ReadPortSettings(q);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->COM, QStringLiteral("1"));
    EXPECT_EQ(port->BaudRate, 115200);
    const LookAndFeelSettings stored = Stored(*form);
    // Only NativeStyle changed. Kind, skin and UseSkins keep the defaults the window started with.
    EXPECT_EQ(stored.Kind, 0);
    EXPECT_FALSE(stored.NativeStyle);
    EXPECT_EQ(stored.SkinName, QStringLiteral("MoneyTwins"));
    EXPECT_TRUE(stored.UseSkins);
    EXPECT_TRUE(DrawnByUs());
    // The look is now drawn by lookstyles, and the window colour is the one the skin's palette
    // defines.
    EXPECT_EQ(WindowColour(), lookstyles::SkinPalette(QStringLiteral("MoneyTwins")).color(QPalette::Window));
}

TEST_F(LookAndFeelTest, AKindStoresItselfAndDisablesTheSkinsUntilSkinsAreChosenAgain) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    // Turns the native look off first, so that both sub-menus can be used.
    Action(*form, "MenuNativeStyle")->trigger();
    ASSERT_TRUE(Action(*form, "MenuSkinsItem")->isEnabled());

    // Choosing a kind stores its number (Standard is 1) and clears UseSkins. This greys the skins
    // sub-menu but leaves the kinds sub-menu available.
    Action(*form, "MenuKindStandard")->trigger();
    LookAndFeelSettings stored = Stored(*form);
    EXPECT_EQ(stored.Kind, 1);
    EXPECT_FALSE(stored.UseSkins);
    EXPECT_EQ(Ticked(*form, "MenuSkinKind"), QStringList{"MenuKindStandard"});
    EXPECT_FALSE(Action(*form, "MenuSkinsItem")->isEnabled());
    EXPECT_TRUE(Action(*form, "MenuSkinKindItem")->isEnabled());
    EXPECT_EQ(WindowColour(), lookstyles::KindPalette(LookAndFeel::Kind::Standard).color(QPalette::Window));

    // Going back to skins only sets UseSkins again. The stored Kind stays at 1.
    Action(*form, "MenuKindUseSkins")->trigger();
    stored = Stored(*form);
    EXPECT_EQ(stored.Kind, 1);
    EXPECT_TRUE(stored.UseSkins);
    EXPECT_EQ(Ticked(*form, "MenuSkinKind"), QStringList{"MenuKindUseSkins"});
    EXPECT_TRUE(Action(*form, "MenuSkinsItem")->isEnabled());

    // The skin's name, not its index, is what gets stored. The tick moves to the single Pumpkin
    // item.
    Action(*form, "MenuSkinPumpkin")->trigger();
    EXPECT_EQ(Stored(*form).SkinName, QStringLiteral("Pumpkin"));
    EXPECT_EQ(Ticked(*form, "MenuSkins"), QStringList{"MenuSkinPumpkin"});
    EXPECT_EQ(WindowColour(), lookstyles::SkinPalette(QStringLiteral("Pumpkin")).color(QPalette::Window));
    EXPECT_TRUE(prompter.shown.empty());
}

// Every part of the window follows the look: the port's tool pictures are drawn again in the text
// colour of each look drawn, the style's pictures are taken again from it, and the status bar
// paints the look's own colours, a dark skin's as well as a light one's.
TEST_F(LookAndFeelTest, TheToolPicturesAndTheStatusBarFollowEachLookDrawn) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    // Lets the look be drawn by lookstyles, so that each skin triggered below actually changes the
    // palette.
    Action(*form, "MenuNativeStyle")->trigger();
    // Fully opaque pixels of the picture drawn in exactly this colour.
    auto inkedPixels = [](const QIcon& icon, const QColor& ink) {
        // A 24x24 pixmap has 576 pixels, so the threshold of more than 40 asks for a clearly drawn
        // glyph. The conversion to ARGB32 makes pixel() comparable with rgba(), and the comparison
        // includes alpha, so only pixels of exactly this colour count.
        const QImage image = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == ink.rgba();
        return n;
    };
    QStatusBar* bar = form->statusBar();
    // previousInk starts out invalid, so the check for leftover old ink is skipped for the first
    // skin.
    QColor previousInk;
    for (const char* skin : {"DarkSide", "Silver", "Office2007Black"}) {
        SCOPED_TRACE(skin);
        Action(*form, (QByteArray("MenuSkin") + skin).constData())->trigger();
        const QPalette look = lookstyles::SkinPalette(QLatin1String(skin));
        const QColor ink = look.color(QPalette::WindowText);
        for (const char* tool : {"ToolOpenPort", "ToolClosePort"}) {
            EXPECT_GT(inkedPixels(Action(*form, tool)->icon(), ink), 40) << tool;
            // After a change to a different text colour, no pixel of the old colour may remain.
            // This shows the icon was drawn again rather than kept from before.
            if (previousInk.isValid() && previousInk != ink) {
                EXPECT_EQ(inkedPixels(Action(*form, tool)->icon(), previousInk), 0) << tool;
            }
        }
        previousInk = ink;
        // The About tool picture must be the current style's information icon. Comparing images at
        // the same size catches an icon cached from the previous style.
        EXPECT_EQ(
            Action(*form, "ToolAbout")->icon().pixmap(24, 24).toImage(),
            QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24).toImage());
        // Without autoFillBackground the status bar would not paint its palette's Window colour,
        // so comparing palettes alone would prove nothing about what is drawn.
        EXPECT_TRUE(bar->autoFillBackground());
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText})
            EXPECT_EQ(bar->palette().color(role), look.color(role)) << role;
        // The health panel's text follows the look's WindowText, so it stays readable on the dark
        // skin as well.
        EXPECT_EQ(Find<QLabel>(form.get(), "StatusPanelHealth")->palette().color(QPalette::WindowText),
                  look.color(QPalette::WindowText));
    }
    // A kind's colours too.
    Action(*form, "MenuKindOffice11")->trigger();
    EXPECT_EQ(bar->palette().color(QPalette::Window),
              lookstyles::KindPalette(LookAndFeel::Kind::Office11).color(QPalette::Window));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(LookAndFeelTest, TheNativeSwitchAloneDecidesBothSubMenusWhateverUseSkinsIs) {
    // The same Kind 2 and skin "Blue" are stored each time, with only UseSkins changed, and the
    // native look starts off.
    for (const bool useSkins : {true, false}) {
        SCOPED_TRACE(useSkins);
        Prepare([useSkins](ConfigQuery& q) { WriteLookAndFeel(q, {2, false, "Blue", useSkins}); });
        auto form = MakeForm();
        ASSERT_TRUE(form);
        EXPECT_TRUE(Action(*form, "MenuSkinKindItem")->isEnabled());
        // On start with the native look off, the skins sub-menu follows UseSkins: enabled for
        // true, greyed for false.
        EXPECT_EQ(Action(*form, "MenuSkinsItem")->isEnabled(), useSkins);

        // Turning the native look on is both stored and applied. It greys both sub-menus and hands
        // drawing back to the platform style.
        Action(*form, "MenuNativeStyle")->trigger();
        EXPECT_TRUE(Action(*form, "MenuNativeStyle")->isChecked());
        EXPECT_TRUE(Stored(*form).NativeStyle);
        EXPECT_FALSE(Action(*form, "MenuSkinKindItem")->isEnabled());
        EXPECT_FALSE(Action(*form, "MenuSkinsItem")->isEnabled());
        EXPECT_FALSE(DrawnByUs());

        // Turning it off again enables both sub-menus, for either value of UseSkins.
        Action(*form, "MenuNativeStyle")->trigger();
        EXPECT_FALSE(Stored(*form).NativeStyle);
        EXPECT_TRUE(Action(*form, "MenuSkinKindItem")->isEnabled());
        EXPECT_TRUE(Action(*form, "MenuSkinsItem")->isEnabled());
        EXPECT_TRUE(DrawnByUs());
        // Destroys the window before the next round, so the next round starts from a fresh window.
        form.reset();
    }
}

TEST_F(LookAndFeelTest, TheAreaSwitchesNeverHideBothAreasAndRestoreTheTransmitAreaAt192Pixels) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    form->show();
    // Processes pending events so that layout changes and show/hide take effect before geometry is
    // read.
    auto settle = [] { QCoreApplication::processEvents(); };
    QGroupBox* tx = Find<QGroupBox>(form.get(), "GroupBoxTx");
    QGroupBox* rx = Find<QGroupBox>(form.get(), "GroupBoxRx");
    QAction* menuTx = Action(*form, "MenuTxArea");
    QAction* menuRx = Action(*form, "MenuRxArea");
    QAction* toolTx = Action(*form, "ToolTxArea");
    QAction* toolRx = Action(*form, "ToolRxArea");
    settle();
    // On first show, the transmit area is 200 pixels high.
    EXPECT_EQ(tx->height(), 200);

    // Hiding the receive area: the transmit area fills the window and cannot be hidden.
    toolRx->trigger();
    settle();
    EXPECT_FALSE(rx->isVisible());
    EXPECT_FALSE(menuRx->isChecked());
    EXPECT_FALSE(menuTx->isEnabled());
    EXPECT_FALSE(toolTx->isEnabled());
    EXPECT_GT(tx->height(), 400);
    // Both switches are disabled, so these triggers have no effect, and the transmit area stays
    // visible.
    toolTx->trigger();
    menuTx->trigger();
    settle();
    EXPECT_TRUE(tx->isVisible());

    // Showing the receive area again restores the transmit area at the top with 192 pixels, not
    // the 200 it had on first show.
    menuRx->trigger();
    settle();
    EXPECT_TRUE(rx->isVisible());
    EXPECT_TRUE(menuRx->isChecked());
    EXPECT_TRUE(menuTx->isEnabled());
    EXPECT_EQ(tx->height(), 192);
    EXPECT_EQ(tx->y(), 0);

    // Hiding the transmit area: the receive area's switch is disabled until it is shown again.
    menuTx->trigger();
    settle();
    EXPECT_FALSE(tx->isVisible());
    EXPECT_FALSE(menuTx->isChecked());
    EXPECT_FALSE(menuRx->isEnabled());
    EXPECT_FALSE(toolRx->isEnabled());
    // Ignored because the switch is disabled. The receive area was never hidden here, so it stays
    // visible.
    menuRx->trigger();
    settle();
    EXPECT_TRUE(rx->isVisible());
    // Showing the transmit area from the tool bar gives it 192 pixels and enables the receive
    // area's switches again.
    toolTx->trigger();
    settle();
    EXPECT_TRUE(tx->isVisible());
    EXPECT_TRUE(menuTx->isChecked());
    EXPECT_TRUE(menuRx->isEnabled());
    EXPECT_EQ(tx->height(), 192);
}

TEST_F(LookAndFeelTest, ARestartShowsTheLookLastChosen) {
    {
        auto form = MakeForm();
        ASSERT_TRUE(form);
        Action(*form, "MenuNativeStyle")->trigger();
        Action(*form, "MenuSkinLilian")->trigger();
        // Choosing UltraFlat last clears UseSkins. The stored skin, Lilian, is still kept.
        Action(*form, "MenuKindUltraFlat")->trigger();
    }
    auto form = MakeForm();
    ASSERT_TRUE(form);
    const LookAndFeelSettings& look = form->Look().Look().Setting();
    // UltraFlat is stored as 2. The skin stays ticked in its greyed sub-menu, and the window is
    // drawn in the kind's colours.
    EXPECT_EQ(look.Kind, 2);
    EXPECT_FALSE(look.NativeStyle);
    EXPECT_EQ(look.SkinName, QStringLiteral("Lilian"));
    EXPECT_FALSE(look.UseSkins);
    EXPECT_FALSE(Action(*form, "MenuNativeStyle")->isChecked());
    EXPECT_EQ(Ticked(*form, "MenuSkinKind"), QStringList{"MenuKindUltraFlat"});
    EXPECT_EQ(Ticked(*form, "MenuSkins"), QStringList{"MenuSkinLilian"});
    EXPECT_TRUE(Action(*form, "MenuSkinKindItem")->isEnabled());
    EXPECT_FALSE(Action(*form, "MenuSkinsItem")->isEnabled());
    EXPECT_TRUE(DrawnByUs());
    EXPECT_EQ(WindowColour(), lookstyles::KindPalette(LookAndFeel::Kind::UltraFlat).color(QPalette::Window));
}

TEST_F(LookAndFeelTest, StoredValuesTheMenusDoNotKnowTickNothingAndDrawAFallback) {
    // Each case gives a stored row and the window colour expected on start. Kind 7 and Kind -1 lie
    // outside the kinds the menu knows, and "Aurora" is not among its skins.
    const struct {
        const char* name;
        LookAndFeelSettings stored;
        QColor window;
    } cases[] = {
        {"Kind 7 draws as Office11",
         {7, false, "Blue", false},
         lookstyles::KindPalette(LookAndFeel::Kind::Office11).color(QPalette::Window)},
        {"Kind -1 draws as Office11",
         {-1, false, "Blue", false},
         lookstyles::KindPalette(LookAndFeel::Kind::Office11).color(QPalette::Window)},
        {"an unknown skin draws as MoneyTwins",
         {1, false, "Aurora", true},
         lookstyles::SkinPalette(QStringLiteral("MoneyTwins")).color(QPalette::Window)},
    };
    // For each case, the row is written, a window is started on it, and then the native switch is
    // used once.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare([&c](ConfigQuery& q) { WriteLookAndFeel(q, c.stored); });
        auto form = MakeForm();
        ASSERT_TRUE(form);
        EXPECT_EQ(WindowColour(), c.window);
        // An unknown kind matches no kind item. So the kinds sub-menu ticks "use skins" only when
        // UseSkins is stored, and otherwise ticks nothing.
        EXPECT_EQ(Ticked(*form, "MenuSkinKind"),
                  c.stored.UseSkins ? QStringList{"MenuKindUseSkins"} : QStringList{});
        if (c.stored.SkinName == QLatin1String("Aurora")) {
            EXPECT_TRUE(Ticked(*form, "MenuSkins").isEmpty());
        }
        // The stored values stay as they are until the user changes them.
        Action(*form, "MenuNativeStyle")->trigger();
        const LookAndFeelSettings stored = Stored(*form);
        EXPECT_EQ(stored.Kind, c.stored.Kind);
        EXPECT_EQ(stored.SkinName, c.stored.SkinName);
        EXPECT_TRUE(stored.NativeStyle);
        // Destroys the window before the next case writes its row.
        form.reset();
    }
}

TEST_F(LookAndFeelTest, AFailedStoreIsReportedAndTheWindowKeepsTheStoredLook) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    Action(*form, "MenuNativeStyle")->trigger();
    // Taken while the look is drawn by lookstyles, so it is a look's colour and not the platform
    // default.
    const QColor before = WindowColour();
    {
        ConfigQuery q(*form->Database());
        // With the settings table dropped, the next store fails.
        q.ExecuteSql(QStringLiteral("DROP TABLE VLConfig"));
    }
    Action(*form, "MenuKindFlat")->trigger();
    // The failure is reported once as an error. The setting, the ticks, the enables and the colour
    // all stay as they were before the attempt.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, ScriptedPrompter::Kind::ErrorReport);
    EXPECT_TRUE(form->Look().Look().Setting().UseSkins);
    EXPECT_EQ(Ticked(*form, "MenuSkinKind"), QStringList{"MenuKindUseSkins"});
    EXPECT_TRUE(Action(*form, "MenuSkinsItem")->isEnabled());
    EXPECT_EQ(WindowColour(), before);
}

TEST_F(LookAndFeelTest, OverAChartPageTheToolBarShadesIntoTheWindowColourOfTheLookNowDrawn) {
    // Seeds one receive page with one Y-T chart. The chart's PageID is the page's LastInsertId. A
    // MoneyTwins look is stored so that the window starts with lookstyles drawing it.
    Prepare([](ConfigQuery& q) {
        q.ExecuteSql(
            QStringLiteral("INSERT INTO VLRxPage (ChartWidthDivNum, ChartHeightDivNum, PageName, ChartNum) "
                           "VALUES ('1', '1', 'P', 1)"));
        q.ExecuteSql(
            QStringLiteral("INSERT INTO VLRxChart (PageID, ChartType, [Top], [Left], [Width], [Height]) "
                           "VALUES (?, 'Y-T', '0', '0', '1', '1')"),
            {qint64(q.LastInsertId())});
        WriteLookAndFeel(q, {0, false, "MoneyTwins", true});
    });
    auto form = MakeForm();
    ASSERT_TRUE(form);
    form->show();
    // Shows the second tab of the receive area's page control, so that the tool bar sits over a
    // chart page.
    form->Rx().PageControl()->setCurrentIndex(1);
    QToolBar* bar = Find<QToolBar>(form.get(), "RzToolbar1");
    // Events are processed before each grab so that a pending repaint lands first. The sample is
    // taken two pixels in from the right on the last row, where the bar meets the page below.
    auto barBottom = [bar] {
        QCoreApplication::processEvents();
        const QImage image = bar->grab().toImage();
        return image.pixelColor(image.width() - 2, image.height() - 1);
    };
    // Each of the three channels may differ by up to 23, so a gradient that ends close to the
    // window colour still passes.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
               std::abs(a.blue() - b.blue()) < 24;
    };
    EXPECT_TRUE(near(barBottom(), WindowColour())) << barBottom().name().toStdString();

    // A new look reaches the chart page on show at once.
    Action(*form, "MenuSkinPumpkin")->trigger();
    EXPECT_EQ(WindowColour(), lookstyles::SkinPalette(QStringLiteral("Pumpkin")).color(QPalette::Window));
    EXPECT_TRUE(near(barBottom(), WindowColour())) << barBottom().name().toStdString();
}

// Every look drawn by name: the skins and the four kinds, each with its menu item.
struct NamedLook {
    QString name;
    QByteArray item;
    QPalette palette;
};
// Skins come first, in the order the look lists them, and each item name is "MenuSkin" followed by
// the skin name. The four kinds follow. The chart test relies on the "MenuSkin" prefix to tell
// them apart.
std::vector<NamedLook> EveryLook(TMainForm& form) {
    std::vector<NamedLook> looks;
    for (const QString& skin : form.Look().Look().SkinNames())
        looks.push_back({skin, "MenuSkin" + skin.toLatin1(), lookstyles::SkinPalette(skin)});
    const std::pair<const char*, LookAndFeel::Kind> kinds[] = {{"Flat", LookAndFeel::Kind::Flat},
                                                               {"Standard", LookAndFeel::Kind::Standard},
                                                               {"UltraFlat", LookAndFeel::Kind::UltraFlat},
                                                               {"Office11", LookAndFeel::Kind::Office11}};
    for (const auto& [name, kind] : kinds)
        looks.push_back({QLatin1String(name), QByteArray("MenuKind") + name, lookstyles::KindPalette(kind)});
    return looks;
}

// Each text role of every look reads on the background role it is drawn on, and so do the
// overview's changed bytes at every strength of their glow, in a row selected or not.
TEST_F(LookAndFeelTest, EveryTextOfEveryLookReadsOnTheBackgroundItIsDrawnOn) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    const std::vector<NamedLook> looks = EveryLook(*form);
    // 23 looks: the 19 skins and the 4 kinds.
    ASSERT_EQ(looks.size(), 23u);
    // Each text role is paired with the background role it is painted on. Every pair must reach
    // contrast::kReadable.
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> drawnOn[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase}};
    for (const NamedLook& look : looks) {
        SCOPED_TRACE(look.name.toStdString());
        // Both the active and the inactive colour groups are checked, so the text stays readable
        // when the window loses focus.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            for (const auto& [text, background] : drawnOn) {
                const QColor ink = look.palette.color(group, text);
                const QColor under = look.palette.color(group, background);
                EXPECT_GE(contrast::Ratio(ink, under), contrast::kReadable)
                    << "role " << text << " on " << background << ": " << ink.name().toStdString() << " on "
                    << under.name().toStdString();
            }
        }
        // A changed byte is drawn on Base, or on Highlight when its row is selected. contrast::Lit
        // mixes the glow colour into that background at each level from 0 to 255 and gives the ink
        // and background that result.
        for (const bool selected : {false, true}) {
            const QColor under = look.palette.color(selected ? QPalette::Highlight : QPalette::Base);
            const QColor ink = look.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
            for (int level = 0; level <= 255; ++level) {
                const contrast::LitCell cell =
                    contrast::Lit(under, IdOverviewPanel::kChangedByteGlow, level, ink);
                // ASSERT stops at the first level that fails, instead of reporting up to 256
                // failures for one look.
                ASSERT_GE(contrast::Ratio(cell.Ink, cell.Background), contrast::kReadable)
                    << "changed byte, selected " << selected << ", level " << level;
            }
        }
    }
}

// The chart's tool strip stands on the chart's own background, a gradient from white into the
// look's colour: its captions read on what the chart really draws behind them (the chart drawn
// without its child widgets), in every look, and the legend starts below the strip.
TEST_F(LookAndFeelTest, TheChartCaptionsReadOnTheChartInEveryLookAndTheLegendStaysBelowThem) {
    // Seeds a page two charts wide, whose two charts are filled in by the loop. `chart` is taken
    // after the loop, so the single series belongs to the second chart inserted.
    Prepare([](ConfigQuery& q) {
        q.ExecuteSql(
            QStringLiteral("INSERT INTO VLRxPage (ChartWidthDivNum, ChartHeightDivNum, PageName, ChartNum) "
                           "VALUES ('2', '1', 'P', 2)"));
        const qint64 page = q.LastInsertId();
        for (const char* top : {"0", "1"}) {
            q.ExecuteSql(
                QStringLiteral("INSERT INTO VLRxChart (PageID, ChartType, [Top], [Left], [Width], [Height]) "
                               "VALUES (?, 'Y-T', '0', ?, '1', '1')"),
                {page, QString::fromLatin1(top)});
        }
        const qint64 chart = q.LastInsertId();
        q.ExecuteSql(
            QStringLiteral(
                "INSERT INTO VLRxSeries (ChartID, PageID, SeriesName, XID, XItem, XDataType, XFormat, "
                "YID, YItem, YDataType, YFormat, K, B, Color) VALUES (?, ?, '转速', '00000000', '0', "
                "'u8', '标准帧', '00000123', '0', 'u8', '标准帧', '1', '0', '255')"),
            {chart, page});
        WriteLookAndFeel(q, {0, false, "MoneyTwins", true});
    });
    auto form = MakeForm();
    ASSERT_TRUE(form);
    // A fixed size gives both charts room for their tool strips and legends.
    form->resize(1000, 760);
    form->show();
    form->Rx().PageControl()->setCurrentIndex(1);
    const std::vector<RxChart*> charts = form->Rx().ChartPages().Charts();
    ASSERT_EQ(charts.size(), 2u);

    for (const NamedLook& look : EveryLook(*form)) {
        SCOPED_TRACE(look.name.toStdString());
        // Choosing a kind clears UseSkins, so "use skins" is chosen first whenever the next look
        // is a skin.
        if (look.item.startsWith("MenuSkin")) Action(*form, "MenuKindUseSkins")->trigger();
        Action(*form, look.item.constData())->trigger();
        // ASSERT stops the test if a look did not apply, since none of the pixel checks that
        // follow would then mean anything.
        ASSERT_EQ(WindowColour(), look.palette.color(QPalette::Window));
        QCoreApplication::processEvents();
        for (RxChart* chart : charts) {
            SCOPED_TRACE(chart->objectName().toStdString());
            chart->replot();
            // Drawn without child widgets, the image holds only what the chart paints behind its
            // captions.
            const QImage drawn = chart->toPixmap(chart->width(), chart->height()).toImage();
            for (const char* suffix : {"DisplayModeCheckBox", "DisplayModeWidthLabel"}) {
                auto* caption = chart->findChild<QWidget*>(chart->objectName() + QLatin1String(suffix));
                ASSERT_TRUE(caption) << suffix;
                // The caption's ink is its foreground role in the active group. The background is
                // sampled at the caption's centre column, on its top, middle and bottom rows.
                const QColor ink = caption->palette().color(QPalette::Active, caption->foregroundRole());
                const QRect r = caption->geometry();
                for (const int y : {r.top(), r.center().y(), r.bottom()}) {
                    const QColor under = drawn.pixelColor(r.center().x(), y);
                    EXPECT_GE(contrast::Ratio(ink, under), contrast::kReadable)
                        << suffix << " at y " << y << ": " << ink.name().toStdString() << " on "
                        << under.name().toStdString();
                }
            }
            // The axes' numbers and titles run down the whole gradient, from the plot's top to
            // the chart's bottom edge: read beside them, at the chart's left edge.
            const QRect plot = chart->axisRect()->rect();
            for (QCPAxis* axis : {chart->xAxis, chart->yAxis}) {
                // Numbers and titles share one colour, so checking the tick numbers covers the
                // titles too.
                EXPECT_EQ(axis->tickLabelColor(), axis->labelColor());
                // Samples are taken at the plot's top, middle and bottom, and two pixels above the
                // chart's bottom edge, all at x = 1. This spans the whole gradient from white into
                // the look's colour.
                for (const int y : {plot.top(), plot.center().y(), plot.bottom(), chart->height() - 2}) {
                    const QColor under = drawn.pixelColor(1, y);
                    EXPECT_GE(contrast::Ratio(axis->tickLabelColor(), under), contrast::kReadable)
                        << "axis numbers at y " << y << ": " << axis->tickLabelColor().name().toStdString()
                        << " on " << under.name().toStdString();
                }
            }
        }
    }

    // Every control of the strip stands above the legend's row.
    RxChart* withSeries = charts[0]->Core().SeriesCount() > 0 ? charts[0] : charts[1];
    ASSERT_EQ(withSeries->Core().SeriesCount(), 1u);
    withSeries->replot();
    ASSERT_TRUE(withSeries->legend->visible());
    const QRect legend = withSeries->legend->outerRect();
    ASSERT_GT(legend.height(), 0);
    int strip = 0;
    // Counts the chart's visible direct child widgets. Each one must end at or above the legend's
    // top, and seven are expected in the strip.
    for (QWidget* control : withSeries->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!control->isVisible()) continue;
        ++strip;
        EXPECT_LE(control->geometry().bottom(), legend.top()) << control->objectName().toStdString();
    }
    EXPECT_EQ(strip, 7);
    EXPECT_TRUE(prompter.shown.empty());
}

// "显示风格" and "皮肤设定" say why they are greyed, on their items' tool tips (which their menu
// shows) and to accessibility tools, and say nothing once they can be chosen.
TEST_F(LookAndFeelTest, AGreyedLookMenuSaysWhatMakesItAvailable) {
    // The native look is stored as on, so both sub-menus start greyed.
    Prepare([](ConfigQuery& q) { WriteLookAndFeel(q, {0, true, "MoneyTwins", true}); });
    auto form = MakeForm();
    ASSERT_TRUE(form);
    QMenu* view = Menu(*form, "MenuView");
    // The View menu shows tool tips, which is how a greyed item explains itself to a mouse user.
    EXPECT_TRUE(view->toolTipsVisible());
    // What a client reads of a sub-menu's item: its tool tip as shown, and the description of the
    // menu it opens.
    auto said = [&](const char* menu) {
        QMenu* sub = Menu(*form, menu);
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(view);
        QString description;
        for (int i = 0; item && i < item->childCount(); ++i) {
            QAccessibleInterface* entry = item->child(i);
            if (entry && entry->object() == sub->menuAction() && entry->childCount() == 1)
                description = entry->child(0)->text(QAccessible::Description);
        }
        if (sub->menuAction()->isEnabled()) {
            EXPECT_TRUE(description.isEmpty()) << menu;
            return QStringLiteral("enabled");
        }
        EXPECT_EQ(description, sub->menuAction()->toolTip()) << menu;
        return sub->menuAction()->toolTip();
    };
    EXPECT_EQ(said("MenuSkins"), QStringLiteral("取消“使用本地外观”后可选择皮肤"));
    EXPECT_EQ(said("MenuSkinKind"), QStringLiteral("取消“使用本地外观”后可选择显示风格"));

    // Turning the native look off makes both sub-menus available, and both lose their
    // explanations.
    Action(*form, "MenuNativeStyle")->trigger();
    EXPECT_EQ(said("MenuSkins"), QStringLiteral("enabled"));
    EXPECT_EQ(said("MenuSkinKind"), QStringLiteral("enabled"));

    // A kind drawn instead of the skins greys the skins for another reason.
    Action(*form, "MenuKindFlat")->trigger();
    EXPECT_EQ(said("MenuSkins"), QStringLiteral("在“显示风格”中选择“使用皮肤”后可选择皮肤"));
    Action(*form, "MenuKindUseSkins")->trigger();
    EXPECT_EQ(said("MenuSkins"), QStringLiteral("enabled"));
}

// What an accessibility client reads: the tool bar by its title, the lamp by its state, the text
// display's column header by its captions, and a tick cell of the send grid by its column.
TEST_F(LookAndFeelTest, AnAccessibilityClientReadsTheToolBarTheLampTheHeaderAndATickCellByName) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    form->show();
    // Fails the check when an object has no accessible interface. The caller still gets the
    // pointer back.
    auto read = [](QObject* object) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(object);
        EXPECT_TRUE(i);
        return i;
    };

    QToolBar* bar = Find<QToolBar>(form.get(), "RzToolbar1");
    ASSERT_TRUE(bar);
    EXPECT_EQ(read(bar)->role(), QAccessible::ToolBar);
    // The tool bar's accessible name is its window title.
    EXPECT_EQ(read(bar)->text(QAccessible::Name), QStringLiteral("工具栏"));
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("工具栏"));

    // The lamp speaks the state the status bar shows beside it, after every status tick.
    StatusLamp* lamp = Find<StatusLamp>(form.get(), "StatusLamp");
    ASSERT_TRUE(lamp);
    EXPECT_EQ(read(lamp)->text(QAccessible::Name), QStringLiteral("正常"));
    // Calls the status timer's slot directly, instead of waiting for the timer. The lamp's name
    // then matches the health panel's text.
    form->StatusUpdateTimerTimer();
    EXPECT_EQ(read(lamp)->text(QAccessible::Name), Panel(*form, "StatusPanelHealth"));
    // For each state, the name, the tool tip and the stored state follow SetState. The description
    // adds a fixed prefix to the text.
    for (const auto& [state, text] : {std::pair{LampState::Red, QStringLiteral("串口连接中断，请检查连接")},
                                      std::pair{LampState::Yellow, QStringLiteral("数据包丢失")},
                                      std::pair{LampState::Green, QStringLiteral("正常")}}) {
        lamp->SetState(state, text);
        EXPECT_EQ(lamp->State(), state);
        EXPECT_EQ(read(lamp)->text(QAccessible::Name), text);
        EXPECT_EQ(read(lamp)->text(QAccessible::Description), QStringLiteral("状态指示灯：") + text);
        EXPECT_EQ(lamp->toolTip(), text);
    }

    // The header's captions, "Time" only while the time column is shown.
    auto* header = form->findChild<TraceHeader*>(QStringLiteral("RxHeader"));
    ASSERT_TRUE(header);
    // Every child of the header must be a column header whose index matches its position. The
    // names are collected in order.
    auto captions = [&] {
        QStringList names;
        QAccessibleInterface* row = read(header);
        for (int i = 0; i < row->childCount(); ++i) {
            EXPECT_EQ(row->child(i)->role(), QAccessible::ColumnHeader);
            EXPECT_EQ(row->indexOfChild(row->child(i)), i);
            names << row->child(i)->text(QAccessible::Name);
        }
        return names;
    };
    const QStringList frameColumns = {"ID",  "Da0", "Da1", "Da2", "Da3", "Da4",
                                      "Da5", "Da6", "Da7", "Len", "Fmt", "Typ"};
    EXPECT_EQ(captions(), frameColumns);
    // The switch adds "Time" as the first caption, and turning it off again removes it.
    Action(*form, "MenuShowRxTime")->trigger();
    EXPECT_EQ(captions(), QStringList{"Time"} + frameColumns);
    Action(*form, "MenuShowRxTime")->trigger();
    EXPECT_EQ(captions(), frameColumns);

    // A tick cell of the basic send grid: named by its column, its tick as its checked state.
    GridView* grid = nullptr;
    int tickColumn = -1;
    // Takes the first send grid that has a column headed "选中". The inner loop stops at that
    // column.
    for (GridView* g : form->Tx().findChildren<GridView*>()) {
        for (int c = 0; c < g->model()->columnCount() && tickColumn < 0; ++c)
            if (g->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("选中"))
                tickColumn = c;
        if (tickColumn >= 0) {
            grid = g;
            break;
        }
    }
    ASSERT_TRUE(grid);
    // A cell needs a row. If the grid is empty, one row is appended.
    if (grid->model()->rowCount() == 0) grid->AppendRow();
    ASSERT_GT(grid->model()->rowCount(), 0);
    QAccessibleInterface* table = read(grid);
    ASSERT_TRUE(table->tableInterface());
    QAccessibleInterface* cell = table->tableInterface()->cellAt(0, tickColumn);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("选中"));
    EXPECT_TRUE(cell->state().checkable);
    const bool ticked = cell->state().checked;
    const QModelIndex at = grid->model()->index(0, tickColumn);
    // Flips the tick through the model. A fresh cellAt must then report the new checked state,
    // with the column name unchanged.
    grid->model()->setData(at, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(table->tableInterface()->cellAt(0, tickColumn)->state().checked, !ticked);
    EXPECT_EQ(table->tableInterface()->cellAt(0, tickColumn)->text(QAccessible::Name),
              QStringLiteral("选中"));
}

TEST_F(LookAndFeelTest, TheTimeColumnSwitchIsOffAtFirstAndKeptOverARestart) {
    // Reads the stored switch through the window's own connection.
    auto stored = [](TMainForm& form) {
        ConfigQuery q(*form.Database());
        return ReadShowRxTime(q);
    };
    auto form = MakeForm();
    ASSERT_TRUE(form);
    QAction* item = Action(*form, "MenuShowRxTime");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    // In a fresh workspace the switch is enabled and off, and the receive area shows no time.
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(form->Rx().ShowRxTime());

    // Each pass flips the switch (first on, then off) and checks the menu, the receive area and
    // the stored value. It then starts a new window to check that the value is loaded back.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        item->trigger();
        EXPECT_EQ(item->isChecked(), on);
        EXPECT_EQ(form->Rx().ShowRxTime(), on);
        EXPECT_EQ(stored(*form), on);

        form.reset();
        form = MakeForm();
        ASSERT_TRUE(form);
        item = Action(*form, "MenuShowRxTime");
        EXPECT_EQ(item->isChecked(), on);
        EXPECT_EQ(form->Rx().ShowRxTime(), on);
    }
    // The switch leaves the look as it was.
    EXPECT_TRUE(Action(*form, "MenuNativeStyle")->isChecked());
    EXPECT_TRUE(prompter.shown.empty());
}

// Another program (a database browser) holds the file's write lock: the store fails after the
// short wait, the report names the cause, and the switch stays as stored until a click after the
// lock is gone.
TEST_F(LookAndFeelTest, ATimeColumnSwitchThatCannotBeStoredIsReportedAndStaysAsStored) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    QAction* item = Action(*form, "MenuShowRxTime");
    // A second, named connection to the same file stands in for the other program. The name is
    // what removeDatabase needs later.
    const QString other = QStringLiteral("database-browser");
    {
        QSqlDatabase browser = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
        browser.setDatabaseName(DbPath());
        ASSERT_TRUE(browser.open()) << browser.lastError().text().toStdString();
        QSqlQuery lock(browser);
        // BEGIN IMMEDIATE takes the file's write lock at once and holds it until ROLLBACK.
        ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE")) << lock.lastError().text().toStdString();

        // The switch's store fails while the lock is held. One error report names the lock and the
        // setting, and the switch and the receive area stay off.
        item->trigger();
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].kind, ScriptedPrompter::Kind::ErrorReport);
        EXPECT_TRUE(prompter.shown[0].text.contains("被另一个程序锁住"))
            << prompter.shown[0].text.toStdString();
        EXPECT_TRUE(prompter.shown[0].text.contains("显示接收时间")) << prompter.shown[0].text.toStdString();
        EXPECT_FALSE(item->isChecked());
        EXPECT_FALSE(form->Rx().ShowRxTime());

        // Releases the lock. The scope then destroys the QSqlDatabase and QSqlQuery handles before
        // removeDatabase, which Qt requires so that the connection is no longer in use when it is
        // removed.
        ASSERT_TRUE(lock.exec("ROLLBACK"));
        browser.close();
    }
    QSqlDatabase::removeDatabase(other);
    // The failed store left the stored value at false.
    ConfigQuery q(*form->Database());
    EXPECT_EQ(ReadShowRxTime(q), false);

    // With the lock gone, a new click stores and applies the switch, and no further report is
    // shown.
    item->trigger();
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(form->Rx().ShowRxTime());
    EXPECT_EQ(ReadShowRxTime(q), true);
}

TEST_F(LookAndFeelTest, AboutShowsTheVersionReleaseMonthCreditsAndContact) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    // The menu item and the tool item each show the About box once, so two messages are recorded.
    for (const char* name : {"MenuAbout", "ToolAbout"})
        Action(*form, name)->trigger();
    ASSERT_EQ(prompter.shown.size(), 2u);
    for (const auto& shown : prompter.shown) {
        // Each message is an information box titled "关于". Its text carries the version, the
        // release month, the credit line and a contact.
        EXPECT_EQ(shown.kind, ScriptedPrompter::Kind::Message);
        EXPECT_EQ(shown.title, QStringLiteral("关于"));
        EXPECT_EQ(shown.icon, Prompter::Icon::Information);
        EXPECT_TRUE(shown.text.contains(QStringLiteral("2.0")));
        EXPECT_TRUE(shown.text.contains(QStringLiteral("2010年12月")));
        EXPECT_TRUE(shown.text.contains(QStringLiteral("Varnel 开发者")));
        EXPECT_TRUE(shown.text.contains(QStringLiteral("联系")));
    }
}

TEST_F(LookAndFeelTest, ADataGroupPagesSendBoxShowsEveryControlWholeInEachLook) {
    Prepare([](ConfigQuery& q) {
        // One transmit page named "Engine" with one u16 data group. The SELECT takes the page's
        // ID, so the group belongs to that page.
        q.ExecuteSql(QStringLiteral("INSERT INTO VLTxPage(PageName, MsgID) VALUES('Engine', '18FF50E5')"));
        q.ExecuteSql(
            QStringLiteral("INSERT INTO VLTxDataGroup(PageID, DataGroupType, DataGroupName, "
                           "DataGroupItem) SELECT ID, 'u16', 'speed', '0,1' FROM VLTxPage"));
    });
    auto form = MakeForm();
    ASSERT_TRUE(form);
    form->resize(1000, 700);
    form->show();
    // The second tab of this page control shows the Engine page. The page's widgets are named with
    // the "TxEngine" prefix.
    auto* tabs = Find<QTabWidget>(form.get(), "cxPageControl1");
    ASSERT_TRUE(tabs);
    tabs->setCurrentIndex(1);
    auto* box = Find<QGroupBox>(form.get(), "TxEnginecxGroupBox");
    ASSERT_TRUE(box);
    const char* controls[] = {
        "cxComboBoxFormat",   "cxLabelFormat",       "cxComboBoxType",         "cxLabelType",
        "cxCheckBoxAutoSend", "cxLabelSendInterval", "cxMaskEditSendInterval", "cxLabelSendIntervalUnit",
        "cxButtonSend"};
    // Each look is applied on top of the one before it. Layout is settled before anything is
    // measured.
    for (const char* look : {"MenuNativeStyle", "MenuKindOffice11", "MenuSkinDarkSide"}) {
        SCOPED_TRACE(look);
        Action(*form, look)->trigger();
        QCoreApplication::processEvents();
        // The box lies whole on its page, beside the grid.
        EXPECT_TRUE(box->parentWidget()->rect().contains(box->geometry()));
        // Controls already checked in this look, so each new control is tested for overlap against
        // all earlier ones.
        std::vector<std::pair<const char*, QRect>> placed;
        for (const char* suffix : controls) {
            QWidget* w = box->findChild<QWidget*>(QStringLiteral("TxEngine") + QLatin1String(suffix));
            ASSERT_TRUE(w) << suffix;
            EXPECT_TRUE(w->isVisible()) << suffix;
            // A control smaller than its size hint in either direction would clip its text in that
            // look.
            EXPECT_GE(w->width(), w->sizeHint().width()) << suffix;
            EXPECT_GE(w->height(), w->sizeHint().height()) << suffix;
            EXPECT_TRUE(box->contentsRect().contains(w->geometry())) << suffix;
            for (const auto& [other, rect] : placed)
                EXPECT_FALSE(rect.intersects(w->geometry())) << suffix << " over " << other;
            placed.emplace_back(suffix, w->geometry());
        }
        // Top to bottom: the frame boxes, the timed send and its interval, the send button.
        auto top = [&](const char* suffix) {
            return box->findChild<QWidget*>(QStringLiteral("TxEngine") + QLatin1String(suffix))->y();
        };
        // The group box must keep its controls in this order from top to bottom in every look.
        EXPECT_LT(top("cxComboBoxFormat"), top("cxComboBoxType"));
        EXPECT_LT(top("cxComboBoxType"), top("cxCheckBoxAutoSend"));
        EXPECT_LT(top("cxCheckBoxAutoSend"), top("cxMaskEditSendInterval"));
        EXPECT_LT(top("cxMaskEditSendInterval"), top("cxButtonSend"));
    }
    EXPECT_TRUE(prompter.shown.empty());
}

}  // namespace
