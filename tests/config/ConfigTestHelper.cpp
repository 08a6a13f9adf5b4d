// A separate process for the cases one test process cannot show by itself: a program killed
// right after a commit, a second program on the same file, a user without write permission.
//
//   config_test_helper commit-and-kill DB REMARK   rewrite the basic page to one row, then SIGKILL
//   config_test_helper open DB [--as-nobody]       exit 0 when it opens, 3 when refused (reason on stdout)
//   config_test_helper locate DIR [--as-nobody]    print where data.mdb goes, or "ERROR: " and why

#include <grp.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QTextStream>
#include <csignal>

#include "ConfigDatabase.h"
#include "ConfigStore.h"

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
    if (mode == QLatin1String("open")) {
        auto db = ConfigDatabase::OpenConfigDatabase(args[2], &error);
        out << error << "\n";
        return db ? 0 : 3;
    }
    if (mode == QLatin1String("locate")) {
        const QString path = LocateConfigDatabase(args[2], &error);
        out << (path.isEmpty() ? QStringLiteral("ERROR: ") + error : path) << "\n";
        return 0;
    }
    return 2;
}
