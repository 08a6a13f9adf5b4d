// Export of a chart: the series' text files written from the point storage (without a display),
// and "保存数据" / "保存图片" of a real chart's tool strip through the scripted save dialog.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <clocale>
#include <memory>

#include "ChartCore.h"
#include "ChartDatabase.h"
#include "ChartExport.h"
#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "RxArea.h"
#include "RxChart.h"
#include "RxChartPages.h"
#include "RxHandOver.h"
#include "ScriptedPrompter.h"
#include "SeriesExport.h"

namespace {

// Reads a whole file so its bytes can be compared. A failed open is recorded as a non-fatal
// expectation that names the path, and the function still returns whatever readAll gives, so the
// caller's comparison fails too.
QByteArray Contents(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Builds a Y-T series outside any chart. Setting the yt record marks it as Y-T for the writer, and
// the values go into ytPoints in order, so the n-th value becomes line n of the written file.
ChartSeries YtSeries(std::initializer_list<double> values) {
    ChartSeries series;
    series.yt = std::make_unique<TSeriesInfo>();
    for (double v : values)
        series.ytPoints.Append(v);
    return series;
}

// Each case pairs the name chosen in the dialog with the export's extension. The extension is
// appended unless the name already ends in it, compared without case: "data.TXT" and "chart.Bmp"
// stay as they are. Only the very end counts, so "data.txt.bak" becomes "data.txt.bak.txt". A name
// that merely equals the extension without a dot, "bmp", becomes "bmp.bmp".
TEST(SeriesExport, NamesGetTheirExtensionUnlessTheyEndInItInAnyCase) {
    const struct {
        const char* chosen;
        const char* extension;
        const char* written;
    } cases[] = {
        {"/d/data.TXT", ".txt", "/d/data.TXT"},
        {"/d/data", ".txt", "/d/data.txt"},
        {"/d/data.txt.bak", ".txt", "/d/data.txt.bak.txt"},
        {"/d/a.txt", ".txt", "/d/a.txt"},
        {"/d/chart.Bmp", ".bmp", "/d/chart.Bmp"},
        {"/d/chart.txt", ".bmp", "/d/chart.txt.bmp"},
        {"/d/bmp", ".bmp", "/d/bmp.bmp"},
    };
    // The chosen name is streamed into a failing expectation so the failing case can be
    // identified.
    for (const auto& c : cases)
        EXPECT_EQ(seriesexport::WithExtension(QString::fromUtf8(c.chosen), QString::fromUtf8(c.extension)),
                  QString::fromUtf8(c.written))
            << c.chosen;
}

// A Y-T line is "index, value" with a 1-based index, six decimals and CR LF. Values pass through
// single precision: 16777217 (2^24 + 1) has no float and comes out as 16777216. ±1e300 comes out
// as the largest finite float rather than infinity. -0.0000004 keeps its sign as "-0.000000". An
// empty series gives an empty file, not a missing one.
TEST(SeriesExport, LinesHoldEveryPointRoundedToSinglePrecisionWithCrLf) {
    const struct {
        const char* name;
        std::initializer_list<double> values;
        const char* text;
    } cases[] = {
        {"points 1, 2, 3", {1, 2, 3}, "1, 1.000000\r\n2, 2.000000\r\n3, 3.000000\r\n"},
        {"2^24 + 1 in single precision", {16777217}, "1, 16777216.000000\r\n"},
        {"fractions and signs",
         {0.1, -2.5, 1e-7, -0.0000004},
         "1, 0.100000\r\n2, -2.500000\r\n3, 0.000000\r\n4, -0.000000\r\n"},
        {"beyond single precision",
         {1e300, -1e300},
         "1, 340282346638528859811704183484516925440.000000\r\n2, "
         "-340282346638528859811704183484516925440.000000\r\n"},
        {"an empty series", {}, ""},
    };
    // One temporary folder serves every case, and each case rewrites the same s.txt. The
    // comparison therefore also shows that a shorter text replaces a longer one instead of being
    // written over its start.
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("s.txt"));
        seriesexport::WriteSeriesData(path, YtSeries(c.values));
        EXPECT_EQ(Contents(path), QByteArray(c.text));
    }

    // The arrow record makes this an X-Y series. Its lines carry x and y, each with six decimals
    // and no index, and y is rounded to single precision as in Y-T.
    ChartSeries arrows;
    arrows.arrow = std::make_unique<TArrowSeriesInfo>();
    arrows.xyPoints.Append(12, 34);
    arrows.xyPoints.Append(-3, 16777217);
    const QString path = dir.filePath(QStringLiteral("xy.txt"));
    seriesexport::WriteSeriesData(path, arrows);
    EXPECT_EQ(Contents(path), QByteArray("12.000000, 34.000000\r\n-3.000000, 16777216.000000\r\n"));
}

// Both the process-wide Qt default locale and the C locale are switched to German, which writes a
// decimal comma. The expected text still uses points, so the writer must format independently of
// both.
TEST(SeriesExport, LinesKeepTheirPointUnderALocaleWithADecimalComma) {
    const QLocale before;
    // The string from setlocale is copied because the next setlocale call may overwrite the
    // storage it points to.
    const std::string cBefore = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("de.txt"));
    seriesexport::WriteSeriesData(path, YtSeries({1234.5, -0.25}));
    // Both locales are restored before the expectation, so a failed comparison does not leave
    // German formatting for later tests in the same process.
    QLocale::setDefault(before);
    std::setlocale(LC_ALL, cBefore.c_str());
    EXPECT_EQ(Contents(path), QByteArray("1, 1234.500000\r\n2, -0.250000\r\n"));
}

// WriteAtomically takes the target and a writer callback. A callback that writes part of the text
// and returns false must raise ExportError and leave the old content untouched. The folder listing
// includes hidden files, so no temporary file, dotted or not, may remain beside data.txt.
TEST(SeriesExport, AFailedWriteLeavesTheOldFileAndNoTemporaryBehind) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.txt"));
    {
        // The enclosing block closes the file when it ends, so "old" is on disk before the export
        // starts.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
    }
    EXPECT_THROW(seriesexport::WriteAtomically(path,
                                               [](QIODevice& file) {
                                                   file.write("half of it");
                                                   return false;
                                               }),
                 seriesexport::ExportError);
    EXPECT_EQ(Contents(path), QByteArray("old\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data.txt"});

    // A folder that does not exist: the error names the file, nothing is created.
    const QString missing = dir.filePath(QStringLiteral("missing/data.txt"));
    // try/catch is used instead of EXPECT_THROW so the message can be checked: it must begin with
    // the path exactly as given. Afterwards the file must not exist.
    try {
        seriesexport::WriteSeriesData(missing, YtSeries({1}));
        ADD_FAILURE() << "no error";
    } catch (const seriesexport::ExportError& e) {
        EXPECT_TRUE(QString::fromLocal8Bit(e.what()).startsWith(missing)) << e.what();
    }
    EXPECT_FALSE(QFile::exists(missing));
}

// A chart page built from the database with one chart of three series, as the user sees it.
class ChartExportTest : public ::testing::Test {
protected:
    // ASSERT inside SetUp ends the test when the database cannot open. db points into data, which
    // lives as long as the fixture.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(data.Open(&error)) << error.toStdString();
        db = &data.Db();
    }

    // Stores one page holding one chart of the given type and seriesCount series, all on
    // identifier 00000321 with item "1" and no color. Only then is the area built from the
    // database, so BuildRxPages reads these rows. The area is resized before it is shown, and
    // chart_ is the first chart of the built pages.
    void Build(const QString& chartType, int seriesCount) {
        const int64_t page = data.AddPage(QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("1"), 1);
        ChartDatabase::Chart c;
        c.type = chartType;
        const int64_t chart = data.AddChart(page, c);
        for (int i = 0; i < seriesCount; ++i) {
            ChartDatabase::Series series;
            series.name = QStringLiteral("S%1").arg(i);
            series.xid = series.yid = QStringLiteral("00000321");
            series.yItem = QStringLiteral("1");
            series.color = QString();
            data.AddSeries(page, chart, series);
        }
        area = std::make_unique<RxArea>(handOver, pending, prompter);
        area->resize(640, 480);
        area->BuildRxPages(*db, nullptr);
        area->show();
        area->PageControl()->setCurrentIndex(1);
        chart_ = area->ChartPages().Charts().at(0);
    }

    // Points straight into the storage that the feeding fills.
    void AddYt(size_t series, std::initializer_list<double> values) {
        // series must be an index below the count given to Build. These points bypass the feeding
        // and go straight into the stored points the export reads.
        for (double v : values)
            chart_->Core().Series(series).ytPoints.Append(v);
    }

    // A button is looked up as the chart's object name followed by the suffix. ASSERT in a void
    // helper only leaves the helper, so the caller's later expectations then fail on their own.
    void Click(const char* button) {
        auto* found = chart_->findChild<QPushButton*>(chart_->objectName() + QLatin1String(button));
        ASSERT_TRUE(found) << button;
        found->click();
    }

    // Every name resolves through the database's FilePath, so the written files share one folder
    // and can be counted there.
    QString Path(const char* name) const { return data.FilePath(QString::fromUtf8(name)); }

    ChartDatabase data;
    ConfigDatabase* db = nullptr;
    RxHandOver handOver;
    int32_t pending = 0;
    ScriptedPrompter prompter;
    std::unique_ptr<RxArea> area;
    RxChart* chart_ = nullptr;
};

// One save dialog is shown per series in order, titled with the 1-based series number and using
// the data filter. "first" gains ".txt", while "third.TXT" keeps its case. The empty second answer
// cancels series 2 only, and series 3 is still offered. The count of two files confirms the
// cancelled series wrote nothing.
TEST_F(ChartExportTest, EachSeriesGetsItsTitledDialogAndACancelledOneStillOffersTheNext) {
    Build(QStringLiteral("Y-T"), 3);
    AddYt(0, {1, 2, 3});
    AddYt(2, {250});
    prompter.saveFileAnswers = {Path("first"), QString(), Path("third.TXT")};
    Click("BtnSaveData");

    ASSERT_EQ(prompter.shown.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(prompter.shown[i].kind, ScriptedPrompter::Kind::SaveFileName);
        EXPECT_EQ(prompter.shown[i].title, QStringLiteral("保存第%1条曲线的数据").arg(i + 1));
        EXPECT_EQ(prompter.shown[i].text, ChartExport::kDataFilter);
    }
    EXPECT_EQ(Contents(Path("first.txt")), QByteArray("1, 1.000000\r\n2, 2.000000\r\n3, 3.000000\r\n"));
    EXPECT_EQ(Contents(Path("third.TXT")), QByteArray("1, 250.000000\r\n"));
    EXPECT_EQ(QDir(data.FilePath(QString()))
                  .entryList({QStringLiteral("*.txt"), QStringLiteral("*.TXT")}, QDir::Files)
                  .size(),
              2);

    // After "清空" every file is empty.
    chart_->BtnClearClick();
    prompter.shown.clear();
    prompter.saveFileAnswers = {Path("e1"), Path("e2"), Path("e3")};
    Click("BtnSaveData");
    for (const char* name : {"e1.txt", "e2.txt", "e3.txt"})
        EXPECT_EQ(Contents(Path(name)), QByteArray()) << name;
}

TEST_F(ChartExportTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
    Build(QStringLiteral("Y-T"), 1);
    AddYt(0, {7});
    {
        QFile old(Path("data.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The name typed without its extension is asked about under the name that is written.
    prompter.saveFileAnswers = {Path("data")};
    prompter.questionAnswers = {false};
    // The replace question is the second prompt. Answering no leaves "old" intact and writes
    // nothing else.
    Click("BtnSaveData");
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].kind, ScriptedPrompter::Kind::Question);
    EXPECT_TRUE(prompter.shown[1].text.contains(Path("data.txt")));
    EXPECT_EQ(Contents(Path("data.txt")), QByteArray("old"));

    // The same answers with a yes replace the file with the single point of the series.
    prompter.saveFileAnswers = {Path("data")};
    prompter.questionAnswers = {true};
    Click("BtnSaveData");
    EXPECT_EQ(Contents(Path("data.txt")), QByteArray("1, 7.000000\r\n"));
}

// The first answer points into a folder that does not exist. The error report is the second and
// last prompt, and its detail names the path with ".txt" appended. The dialogs for the remaining
// two series never appear, so b.txt is never created.
TEST_F(ChartExportTest, AnUnwritableFileIsReportedAndTheRemainingSeriesAreNotOffered) {
    Build(QStringLiteral("Y-T"), 3);
    AddYt(0, {1});
    prompter.saveFileAnswers = {Path("missing/data"), Path("b"), Path("c")};
    Click("BtnSaveData");
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].kind, ScriptedPrompter::Kind::ErrorReport);
    EXPECT_TRUE(prompter.shown[1].detail.contains(Path("missing/data.txt")));
    EXPECT_FALSE(QFile::exists(Path("b.txt")));
    EXPECT_FALSE(QFile::exists(Path("missing/data.txt")));
}

// An X-Y chart with one arrow point. The picture button asks exactly once, using the picture
// filter, and "chart" gains ".bmp". The saved bitmap must have the chart widget's size and no
// alpha channel.
TEST_F(ChartExportTest, ThePictureIsABmpOfTheChartsSizeUnderTheDialogsLastTitle) {
    Build(QStringLiteral("X-Y"), 1);
    chart_->Core().Series(0).xyPoints.Append(5, 9);
    prompter.saveFileAnswers = {Path("chart")};
    Click("BtnSavePic");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, QString());  // the system's default title before any export
    EXPECT_EQ(prompter.shown[0].text, ChartExport::kPictureFilter);
    QImage picture;
    ASSERT_TRUE(picture.load(Path("chart.bmp"), "BMP"));
    EXPECT_EQ(picture.size(), chart_->size());
    EXPECT_FALSE(picture.hasAlphaChannel());

    // After a data export the dialog keeps that export's title.
    prompter.shown.clear();
    // Two answers are queued. The data dialog of the single series takes the first, and the
    // picture dialog takes the second, keeping its upper-case ".BMP".
    prompter.saveFileAnswers = {Path("xy"), Path("chart.BMP")};
    Click("BtnSaveData");
    EXPECT_EQ(Contents(Path("xy.txt")), QByteArray("5.000000, 9.000000\r\n"));
    Click("BtnSavePic");
    ASSERT_EQ(prompter.shown.size(), 2u);
    // The picture dialog now carries the title the data dialog last set.
    EXPECT_EQ(prompter.shown[1].title, QStringLiteral("保存第1条曲线的数据"));
    EXPECT_TRUE(QImage(Path("chart.BMP"), "BMP").size() == chart_->size());
}

}  // namespace
