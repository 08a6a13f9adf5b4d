/*
 * Turns the window's DBC commands into workspace changes and keeps the catalog in step with them.
 * ImportClick asks for a path, and ImportFile checks its size and reads it. UTF-8 bytes go
 * straight to Import; other bytes go first through the encoding dialog, whose finished() calls
 * Import. Import reads the bytes, notes which identifiers the file takes over, stores it, reloads
 * the catalog, emits FilesChanged and reports. The manage dialog's requests are stored the same
 * way, then Load, FilesChanged and RefreshManageDialog run. Both dialogs are made on first use,
 * parented to the window, and reused after that.
 */
#include "DbcCommands.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <map>
#include <string_view>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "DbcCatalog.h"
#include "DbcCatalogLoad.h"
#include "DbcEncodingDialog.h"
#include "DbcManageDialog.h"
#include "DbcReader.h"
#include "DbcStore.h"
#include "DbcText.h"
#include "Prompter.h"
#include "ReportFailure.h"

namespace {
// One title for every box the import shows, whether it reports success or a refusal.
const QString kImportTitle = QStringLiteral("导入DBC");
// The reader refuses files larger than this; such a file is not read into memory at all.
constexpr qint64 kMaxFileBytes = qint64(64) << 20;
// Lines of skipped statements or taken-over identifiers listed in the box itself; every one is in
// its detail text.
constexpr int kListedInText = 10;

// Writes a standard identifier with at least three hex digits and an extended one with at least
// eight, in capitals: 0x5 gives "0x005", and extended 0x18FF50E5 gives "0x18FF50E5".
QString IdText(uint32_t id, bool extended) {
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(id, extended ? 8 : 3, 16, QLatin1Char('0')).toUpper();
}

// The reader's refusals in the window's words; an unforeseen one keeps the reader's own text.
QString RefusalText(const std::string& error) {
    // Matches substrings of the reader's English error, so a change in the reader's wording falls
    // through to the last case, which quotes the reader's text.
    const QString why = QString::fromStdString(error);
    if (why.contains(QLatin1String("no message"))) return QStringLiteral("文件中没有任何报文定义");
    if (why.contains(QLatin1String("not text"))) return QStringLiteral("文件不是文本文件");
    if (why.contains(QLatin1String("larger than"))) return QStringLiteral("文件大于 64 MB，不是DBC文件");
    return QStringLiteral("读取器的说明：“%1”").arg(why);
}

// The first lines in the box, every line in the detail when there are more.
void AddList(QStringList& text, QStringList& detail, const QString& heading, const QStringList& lines) {
    // With 13 lines, the box gets the heading, the first 10 lines and a line saying 3 more follow.
    // The detail gets the heading and all 13 lines. With 10 or fewer lines, the detail gets
    // nothing.
    if (lines.isEmpty()) return;
    text << QString() << heading;
    for (int i = 0; i < lines.size() && i < kListedInText; ++i)
        text << lines[i];
    if (lines.size() > kListedInText) {
        text << QStringLiteral("……另有 %1 行，见详细信息。").arg(lines.size() - kListedInText);
        detail << heading;
        detail << lines;
    }
}
}  // namespace

DbcCommands::DbcCommands(ConfigDatabase* db, DbcCatalog& catalog, Prompter& prompter, QWidget* window)
    : QObject(window), db_(db), catalog_(catalog), prompter_(prompter), window_(window) {}

DbcCommands::~DbcCommands() = default;

void DbcCommands::Load() {
    // Without an open database the catalog is left as it is.
    if (!db_ || !db_->IsOpen()) return;
    QStringList refused;
    // The refused list is filled by LoadCatalog and is shown even when ReportFailure reports a
    // failure part way through.
    ReportFailure(prompter_, QStringLiteral("读取DBC文件失败"), [&] {
        ConfigQuery query(*db_);
        LoadCatalog(query, catalog_, &refused);
    });
    // Only a workspace changed by hand can hold a file the reader refuses; the rest is in use.
    if (!refused.isEmpty())
        prompter_.Message(QStringLiteral("DBC文件"),
                          QStringLiteral("以下DBC文件无法读取，未使用：\n") + refused.join(QLatin1Char('\n')),
                          Prompter::Icon::Warning);
}

void DbcCommands::ImportClick() {
    if (!db_ || !db_->IsOpen()) return;
    const QString path = prompter_.OpenFileName(QStringLiteral("导入DBC"), QStringLiteral("DBC文件 (*.dbc)"));
    // An empty path means the user cancelled the file choice.
    if (path.isEmpty()) return;
    ImportFile(path);
}

void DbcCommands::ImportFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    // The size comes from QFileInfo before opening, so an oversized file is never read. A missing
    // file reports size 0, passes this check and fails at open() below.
    if (QFileInfo(path).size() > kMaxFileBytes) {
        prompter_.Message(
            kImportTitle,
            QStringLiteral("无法导入 %1：文件大于 64 MB，不是DBC文件。未作任何更改。").arg(name),
            Prompter::Icon::Warning);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        prompter_.Message(kImportTitle, QStringLiteral("无法读取文件 %1。未作任何更改。").arg(path),
                          Prompter::Icon::Warning, file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    // An empty encoding tells Import to read the bytes as UTF-8.
    if (DbcIsUtf8(std::string_view(bytes.constData(), size_t(bytes.size())))) {
        Import(name, bytes, QString());
        return;
    }
    // The import waits for the user's choice of encoding; the window goes on meanwhile.
    if (!encodingDialog_) {
        encodingDialog_ = new DbcEncodingDialog(window_);
        connect(encodingDialog_, &QDialog::finished, this, [this](int result) {
            if (result == QDialog::Accepted)
                Import(encodingDialog_->FileName(), encodingDialog_->Bytes(), encodingDialog_->Encoding());
            // The bytes are not kept once the choice is made.
            encodingDialog_->SetFile(QString(), QByteArray());
        });
    }
    // SetFile must come before open() so the question, preview and FileName()/Bytes() all refer to
    // this file. open() returns at once.
    encodingDialog_->SetFile(name, bytes);
    encodingDialog_->open();
}

// The bytes are read before anything is stored, so a refused file leaves the workspace and catalog
// untouched.
bool DbcCommands::Import(const QString& name, const QByteArray& bytes, const QString& encoding) {
    if (!db_ || !db_->IsOpen()) return false;
    const DbcReadResult read =
        ReadDbc(std::string_view(bytes.constData(), size_t(bytes.size())), encoding.toStdString());
    if (!read.Ok) {
        prompter_.Message(
            kImportTitle,
            QStringLiteral("无法导入 %1：%2。未作任何更改。").arg(name, RefusalText(read.Error)),
            Prompter::Icon::Warning);
        return false;
    }
    const DbcDatabase& database = read.Database;
    const int messages = int(database.Messages.size());
    const int signalCount = int(DbcSignalCount(database));

    // The identifiers this file takes over from the other files in use, read before the catalog
    // changes. A file of the same name is the one being replaced, so it takes nothing over.
    std::map<uint64_t, QString> earlier;
    // The key puts the extended flag above the 32-bit identifier, so standard 0x100 (key 0x100)
    // and extended 0x100 (key 0x1_0000_0100) stay apart. When several files define one key, the
    // last in catalog order is named.
    for (const auto& file : catalog_.Files()) {
        if (file->Name == name) continue;
        for (const DbcMessage& message : file->Database.Messages)
            earlier[(uint64_t(message.Extended) << 32) | message.Id] = file->Name;
    }
    QStringList takenOver;
    for (const DbcMessage& message : database.Messages) {
        const auto found = earlier.find((uint64_t(message.Extended) << 32) | message.Id);
        if (found == earlier.end()) continue;
        takenOver << QStringLiteral("%1 %2（%3 中也有定义）")
                         .arg(IdText(message.Id, message.Extended), QString::fromStdString(message.Name),
                              found->second);
    }

    // The encoding shown and stored is the one the reader reports, not the argument, which is
    // empty for UTF-8 input.
    const QString storedEncoding = QString::fromStdString(database.Encoding);
    bool replaced = false;
    // The result tells whether ImportDbc finished. On false, nothing is reloaded or reported
    // beyond ReportFailure's own message.
    const bool stored = ReportFailure(prompter_, QStringLiteral("保存DBC文件失败"), [&] {
        ConfigQuery query(*db_);
        ImportDbc(*db_, query, name, bytes, storedEncoding, QDateTime::currentDateTimeUtc(), &replaced);
    });
    if (!stored) return false;
    // The catalog is reloaded before FilesChanged, so listeners see the new file.
    Load();
    emit FilesChanged();
    RefreshManageDialog();

    QStringList text;
    QStringList detail;
    // The counts come from this read, so they describe the imported file, not the whole catalog.
    text << QStringLiteral("已导入 %1（%2）：%3 个报文，%4 个信号。")
                .arg(name, storedEncoding)
                .arg(messages)
                .arg(signalCount);
    if (replaced) text << QStringLiteral("同名的旧文件已被替换。");
    QStringList skipped;
    for (const DbcWarning& warning : database.Warnings)
        skipped << QStringLiteral("第 %1 行已跳过：%2")
                       .arg(warning.Line)
                       .arg(QString::fromStdString(warning.What));
    AddList(text, detail, QStringLiteral("以下 %1 行未能读取，已跳过：").arg(skipped.size()), skipped);
    AddList(
        text, detail,
        QStringLiteral("以下 %1 个标识符在先前导入的文件中也有定义，以本文件为准：").arg(takenOver.size()),
        takenOver);
    // Any skipped line or taken-over identifier turns the report into a warning.
    const bool clean = skipped.isEmpty() && takenOver.isEmpty();
    prompter_.Message(kImportTitle, text.join(QLatin1Char('\n')),
                      clean ? Prompter::Icon::Information : Prompter::Icon::Warning,
                      detail.join(QLatin1Char('\n')));
    return true;
}

void DbcCommands::ManageClick() {
    if (!db_ || !db_->IsOpen()) return;
    if (!manageDialog_) {
        manageDialog_ = new DbcManageDialog(window_);
        connect(manageDialog_, &DbcManageDialog::RemoveRequested, this,
                [this](int64_t id, const QString& name) {
                    // Declining the question leaves both the workspace and the dialog's list as
                    // they are.
                    if (!prompter_.Question(QStringLiteral("管理DBC"),
                                            QStringLiteral("从工作区删除 %1？").arg(name)))
                        return;
                    if (ReportFailure(prompter_, QStringLiteral("删除DBC文件失败"), [&] {
                            ConfigQuery query(*db_);
                            DeleteDbc(query, id);
                        })) {
                        // Load and FilesChanged run only when the delete succeeded. The list is
                        // refreshed either way, so it shows what is actually stored.
                        Load();
                        emit FilesChanged();
                    }
                    RefreshManageDialog();
                });
        connect(manageDialog_, &DbcManageDialog::EncodingRequested, this,
                [this](int64_t id, const QString& encoding) {
                    // The bytes are kept as imported, so the file is only read again.
                    if (ReportFailure(prompter_, QStringLiteral("保存DBC文件设置失败"), [&] {
                            ConfigQuery query(*db_);
                            // Only the stored encoding name changes. The next Load reads the kept
                            // bytes with it.
                            SetDbcEncoding(query, id, encoding);
                        })) {
                        Load();
                        emit FilesChanged();
                    }
                    RefreshManageDialog();
                });
        connect(manageDialog_, &DbcManageDialog::InUseRequested, this, [this](int64_t id, bool inUse) {
            if (ReportFailure(prompter_, QStringLiteral("保存DBC文件设置失败"), [&] {
                    ConfigQuery query(*db_);
                    SetDbcInUse(query, id, inUse);
                })) {
                Load();
                emit FilesChanged();
            }
            RefreshManageDialog();
        });
    }
    // Refreshes before opening, so the list shows the current counts even when the dialog is
    // reopened.
    RefreshManageDialog();
    manageDialog_->open();
}

void DbcCommands::RefreshManageDialog() {
    // Nothing happens until ManageClick has created the dialog, so imports before then skip this
    // work.
    if (!manageDialog_) return;
    std::vector<DbcManageDialog::Row> rows;
    ReportFailure(prompter_, QStringLiteral("读取DBC文件列表失败"), [&] {
        ConfigQuery query(*db_);
        // Every stored file is listed, in use or not, and the read below gives its message and
        // signal counts.
        for (const StoredDbc& file : LoadDbcFiles(query)) {
            DbcManageDialog::Row row;
            row.Id = file.ID;
            row.Name = file.FileName;
            // The workspace keeps the bytes, not the counts: a file is read again to count it
            // (a few milliseconds for the largest vehicle files).
            const DbcReadResult read = ReadStoredDbc(file);
            row.Messages = int(read.Database.Messages.size());
            row.Signals = int(DbcSignalCount(read.Database));
            row.Encoding = file.Encoding;
            row.Imported = file.ImportedAt;
            row.InUse = file.InUse;
            rows.push_back(row);
        }
    });
    // SetRows keeps the previously selected file selected if it is still listed.
    manageDialog_->SetRows(rows);
}
