// A separate process for the cases one test process cannot show by itself: a program killed
// right after a commit, a second program on the same file, a user without write permission.
//
//   config_test_helper commit-and-kill DB REMARK   rewrite the basic page to one row, then SIGKILL
//   config_test_helper wal-commit-and-kill DB REMARK
//                                                   an earlier build that kept DB in WAL mode:
//                                                   commits one basic-page row (it stays in the
//                                                   -wal beside DB), then SIGKILL
//   config_test_helper kill-mid-change DB           rewrites the basic page with many rows and is
//                                                   killed before the commit, after the change has
//                                                   reached the file (a hot journal is left)
//   config_test_helper open DB [--as-nobody]       exit 0 when it opens, 3 when refused (reason on stdout)
//   config_test_helper locate DIR [--as-nobody]    print where data.mdb goes, or "ERROR: " and why
//   config_test_helper hold-lock DB                 another program: holds an exclusive SQLite lock
//                                                   on DB (plain SQLite), prints "held", waits 60 s
//   config_test_helper locks DB                     prints "held" when another process holds a
//                                                   SQLite lock on DB, else "free"

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>
#include <csignal>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "ConfigTransaction.h"

namespace {

bool DropToNobody() {
    const gid_t nobodyGroup = 65534;
    const uid_t nobody = 65534;
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobodyGroup) == 0 && ::setuid(nobody) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 3) return 2;
    if (args.contains(QStringLiteral("--as-nobody")) && !DropToNobody()) {
        out << "ERROR: cannot become nobody\n";
        return 2;
    }
    const QString mode = args[1];
    QString error;
    if (mode == QLatin1String("commit-and-kill") && args.size() >= 4) {
        auto db = ConfigDatabase::OpenConfigDatabase(args[2], &error);
        if (!db) return 3;
        ConfigQuery q(*db);
        TxRecordTexts row;
        row.Checked = QStringLiteral("1");
        row.MsgID = QStringLiteral("123");
        row.Remark = args[3];
        RewriteTxPage(*db, q, kBasicTxPageId, {row});
        ::raise(SIGKILL);
        return 4;
    }
    if (mode == QLatin1String("wal-commit-and-kill") && args.size() >= 4) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier"));
        db.setDatabaseName(args[2]);
        QSqlQuery q(db);
        if (!db.open() || !q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next() ||
            q.value(0).toString() != QLatin1String("wal"))
            return 3;
        q.finish();
        if (!q.prepare(
                QStringLiteral("INSERT INTO VLTxRecord(PageID, Checked, MsgID, Remark) VALUES(-1, '1', "
                               "'123', ?)")))
            return 3;
        q.addBindValue(args[3]);
        if (!q.exec()) return 3;
        ::raise(SIGKILL);
        return 4;
    }
    if (mode == QLatin1String("kill-mid-change")) {
        auto db = ConfigDatabase::OpenConfigDatabase(args[2], &error);
        if (!db) return 3;
        ConfigQuery q(*db);
        // A small page cache makes SQLite write changed pages into the file before the commit.
        q.ExecuteSql(QStringLiteral("PRAGMA cache_size=2"));
        ConfigTransaction transaction(*db);
        TxRecordTexts row;
        row.Remark = QString(200, QLatin1Char('x'));
        RewriteTxPage(*db, q, kBasicTxPageId, std::vector<TxRecordTexts>(2000, row));
        ::raise(SIGKILL);
        return 4;
    }
    if (mode == QLatin1String("open")) {
        auto db = ConfigDatabase::OpenConfigDatabase(args[2], &error);
        out << error << "\n";
        return db ? 0 : 3;
    }
    if (mode == QLatin1String("hold-lock")) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        db.setDatabaseName(args[2]);
        QSqlQuery q(db);
        if (!db.open() || !q.exec(QStringLiteral("BEGIN EXCLUSIVE"))) return 3;
        out << "held\n";
        out.flush();
        QThread::sleep(60);
        return 0;
    }
    if (mode == QLatin1String("locks")) {
        // SQLite's lock bytes start at 1 GiB: pending, reserved, then the shared range.
        const int fd = ::open(QFile::encodeName(args[2]).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 3;
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0x40000000;
        probe.l_len = 512;
        const bool ok = ::fcntl(fd, F_GETLK, &probe) == 0;
        ::close(fd);
        if (!ok) return 3;
        out << (probe.l_type == F_UNLCK ? "free" : "held") << "\n";
        return 0;
    }
    if (mode == QLatin1String("locate")) {
        const QString path = LocateConfigDatabase(args[2], &error);
        out << (path.isEmpty() ? QStringLiteral("ERROR: ") + error : path) << "\n";
        return 0;
    }
    return 2;
}
