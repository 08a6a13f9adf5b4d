/*
 * Makes the palettes and styles that Draw applies. Make derives a whole palette from four colours
 * and picks text colours that read well on each background. SkinPalette looks a skin up by name in
 * kSkins; KindPalette has fixed colours per drawing kind. Both styles are proxies over Fusion that
 * are given kStyleObjectName. SkinStyle changes nothing else. KindStyle redraws buttons, group and
 * tab frames and tool bars by kind, and leaves every other element to Fusion. Each New function
 * returns a style that has no owner yet.
 */
#include "LookStyles.h"

#include <qdrawutil.h>
#include <QLinearGradient>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include "Contrast.h"

namespace lookstyles {
namespace {

// The weights add up to 1000, so this compares a weighted average of the channels with 128. A grey
// of 128 gives 128000, which is not below the limit, so it counts as light; a grey of 127 counts
// as dark.
bool IsDark(const QColor& c) {
    return 299 * c.red() + 587 * c.green() + 114 * c.blue() < 128 * 1000;
}

// An integer average per channel with the alpha dropped. White and black blend to 127, 127, 127.
QColor Blend(const QColor& a, const QColor& b) {
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// The looks' soft light or dark ink, whichever reads better on the background; pure black or
// white where neither reaches the contrast an ordinary text needs (a mid-tone selection).
QColor Readable(const QColor& background) {
    const QColor light(0xEE, 0xEE, 0xEE);
    const QColor dark(0x1A, 0x1A, 0x1A);
    // The comparison is strict, so a tie picks the dark ink.
    const bool lightReads = contrast::Ratio(background, light) > contrast::Ratio(background, dark);
    return contrast::ReadableOn(background, lightReads ? light : dark);
}

// A whole palette from the four colours that tell the looks apart: the window's background, the
// buttons', the editable fields' and the selection's. Texts take a colour readable on each.
QPalette Make(QRgb window, QRgb button, QRgb base, QRgb highlight) {
    const QColor w(window), b(button), e(base), h(highlight);
    QPalette p;
    // All three groups get the same colours, so an inactive window looks like an active one. The
    // disabled group differs only in its three texts.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, w);
        p.setColor(group, QPalette::Button, b);
        p.setColor(group, QPalette::Base, e);
        // Rows alternate by a small step away from the base: lighter on a dark base, darker on a
        // light one. The stripes therefore show either way.
        p.setColor(group, QPalette::AlternateBase, IsDark(e) ? e.lighter(115) : e.darker(106));
        p.setColor(group, QPalette::ToolTipBase, e);
        p.setColor(group, QPalette::ToolTipText, Readable(e));
        // The bevel shades all come from the button colour. QColor::lighter(150) gives 1.5 times
        // its brightness, and darker(300) one third of it.
        p.setColor(group, QPalette::Light, b.lighter(150));
        p.setColor(group, QPalette::Midlight, b.lighter(120));
        p.setColor(group, QPalette::Mid, b.darker(130));
        p.setColor(group, QPalette::Dark, b.darker(165));
        p.setColor(group, QPalette::Shadow, b.darker(300));
        p.setColor(group, QPalette::Highlight, h);
        p.setColor(group, QPalette::HighlightedText, Readable(h));
        p.setColor(group, QPalette::BrightText, QColor(0xFF, 0x40, 0x40));
        p.setColor(group, QPalette::Link, IsDark(e) ? QColor(0x8A, 0xB4, 0xF8) : QColor(0x1A, 0x4F, 0xB0));
        const bool disabled = group == QPalette::Disabled;
        // Disabled text sits halfway between its ink and its background. Dark ink 0x1A on white
        // 0xFF gives (26+255)/2, which is 140 per channel.
        p.setColor(group, QPalette::WindowText, disabled ? Blend(Readable(w), w) : Readable(w));
        p.setColor(group, QPalette::ButtonText, disabled ? Blend(Readable(b), b) : Readable(b));
        p.setColor(group, QPalette::Text, disabled ? Blend(Readable(e), e) : Readable(e));
        // Placeholder text is always blended, in every group, so it stays fainter than typed text.
        p.setColor(group, QPalette::PlaceholderText, Blend(Readable(e), e));
    }
    return p;
}

struct NamedSkin {
    const char* Name;
    QRgb Window, Button, Base, Highlight;
};

// Each skin its own hue or brightness, so that no two look alike.
const NamedSkin kSkins[] = {
    {"Blue", 0xC6DBF5, 0xAFCBEF, 0xFFFFFF, 0x2F6FC0},
    {"Caramel", 0xE9D7B4, 0xD8BB86, 0xFFF8EC, 0xA0652A},
    {"Coffee", 0xC9B596, 0xB0946C, 0xF4ECDF, 0x5C4025},
    {"DarkSide", 0x383C41, 0x4A5056, 0x2A2D31, 0x4E86D6},
    {"GlassOceans", 0xCFE8EF, 0x9ED0DF, 0xF5FCFE, 0x1B7A99},
    {"iMaginary", 0xF3F3F3, 0xE2E2E2, 0xFFFFFF, 0x7A9CC6},
    {"Lilian", 0xEAE1F0, 0xD5C3E2, 0xFCF9FE, 0x8C58AD},
    {"LiquidSky", 0xD3ECFD, 0x92CDF3, 0xFFFFFF, 0x1F86D6},
    {"McSkin", 0xE6E6E6, 0xCFCFCF, 0xFFFFFF, 0x3875D7},
    {"MoneyTwins", 0xD5E4CC, 0xB5CDA5, 0xFBFDF8, 0x4B7A32},
    {"Office2007Black", 0x3E4147, 0x5A5E65, 0xEEEFF1, 0xF0B440},
    {"Office2007Blue", 0xBED9FC, 0xD6E6FA, 0xFFFFFF, 0xFFC73A},
    {"Office2007Green", 0xCDE2C5, 0xDDEBD5, 0xFFFFFF, 0xEFB548},
    {"Office2007Pink", 0xF3D4DF, 0xF7E2EA, 0xFFFFFF, 0xD24E7C},
    {"Office2007Silver", 0xE2E5EA, 0xEEF0F3, 0xFFFFFF, 0xF3C159},
    {"Pumpkin", 0xF5D6A9, 0xF0B25E, 0xFFF6E8, 0xD05F14},
    {"Silver", 0xD2D2D2, 0xE5E5E5, 0xFAFAFA, 0x767676},
    {"Stardust", 0x5A6478, 0x737E94, 0xE3E6EC, 0xC9A227},
    {"Valentine", 0xF7CDD4, 0xEEA3B0, 0xFFF4F6, 0xC40F2D},
};

class SkinStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style passed to it. The object name is the same
    // one KindStyle gets.
    SkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
        setObjectName(QLatin1String(kStyleObjectName));
    }
};

// Fusion with the panels, buttons and frames of one drawing kind: Flat draws plain panels with a
// dark line, UltraFlat lines only where the mouse is, Standard the raised and sunken bevels of a
// classic desktop, Office11 shaded bars and buttons that light up under the mouse.
class KindStyle : public QProxyStyle {
public:
    explicit KindStyle(LookAndFeel::Kind kind)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), kind_(kind) {
        setObjectName(QLatin1String(kStyleObjectName));
    }

    // Code that asks this style for its standard palette gets the same colours that Draw set with
    // it.
    QPalette standardPalette() const override { return KindPalette(kind_); }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // Only these five primitives are replaced; every other one goes to Fusion.
        switch (element) {
            case PE_PanelButtonCommand:
            case PE_PanelButtonBevel:
                DrawButton(option, painter);
                return;
            case PE_FrameGroupBox:
            case PE_FrameTabWidget:
                DrawFrame(option, painter);
                return;
            case PE_PanelToolBar:
                DrawBar(option->rect, option->palette, painter);
                return;
            default:
                break;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // Tool bars reach this style both as CE_ToolBar and as PE_PanelToolBar, and both paths go
        // to DrawBar, so they look the same.
        if (element == CE_ToolBar) {
            DrawBar(option->rect, option->palette, painter);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    void DrawButton(const QStyleOption* option, QPainter* painter) const {
        const QPalette& pal = option->palette;
        // A one-pixel outline drawn with drawRect spans width+1 pixels. Shrinking by one keeps the
        // outline inside option->rect.
        const QRect r = option->rect.adjusted(0, 0, -1, -1);
        // State_On counts as pressed, so a checked toggle button stays drawn down.
        const bool down = option->state & (State_Sunken | State_On);
        // Requiring State_Enabled keeps a disabled button from lighting up under the mouse.
        const bool hover = (option->state & State_MouseOver) && (option->state & State_Enabled);
        painter->save();
        switch (kind_) {
            case LookAndFeel::Kind::Flat:
                painter->fillRect(option->rect, down ? pal.mid() : pal.button());
                painter->setPen(pal.dark().color());
                painter->drawRect(r);
                break;
            case LookAndFeel::Kind::UltraFlat:
                painter->fillRect(option->rect, down    ? pal.highlight().color().lighter(160)
                                                : hover ? pal.highlight().color().lighter(185)
                                                        : pal.button().color());
                painter->setPen(hover || down ? pal.highlight().color() : pal.mid().color().lighter(120));
                painter->drawRect(r);
                break;
            case LookAndFeel::Kind::Standard:
                // The panel is sunken while down, has a line width of 2, and is filled with the
                // button brush.
                qDrawShadePanel(painter, option->rect, pal, down, 2, &pal.button());
                break;
            case LookAndFeel::Kind::Office11: {
                QLinearGradient shade(r.topLeft(), r.bottomLeft());
                if (down || hover) {
                    // The hover and pressed shades are fixed colours and do not follow the
                    // palette; the resting shade follows the button colour.
                    shade.setColorAt(0, down ? QColor(0xFE, 0x91, 0x4E) : QColor(0xFF, 0xF4, 0xCC));
                    shade.setColorAt(1, down ? QColor(0xFF, 0xD3, 0x8E) : QColor(0xFF, 0xD0, 0x8B));
                } else {
                    shade.setColorAt(0, pal.button().color().lighter(118));
                    shade.setColorAt(1, pal.button().color().darker(108));
                }
                painter->fillRect(option->rect, shade);
                painter->setPen(down || hover ? QColor(0x00, 0x00, 0x80) : pal.dark().color());
                painter->drawRect(r);
                break;
            }
        }
        painter->restore();
    }

    void DrawFrame(const QStyleOption* option, QPainter* painter) const {
        const QPalette& pal = option->palette;
        painter->save();
        switch (kind_) {
            case LookAndFeel::Kind::Standard:
                // A sunken shaded outline, one pixel wide, with no middle line.
                qDrawShadeRect(painter, option->rect, pal, true, 1, 0);
                break;
            case LookAndFeel::Kind::Flat:
            case LookAndFeel::Kind::Office11:
                painter->setPen(pal.dark().color());
                painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
                break;
            case LookAndFeel::Kind::UltraFlat:
                painter->setPen(pal.mid().color().lighter(120));
                painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
                break;
        }
        painter->restore();
    }

    void DrawBar(const QRect& rect, const QPalette& pal, QPainter* painter) const {
        // Office11 shades the whole bar from lighter to darker; the other kinds fill it flat.
        if (kind_ == LookAndFeel::Kind::Office11) {
            QLinearGradient shade(rect.topLeft(), rect.bottomLeft());
            shade.setColorAt(0, pal.window().color().lighter(112));
            shade.setColorAt(1, pal.window().color().darker(112));
            painter->fillRect(rect, shade);
        } else {
            painter->fillRect(rect, pal.window());
            // A light top line over a dark bottom line makes the Standard bar look raised.
            if (kind_ == LookAndFeel::Kind::Standard) {
                painter->setPen(pal.light().color());
                painter->drawLine(rect.topLeft(), rect.topRight());
                painter->setPen(pal.dark().color());
                painter->drawLine(rect.bottomLeft(), rect.bottomRight());
            }
        }
    }

    LookAndFeel::Kind kind_;
};

}  // namespace

QPalette SkinPalette(const QString& skinName) {
    // The fallback is found in the same pass as the match. An unknown name walks the whole table
    // and ends with the palette of kNewWorkspaceSkin ("MoneyTwins").
    const NamedSkin* fallback = nullptr;
    for (const NamedSkin& skin : kSkins) {
        if (skinName == QLatin1String(skin.Name))
            return Make(skin.Window, skin.Button, skin.Base, skin.Highlight);
        if (LookAndFeel::kNewWorkspaceSkin == QLatin1String(skin.Name)) fallback = &skin;
    }
    return Make(fallback->Window, fallback->Button, fallback->Base, fallback->Highlight);
}

QPalette KindPalette(LookAndFeel::Kind kind) {
    switch (kind) {
        case LookAndFeel::Kind::Flat:
            return Make(0xE6E9EE, 0xE6E9EE, 0xFFFFFF, 0x316AC5);
        case LookAndFeel::Kind::Standard:
            return Make(0xD4D0C8, 0xD4D0C8, 0xFFFFFF, 0x0A246A);
        case LookAndFeel::Kind::UltraFlat:
            return Make(0xFFFFFF, 0xF4F6F9, 0xFFFFFF, 0x7DA2CE);
        case LookAndFeel::Kind::Office11:
            // Office11, and any value outside the four cases, takes the palette below the switch.
            break;
    }
    return Make(0xC4DAF7, 0xDDE9FA, 0xFFFFFF, 0xFFC068);
}

// Allocated with no parent; the caller owns it. Draw hands it to QApplication::setStyle.
QStyle* NewSkinStyle() {
    return new SkinStyle();
}

QStyle* NewKindStyle(LookAndFeel::Kind kind) {
    return new KindStyle(kind);
}

}  // namespace lookstyles
