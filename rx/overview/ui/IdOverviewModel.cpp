/*
 * Table model over an IdOverview that shows a snapshot of it. shownRows_ and otherShown_ count the
 * rows the view has been told of, and only Refresh changes them. NoteChanged starts a single-shot
 * timer while the model is active, and Refresh then inserts new rows, resets after a clear and
 * emits dataChanged. Refresh re-arms the timer while highlights still fade. The other-identifiers
 * row always sits at index shownRows_, after every identifier row. seenNow_ supplies the time that
 * highlight levels are measured against, and the lookup supplies message names.
 */
#include "IdOverviewModel.h"

#include <QByteArray>
#include <QStringList>
#include <cmath>
#include <cstring>

#include "OverviewText.h"

using namespace overviewtext;

IdOverviewModel::IdOverviewModel(const IdOverview& overview, std::function<int64_t()> seenNow,
                                 QObject* parent)
    : QAbstractTableModel(parent), overview_(overview), seenNow_(std::move(seenNow)) {
    // A single-shot timer gives at most one refresh per interval, however often NoteChanged is
    // called.
    timer_.setSingleShot(true);
    timer_.setInterval(kRefreshIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &IdOverviewModel::Refresh);
}

int IdOverviewModel::rowCount(const QModelIndex& parent) const {
    // The other-identifiers row, once shown, is the one extra row at index shownRows_.
    return parent.isValid() ? 0 : shownRows_ + (otherShown_ ? 1 : 0);
}

int IdOverviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

void IdOverviewModel::SetMessageLookup(MessageLookup lookup) {
    lookup_ = std::move(lookup);
    MessagesChanged();
}

void IdOverviewModel::MessagesChanged() {
    const int all = rowCount();
    // Only the message column changes. The sort role is included so the dynamic sort can re-sort
    // by name.
    if (all > 0) emit dataChanged(index(0, kMessage), index(all - 1, kMessage), {Qt::DisplayRole, kSortRole});
}

const DbcMessageCodec* IdOverviewModel::CodecOf(int row) const {
    const IdOverview::Row* r = RowOf(row);
    // Format 1 is passed to the lookup as an extended identifier.
    return r && lookup_ ? lookup_(r->Id, r->Format == 1) : nullptr;
}

const IdOverview::Row* IdOverviewModel::RowOf(int row) const {
    // Bounded by shownRows_ rather than the overview's own count, so rows not yet announced to the
    // view are not returned. The other-identifiers row also gives null.
    if (row < 0 || row >= shownRows_) return nullptr;
    return &overview_.At(size_t(row));
}

QString IdOverviewModel::RowLine(int row) const {
    // Every column the table shows, the message's name last.
    if (IsOtherRow(row))
        return OtherRowLine(overview_.OtherCount(), overview_.OtherLastMicros()) + QLatin1Char('\t');
    const IdOverview::Row* r = RowOf(row);
    return r ? overviewtext::RowLine(*r) + QLatin1Char('\t') + MessageName(*r) : QString();
}

QString IdOverviewModel::MessageName(const IdOverview::Row& row) const {
    const DbcMessageCodec* codec = lookup_ ? lookup_(row.Id, row.Format == 1) : nullptr;
    return codec ? QString::fromStdString(codec->Message().Name) : QString();
}

QVariant IdOverviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return column >= kCount && column != kMessage ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                      : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (IsOtherRow(index.row())) {
        const uint64_t count = overview_.OtherCount();
        const int64_t last = overview_.OtherLastMicros();
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            if (column == kId) return kOtherIds;
            if (column == kCount) return QString::number(count);
            if (column == kLast) return TimeOfDayText(last);
            return QString();
        }
        if (role == kSortRole) {
            // Past every identifier whichever way the rows are sorted by ID.
            if (column == kId) return qulonglong(~0ull);
            if (column == kCount) return qulonglong(count);
            if (column == kLast) return qlonglong(last);
            // Columns the other-identifiers row leaves empty get -1 as their sort key.
            return -1;
        }
        return {};
    }
    const IdOverview::Row& r = overview_.At(size_t(index.row()));
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (column) {
            case kId:
                return IdText(r.Id, r.Format);
            case kFormat:
                return FormatText(r.Format);
            case kType:
                return TypeText(r.Type);
            case kLen:
                return QString::number(r.Len);
            case kData:
                return DataText(r);
            case kCount:
                return QString::number(r.Count);
            case kPeriod:
                return MillisText(r.PeriodMicros());
            case kJitter:
                return MillisText(r.JitterMicros());
            case kLast:
                return TimeOfDayText(r.LastMicros);
            case kMessage:
                return MessageName(r);
            default:
                return {};
        }
    }
    if (role == kSortRole) {
        switch (column) {
            case kId:
                // Identifier in the high bits, then format, then type. Standard data 0x123 gives
                // 0x48C, the remote one 0x48D and extended data 0x48E, so rows of one identifier
                // stay together.
                return qulonglong((uint64_t(r.Id) << 2) | (uint64_t(r.Format) << 1) | r.Type);
            case kFormat:
                return int(r.Format);
            case kType:
                return int(r.Type);
            case kLen:
                return int(r.Len);
            case kData: {
                uint64_t key = 0;
                // All eight bytes form a 64-bit key with byte 0 most significant, so bytes past
                // Len still take part.
                for (int i = 0; i < 8; ++i)
                    key = (key << 8) | r.Data[i];
                return qulonglong(key);
            }
            case kCount:
                return qulonglong(r.Count);
            case kPeriod:
                return r.PeriodMicros();
            case kJitter:
                return r.JitterMicros();
            case kLast:
                return qlonglong(r.LastMicros);
            case kMessage:
                return MessageName(r);
            default:
                return {};
        }
    }
    if (role == Qt::AccessibleDescriptionRole && column == kData) {
        // The highlight in words, for whoever cannot see its colour: the positions (0 to 7, as the
        // byte positions of fields and series count) still highlighted.
        QStringList changed;
        // The clock is read only when some byte has changed.
        if (r.ChangedMask != 0) {
            const int64_t now = seenNow_();
            for (int i = 0; i < 8; ++i)
                if (r.Highlight(i, now) > 0) changed.append(QString::number(i));
        }
        return changed.isEmpty() ? QString()
                                 : QStringLiteral("变化的字节: ") + changed.join(QStringLiteral(", "));
    }
    if (role == kHighlightRole && column == kData) {
        QByteArray levels(8, '\0');
        if (r.ChangedMask != 0) {
            const int64_t now = seenNow_();
            for (int i = 0; i < 8; ++i)
                levels[i] = char(uint8_t(std::lround(255.0 * r.Highlight(i, now))));
        }
        return levels;
    }
    return {};
}

QVariant IdOverviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The caption order must follow the column constants, since section indexes this array
    // directly.
    static const char* const kCaptions[kColumns] = {"ID",   "格式",     "类型",     "Len",      "数据",
                                                    "次数", "周期(ms)", "抖动(ms)", "最后接收", "报文"};
    if (section < 0 || section >= kColumns) return {};
    return QString::fromUtf8(kCaptions[section]);
}

void IdOverviewModel::NoteChanged() {
    // Nothing is scheduled while inactive; SetActive(true) catches up with an immediate Refresh.
    if (active_ && !timer_.isActive()) timer_.start();
}

void IdOverviewModel::SetActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    // Turning off leaves a pending timer running, but Refresh stops it and returns early while
    // inactive.
    if (on) Refresh();
}

void IdOverviewModel::Refresh() {
    timer_.stop();
    if (!active_) return;
    const int rows = int(overview_.RowCount());
    const bool other = overview_.OtherCount() > 0;
    // A changed clear counter means the rows shown may no longer exist, so the whole model is
    // reset.
    if (overview_.Clears() != shownClears_) {
        // Cleared, and perhaps fed again since: every row is another.
        beginResetModel();
        shownClears_ = overview_.Clears();
        shownRows_ = rows;
        otherShown_ = other;
        endResetModel();
    } else {
        if (rows > shownRows_) {
            // The other row only counts once the identifier rows are full: new rows come before it.
            beginInsertRows({}, shownRows_, rows - 1);
            shownRows_ = rows;
            endInsertRows();
        }
        if (other && !otherShown_) {
            beginInsertRows({}, shownRows_, shownRows_);
            otherShown_ = true;
            endInsertRows();
        }
        const int all = rowCount();
        // A new generation refreshes the columns from kLen to the last. Otherwise only the data
        // column's highlight and its description are redrawn.
        if (all > 0 && overview_.Generation() != shownGeneration_) {
            emit dataChanged(index(0, kLen), index(all - 1, kColumns - 1),
                             {Qt::DisplayRole, kSortRole, kHighlightRole, Qt::AccessibleDescriptionRole});
        } else if (all > 0) {
            // Nothing new: only the fading highlights are drawn again.
            emit dataChanged(index(0, kData), index(all - 1, kData),
                             {kHighlightRole, Qt::AccessibleDescriptionRole});
        }
    }
    // Recorded on both paths, so the next Refresh compares against what was just shown.
    shownGeneration_ = overview_.Generation();
    // A highlight still fading asks for another refresh.
    const int64_t last = overview_.LastChangeSeen();
    // LastChangeSeen of 0 means no change yet. The timer is re-armed only while the latest change
    // is younger than kFadeMicros.
    if (last != 0 && seenNow_() - last < IdOverview::kFadeMicros) timer_.start();
}
