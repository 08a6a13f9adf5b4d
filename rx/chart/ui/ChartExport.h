#pragma once
// "保存数据" and "保存图片" of a chart's tool strip: SaveChartData offers one save dialog per
// series and writes each series' points as text; SaveChartPicture writes the chart as drawn, on
// white, as a BMP at its size. Both go through the one save dialog of the main window (the
// Prompter's), which keeps the title it last had. An existing file is replaced only when the user
// agrees, under the name that is finally written (the extension is added after the dialog).
// A file that cannot be written throws seriesexport::ExportError, leaving nothing half-written;
// the caller reports it, and the remaining series are not offered.
//
// Threads: user-interface thread only.

#include <QString>

class Prompter;
class RxChart;

class ChartExport {
public:
    explicit ChartExport(Prompter& prompter) : prompter_(prompter) {}

    void SaveChartData(const RxChart& chart);
    void SaveChartPicture(RxChart& chart);

    // "保存第" + n + "条曲线的数据" for series n counted from 1.
    static QString SeriesDialogTitle(size_t index);
    static const QString kDataFilter;
    static const QString kPictureFilter;

private:
    // The name to write under: empty when the dialog was cancelled or replacing was declined.
    QString AskName(const QString& filter, const QString& extension);

    Prompter& prompter_;
    QString dialogTitle_;  // empty: the system's default title
};
