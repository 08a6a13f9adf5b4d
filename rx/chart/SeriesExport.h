#pragma once
// Export of a chart series' points as text, written from the series' own storage (every point,
// not what the plot was handed), streamed in blocks so that memory stays flat however long the
// series. One line per point, each ended by CR LF: "n, y" for a Y-T series (n counted from 1),
// "x, y" for an X-Y series; every value rounded to single precision and written with six
// decimals and a point, whatever the user's locale. A file is complete or untouched: it is
// written beside its final name and takes that name only once every byte is on disk.
//
// Threads: user-interface thread only (it reads the series' storage).

#include <QIODevice>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

struct ChartSeries;

namespace seriesexport {

// A file that could not be written; what() names the file and the system's reason.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The chosen name, with extension (".txt", ".bmp") appended unless its last four characters
// already are that extension in any letter case.
QString WithExtension(const QString& chosen, const QString& extension);

// Appends one line ("%d, %f" or "%f, %f" of the values rounded to single precision, CR LF).
void AppendYtLine(std::string& out, uint64_t number, double y);
void AppendXyLine(std::string& out, double x, double y);

// Writes path completely or not at all: write fills the device and gives false on failure.
// Throws ExportError (nothing is left under path nor beside it) when any step fails.
void WriteAtomically(const QString& path, const std::function<bool(QIODevice&)>& write);

// The lines of every point of the series (Y-T or X-Y by its kind) into path, through
// WriteAtomically. An empty series gives an empty file.
void WriteSeriesData(const QString& path, const ChartSeries& series);

}  // namespace seriesexport
