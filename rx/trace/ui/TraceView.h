#pragma once
// The receive text display: a scroll area that paints only the rows on screen, formatting each
// record's line when it is painted, so a line costs its 16-byte record and nothing more.
//
// Changes of the trace are only noted (NoteChanged); a single-shot timer then repaints at most
// about 30 times a second, so every line stored by one receive tick appears in the same repaint.
// The view follows the end while the user is at the end; scrolled away, it stays on its lines
// (also when the oldest lines are dropped). Lines are selected with the mouse (click,
// shift-click, drag) or Ctrl+A and copied with Ctrl+C as their exact text joined by "\n".
// With the time column on, every line starts with its frame's wall-clock time of day, local,
// to the microsecond ("12:34:56.789012 "), and the copied text has it too.
//
// A display filter chooses which of the trace's lines are rows (TraceFilter): scrolling, the
// selection, copying and the accessible rows all work on the rows shown; the trace itself keeps
// every line. While a new filter's scan runs, the view keeps refreshing and shows rows as they
// are found.
//
// More rows than the scroll bar's int range can count are shown through a scaled scroll bar:
// dragging the thumb then lands on the nearest of about 2^30 positions, while the wheel, the
// keys and the arrows still move by exact rows.
//
// Threads: user-interface thread only.

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QFont>
#include <QTimer>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>

#include "CanMessage.h"
#include "FrameText.h"
#include "TraceFilter.h"

class DisplayFilter;
class TraceStore;

class TraceView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TraceView(const TraceStore& store, QWidget* parent = nullptr);

    // The trace gained (or dropped) records: one repaint follows within the coalescing interval.
    void NoteChanged();
    // The trace was emptied: selection and position start again at the top.
    void NoteCleared();
    // What the coalescing timer does: take in the trace's changes and repaint.
    void Refresh();
    bool RefreshPending() const { return refreshTimer_.isActive(); }

    // Shows only the lines filter shows (none or an empty one: every line). Following the end
    // stays so; otherwise the view starts again at the top. The selection stays on its lines.
    void SetFilter(std::shared_ptr<const DisplayFilter> filter);
    // The rows and how many lines the filter hides, as of the last refresh.
    const TraceFilter& Lines() const { return lines_; }

    // The text of a row (0 = the oldest line shown) exactly as painted; UnreadableText() for a
    // record the scratch file could not give back.
    QString RowText(uint64_t row) const;
    // What a row shows in place of a record that could not be read: never a made-up frame.
    static QString UnreadableText();
    // Characters of the longest line any frame can give, without the time column.
    static int LineChars();
    // The time column: off, lines are the frame's line alone.
    void SetShowTime(bool on);
    bool ShowTime() const { return showTime_; }
    // Characters of the time column ("12:34:56.789012 ").
    static constexpr int kTimeChars = 16;
    // The row's text for a frame as painted and copied (out: room for kLineMax bytes).
    size_t LineText(const RxFrame& frame, char* out) const;
    static constexpr size_t kLineMax = kTimeChars + kFrameTextMax;
    // Rows taken into account (the trace's count at the last refresh).
    uint64_t Rows() const { return rows_; }
    uint64_t TopRow() const { return topRow_; }
    int VisibleRows() const;
    bool FollowingEnd() const { return followEnd_; }
    void ScrollToRow(uint64_t row);
    void ScrollBy(int64_t rows);

    // Selection, in rows; first may be after last (the order of the mouse).
    void SelectRows(uint64_t first, uint64_t last);
    void SelectAll();
    void ClearSelection();
    uint64_t SelectedCount() const;
    // Whether a row (0 = the oldest line shown) is selected.
    bool RowSelected(uint64_t row) const;
    // The row at the selection's moving end (the current row); none without a selection.
    std::optional<uint64_t> CurrentRow() const;
    // Rows with any part on screen (at least 1; past the last line they are empty).
    int RowsOnScreen() const;
    // The selected lines joined by "\n" (at most CopyLimit() lines: the first ones). Records
    // that could not be read are left out: only real frames reach the clipboard.
    QString SelectedText() const;
    // Puts SelectedText() on the clipboard; gives false when the selection was longer than the
    // limit (the caller tells the user).
    bool CopySelection();
    void SetCopyLimit(uint64_t lines) { copyLimit_ = lines; }
    uint64_t CopyLimit() const { return copyLimit_; }

    const QFont& TextFont() const { return textFont_; }
    // Shows the lines in another font (the header bar fits itself again through StyleChanged).
    void SetTextFont(const QFont& font);
    bool CourierNew() const { return courierNew_; }
    // The advance of one character of the text font, in (fractional) pixels.
    qreal CharAdvance() const { return charAdvance_; }
    int TextMargin() const { return kMargin; }
    int RowHeight() const { return rowHeight_; }
    // Positions of the scaled scroll bar, used once the rows beyond the screen outnumber them
    // (2^30; smaller in tests).
    void SetScaledRange(int positions);
    bool ScaledScrollBar() const { return scaled_; }

    static constexpr int kRepaintIntervalMs = 33;

signals:
    // The horizontal scroll position, for the header bar.
    void HorizontalOffsetChanged(int offset);
    // The style changed (look and feel): the header bar fits itself again.
    void StyleChanged();
    // Ctrl+C found more selected lines than the copy limit.
    void CopyTruncated(uint64_t copied, uint64_t selected);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    static constexpr int kMargin = 4;

    void ApplyTextFont(const QFont& font);
    uint64_t MaxTop() const;
    void SyncScrollBars();
    uint64_t RowAt(int y) const;
    void TakeDrops();
    // The trace sequence of a row, and the row a sequence has or would have.
    uint64_t SeqOfRow(uint64_t row) const;
    uint64_t RowOfSeq(uint64_t seq) const;
    // Reads the records of rows; state per row: 0 no longer held (dropped since the last refresh),
    // 1 read, 2 held but unreadable.
    void ReadRows(uint64_t firstRow, size_t count, RxFrame* out, uint8_t* state) const;
    int LineWidthChars() const { return LineChars() + (showTime_ ? kTimeChars : 0); }
    // Tells an accessibility client, when one listens, that the rows on screen or the selection
    // changed; the client reads the rows themselves when it wants them.
    void Announce(QAccessible::Event event);

    const TraceStore& store_;
    TraceFilter lines_;
    QFont textFont_;
    bool courierNew_ = false;
    qreal charAdvance_ = 8;
    int rowHeight_ = 16;

    QTimer refreshTimer_;
    uint64_t rows_ = 0;       // rows at the last refresh
    uint64_t firstLine_ = 0;  // lines gone from the front at the last refresh
    uint64_t resets_ = 0;     // the lines' Resets() at the last refresh
    uint64_t topRow_ = 0;
    bool followEnd_ = true;
    bool scaled_ = false;
    bool syncing_ = false;
    int scaledRange_ = 1 << 30;

    // Selection as trace sequence numbers, so it stays on its lines when old ones are dropped.
    bool selecting_ = false;
    uint64_t anchorSeq_ = 0;
    uint64_t cursorSeq_ = 0;
    uint64_t copyLimit_ = 1'000'000;

    bool showTime_ = false;
    // The last second turned into local time of day (consecutive lines mostly share it).
    mutable int64_t cachedSecond_ = -1;
    mutable char cachedClock_[8] = {};
};
