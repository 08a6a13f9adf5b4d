#pragma once
// The overview's rows as a table: one row per identifier in the order they first came, then the
// "其他ID" row while it counts anything. Changes are only noted (NoteChanged); a single-shot
// timer then refreshes at most 10 times a second, and keeps doing so while a changed byte's
// highlight is still fading. A refresh announces new rows and the changed values of the columns
// that can change (Len onwards): a view sorted by ID keeps every row in its place.
//
// The column "报文" names each row's message as the DBC files in use describe it; the name is
// looked up when a cell is drawn, so frames cost nothing more on their way in.
//
// Threads: user-interface thread only.

#include <QAbstractTableModel>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "DbcCodec.h"
#include "IdOverview.h"

class IdOverviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kId, kFormat, kType, kLen, kData, kCount, kPeriod, kJitter, kLast, kMessage, kColumns };
    // A value to sort by (numbers, not texts).
    static constexpr int kSortRole = Qt::UserRole;
    // The data column's highlight: a QByteArray of 8 levels (0..255), one per data byte. The
    // column's Qt::AccessibleDescriptionRole says the same in words ("变化的字节: 2, 5").
    static constexpr int kHighlightRole = Qt::UserRole + 1;
    static constexpr int kRefreshIntervalMs = 100;
    // The codec of a frame's message, nullptr when no DBC file in use describes it.
    using MessageLookup = std::function<const DbcMessageCodec*(uint32_t id, bool extended)>;

    // seenNow: the clock the overview's changes were stamped with (microseconds).
    IdOverviewModel(const IdOverview& overview, std::function<int64_t()> seenNow, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The overview took frames or was cleared: one refresh follows within the interval.
    void NoteChanged();
    // What the timer does: take in new rows and changed values.
    void Refresh();
    bool RefreshPending() const { return timer_.isActive(); }
    // While inactive (nobody looks) refreshes wait; becoming active refreshes at once.
    void SetActive(bool on);

    // Where the column "报文" and the decoded signals find a frame's message (none: no names).
    void SetMessageLookup(MessageLookup lookup);
    // The DBC files in use changed: every row's message is looked up again. The codecs handed
    // out before are gone.
    void MessagesChanged();
    // The codec of a row's message, nullptr when none (or for the "其他ID" row).
    const DbcMessageCodec* CodecOf(int row) const;

    // The overview's row for a row of this model; nullptr for the "其他ID" row.
    const IdOverview::Row* RowOf(int row) const;
    bool IsOtherRow(int row) const { return row == shownRows_ && otherShown_; }
    // The row as tab-separated columns.
    QString RowLine(int row) const;

private:
    QString MessageName(const IdOverview::Row& row) const;

    const IdOverview& overview_;
    std::function<int64_t()> seenNow_;
    MessageLookup lookup_;
    QTimer timer_;
    bool active_ = true;
    int shownRows_ = 0;  // identifier rows announced
    bool otherShown_ = false;
    uint64_t shownGeneration_ = 0;
    uint64_t shownClears_ = 0;
};
