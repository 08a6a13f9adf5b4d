#pragma once
// Pictures of the tool bar buttons that the platform style has no standard pixmap for.

#include <QColor>
#include <QIcon>

namespace toolicons {
// The text display switch: a page of lines, with a green mark when on and a red bar when off.
QIcon TextDisplay(bool on);
// The port's open and close: a play triangle and a stop square in the given ink.
QIcon Play(const QColor& ink);
QIcon Stop(const QColor& ink);
}  // namespace toolicons
