#pragma once
// What the looks are drawn with: the 19 skins are named palettes over Fusion; the kinds Flat,
// Standard, UltraFlat and Office11 are Fusion with a palette and a drawing of panels, buttons and
// frames of their own.
//
// Threads: user-interface thread only.

#include <QPalette>
#include <QString>

#include "LookAndFeel.h"

class QStyle;

namespace lookstyles {

// The palette of one of the skin names; the "MoneyTwins" palette for a name it does not know.
QPalette SkinPalette(const QString& skinName);
QPalette KindPalette(LookAndFeel::Kind kind);

// New styles, owned by the caller (QApplication::setStyle takes them over).
QStyle* NewSkinStyle();
QStyle* NewKindStyle(LookAndFeel::Kind kind);

// The object name of the styles made here, so that the platform's own style can be told apart.
inline constexpr const char* kStyleObjectName = "VarnelLookStyle";

}  // namespace lookstyles
