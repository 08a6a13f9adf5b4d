#include "TraceHeader.h"

#include <QStandardItemModel>
#include <QStringList>

#include "TraceAccessible.h"

namespace {
// Character columns of the line: the time of day and a space ("12:34:56.789012 ") when shown,
// the identifier field (five spaces and 0x%03x, or 0x%08x), then " 0x%02x" for each of the
// eight bytes and the length, " Standard"/" Extended" and " Data  "/" Remote".
constexpr int kTimeChars = 16;
constexpr int kIdChars = 10;
constexpr int kByteChars = 5;
constexpr int kFormatChars = 9;
constexpr int kTypeChars = 7;
// Section 0 is "Time", then the twelve columns of the frame's line.
constexpr int kSections = 13;
}  // namespace

TraceHeader::TraceHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    InstallTraceAccessible();
    setObjectName(QStringLiteral("RxHeader"));
    model_ = new QStandardItemModel(0, kSections, this);
    QStringList titles{QStringLiteral("Time"), QStringLiteral("ID")};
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
    setMinimumSectionSize(1);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFixedHeight(kHeight);
    FitTo(true, 7, 4);
}

void TraceHeader::FitTo(bool courierNew, qreal charAdvance, int margin, bool showTime) {
    setSectionHidden(0, !showTime);
    const int first = showTime ? 0 : 1;
    if (courierNew) {
        const int classic[kSections] = {4 + kTimeChars * 7, 74, 35, 35, 35, 35, 35, 35, 35, 35, 35, 50, 60};
        for (int i = 1; i < kSections; ++i)
            resizeSection(i, classic[i]);
        // The margin before the text belongs to the first section shown.
        if (showTime) {
            resizeSection(0, classic[0]);
            resizeSection(1, classic[1] - 4);
        }
        return;
    }
    // Characters of the line before each section's column, and after the last one.
    int chars[kSections + 1];
    chars[0] = 0;
    chars[1] = showTime ? kTimeChars : 0;
    chars[2] = chars[1] + kIdChars;
    for (int i = 3; i <= 11; ++i)
        chars[i] = chars[i - 1] + kByteChars;
    chars[12] = chars[11] + kFormatChars;
    chars[13] = chars[12] + kTypeChars;
    auto edge = [&](int i) { return qRound(margin + chars[i] * charAdvance); };
    // The first section shown also covers the margin before the text, the last the margin after
    // it.
    int left = 0;
    for (int i = first; i < kSections; ++i) {
        const int right = i + 1 < kSections ? edge(i + 1) : edge(kSections) + margin;
        resizeSection(i, right - left);
        left = right;
    }
}
