#include "SeriesExport.h"

#include <QSaveFile>
#include <charconv>
#include <cmath>
#include <limits>

#include "ChartCore.h"

namespace seriesexport {
namespace {

// Bytes gathered before each write: large enough that the system calls cost nothing, small
// enough that memory stays flat.
constexpr size_t kBlock = size_t(1) << 20;

// The value rounded to single precision, as "%f" writes it. Single precision has no room for
// values beyond its range: they are written as its largest value, so every line stays made of
// digits, a minus sign and a point (as does a value that is not a number, written as 0).
void AppendReal(std::string& out, double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (std::isnan(value)) value = 0;
    if (value > kMax) value = kMax;
    if (value < -kMax) value = -kMax;
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, double(float(value)), std::chars_format::fixed, 6);
    out.append(text, result.ptr);
}

}  // namespace

QString WithExtension(const QString& chosen, const QString& extension) {
    if (chosen.right(4).compare(extension, Qt::CaseInsensitive) == 0) return chosen;
    return chosen + extension;
}

void AppendYtLine(std::string& out, uint64_t number, double y) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, number);
    out.append(text, result.ptr);
    out += ", ";
    AppendReal(out, y);
    out += "\r\n";
}

void AppendXyLine(std::string& out, double x, double y) {
    AppendReal(out, x);
    out += ", ";
    AppendReal(out, y);
    out += "\r\n";
}

void WriteAtomically(const QString& path, const std::function<bool(QIODevice&)>& write) {
    QSaveFile file(path);
    auto fail = [&](const QString& reason) {
        file.cancelWriting();
        throw ExportError((path + QStringLiteral(": ") + reason).toLocal8Bit().toStdString());
    };
    if (!file.open(QIODevice::WriteOnly)) fail(file.errorString());
    if (!write(file)) fail(file.errorString());
    if (!file.commit()) fail(file.errorString());
}

void WriteSeriesData(const QString& path, const ChartSeries& series) {
    WriteAtomically(path, [&series](QIODevice& file) {
        std::string block;
        block.reserve(kBlock + 128);
        bool ok = true;
        auto flush = [&] {
            if (ok && !block.empty())
                ok = file.write(block.data(), qint64(block.size())) == qint64(block.size());
            block.clear();
        };
        if (series.arrow) {
            series.xyPoints.ForEach([&](float x, float y) {
                if (!ok) return;
                AppendXyLine(block, x, y);
                if (block.size() >= kBlock) flush();
            });
        } else {
            series.ytPoints.ForEach([&](uint64_t index, double y) {
                if (!ok) return;
                AppendYtLine(block, index + 1, y);
                if (block.size() >= kBlock) flush();
            });
        }
        flush();
        return ok;
    });
}

}  // namespace seriesexport
