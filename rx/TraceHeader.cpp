/*
 * Builds the receive header as a fixed, non-interactive horizontal header whose twelve labelled
 * sections come from a model with no rows. It sizes the sections either from a fixed table or from
 * a font's character width.
 */
#include "TraceHeader.h"

#include <QStandardItemModel>
#include <QStringList>

namespace {
// Character columns of the line: the identifier field (five spaces and 0x%03x, or 0x%08x),
// then " 0x%02x" for each of the eight bytes and the length, " Standard"/" Extended" and
// " Data  "/" Remote".
constexpr int kIdChars = 10;
constexpr int kByteChars = 5;
constexpr int kFormatChars = 9;
constexpr int kTypeChars = 7;
// ID, eight bytes, Len, Fmt and Typ.
constexpr int kSections = 12;
}  // namespace

TraceHeader::TraceHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setObjectName(QStringLiteral("RxHeader"));
    model_ = new QStandardItemModel(0, kSections, this);
    QStringList titles{QStringLiteral("ID")};
    for (int i = 0; i < 8; ++i)
        titles << QStringLiteral("Da%1").arg(i);
    titles << QStringLiteral("Len") << QStringLiteral("Fmt") << QStringLiteral("Typ");
    model_->setHorizontalHeaderLabels(titles);
    setModel(model_);
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setStretchLastSection(false);
    // Lets narrow computed widths stand rather than raising them to the style's minimum.
    setMinimumSectionSize(1);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFixedHeight(kHeight);
    // Starts with the classic widths; charWidth and margin are not used in that branch.
    FitTo(true, 7, 4);
}

void TraceHeader::FitTo(bool courierNew, int charWidth, int margin) {
    int widths[kSections];
    if (courierNew) {
        const int classic[kSections] = {74, 35, 35, 35, 35, 35, 35, 35, 35, 35, 50, 60};
        std::copy(std::begin(classic), std::end(classic), widths);
    } else {
        widths[0] = margin + kIdChars * charWidth;
        // Sections 1 to 9 are the eight bytes and Len. Example: charWidth 8 and margin 4 give ID
        // 84, each byte 40, Fmt 72, Typ 60.
        for (int i = 1; i <= 9; ++i)
            widths[i] = kByteChars * charWidth;
        widths[10] = kFormatChars * charWidth;
        widths[11] = kTypeChars * charWidth + margin;
    }
    for (int i = 0; i < kSections; ++i)
        resizeSection(i, widths[i]);
}
