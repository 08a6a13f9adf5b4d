/*
 * Shows the catalog's messages as a tree with one top-level item per message and one child per
 * signal. It is rebuilt from the catalog on every Changed() and filtered by the search line as the
 * user types. Rebuild fills the tree and then reapplies the current search through Narrow. Narrow
 * only hides, shows and folds existing items, using the name column and the comment stored on each
 * item. A message superseded by another file's definition of the same identifier is greyed out,
 * and its tool tip names that file.
 */
#include "SignalBrowser.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "DbcCatalog.h"

namespace {
// Each item keeps the texts the search reads: its name and its comment.
constexpr int kCommentRole = Qt::UserRole + 1;

// The catalog's strings are UTF-8, which fromStdString assumes.
QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// For example, standard 0x7E gives "0x07E" and extended 0x1CFF00A1 gives "0x1CFF00A1".
QString IdText(const DbcMessage& message) {
    // Extended identifiers are written with all eight digits, as the trace writes them.
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(message.Id, message.Extended ? 8 : 3, 16, QLatin1Char('0')).toUpper();
}

// Uses up to 15 significant digits, so 0.1 shows as "0.1" rather than a long binary expansion.
QString Number(double value) {
    return QString::number(value, 'g', 15);
}

QString RangeText(const DbcSignal& signal) {
    // [0|0] in a file means it gives no range.
    if (signal.Minimum == 0 && signal.Maximum == 0) return {};
    // For example, minimum 0 and maximum 255 give "[0, 255]".
    return QStringLiteral("[%1, %2]").arg(Number(signal.Minimum), Number(signal.Maximum));
}

QString SignalTip(const DbcSignal& signal) {
    QStringList lines;
    if (!signal.Comment.empty()) lines << Text(signal.Comment);
    QString layout =
        QStringLiteral("起始位 %1，%2 位，%3")
            .arg(signal.StartBit)
            .arg(signal.Length)
            .arg(signal.Order == DbcByteOrder::Intel ? QStringLiteral("Intel") : QStringLiteral("Motorola"));
    // The scaling part appears only when it changes the raw value. For example, factor 0.1 and
    // offset -40 add "，系数 0.1，偏移 -40".
    if (signal.Factor != 1 || signal.Offset != 0)
        layout += QStringLiteral("，系数 %1，偏移 %2").arg(Number(signal.Factor), Number(signal.Offset));
    if (signal.Mux == DbcMux::Multiplexor) layout += QStringLiteral("，多路选择信号");
    // A multiplexed signal's tool tip names the multiplexor value under which it appears.
    if (signal.Mux == DbcMux::Multiplexed)
        layout += QStringLiteral("，多路值 %1 时出现").arg(signal.MuxValue);
    lines << layout;
    return lines.join(QLatin1Char('\n'));
}
}  // namespace

SignalBrowser::SignalBrowser(DbcCatalog& catalog, QWidget* parent) : QWidget(parent), catalog_(catalog) {
    setObjectName(QStringLiteral("SignalBrowser"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("查找(&F)"), this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("SignalSearch"));
    search_->setAccessibleName(QStringLiteral("查找"));
    search_->setPlaceholderText(QStringLiteral("信号名或注释"));
    search_->setClearButtonEnabled(true);
    label->setBuddy(search_);
    row->addWidget(label);
    row->addWidget(search_, 1);
    column->addLayout(row);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("SignalTree"));
    tree_->setAccessibleName(QStringLiteral("信号"));
    tree_->setColumnCount(kColumns);
    tree_->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("标识符"), QStringLiteral("长度"),
                            QStringLiteral("周期"), QStringLiteral("单位"), QStringLiteral("范围")});
    tree_->setUniformRowHeights(true);
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    column->addWidget(tree_, 1);

    connect(search_, &QLineEdit::textChanged, this, &SignalBrowser::Narrow);
    // Every catalog change rebuilds the whole tree, so items never outlive the catalog data they
    // came from.
    connect(&catalog_, &DbcCatalog::Changed, this, &SignalBrowser::Rebuild);
    Rebuild();
}

void SignalBrowser::Rebuild() {
    tree_->clear();
    QList<QTreeWidgetItem*> items;
    for (const auto& file : catalog_.Files()) {
        const QString fileName = file->Name;
        for (const DbcMessage& message : file->Database.Messages) {
            auto* item = new QTreeWidgetItem;
            item->setText(kName, Text(message.Name));
            item->setText(kId, IdText(message));
            item->setText(kLength, QStringLiteral("%1 字节").arg(message.Length));
            if (message.CycleTimeMs > 0)
                item->setText(kCycle, QStringLiteral("%1 ms").arg(message.CycleTimeMs));
            // The comment is stored under a separate role so that Narrow can search it without
            // showing it in a column.
            item->setData(kName, kCommentRole, Text(message.Comment));
            QString tip = QStringLiteral("文件：") + fileName;
            if (!message.Comment.empty()) tip = Text(message.Comment) + QLatin1Char('\n') + tip;
            // Where a later file defines the same identifier, frames are named and decoded by it.
            const DbcMessageCodec* used = catalog_.Find(message.Id, message.Extended);
            const DbcCatalog::File* usedFile = used ? catalog_.FileOf(used) : nullptr;
            if (usedFile && usedFile != file.get()) {
                tip += QStringLiteral("\n已被 %1 中的同一标识符取代").arg(usedFile->Name);
                item->setDisabled(true);
            }
            if (message.IsFd()) tip += QStringLiteral("\nCAN FD 报文：只列出，不解码");
            // The same tool tip goes on every column, so hovering anywhere in the row shows it.
            for (int c = 0; c < kColumns; ++c)
                item->setToolTip(c, tip);
            for (const DbcSignal& signal : message.Signals) {
                auto* child = new QTreeWidgetItem(item);
                child->setText(kName, Text(signal.Name));
                child->setText(kLength, QStringLiteral("%1 位").arg(signal.Length));
                child->setText(kUnit, Text(signal.Unit));
                child->setText(kRange, RangeText(signal));
                child->setData(kName, kCommentRole, Text(signal.Comment));
                const QString signalTip = SignalTip(signal);
                for (int c = 0; c < kColumns; ++c)
                    child->setToolTip(c, signalTip);
            }
            items << item;
        }
    }
    // Adding all items at once, then reapplying the search, keeps the filter the user had typed
    // across a rebuild.
    tree_->addTopLevelItems(items);
    Narrow(search_->text());
}

void SignalBrowser::Narrow(const QString& text) {
    const QString needle = text.trimmed();
    auto matches = [&needle](const QTreeWidgetItem* item) {
        return item->text(kName).contains(needle, Qt::CaseInsensitive) ||
               item->data(kName, kCommentRole).toString().contains(needle, Qt::CaseInsensitive);
    };
    // Hiding rows of a tree this size is quick; updates stay off so it draws once.
    tree_->setUpdatesEnabled(false);
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* message = tree_->topLevelItem(i);
        // An empty search shows every item and folds every message.
        if (needle.isEmpty()) {
            message->setHidden(false);
            message->setExpanded(false);
            for (int s = 0; s < message->childCount(); ++s)
                message->child(s)->setHidden(false);
            continue;
        }
        const bool messageMatches = matches(message);
        bool anySignal = false;
        for (int s = 0; s < message->childCount(); ++s) {
            QTreeWidgetItem* signal = message->child(s);
            const bool hit = matches(signal);
            anySignal = anySignal || hit;
            // A signal stays visible if it matches or if its message matches. For example, with
            // "speed", message "VehicleSpeed" shows all its signals, but it is unfolded only if
            // one of the signals also matches.
            signal->setHidden(!hit && !messageMatches);
        }
        message->setHidden(!messageMatches && !anySignal);
        message->setExpanded(anySignal);
    }
    tree_->setUpdatesEnabled(true);
}
