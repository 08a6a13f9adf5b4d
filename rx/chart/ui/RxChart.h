#pragma once
// One chart of a chart page: the plot, its tool strip, its legend with a check box per series,
// and its ChartCore (series records and their points). Feeding only changes the core and notes
// the change; a single-shot timer then redraws at most about 15 times a second, handing the plot
// a min/max-decimated view of the visible range (Y-T) or a thinned path with arrow heads on its
// newest segments (X-Y). A hidden chart is redrawn when it is shown.
//
// Keyboard: "+" and "-" zoom in and out around the centre (as the zoom rectangle does), Home or
// Escape undoes the zoom, 1 to 9 hide and show the series of that legend entry.
//
// Threads: user-interface thread only.

#include <QColor>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "ChartCore.h"
#include "RedrawSpacer.h"
#include "YtColumns.h"
#include "qcustomplot.h"

struct TRxChartInfo;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

class RxChart : public QCustomPlot {
    Q_OBJECT
public:
    RxChart(bool isXY, const QString& name, QWidget* parent = nullptr);
    ~RxChart() override;

    ChartCore& Core() { return core_; }
    const ChartCore& Core() const { return core_; }
    // The chart's record (held by its page's Charts list).
    TRxChartInfo* Info = nullptr;

    // The settings every chart gets: no 3D, one legend entry per series with its check box
    // above the plot, the background gradient.
    void ApplyChartLook();
    // The seven controls of the tool strip, named after the chart.
    void CreateChartToolStrip();
    // The rectangle zoom sets ZoomMark 1; a double click (or Home) restores automatic scaling
    // and sets it 0.
    void AttachZoomEvents();

    // Series, through the core so that both stay in step. Each gives the problems of the
    // series' record (see ChartCore::Compile). After any change the feeding index must be
    // rebuilt by the page host.
    QStringList AddSeries(std::unique_ptr<TSeriesInfo> record, uint32_t color);
    QStringList AddSeries(std::unique_ptr<TArrowSeriesInfo> record, uint32_t color);
    // The record of series i was edited: parse it again, new title and colour.
    QStringList SeriesEdited(size_t index, uint32_t color);
    void RemoveSeries(size_t index);
    // Toggles a series' visibility as its legend check box does.
    void SetSeriesVisible(size_t index, bool visible);
    // " " with size 22 on the top axis while the chart has no series.
    void UpdateTopAxisTitle();
    // " " with size 22 on the top axis, also over series (a chart the page editor saved).
    void ShowBlankTopTitle();

    void SetGradientEnd(const QColor& color);
    // The chart's own background at a height within it: its gradient runs from GradientTop at the
    // top to the look's colour at the bottom.
    QColor BackgroundAt(int y) const;
    // The top of the gradient for a look's colour: white, or for a dark colour the lightest tint
    // of it on which white text still reads.
    static QColor GradientTop(const QColor& end);
    // The colour of the axes' numbers, titles and lines: it reads over the whole gradient.
    QColor AxisInk() const;
    // The height of the tool strip's row: every caption and field of the strip stands in it, and
    // the legend's row starts below it.
    static constexpr int kToolStripHeight = 60;

    // The port counts as open for the tool strip's handlers (set by the host).
    std::function<bool()> PortOpen;

    // The charts that redraw together share one spacer (the host's, which outlives them); a
    // chart given none spaces only its own redraws.
    void SetRedrawSpacer(RedrawSpacer& spacer) { spacer_ = &spacer; }
    // The core changed: one redraw follows within the coalescing interval.
    void NoteChanged();
    // The redraw itself (also called by tests).
    void Refresh();
    bool RefreshPending() const { return refreshTimer_.isActive() || pendingWhileHidden_; }

    // The tool strip's handlers.
    void BtnClearClick();
    void DisplayModeCheckBoxClick();
    void OnChartDispModeWidthChanged();

    QCPGraph* Graph(size_t index) const;
    QCPCurve* Curve(size_t index) const;
    // Arrow heads shown for series i.
    int ArrowHeads(size_t index) const;

    static constexpr int kRefreshIntervalMs = 66;
    // Arrow heads on the newest segments of an X-Y series (every segment when fewer).
    static constexpr int kArrowHeads = 16;
    // Points of an X-Y path handed to the plot at most.
    static constexpr size_t kMaxPathPoints = 20000;

signals:
    void ConfigClicked();
    void SaveDataClicked();
    void SavePicClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Plot {
        QCPAbstractPlottable* plottable = nullptr;
        std::vector<QCPItemLine*> heads;
    };
    void AddPlottable(size_t index);
    void StyleSeries(size_t index);
    void UpdateZoomMarkTag();
    void ZoomBy(double factor);
    void DrawYT(size_t index, double xLo, double xHi, int columns);
    void DrawXY(size_t index);
    void OnRefreshTimer();
    // The strip's captions stand on the chart's background, not on a window: their ink is
    // chosen against the part of the gradient behind them.
    void InkCaptions();
    void InkAxes();

    ChartCore core_;
    std::vector<Plot> plots_;
    QTimer refreshTimer_;
    RedrawSpacer ownSpacer_;
    RedrawSpacer* spacer_ = &ownSpacer_;
    std::vector<PlotPoint> plotPoints_;  // reused by every Y-T redraw
    bool pendingWhileHidden_ = false;
    bool legendPress_ = false;
    QColor gradientEnd_ = QColor(Qt::white);
    QColor gradientTop_ = QColor(Qt::white);
    QCheckBox* displayModeCheck_ = nullptr;
    QLabel* widthLabel_ = nullptr;
    QSpinBox* displayWidthEdit_ = nullptr;
};

// The colour a stored Color text names (the decimal of r | g << 8 | b << 16); kNoColor for an
// empty text; nullopt for a text that is not such a number.
std::optional<uint32_t> ParseSeriesColor(const QString& text);
// The 16 standard colours in their stored form.
const std::array<uint32_t, 16>& StandardSeriesColors();
