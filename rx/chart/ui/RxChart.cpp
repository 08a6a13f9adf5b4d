#include "RxChart.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

#include "ChartAccessible.h"
#include "Contrast.h"

namespace {

QColor FromStored(uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// A legend entry that draws a check box from its series' visibility in front of the usual
// icon and title; a click on it toggles the series.
class CheckLegendItem : public QCPPlottableLegendItem {
public:
    static constexpr int kBox = 12;
    CheckLegendItem(QCPLegend* legend, QCPAbstractPlottable* plottable)
        : QCPPlottableLegendItem(legend, plottable) {
        QMargins m = margins();
        m.setLeft(m.left() + kBox + 4);
        setMargins(m);
    }

protected:
    void draw(QCPPainter* painter) override {
        QCPPlottableLegendItem::draw(painter);
        const QRect outer = outerRect();
        const QRect box(outer.left() + 3, outer.center().y() - kBox / 2, kBox, kBox);
        painter->setPen(QPen(Qt::black));
        painter->setBrush(Qt::white);
        painter->drawRect(box);
        if (mPlottable->visible()) {
            QPen tick(Qt::black);
            tick.setWidthF(2);
            painter->setPen(tick);
            painter->drawLine(QPointF(box.left() + 2.5, box.center().y()),
                              QPointF(box.left() + kBox / 2.0 - 1, box.bottom() - 2.5));
            painter->drawLine(QPointF(box.left() + kBox / 2.0 - 1, box.bottom() - 2.5),
                              QPointF(box.right() - 2, box.top() + 2.5));
        }
    }
};

// The most legend entries per row that fit in width: a column is as wide as its widest entry,
// so every title is shown whole and the entries go on as many rows as they need.
int LegendColumnsFitting(const QCPLegend& legend, int width) {
    // The grid's cells in order; the empty cells of its last row are no entries.
    std::vector<int> widths;
    for (int i = 0; i < legend.itemCount(); ++i)
        if (const QCPLayoutElement* item = legend.item(i))
            widths.push_back(item->minimumOuterSizeHint().width());
    const int count = int(widths.size());
    const QMargins m = legend.margins();
    for (int columns = count; columns > 1; --columns) {
        int used = m.left() + m.right() + legend.columnSpacing() * (columns - 1);
        for (int c = 0; c < columns; ++c) {
            int widest = 0;
            for (int i = c; i < count; i += columns)
                widest = std::max(widest, widths[size_t(i)]);
            used += widest;
        }
        if (used <= width) return columns;
    }
    return 1;
}

}  // namespace

const std::array<uint32_t, 16>& StandardSeriesColors() {
    // Black, maroon, green, olive, navy, purple, teal, grey, silver, red, lime, yellow, blue,
    // fuchsia, aqua, white.
    static const std::array<uint32_t, 16> colors = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
        0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    return colors;
}

std::optional<uint32_t> ParseSeriesColor(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return ChartSeries::kNoColor;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok || v < 0 || v > 0xFFFFFF) return std::nullopt;
    return uint32_t(v);
}

RxChart::RxChart(bool isXY, const QString& name, QWidget* parent) : QCustomPlot(parent), core_(isXY) {
    // Before anything (naming included) makes the chart's accessible interface.
    InstallChartAccessible();
    setObjectName(name);
    setAccessibleName(name);
    setFocusPolicy(Qt::StrongFocus);
    setAutoAddPlottableToLegend(false);
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(kRefreshIntervalMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &RxChart::OnRefreshTimer);
    // The plot never samples on its own: it is handed at most two points per pixel column.
    setPlottingHint(QCP::phCacheLabels, true);
}

RxChart::~RxChart() = default;

void RxChart::ApplyChartLook() {
    // The tool strip sits at the top of the chart; the legend has its own row below it, the
    // plot below the legend.
    if (plotLayout()->rowCount() == 1) {
        auto* strip = new QCPLayoutGrid;
        plotLayout()->insertRow(0);
        plotLayout()->addElement(0, 0, strip);
        strip->setMinimumSize(0, kToolStripHeight);
        // An empty grid's own maximum width is 0, and a layout column is as narrow as its
        // narrowest row's maximum: the strip's width is set, not left to its contents.
        strip->setMaximumSize(QWIDGETSIZE_MAX - 1, kToolStripHeight);
        plotLayout()->insertRow(1);
        auto* legendGrid = new QCPLayoutGrid;
        plotLayout()->addElement(1, 0, legendGrid);
        legend->setVisible(true);
        legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
        legend->setBrush(QBrush(QColor(255, 255, 255, 200)));
        // The legend leaves the grid it came with (inside the axis rect) for its own row.
        if (axisRect()->insetLayout()->elementCount() > 0) axisRect()->insetLayout()->take(legend);
        legendGrid->addElement(0, 0, legend);
        legendGrid->setMargins(QMargins(4, 0, 4, 0));
        // A legend's maximum width is its entries' width: an empty element beside it takes the
        // rest of the row, so the plot below keeps the chart's whole width.
        legendGrid->addElement(0, 1, new QCPLayoutElement(this));
        legendGrid->setColumnStretchFactor(0, 0.001);
        plotLayout()->setRowStretchFactor(0, 0.001);
        plotLayout()->setRowStretchFactor(1, 0.001);
        plotLayout()->simplify();
        // Before each layout the legend takes as many rows as its titles need at the chart's
        // width; a chart without series shows no legend at all.
        connect(this, &QCustomPlot::beforeReplot, this, [this, legendGrid] {
            legend->setVisible(!plots_.empty());
            const QMargins m = legendGrid->margins();
            const int columns = LegendColumnsFitting(*legend, viewport().width() - m.left() - m.right());
            if (columns != legend->wrap()) {
                legend->setWrap(columns);
                legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
            }
        });
    }
    SetGradientEnd(gradientEnd_);
    xAxis->setRange(0, 1);
    yAxis->setRange(0, 1);
    UpdateTopAxisTitle();
}

namespace {

QColor Mix(const QColor& from, const QColor& to, double t) {
    auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

}  // namespace

QColor RxChart::GradientTop(const QColor& end) {
    const QColor white(Qt::white);
    if (contrast::Ratio(end, Qt::black) >= contrast::kReadable) return white;
    // A dark look: white from top to bottom would leave no ink that reads over the whole left
    // axis. The gradient starts at the lightest tint of the look's colour on which white still
    // reads, so white ink serves the whole chart.
    double dark = 1.0, light = 0.0;
    for (int i = 0; i < 20; ++i) {
        const double t = (dark + light) / 2;
        (contrast::Ratio(Mix(white, end, t), white) >= contrast::kReadable ? dark : light) = t;
    }
    return Mix(white, end, dark);
}

void RxChart::SetGradientEnd(const QColor& color) {
    gradientEnd_ = color.toRgb();
    gradientTop_ = GradientTop(gradientEnd_);
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, gradientTop_);
    gradient.setColorAt(1, gradientEnd_);
    setBackground(QBrush(gradient));
    InkAxes();
    InkCaptions();
    replot(rpQueuedReplot);
}

QColor RxChart::BackgroundAt(int y) const {
    const double t = height() > 1 ? std::clamp(double(y) / (height() - 1), 0.0, 1.0) : 0.0;
    return Mix(gradientTop_, gradientEnd_, t);
}

QColor RxChart::AxisInk() const {
    return contrast::ReadableOn({gradientTop_, gradientEnd_}, Qt::black);
}

void RxChart::InkAxes() {
    // Numbers, titles and axis lines stand on the gradient from top to bottom.
    const QColor ink = AxisInk();
    for (QCPAxis* axis : {xAxis, yAxis, xAxis2, yAxis2}) {
        axis->setLabelColor(ink);
        axis->setTickLabelColor(ink);
        // The top axis of a chart without series draws no line (ShowBlankTopTitle).
        for (auto [get, set] : {std::pair{&QCPAxis::basePen, &QCPAxis::setBasePen},
                                std::pair{&QCPAxis::tickPen, &QCPAxis::setTickPen},
                                std::pair{&QCPAxis::subTickPen, &QCPAxis::setSubTickPen}}) {
            QPen pen = (axis->*get)();
            if (pen.style() == Qt::NoPen) continue;
            pen.setColor(ink);
            (axis->*set)(pen);
        }
    }
}

void RxChart::InkCaptions() {
    for (QWidget* caption : {static_cast<QWidget*>(displayModeCheck_), static_cast<QWidget*>(widthLabel_)}) {
        if (!caption) continue;
        const QRect r = caption->geometry();
        // The look's own ink where it reads over the whole caption, else black or white.
        const QColor ink = contrast::ReadableOn({BackgroundAt(r.top()), BackgroundAt(r.bottom())},
                                                QApplication::palette().color(QPalette::WindowText));
        QPalette palette = caption->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::WindowText, ink);
        caption->setPalette(palette);
    }
}

void RxChart::resizeEvent(QResizeEvent* event) {
    QCustomPlot::resizeEvent(event);
    // The gradient stretches over the new height.
    InkCaptions();
}

void RxChart::UpdateTopAxisTitle() {
    if (core_.SeriesCount() == 0) {
        ShowBlankTopTitle();
    } else {
        xAxis2->setLabel(QString());
        xAxis2->setVisible(false);
    }
}

void RxChart::ShowBlankTopTitle() {
    QCPAxis* top = xAxis2;
    top->setVisible(true);
    top->setTicks(false);
    top->setTickLabels(false);
    top->setBasePen(Qt::NoPen);
    QFont f = top->labelFont();
    f.setPointSize(22);
    top->setLabelFont(f);
    top->setLabel(QStringLiteral(" "));
}

void RxChart::CreateChartToolStrip() {
    const QString n = objectName();
    auto button = [&](const char* caption, const char* suffix, int left, int width) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(n + QLatin1String(suffix));
        b->setGeometry(left, 2, width, 25);
        b->show();
        return b;
    };
    connect(button("设置", "BtnConfig", 2, 40), &QPushButton::clicked, this, &RxChart::ConfigClicked);
    connect(button("清空", "BtnClear", 44, 40), &QPushButton::clicked, this, &RxChart::BtnClearClick);
    connect(button("保存数据", "BtnSaveData", 86, 60), &QPushButton::clicked, this,
            &RxChart::SaveDataClicked);
    connect(button("保存图片", "BtnSavePic", 148, 60), &QPushButton::clicked, this, &RxChart::SavePicClicked);

    displayModeCheck_ = new QCheckBox(QStringLiteral("滚动显示"), this);
    displayModeCheck_->setObjectName(n + QStringLiteral("DisplayModeCheckBox"));
    displayModeCheck_->setGeometry(2, 31, 70, 25);
    displayModeCheck_->setAttribute(Qt::WA_TranslucentBackground);
    displayModeCheck_->setAutoFillBackground(false);
    connect(displayModeCheck_, &QCheckBox::clicked, this, &RxChart::DisplayModeCheckBoxClick);
    displayModeCheck_->show();
    UpdateZoomMarkTag();

    auto* label = new QLabel(QStringLiteral("显示宽度"), this);
    widthLabel_ = label;
    label->setObjectName(n + QStringLiteral("DisplayModeWidthLabel"));
    label->setGeometry(75, 32, 50, 25);
    label->setAutoFillBackground(false);
    label->show();

    displayWidthEdit_ = new QSpinBox(this);
    displayWidthEdit_->setObjectName(n + QStringLiteral("DisplayModeWidthEdit"));
    displayWidthEdit_->setGeometry(130, 30, 60, 25);
    // The range first: a default maximum of 99 would turn 100 into 99. Negative widths are allowed.
    displayWidthEdit_->setRange(-999999999, 999999999);
    displayWidthEdit_->setValue(100);
    displayWidthEdit_->setAccessibleName(QStringLiteral("显示宽度"));
    label->setBuddy(displayWidthEdit_);
    connect(displayWidthEdit_, &QSpinBox::valueChanged, this, &RxChart::OnChartDispModeWidthChanged);
    displayWidthEdit_->show();
    InkCaptions();
}

void RxChart::AttachZoomEvents() {
    setSelectionRectMode(QCP::srmZoom);
    connect(selectionRect(), &QCPSelectionRect::accepted, this, [this](const QRect&, QMouseEvent*) {
        // The plot has applied the rectangle by now.
        core_.Zoomed(xAxis->range().lower, xAxis->range().upper, yAxis->range().lower, yAxis->range().upper);
        UpdateZoomMarkTag();
        NoteChanged();
    });
}

void RxChart::UpdateZoomMarkTag() {
    if (displayModeCheck_) displayModeCheck_->setProperty("ZoomMark", core_.ZoomMark());
}

QStringList RxChart::AddSeries(std::unique_ptr<TSeriesInfo> record, uint32_t color) {
    core_.AddSeries(std::move(record), color);
    AddPlottable(core_.SeriesCount() - 1);
    return core_.Compile(core_.SeriesCount() - 1);
}

QStringList RxChart::AddSeries(std::unique_ptr<TArrowSeriesInfo> record, uint32_t color) {
    core_.AddSeries(std::move(record), color);
    AddPlottable(core_.SeriesCount() - 1);
    return core_.Compile(core_.SeriesCount() - 1);
}

void RxChart::AddPlottable(size_t index) {
    Plot plot;
    if (core_.IsXY()) {
        auto* curve = new QCPCurve(xAxis, yAxis);
        plot.plottable = curve;
    } else {
        auto* graph = addGraph();
        graph->setAdaptiveSampling(false);
        plot.plottable = graph;
    }
    plots_.push_back(plot);
    legend->addItem(new CheckLegendItem(legend, plot.plottable));
    StyleSeries(index);
    UpdateTopAxisTitle();
    NoteChanged();
}

void RxChart::StyleSeries(size_t index) {
    const ChartSeries& s = core_.Series(index);
    QCPAbstractPlottable* p = plots_[index].plottable;
    p->setName(s.Title());
    const auto& standard = StandardSeriesColors();
    const QColor color = s.color == ChartSeries::kNoColor
                             ? FromStored(standard[(index + 9) % standard.size()])  // red, lime, ... first
                             : FromStored(s.color);
    p->setPen(QPen(color, 1));
    p->setVisible(s.visible);
    for (QCPItemLine* head : plots_[index].heads)
        head->setPen(QPen(color, 1));
}

QStringList RxChart::SeriesEdited(size_t index, uint32_t color) {
    core_.Series(index).color = color;
    const QStringList problems = core_.Compile(index);
    StyleSeries(index);
    NoteChanged();
    return problems;
}

void RxChart::RemoveSeries(size_t index) {
    Plot& plot = plots_[index];
    for (QCPItemLine* head : plot.heads)
        removeItem(head);
    removePlottable(plot.plottable);  // takes its legend entry along
    plots_.erase(plots_.begin() + ptrdiff_t(index));
    core_.RemoveSeries(index);
    UpdateTopAxisTitle();
    NoteChanged();
}

void RxChart::SetSeriesVisible(size_t index, bool visible) {
    core_.Series(index).visible = visible;
    plots_[index].plottable->setVisible(visible);
    for (QCPItemLine* head : plots_[index].heads)
        head->setVisible(visible);
    core_.NoteChanged();
    NoteChanged();
}

QCPGraph* RxChart::Graph(size_t index) const {
    return qobject_cast<QCPGraph*>(plots_[index].plottable);
}

QCPCurve* RxChart::Curve(size_t index) const {
    return qobject_cast<QCPCurve*>(plots_[index].plottable);
}

int RxChart::ArrowHeads(size_t index) const {
    int n = 0;
    for (QCPItemLine* head : plots_[index].heads)
        n += head->visible() ? 1 : 0;
    return n;
}

void RxChart::BtnClearClick() {
    core_.Clear();
    NoteChanged();
}

void RxChart::DisplayModeCheckBoxClick() {
    core_.ScrollCheckClicked(displayModeCheck_->isChecked(), PortOpen && PortOpen());
    NoteChanged();
}

void RxChart::OnChartDispModeWidthChanged() {
    core_.DisplayWidthChanged(double(displayWidthEdit_->value()), PortOpen && PortOpen());
    NoteChanged();
}

void RxChart::NoteChanged() {
    if (!isVisible()) {
        pendingWhileHidden_ = true;
        return;
    }
    if (!refreshTimer_.isActive()) refreshTimer_.start(kRefreshIntervalMs);
}

void RxChart::showEvent(QShowEvent* event) {
    QCustomPlot::showEvent(event);
    if (pendingWhileHidden_) {
        pendingWhileHidden_ = false;
        NoteChanged();
    }
}

void RxChart::OnRefreshTimer() {
    if (spacer_->TooSoon()) {
        refreshTimer_.start(RedrawSpacer::kSpacingMs);
        return;
    }
    Refresh();
    spacer_->Redrawn();
}

void RxChart::Refresh() {
    refreshTimer_.stop();
    refreshTimer_.setInterval(kRefreshIntervalMs);
    pendingWhileHidden_ = false;
    core_.TakeChanged();
    const ChartCore::Axes& axes = core_.AxisRequest();
    // Automatic scaling from the running minima and maxima of the series shown.
    ValueRange xs, ys;
    for (size_t i = 0; i < core_.SeriesCount(); ++i) {
        const ChartSeries& s = core_.Series(i);
        if (!s.visible || s.PointCount() == 0) continue;
        if (core_.IsXY()) {
            xs.Add(s.xyPoints.XRange());
            ys.Add(s.xyPoints.YRange());
        } else {
            xs.Add(0);
            xs.Add(double(s.ytPoints.Size() - 1));
            ys.Add(s.ytPoints.All());
        }
    }
    auto fit = [this](QCPAxis* axis, const ValueRange& r) {
        // A chart whose last series went shows the axes of an empty chart again.
        if (r.Empty() && core_.SeriesCount() == 0) axis->setRange(0, 1);
        if (r.Empty()) return;
        if (r.min == r.max)
            axis->setRange(r.min - 1, r.max + 1);
        else
            axis->setRange(r.min, r.max);
    };
    if (axes.bottomAuto)
        fit(xAxis, xs);
    else
        xAxis->setRange(axes.bottomMin, axes.bottomMax);
    if (axes.leftAuto)
        fit(yAxis, ys);
    else
        yAxis->setRange(axes.leftMin, axes.leftMax);

    const int columns = std::max(1, axisRect()->width());
    for (size_t i = 0; i < core_.SeriesCount(); ++i) {
        if (!core_.Series(i).visible) continue;
        if (core_.IsXY())
            DrawXY(i);
        else
            DrawYT(i, xAxis->range().lower, xAxis->range().upper, columns);
    }
    replot();
}

void RxChart::DrawYT(size_t index, double xLo, double xHi, int columns) {
    YtColumns(core_.Series(index).ytPoints, xLo, xHi, columns, plotPoints_);
    QVector<QCPGraphData> points(qsizetype(plotPoints_.size()));
    for (size_t i = 0; i < plotPoints_.size(); ++i)
        points[qsizetype(i)] = QCPGraphData(plotPoints_[i].key, plotPoints_[i].value);
    static_cast<QCPGraph*>(plots_[index].plottable)->data()->set(points, true);
}

void RxChart::DrawXY(size_t index) {
    const ChartSeries& s = core_.Series(index);
    const XyStore& store = s.xyPoints;
    const uint64_t n = store.Size();
    QVector<QCPCurveData> points;
    if (n > 0) {
        // The path from (0, 0) through every arrow end, thinned to a fixed number of points; the
        // newest segments are always drawn in full.
        const uint64_t full = std::min<uint64_t>(n, kArrowHeads);
        const uint64_t older = n - full;
        const uint64_t stride = older > kMaxPathPoints ? (older + kMaxPathPoints - 1) / kMaxPathPoints : 1;
        points.reserve(int(std::min<uint64_t>(older / stride + full + 2, kMaxPathPoints + full + 2)));
        int t = 0;
        points.append(QCPCurveData(t++, 0, 0));
        for (uint64_t i = 0; i < older; i += stride) {
            const XyPoint p = store.At(i);
            points.append(QCPCurveData(t++, p.x, p.y));
        }
        for (uint64_t i = older; i < n; ++i) {
            const XyPoint p = store.At(i);
            points.append(QCPCurveData(t++, p.x, p.y));
        }
    }
    static_cast<QCPCurve*>(plots_[index].plottable)->data()->set(points, true);

    // Arrow heads on the newest segments, every segment when there are few.
    Plot& plot = plots_[index];
    const int heads = int(std::min<uint64_t>(n, kArrowHeads));
    while (int(plot.heads.size()) < heads) {
        auto* head = new QCPItemLine(this);
        head->setHead(QCPLineEnding::esSpikeArrow);
        head->setPen(plot.plottable->pen());
        head->setClipToAxisRect(true);
        plot.heads.push_back(head);
    }
    for (int h = 0; h < int(plot.heads.size()); ++h) {
        QCPItemLine* head = plot.heads[size_t(h)];
        if (h >= heads) {
            head->setVisible(false);
            continue;
        }
        const uint64_t end = n - uint64_t(heads) + uint64_t(h);
        const XyPoint to = store.At(end);
        const XyPoint from = end == 0 ? XyPoint{0, 0} : store.At(end - 1);
        head->start->setCoords(from.x, from.y);
        head->end->setCoords(to.x, to.y);
        head->setVisible(s.visible);
    }
}

void RxChart::mousePressEvent(QMouseEvent* event) {
    // The plot reports no legend clicks while the zoom rectangle is armed: a press on the
    // legend toggles its series instead of starting a rectangle.
    if (legend->visible() && legend->selectTest(event->pos(), false) >= 0) {
        for (size_t i = 0; i < plots_.size(); ++i) {
            QCPAbstractLegendItem* item = legend->itemWithPlottable(plots_[i].plottable);
            if (item && item->realVisibility() && item->outerRect().contains(event->pos())) {
                SetSeriesVisible(i, !core_.Series(i).visible);
                legendPress_ = true;
                event->accept();
                return;
            }
        }
    }
    QCustomPlot::mousePressEvent(event);
}

void RxChart::mouseReleaseEvent(QMouseEvent* event) {
    if (legendPress_) {
        legendPress_ = false;
        event->accept();
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
}

void RxChart::mouseDoubleClickEvent(QMouseEvent* event) {
    QCustomPlot::mouseDoubleClickEvent(event);
    if (selectionRectMode() == QCP::srmZoom) {
        core_.ZoomUndone();
        UpdateZoomMarkTag();
        Refresh();
    }
}

void RxChart::ZoomBy(double factor) {
    xAxis->scaleRange(factor, xAxis->range().center());
    yAxis->scaleRange(factor, yAxis->range().center());
    core_.Zoomed(xAxis->range().lower, xAxis->range().upper, yAxis->range().lower, yAxis->range().upper);
    UpdateZoomMarkTag();
    Refresh();
}

void RxChart::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
        ZoomBy(0.5);
    } else if (key == Qt::Key_Minus) {
        ZoomBy(2.0);
    } else if (key == Qt::Key_Home || key == Qt::Key_Escape) {
        core_.ZoomUndone();
        UpdateZoomMarkTag();
        Refresh();
    } else if (key >= Qt::Key_1 && key <= Qt::Key_9 && size_t(key - Qt::Key_1) < core_.SeriesCount()) {
        const size_t i = size_t(key - Qt::Key_1);
        SetSeriesVisible(i, !core_.Series(i).visible);
    } else {
        QCustomPlot::keyPressEvent(event);
        return;
    }
    event->accept();
}
