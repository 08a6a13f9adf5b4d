#pragma once
// How well a text reads on its background, by the contrast ratio of relative luminances that
// accessibility guidelines use (1:1 for equal colours up to 21:1 for black on white); 4.5:1 is the
// least an ordinary text needs. The looks' palettes, the chart captions and the overview's
// changed bytes choose their text colours with it.
//
// Threads: any (plain colour arithmetic).

#include <QColor>
#include <initializer_list>

namespace contrast {

inline constexpr double kReadable = 4.5;

// The relative luminance of an opaque colour, 0 (black) to 1 (white).
double Luminance(const QColor& colour);
// The contrast ratio of two opaque colours, 1 to 21, whichever is lighter.
double Ratio(const QColor& a, const QColor& b);
// `preferred` when it reads on `background`; otherwise black or white, whichever reads better
// (one of them reaches at least 4.58:1 on any colour).
QColor ReadableOn(const QColor& background, const QColor& preferred);
// The same for a text over a background that changes under it (a gradient): the colour that reads
// on each of `backgrounds`, the preferred one first; of black and white the one whose weakest
// contrast is best when no colour reads on all.
QColor ReadableOn(std::initializer_list<QColor> backgrounds, const QColor& preferred);
// `top`, whose alpha says how much of it covers, painted over the opaque `under`.
QColor Over(const QColor& under, const QColor& top);

// A cell lit by a glow of strength `level` (0 to 255, as an alpha): its background and the ink
// that reads on it, `ink` whenever that still reads.
struct LitCell {
    QColor Background;
    QColor Ink;
};
LitCell Lit(const QColor& under, const QColor& glow, int level, const QColor& ink);

}  // namespace contrast
