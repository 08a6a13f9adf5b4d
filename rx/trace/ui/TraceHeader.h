#pragma once
// The header bar over the receive text display: 17 pixels high, fixed, not clickable, one
// section per column of the line ("ID", "Da0".."Da7", "Len", "Fmt", "Typ"), after a "Time"
// section shown only while the display shows the time column.

#include <QHeaderView>

class QStandardItemModel;

class TraceHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TraceHeader(QWidget* parent = nullptr);

    // Lays the sections over the text columns. With "Courier New" at 7 pixels a character the
    // classic widths are used (ID 74, bytes and Len 35, Fmt 50, Typ 60; with the time column,
    // Time takes the margin and its 16 characters and ID its 10); any other font puts each
    // section's left edge at round(margin + characters before its column × advance), so the
    // sections stay over their columns whatever the font's fractional advance. margin is where
    // the text starts, counted from the header's left edge.
    void FitTo(bool courierNew, qreal charAdvance, int margin, bool showTime = false);

    static constexpr int kHeight = 17;

private:
    QStandardItemModel* model_;
};
