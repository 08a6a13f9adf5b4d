#pragma once
// The header bar over the receive text display: 17 pixels high, fixed, not clickable, one
// section per column of the line ("ID", "Da0".."Da7", "Len", "Fmt", "Typ").

#include <QHeaderView>

class QStandardItemModel;

class TraceHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TraceHeader(QWidget* parent = nullptr);

    // Lays the sections over the text columns. With "Courier New" the classic widths are used
    // (ID 74, bytes and Len 35, Fmt 50, Typ 60); any other font gets widths from its character
    // width, so the sections stay over their columns. margin is the text's left margin.
    void FitTo(bool courierNew, int charWidth, int margin);

    static constexpr int kHeight = 17;

private:
    QStandardItemModel* model_;
};
