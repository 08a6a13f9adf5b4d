// Every mask of the editors and grids, in one table: each is matched against the whole text, an
// empty text is always accepted, and \d means the ASCII digits only.

#include <gtest/gtest.h>

#include "EditMasks.h"

namespace {

TEST(EditMasks, EveryMaskAcceptsAndRefusesWholeTexts) {
    using namespace masks;
    const struct {
        const char* mask;
        const char* text;
        bool accepted;
    } cases[] = {
        // Names of pages, fields, series and axes.
        {kName, "rpm", true},
        {kName, "温度'\"𠀀", true},
        {kName, "转速'\"𠀀", true},
        {kName, "a-b", false},
        {kName, "~x", false},
        {kName, "x!", false},
        {kName, "a@b", false},
        {kName, "a&b", false},
        {kName, "$", false},
        {kName, "^", false},
        // A transmit row's identifier, length, data bytes, delay and the send interval.
        {kTxId, "18ff50E5", true},
        {kTxId, "18G", false},
        {kTxId, " 1", false},
        {kLen, "8", true},
        {kLen, "9", false},
        {kLen, "08", false},
        {kData, "0", true},
        {kData, "F", true},
        {kData, "Fa", true},
        {kData, "05", false},
        {kData, "1FF", false},
        {kDelay, "0", true},
        {kDelay, "10", true},
        {kDelay, "01", false},
        {kDelay, "-1", false},
        {kInterval, "0010", true},
        {kInterval, "1a", false},
        {kInterval, "١٠", false},  // digits of another script
        // Field values of a data-group page.
        {kIntegerField, "-12", true},
        {kIntegerField, "0", true},
        {kIntegerField, "-0", false},
        {kIntegerField, "1.5", false},
        {kRealField, "-0.25", true},
        {kRealField, "3.", true},
        {kRealField, "0.0", false},
        {kRealField, "1e3", false},
        // Identifiers of 1 to 8 hexadecimal digits.
        {kHexId8, "1A5", true},
        {kHexId8, "1fffffff", true},
        {kHexId8, "123456789", false},
        {kHexId8, "G1", false},
        {kHexId8, "١٢", false},    // digits of another script
        {kHexId8, "１２", false},  // full-width digits
        // Byte lists.
        {kFieldByteList, "0,1,2,3,4,5,6,7", true},
        {kFieldByteList, "7", true},
        {kFieldByteList, "0,8", false},
        {kFieldByteList, "0,,1", false},
        {kSeriesByteList, "0", true},
        {kSeriesByteList, "0,1,2,3,4,5,6,7", true},
        {kSeriesByteList, "8", false},
        {kSeriesByteList, "0,1,", false},
        {kSeriesByteList, "01", false},
        // A series' K and B.
        {kK, "1", true},
        {kK, "-0.5", true},
        {kK, "2.", true},
        {kK, "0", false},
        {kK, "0.0", false},
        {kK, "01", false},
        {kK, "1e3", false},
        {kK, "٣", false},  // digits of another script
        {kB, "0", true},
        {kB, ".0", true},
        {kB, "-40", true},
        {kB, "00", false},
        {kB, "abc", false},
        // A chart page's division counts and chart sizes, and start positions.
        {kCount, "1", true},
        {kCount, "12", true},
        {kCount, "0", false},
        {kCount, "01", false},
        {kPosition, "0", true},
        {kPosition, "-1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskAccepts(QString::fromUtf8(c.mask), QString::fromUtf8(c.text)), c.accepted)
            << c.mask << " / " << c.text;

    for (const char* mask : {kName, kTxId, kHexId8, kLen, kData, kDelay, kInterval, kIntegerField, kRealField,
                             kFieldByteList, kSeriesByteList, kK, kB, kCount, kPosition}) {
        EXPECT_TRUE(MaskAccepts(QString::fromUtf8(mask), QString())) << mask;
        // The validators' pattern agrees with MaskAccepts, the empty text included.
        EXPECT_TRUE(AnchoredMask(QString::fromUtf8(mask)).match(QString()).hasMatch()) << mask;
    }
}

}  // namespace
