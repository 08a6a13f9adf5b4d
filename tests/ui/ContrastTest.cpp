// The contrast arithmetic every look, chart caption and changed byte chooses its ink with.

#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <vector>

#include "Contrast.h"

namespace {

// Backgrounds across the whole range: greys from black to white, and hues at several strengths.
std::vector<QColor> Backgrounds() {
    std::vector<QColor> all;
    for (int v = 0; v <= 255; v += 5)
        all.emplace_back(v, v, v);
    for (int hue = 0; hue < 360; hue += 15)
        for (int sat : {80, 255})
            for (int val : {60, 128, 200, 255})
                all.push_back(QColor::fromHsv(hue, sat, val));
    return all;
}

TEST(Contrast, RatioRunsFromOneForEqualColoursToTwentyOneForBlackOnWhiteEitherWayRound) {
    EXPECT_DOUBLE_EQ(contrast::Ratio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(contrast::Ratio(Qt::white, Qt::black), 21.0);
    for (const QColor& c : Backgrounds()) {
        EXPECT_DOUBLE_EQ(contrast::Ratio(c, c), 1.0) << c.name().toStdString();
        EXPECT_DOUBLE_EQ(contrast::Ratio(c, Qt::black), contrast::Ratio(Qt::black, c));
    }
    // A lighter grey is always brighter.
    for (int v = 1; v <= 255; ++v)
        EXPECT_GT(contrast::Luminance(QColor(v, v, v)), contrast::Luminance(QColor(v - 1, v - 1, v - 1)))
            << v;
    // Green weighs most in brightness, blue least.
    EXPECT_GT(contrast::Luminance(QColor(0, 255, 0)), contrast::Luminance(QColor(255, 0, 0)));
    EXPECT_GT(contrast::Luminance(QColor(255, 0, 0)), contrast::Luminance(QColor(0, 0, 255)));
}

TEST(Contrast, TheInkChosenReadsOnEveryBackgroundAndIsThePreferredOneWhereThatReads) {
    const QColor preferred(0xEE, 0xEE, 0xEE);
    for (const QColor& background : Backgrounds()) {
        SCOPED_TRACE(background.name().toStdString());
        const QColor ink = contrast::ReadableOn(background, preferred);
        EXPECT_GE(contrast::Ratio(ink, background), contrast::kReadable);
        if (contrast::Ratio(preferred, background) >= contrast::kReadable) {
            EXPECT_EQ(ink, preferred);
        } else {
            EXPECT_TRUE(ink == QColor(Qt::black) || ink == QColor(Qt::white)) << ink.name().toStdString();
        }
    }
    // Over a gradient the ink reads on both ends.
    for (const QColor& end : Backgrounds()) {
        const QColor ink = contrast::ReadableOn({QColor(Qt::white), end}, preferred);
        const double weakest = std::min(contrast::Ratio(ink, Qt::white), contrast::Ratio(ink, end));
        const double blackWeakest =
            std::min(contrast::Ratio(Qt::black, Qt::white), contrast::Ratio(Qt::black, end));
        const double whiteWeakest =
            std::min(contrast::Ratio(Qt::white, Qt::white), contrast::Ratio(Qt::white, end));
        // Never worse than the better of black and white.
        EXPECT_GE(weakest, std::max(blackWeakest, whiteWeakest) - 1e-9) << end.name().toStdString();
    }
}

TEST(Contrast, AGlowCoversItsCellByItsStrength) {
    const QColor under(0x2A, 0x2D, 0x31);
    const QColor glow(255, 170, 0);
    EXPECT_EQ(contrast::Lit(under, glow, 0, Qt::white).Background, under);
    EXPECT_EQ(contrast::Lit(under, glow, 255, Qt::white).Background, glow);
    int previous = -1;
    for (int level = 0; level <= 255; ++level) {
        const contrast::LitCell cell = contrast::Lit(under, glow, level, QColor(0xEE, 0xEE, 0xEE));
        // The cell brightens steadily towards the glow, and its ink always reads.
        EXPECT_GE(cell.Background.red(), previous);
        previous = cell.Background.red();
        EXPECT_GE(contrast::Ratio(cell.Ink, cell.Background), contrast::kReadable) << level;
    }
}

}  // namespace
