#include <QDir>
#include <QFileInfo>
#include <cstdlib>

#include "ConfigDatabase.h"
#include "ConfigFiles.h"

namespace {

const QString kFileName = QStringLiteral("data.mdb");

// Why the program's own folder is not used, for the messages that say no place was found.
QString WhyNotBeside(const QString& programFolder, bool installed) {
    return installed
               ? QStringLiteral("程序安装在系统的程序文件夹 “%1” 里，不在那里存放数据").arg(programFolder)
               : QStringLiteral("程序所在的文件夹 “%1” 不能写入").arg(programFolder);
}

// $XDG_DATA_HOME/varnel; a relative XDG_DATA_HOME is ignored, as the XDG rules ask.
QString UserDataFolder(const QString& whyNotBeside, QString* error) {
    const QString xdg = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg + QStringLiteral("/varnel"));
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) {
        *error = QStringLiteral(
                     "%1，而 HOME 和 XDG_DATA_HOME 都没有设置，"
                     "找不到可以存放配置数据库 data.mdb 的地方。")
                     .arg(whyNotBeside);
        return {};
    }
    return QDir::cleanPath(home + QStringLiteral("/.local/share/varnel"));
}

// The folder as the system resolves it, so that a link or a spelling leads to the same answer.
QString ResolvedFolder(const QString& dir) {
    const QFileInfo info(dir);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

namespace configfiles {

QStringList SystemProgramFolders() {
    return {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")};
}

bool IsSystemProgramFolder(const QString& dir, const QStringList& folders) {
    const QString resolved = ResolvedFolder(dir);
    for (const QString& folder : folders)
        if (resolved == ResolvedFolder(folder)) return true;
    return false;
}

QString LocateDatabase(const QString& programDir, const QStringList& systemFolders, QString* error) {
    QString ignored;
    if (!error) error = &ignored;
    const QString programFolder = QFileInfo(programDir).absoluteFilePath();
    const bool installed = IsSystemProgramFolder(programFolder, systemFolders);
    QString why;
    if (!installed && FolderAcceptsNewFiles(programFolder, &why))
        return programFolder + QLatin1Char('/') + kFileName;

    const QString whyNotBeside = WhyNotBeside(programFolder, installed);
    const QString folder = UserDataFolder(whyNotBeside, error);
    if (folder.isEmpty()) return {};
    if (!QDir().mkpath(folder) || !FolderAcceptsNewFiles(folder, &why)) {
        *error = QStringLiteral(
                     "%1，用户数据文件夹 “%2” 也无法建立或写入（%3）："
                     "找不到可以存放配置数据库 data.mdb 的地方。")
                     .arg(whyNotBeside, folder, why);
        return {};
    }
    const QString target = folder + QLatin1Char('/') + kFileName;
    const QString shipped = programFolder + QLatin1Char('/') + kFileName;
    // A workspace standing beside the executable is carried over once, so it never looks gone:
    // copied as a database, not as bytes, so that it has every committed edit and nothing
    // half-written, and put in place only when complete.
    if (!QFileInfo::exists(target) && QFileInfo(shipped).isFile()) {
        const QString temp = MakeTempBeside(target, &why);
        if (temp.isEmpty()) {
            *error = QStringLiteral("无法把 “%1” 复制到 “%2”（%3）。").arg(shipped, target, why);
            return {};
        }
        const CopyResult copied = CopyDatabase(shipped, temp, &why);
        if (copied == CopyResult::SourceUnreadable) {
            RemoveWithJournals(temp);
            *error = QStringLiteral(
                         "无法完整地读出程序文件夹里的配置数据库 “%1”（%2），所以没有复制它，也没有新建"
                         "任何文件。它旁边可能留有被中断的程序没有写完的修改，而这个文件夹不能写入，"
                         "无法把它们撤销。请让能写这个文件夹的用户启动一次 Varnel（它会把文件恢复完整），"
                         "然后再启动。")
                         .arg(shipped, why);
            return {};
        }
        if (copied == CopyResult::Failed || PublishNoReplace(temp, target, &why) == PublishResult::Failed) {
            RemoveWithJournals(temp);
            *error = QStringLiteral("无法把 “%1” 复制到 “%2”（%3）。").arg(shipped, target, why);
            return {};
        }
        RemoveWithJournals(temp);
    }
    return target;
}

}  // namespace configfiles

QString LocateConfigDatabase(const QString& programDir, QString* error) {
    return configfiles::LocateDatabase(programDir, configfiles::SystemProgramFolders(), error);
}
