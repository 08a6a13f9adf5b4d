/*
 * Drives the save dialogs of a chart's data and picture exports. AskName asks the Prompter for a
 * name under the current dialogTitle_, appends the extension and confirms any replacement. The
 * save methods then write the file through seriesexport. SaveChartData sets dialogTitle_ for each
 * series before asking; SaveChartPicture sets no title, so its dialog keeps whatever title was
 * last set.
 */
#include "ChartExport.h"

#include <QFileInfo>
#include <QImage>

#include "ChartCore.h"
#include "Prompter.h"
#include "RxChart.h"
#include "SeriesExport.h"

const QString ChartExport::kDataFilter = QStringLiteral("文本文档(.txt) (*.txt)");
const QString ChartExport::kPictureFilter = QStringLiteral("BMP图像(.bmp) (*.bmp)");

QString ChartExport::SeriesDialogTitle(size_t index) {
    // Example: index 0 gives "保存第1条曲线的数据".
    return QStringLiteral("保存第") + QString::number(index + 1) + QStringLiteral("条曲线的数据");
}

QString ChartExport::AskName(const QString& filter, const QString& extension) {
    const QString chosen = prompter_.SaveFileName(dialogTitle_, filter);
    if (chosen.isEmpty()) return {};
    const QString name = seriesexport::WithExtension(chosen, extension);
    // The existence check uses the name with its extension. The question's caption falls back to
    // "保存" while no title has been set.
    if (QFileInfo::exists(name) &&
        !prompter_.Question(dialogTitle_.isEmpty() ? QStringLiteral("保存") : dialogTitle_,
                            name + QStringLiteral(" 已存在。\n要替换它吗？")))
        return {};
    return name;
}

void ChartExport::SaveChartData(const RxChart& chart) {
    const ChartCore& core = chart.Core();
    for (size_t i = 0; i < core.SeriesCount(); ++i) {
        dialogTitle_ = SeriesDialogTitle(i);
        const QString name = AskName(kDataFilter, QStringLiteral(".txt"));
        // A cancelled dialog or a declined replacement skips only this series.
        if (name.isEmpty()) continue;
        seriesexport::WriteSeriesData(name, core.Series(i));
    }
}

void ChartExport::SaveChartPicture(RxChart& chart) {
    const QString name = AskName(kPictureFilter, QStringLiteral(".bmp"));
    if (name.isEmpty()) return;
    // An opaque image filled with white: the chart's transparent parts would be lost in a BMP.
    QImage image(chart.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter is scoped so that it finishes before the image is saved.
        QCPPainter painter(&image);
        chart.toPainter(&painter, image.width(), image.height());
    }
    // When image.save returns false, WriteAtomically throws and no file is left.
    seriesexport::WriteAtomically(name, [&image](QIODevice& file) { return image.save(&file, "BMP"); });
}
