#pragma once
// What the main window draws in the colours of the look itself, beyond what the style draws: the
// port's play and stop pictures on the tool bar, and the status bar's colours. Decided from the
// look's palette each time the look changes; LookAndFeelController applies it to the widgets.
//
// Threads: user-interface thread only.

#include <QColor>
#include <QIcon>
#include <QPalette>

// The property of a tool action whose picture is one of the style's standard pixmaps
// (QStyle::StandardPixmap): it takes that picture again from each look drawn.
inline constexpr const char* kStandardPictureProperty = "varnelStandardPicture";

class WindowLook {
public:
    explicit WindowLook(const QPalette& look) : look_(look) {}

    // The tool pictures stand on the tool bar, whose background ends in the window's colour: they
    // are drawn in the look's text colour on windows, so they read on a dark look as on a light one.
    QColor ToolInk() const { return look_.color(QPalette::Active, QPalette::WindowText); }
    QIcon OpenPortIcon() const;
    QIcon ClosePortIcon() const;

    // The status bar under the window: the look's own colours, background and texts alike.
    const QPalette& StatusBarPalette() const { return look_; }

private:
    QPalette look_;
};
