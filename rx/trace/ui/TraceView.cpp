/*
 * Paints the receive trace as fixed-width text lines over a TraceStore, through a line list
 * (lines_) that maps rows to record sequences, one to one without a display filter or through it
 * with one. Changes arrive as NoteChanged calls, which a single-shot timer gathers into one
 * Refresh that takes the list's update, shifts the top row for lines dropped from the front and
 * resyncs the scroll bars. Only the rows on screen are read from the store, in runs of consecutive
 * sequences, and each line is formatted as it is painted. Selection is kept as two sequence
 * numbers rather than rows, so it stays on the same lines when old lines go or the filter changes.
 * With more rows than scaledRange_, the vertical bar stands for a fraction of the rows per
 * position.
 */
#include "TraceView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "FrameText.h"
#include "TraceAccessible.h"
#include "TraceStore.h"

namespace {
// A standard frame prints its identifier unmasked, so the largest identifier in either format
// and type gives the longest line there is.
int LongestLineChars() {
    // Formats a frame of each format and type with every identifier bit set and keeps the longest
    // length.
    size_t longest = 0;
    char line[kFrameTextMax];
    for (uint8_t format : {0, 1}) {
        for (uint8_t type : {0, 1}) {
            CanMessage m{};
            m.MsgID = 0xFFFFFFFFu;
            m.Format = format;
            m.Type = type;
            longest = std::max(longest, FormatFrameText(m, line));
        }
    }
    return static_cast<int>(longest);
}
}  // namespace

int TraceView::LineChars() {
    // Computed on the first call and kept for the rest of the program.
    static const int chars = LongestLineChars();
    return chars;
}

void TraceView::SetShowTime(bool on) {
    if (showTime_ == on) return;
    showTime_ = on;
    // The time column changes the line width, and with it the horizontal scroll range.
    SyncScrollBars();
    viewport()->update();
    // The header bar lays its sections out again.
    emit StyleChanged();
}

size_t TraceView::LineText(const RxFrame& frame, char* out) const {
    if (!showTime_) return FormatFrameText(frame.Msg, out);
    const int64_t micros = frame.Micros();
    // A time of zero or below gets a placeholder of the same 16 characters, so the columns after
    // it stay aligned.
    if (micros <= 0) {
        // A frame whose time is not known (read from a log that had none).
        std::memcpy(out, "--:--:--.------ ", kTimeChars);
    } else {
        const int64_t second = micros / 1000000;
        // localtime_r runs only when the second changes; lines within one second reuse the cached
        // hours, minutes and seconds.
        if (second != cachedSecond_) {
            const time_t t = static_cast<time_t>(second);
            tm local{};
            localtime_r(&t, &local);
            const int parts[3] = {local.tm_hour, local.tm_min, local.tm_sec};
            for (int i = 0; i < 3; ++i) {
                cachedClock_[i * 3] = char('0' + parts[i] / 10);
                cachedClock_[i * 3 + 1] = char('0' + parts[i] % 10);
                if (i < 2) cachedClock_[i * 3 + 2] = ':';
            }
            cachedSecond_ = second;
        }
        std::memcpy(out, cachedClock_, 8);
        out[8] = '.';
        // The six fraction digits are written from the right, zero-padded: a fraction of 45 gives
        // 000045 at positions 9 to 14.
        int64_t fraction = micros % 1000000;
        for (int i = 14; i >= 9; --i) {
            out[i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        out[15] = ' ';
    }
    // The frame's text follows the 16-character prefix, and the length returned covers both.
    return kTimeChars + FormatFrameText(frame.Msg, out + kTimeChars);
}

QString TraceView::UnreadableText() {
    return QStringLiteral("（无法读取）");
}

TraceView::TraceView(const TraceStore& store, QWidget* parent)
    : QAbstractScrollArea(parent), store_(store), lines_(store) {
    // Before anything makes the view's accessible interface.
    InstallTraceAccessible();
    setObjectName(QStringLiteral("RxTextDisplay"));
    // Courier New, when installed, is set at 11 pixels; ApplyTextFont then checks whether that
    // family was actually matched, which decides whether the header uses its classic widths.
    if (QFontDatabase::families().contains(QStringLiteral("Courier New"))) {
        QFont courier(QStringLiteral("Courier New"));
        // The size at which the classic header widths (7 pixels a character) fit.
        courier.setPixelSize(11);
        ApplyTextFont(courier);
    } else {
        ApplyTextFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    }
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Single-shot and only started when idle (NoteChanged), so a burst of appends gives one
    // Refresh per interval.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(kRepaintIntervalMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &TraceView::Refresh);
    SyncScrollBars();
}

void TraceView::ApplyTextFont(const QFont& font) {
    textFont_ = font;
    courierNew_ = QFontInfo(font).family() == QStringLiteral("Courier New");
    // Glyphs are placed at the font's fractional advance: a rounded width would let the header
    // drift off its columns by a fraction of a pixel per character.
    const QFontMetricsF fm(textFont_);
    // Both are kept at least 1, because VisibleRows, RowAt and RowsOnScreen divide by the row
    // height.
    charAdvance_ = std::max<qreal>(1.0, fm.horizontalAdvance(QLatin1Char('0')));
    rowHeight_ = std::max(1, qCeil(fm.lineSpacing()));
    viewport()->setFont(textFont_);
}

void TraceView::SetTextFont(const QFont& font) {
    ApplyTextFont(font);
    // A view following the end stays on the last page; otherwise the top row is only clamped,
    // since the rows per page changed.
    topRow_ = followEnd_ ? MaxTop() : std::min(topRow_, MaxTop());
    SyncScrollBars();
    viewport()->update();
    emit StyleChanged();
}

void TraceView::NoteChanged() {
    // Does nothing while a refresh is already pending, which is what merges many changes into one.
    if (!refreshTimer_.isActive()) refreshTimer_.start();
}

void TraceView::NoteCleared() {
    rows_ = 0;
    firstLine_ = 0;
    // resets_ is brought up to the list's count so the next TakeDrops does not take this clear for
    // an unannounced emptying.
    resets_ = lines_.Resets();
    topRow_ = 0;
    followEnd_ = true;
    selecting_ = false;
    NoteChanged();
    SyncScrollBars();
    viewport()->update();
}

void TraceView::TakeDrops() {
    const uint64_t first = lines_.FrontRemoved();
    // A changed reset count, or a front count that went down, means the list was emptied without
    // NoteCleared.
    if (lines_.Resets() != resets_ || first < firstLine_) {
        // Emptied without notice: start again at the top.
        topRow_ = 0;
        selecting_ = false;
    } else if (!followEnd_) {
        // Dropped lines leave from the top; stay on the lines the user was looking at.
        const uint64_t gone = first - firstLine_;
        // With firstLine_ 100 and a front count now 150, 50 rows left: a top row of 80 becomes 30,
        // one of 40 becomes 0.
        topRow_ = topRow_ > gone ? topRow_ - gone : 0;
    }
    firstLine_ = first;
    resets_ = lines_.Resets();
    // The selection ends once both its ends are older than anything the store holds.
    if (selecting_ && std::max(anchorSeq_, cursorSeq_) < store_.FirstSequence()) selecting_ = false;
}

void TraceView::Refresh() {
    // Stopped here too when Refresh is called directly, so a pending timeout does not run it
    // again.
    refreshTimer_.stop();
    lines_.Update();
    TakeDrops();
    rows_ = lines_.Count();
    topRow_ = followEnd_ ? MaxTop() : std::min(topRow_, MaxTop());
    SyncScrollBars();
    viewport()->update();
    Announce(QAccessible::VisibleDataChanged);
    // A filter's scan hands its finds over as it goes: they are shown as they come.
    if (lines_.Scanning()) NoteChanged();
}

void TraceView::SetFilter(std::shared_ptr<const DisplayFilter> filter) {
    lines_.SetFilter(std::move(filter));
    // The reset count and front are taken afresh after the filter swap, so TakeDrops in Refresh
    // does not count the swap as drops or a reset.
    resets_ = lines_.Resets();
    firstLine_ = lines_.FrontRemoved();
    // A view not following the end goes back to the top, since its old row numbers meant other
    // lines.
    if (!followEnd_) topRow_ = 0;
    Refresh();
}

uint64_t TraceView::SeqOfRow(uint64_t row) const {
    // Without a filter row r is sequence firstLine_ + r; with one the list answers.
    return lines_.Active() ? lines_.SequenceAt(row) : firstLine_ + row;
}

uint64_t TraceView::RowOfSeq(uint64_t seq) const {
    if (lines_.Active()) return lines_.RowOf(seq);
    // Sequences before the front map to row 0.
    return seq > firstLine_ ? seq - firstLine_ : 0;
}

void TraceView::ReadRows(uint64_t firstRow, size_t count, RxFrame* out, uint8_t* state) const {
    std::unique_ptr<bool[]> readable(new bool[count]());
    const uint64_t storeFirst = store_.FirstSequence();
    const uint64_t storeEnd = storeFirst + store_.Count();
    // State per row: 0 not held by the store, 1 read, 2 held but unreadable.
    std::fill(state, state + count, uint8_t(0));
    // Rows of consecutive lines are read in one go (all of them without a filter).
    for (size_t i = 0; i < count;) {
        const uint64_t seq = SeqOfRow(firstRow + i);
        size_t run = 1;
        // A run grows while sequences follow on one from another: rows mapping to 10, 11, 12 and
        // 20 give runs 10 to 12 and 20.
        while (i + run < count && SeqOfRow(firstRow + i + run) == seq + run)
            ++run;
        // Each run is clipped to the sequences the store holds: with the store starting at 11, run
        // 10 to 12 reads 11 and 12 into its second and third rows and leaves the first at state 0.
        const uint64_t from = std::max(seq, storeFirst);
        const uint64_t to = std::min(seq + run, storeEnd);
        if (from < to) {
            const size_t at = i + static_cast<size_t>(from - seq);
            const size_t n = static_cast<size_t>(to - from);
            store_.Read(from - storeFirst, n, out + at, readable.get() + at);
            for (size_t k = at; k < at + n; ++k)
                state[k] = readable[k] ? 1 : 2;
        }
        i += run;
    }
}

void TraceView::Announce(QAccessible::Event event) {
    // Nothing is built when no accessibility client is active.
    if (!QAccessible::isActive()) return;
    QAccessibleEvent note(this, event);
    QAccessible::updateAccessibility(&note);
}

int TraceView::VisibleRows() const {
    // Whole rows only, so a row cut off at the bottom does not count toward a page.
    return std::max(1, viewport()->height() / rowHeight_);
}

uint64_t TraceView::MaxTop() const {
    const uint64_t visible = static_cast<uint64_t>(VisibleRows());
    // The last top row that still fills the screen; 0 when every row fits.
    return rows_ > visible ? rows_ - visible : 0;
}

void TraceView::SyncScrollBars() {
    // Set while the bars change so that scrollContentsBy, called through setValue, does not read
    // the top row back from the bar.
    syncing_ = true;
    QScrollBar* vbar = verticalScrollBar();
    const uint64_t maxTop = MaxTop();
    // A QScrollBar range is an int; past scaledRange_ the bar switches to proportional positions.
    scaled_ = maxTop > static_cast<uint64_t>(scaledRange_);
    if (!scaled_) {
        vbar->setRange(0, static_cast<int>(maxTop));
        vbar->setPageStep(VisibleRows());
        vbar->setSingleStep(1);
        vbar->setValue(static_cast<int>(topRow_));
    } else {
        vbar->setRange(0, scaledRange_);
        vbar->setPageStep(1);
        vbar->setSingleStep(1);
        // A 128-bit product, so topRow_ times scaledRange_ cannot overflow: with scaledRange_
        // 1,000,000, maxTop 4,000,000 and topRow_ 1,000,000 the bar stands at 250,000.
        vbar->setValue(static_cast<int>(static_cast<unsigned __int128>(topRow_) * scaledRange_ / maxTop));
    }
    QScrollBar* hbar = horizontalScrollBar();
    // Margin on both sides plus the longest line at the fractional advance, rounded up.
    const int lineWidth = qCeil(2 * kMargin + LineWidthChars() * charAdvance_);
    hbar->setRange(0, std::max(0, lineWidth - viewport()->width()));
    hbar->setPageStep(viewport()->width());
    hbar->setSingleStep(qCeil(charAdvance_));
    syncing_ = false;
}

void TraceView::scrollContentsBy(int dx, int dy) {
    if (!syncing_) {
        const uint64_t maxTop = MaxTop();
        const uint64_t value = static_cast<uint64_t>(std::max(0, verticalScrollBar()->value()));
        // The inverse of SyncScrollBars' mapping: bar value 250,000 of 1,000,000 with maxTop
        // 4,000,000 gives row 1,000,000; reaching maxTop turns following the end back on.
        topRow_ = scaled_
                      ? static_cast<uint64_t>(static_cast<unsigned __int128>(value) * maxTop / scaledRange_)
                      : value;
        topRow_ = std::min(topRow_, maxTop);
        followEnd_ = topRow_ >= maxTop;
    }
    // The header bar is told the horizontal offset so it stays over its columns.
    if (dx != 0) emit HorizontalOffsetChanged(horizontalScrollBar()->value());
    viewport()->update();
    if (dy != 0) Announce(QAccessible::VisibleDataChanged);
}

void TraceView::ScrollToRow(uint64_t row) {
    const uint64_t maxTop = MaxTop();
    topRow_ = std::min(row, maxTop);
    // A move that lands on the last page resumes following the end; any other stops it.
    followEnd_ = topRow_ >= maxTop;
    SyncScrollBars();
    viewport()->update();
    Announce(QAccessible::VisibleDataChanged);
}

void TraceView::ScrollBy(int64_t rows) {
    if (rows < 0) {
        // Moving up is handled apart so the unsigned top row stops at 0 instead of wrapping.
        const uint64_t up = static_cast<uint64_t>(-rows);
        ScrollToRow(topRow_ > up ? topRow_ - up : 0);
    } else {
        ScrollToRow(topRow_ + static_cast<uint64_t>(rows));
    }
}

void TraceView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::StyleChange) emit StyleChanged();
}

void TraceView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A resize keeps a following view on its last page, as SetTextFont does.
    topRow_ = followEnd_ ? MaxTop() : std::min(topRow_, MaxTop());
    SyncScrollBars();
}

QString TraceView::RowText(uint64_t row) const {
    if (row >= rows_) return {};
    RxFrame m{};
    uint8_t state = 0;
    ReadRows(row, 1, &m, &state);
    // Empty for a row whose line the store no longer holds, the unreadable placeholder for one it
    // holds but cannot read.
    if (state == 0) return {};
    if (state == 2) return UnreadableText();
    char line[kLineMax];
    return QString::fromLatin1(line, static_cast<qsizetype>(LineText(m, line)));
}

void TraceView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.fillRect(event->rect(), pal.base());
    if (rows_ == 0 || topRow_ >= rows_) return;
    painter.setFont(textFont_);

    // One row more than fits whole, for the row cut off at the bottom, never past the last row.
    const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(VisibleRows()) + 1, rows_ - topRow_);
    std::vector<RxFrame> records(static_cast<size_t>(count));
    // Per row: 0 dropped since the last refresh (painted empty until it comes), 1 read, 2 held
    // but unreadable (painted as such, never as a made-up frame).
    std::vector<uint8_t> state(records.size(), 0);
    ReadRows(topRow_, records.size(), records.data(), state.data());

    const uint64_t selLo = std::min(anchorSeq_, cursorSeq_);
    const uint64_t selHi = std::max(anchorSeq_, cursorSeq_);
    const int x = kMargin - horizontalScrollBar()->value();
    const int ascent = QFontMetrics(textFont_).ascent();
    const int width = viewport()->width();
    char line[kLineMax];
    for (size_t i = 0; i < records.size(); ++i) {
        const int y = static_cast<int>(i) * rowHeight_;
        const uint64_t seq = SeqOfRow(topRow_ + i);
        // Tested by sequence, so the highlight follows the lines, not the row positions.
        const bool selected = selecting_ && seq >= selLo && seq <= selHi;
        // Painted before the state check, so a selected row that is no longer held still shows
        // highlighted, though empty.
        if (selected) painter.fillRect(0, y, width, rowHeight_, pal.highlight());
        if (state[i] == 0) continue;
        if (state[i] == 2) {
            painter.setPen(selected ? pal.highlightedText().color()
                                    : pal.color(QPalette::Disabled, QPalette::Text));
            painter.drawText(x, y + ascent, UnreadableText());
            continue;
        }
        painter.setPen(selected ? pal.highlightedText().color() : pal.text().color());
        const size_t n = LineText(records[i], line);
        painter.drawText(x, y + ascent, QString::fromLatin1(line, static_cast<qsizetype>(n)));
    }
}

void TraceView::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // Horizontal wheel movement, or any with Shift held, is left to the base class.
    if (delta.y() == 0 || (event->modifiers() & Qt::ShiftModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // One notch is 120 units: at 3 lines a notch, a delta of 120 scrolls 3 rows up; a smaller
    // delta that rounds to 0 still moves one row its way.
    const int64_t rows = -static_cast<int64_t>(delta.y()) * QApplication::wheelScrollLines() / 120;
    ScrollBy(rows != 0 ? rows : (delta.y() > 0 ? -1 : 1));
    event->accept();
}

void TraceView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        CopySelection();
    } else if (event->key() == Qt::Key_Up) {
        ScrollBy(-1);
    } else if (event->key() == Qt::Key_Down) {
        ScrollBy(1);
    } else if (event->key() == Qt::Key_PageUp) {
        ScrollBy(-VisibleRows());
    } else if (event->key() == Qt::Key_PageDown) {
        ScrollBy(VisibleRows());
    } else if (event->key() == Qt::Key_Home) {
        ScrollToRow(0);
    } else if (event->key() == Qt::Key_End) {
        // End goes to the last page, which turns following the end on.
        ScrollToRow(MaxTop());
    } else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

uint64_t TraceView::RowAt(int y) const {
    const uint64_t row = topRow_ + static_cast<uint64_t>(std::max(0, y) / rowHeight_);
    // Needs rows_ above 0, since rows_ - 1 would wrap otherwise; every caller checks it. A point
    // below the last row gives the last row.
    return std::min(row, rows_ - 1);
}

void TraceView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || rows_ == 0) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const uint64_t seq = SeqOfRow(RowAt(event->position().toPoint().y()));
    // Shift extends an existing selection from its anchor; any other click starts a new one at the
    // clicked line.
    if ((event->modifiers() & Qt::ShiftModifier) && selecting_) {
        cursorSeq_ = seq;
    } else {
        anchorSeq_ = cursorSeq_ = seq;
        selecting_ = true;
    }
    viewport()->update();
    Announce(QAccessible::SelectionWithin);
}

void TraceView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !selecting_ || rows_ == 0) return;
    const int y = event->position().toPoint().y();
    // Dragging past an edge scrolls, so a selection can grow beyond the screen.
    if (y < 0) ScrollBy(-1);
    if (y >= viewport()->height()) ScrollBy(1);
    // Each move past an edge scrolls one row, and y is clamped to the viewport's last pixel so a
    // drag below it picks the bottom row.
    cursorSeq_ = SeqOfRow(RowAt(std::min(y, viewport()->height() - 1)));
    viewport()->update();
    Announce(QAccessible::SelectionWithin);
}

void TraceView::SelectRows(uint64_t first, uint64_t last) {
    if (rows_ == 0) return;
    // Rows past the end are clamped to the last row before being turned into sequences.
    anchorSeq_ = SeqOfRow(std::min(first, rows_ - 1));
    cursorSeq_ = SeqOfRow(std::min(last, rows_ - 1));
    selecting_ = true;
    viewport()->update();
    Announce(QAccessible::SelectionWithin);
}

void TraceView::SelectAll() {
    SelectRows(0, rows_ > 0 ? rows_ - 1 : 0);
}

void TraceView::ClearSelection() {
    selecting_ = false;
    viewport()->update();
    Announce(QAccessible::SelectionWithin);
}

bool TraceView::RowSelected(uint64_t row) const {
    if (!selecting_ || row >= rows_) return false;
    const uint64_t seq = SeqOfRow(row);
    return seq >= std::min(anchorSeq_, cursorSeq_) && seq <= std::max(anchorSeq_, cursorSeq_);
}

std::optional<uint64_t> TraceView::CurrentRow() const {
    if (!selecting_ || rows_ == 0) return std::nullopt;
    // The cursor line may be hidden by the filter: RowOfSeq gives the row where it would be, and
    // the round trip through SeqOfRow tells whether that row is really it.
    const uint64_t row = RowOfSeq(cursorSeq_);
    // A line the filter now hides is no row.
    if (row >= rows_ || SeqOfRow(row) != cursorSeq_) return std::nullopt;
    return row;
}

int TraceView::RowsOnScreen() const {
    // Rounds up, counting a row cut off at the bottom, unlike VisibleRows.
    return std::max(1, (viewport()->height() + rowHeight_ - 1) / rowHeight_);
}

uint64_t TraceView::SelectedCount() const {
    if (!selecting_ || rows_ == 0 || store_.Count() == 0) return 0;
    // The selection is clipped to the sequences held, then turned into rows: without a filter and
    // firstLine_ 100, sequences 120 to 129 give rows 20 up to 30, so 10 rows.
    const uint64_t lo = std::max(std::min(anchorSeq_, cursorSeq_), store_.FirstSequence());
    const uint64_t hi =
        std::min(std::max(anchorSeq_, cursorSeq_), store_.FirstSequence() + store_.Count() - 1);
    if (hi < lo) return 0;
    // Rows of the selected lines, among the rows taken into account.
    const uint64_t from = std::min(RowOfSeq(lo), rows_);
    const uint64_t to = std::min(RowOfSeq(hi + 1), rows_);
    return to > from ? to - from : 0;
}

QString TraceView::SelectedText() const {
    const uint64_t selected = SelectedCount();
    if (selected == 0) return {};
    // At most copyLimit_ rows, from the first selected row still held.
    const uint64_t take = std::min(selected, copyLimit_);
    const uint64_t lo = std::max(std::min(anchorSeq_, cursorSeq_), store_.FirstSequence());
    const uint64_t firstRow = RowOfSeq(lo);

    // Written straight into the text's own storage: one allocation, one pass.
    QString text;
    // Room for the longest line plus a newline per row, truncated afterwards to what was written.
    text.resize(static_cast<qsizetype>(take * (kLineMax + 1)));
    QChar* out = text.data();
    QChar* const begin = out;
    constexpr size_t kBlock = 4096;
    // Rows are read 4096 at a time, so memory stays bounded however large the selection.
    const size_t blockSize = static_cast<size_t>(std::min<uint64_t>(take, kBlock));
    std::vector<RxFrame> block(blockSize);
    std::vector<uint8_t> state(blockSize);
    char line[kLineMax];
    for (uint64_t done = 0; done < take;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(take - done, kBlock));
        ReadRows(firstRow + done, n, block.data(), state.data());
        for (size_t i = 0; i < n; ++i) {
            // Rows not held or not readable are left out rather than written as frames.
            if (state[i] != 1) continue;
            if (out != begin) *out++ = QLatin1Char('\n');
            const size_t length = LineText(block[i], line);
            for (size_t k = 0; k < length; ++k)
                *out++ = QLatin1Char(line[k]);
        }
        done += n;
    }
    text.truncate(static_cast<qsizetype>(out - begin));
    return text;
}

bool TraceView::CopySelection() {
    const uint64_t selected = SelectedCount();
    // An empty selection leaves the clipboard untouched.
    if (selected == 0) return true;
    QApplication::clipboard()->setText(SelectedText());
    // The clipboard already holds the first copyLimit_ rows; the signal reports how many were
    // selected.
    if (selected > copyLimit_) {
        emit CopyTruncated(copyLimit_, selected);
        return false;
    }
    return true;
}

void TraceView::SetScaledRange(int positions) {
    // Kept at least 1, since scrollContentsBy divides by it.
    scaledRange_ = std::max(1, positions);
    SyncScrollBars();
}
