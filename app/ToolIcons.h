#pragma once
// Pictures of the tool bar buttons that the platform style has no standard pixmap for.

#include <QIcon>

namespace toolicons {
// The text display switch: a page of lines, with a green mark when on and a red bar when off.
QIcon TextDisplay(bool on);
}  // namespace toolicons
