/*
 * Contrast arithmetic on sRGB colours. Each channel is linearised, the channels are weighted into
 * a relative luminance, and two luminances are turned into a contrast ratio. ReadableOn keeps the
 * preferred ink when the ratio reaches kReadable and otherwise picks black or white. Over and Lit
 * blend a translucent glow onto a cell and choose the ink for the result.
 */
#include "Contrast.h"

#include <algorithm>
#include <cmath>

namespace contrast {
namespace {
// One sRGB channel (0 to 1) in linear light.
double Linear(double channel) {
    // This is the standard sRGB transfer curve: a linear segment below 0.04045 and a 2.4 power
    // above it. For example, 0.5 maps to about 0.214.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
}  // namespace

double Luminance(const QColor& colour) {
    const QColor c = colour.toRgb();
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

double Ratio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The 0.05 offset keeps black from dividing by zero. Black against white gives (1 + 0.05) / (0
    // + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& background, const QColor& preferred) {
    if (Ratio(background, preferred) >= kReadable) return preferred;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return Ratio(background, black) >= Ratio(background, white) ? black : white;
}

QColor ReadableOn(std::initializer_list<QColor> backgrounds, const QColor& preferred) {
    auto weakest = [&backgrounds](const QColor& ink) {
        // The count starts at 21, the highest possible ratio. An empty list therefore yields 21,
        // and the preferred ink is returned.
        double least = 21.0;
        for (const QColor& background : backgrounds)
            least = std::min(least, Ratio(background, ink));
        return least;
    };
    if (weakest(preferred) >= kReadable) return preferred;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return weakest(black) >= weakest(white) ? black : white;
}

QColor Over(const QColor& under, const QColor& top) {
    const QColor u = under.toRgb();
    const QColor t = top.toRgb();
    const double a = t.alphaF();
    // Each channel is a linear blend rounded to the nearest integer. Black at alpha 0.5 over 255
    // gives lround(127.5) = 128. The result is always opaque.
    auto mix = [a](int below, int above) { return int(std::lround(above * a + below * (1.0 - a))); };
    return QColor(mix(u.red(), t.red()), mix(u.green(), t.green()), mix(u.blue(), t.blue()));
}

LitCell Lit(const QColor& under, const QColor& glow, int level, const QColor& ink) {
    QColor top = glow;
    // The level becomes the glow's alpha, and out-of-range levels are clamped. 300 covers fully
    // with the glow, and -5 leaves under unchanged.
    top.setAlpha(std::clamp(level, 0, 255));
    const QColor background = Over(under, top);
    return {background, ReadableOn(background, ink)};
}

}  // namespace contrast
