// Program entry: the main window over the workspace data.mdb (where it lives: LocateConfigDatabase).

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>

#include "MainForm.h"
#include "QtPrompter.h"
#include "QtTranslation.h"
#include "VarnelVersion.h"

namespace {

constexpr const char* kUsage =
    "usage: varnel [--help] [--version] [Qt options such as -platform NAME or -style NAME]\n"
    "\n"
    "Debugs CAN buses: opens Varnel's window. The adapter is chosen in its port settings:\n"
    "  - the serial adapter of 16-byte packages, or an SLCAN adapter (LAWICEL-compatible ASCII\n"
    "    lines), on a serial port: a name from the list (ttyUSB0) or a typed path, such as a\n"
    "    pseudo-terminal or a symlink to one;\n"
    "  - a SocketCAN interface or another Qt SerialBus interface, PLUGIN:INTERFACE\n"
    "    (socketcan:can0).\n"
    "Without hardware, start varnel-adapter-sim and open the path it prints.\n"
    "\n"
    "The workspace (the database data.mdb) lives beside the program when that folder takes new\n"
    "files, as in a build folder or an unpacked copy. A program installed in /usr/bin or\n"
    "/usr/local/bin, or one whose folder takes no new files, keeps it in $XDG_DATA_HOME/varnel\n"
    "(default ~/.local/share/varnel), also when run as root.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

// Answered before any window system is touched, so both work without a display.
bool AnswersAndExits(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("varnel " VARNEL_VERSION);
            return true;
        }
    }
    return false;
}

// The installed theme's icon, so that the window matches the desktop's menu; a build folder has
// none installed and uses the copy compiled into the program.
QIcon ProgramIcon() {
    QIcon own;
    for (int size : {16, 32, 48, 64, 128, 256})
        own.addFile(QStringLiteral(":/varnel/icons/%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("varnel"), own);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (AnswersAndExits(argc, argv)) return 0;
    QApplication app(argc, argv);
    InstallQtTranslation(app);
    QGuiApplication::setDesktopFileName(QStringLiteral("varnel"));
    QApplication::setWindowIcon(ProgramIcon());
    QtPrompter prompter;
    QString error;
    std::unique_ptr<TMainForm> MainForm =
        TMainForm::Create(QCoreApplication::applicationDirPath(), prompter, &error);
    if (!MainForm) {
        prompter.ErrorReport(QStringLiteral("Varnel 无法启动"), error);
        return 1;
    }
    prompter.SetParent(MainForm.get());
    MainForm->show();
    const int result = app.exec();
    // The window's closing has already closed the link and the database.
    MainForm.reset();
    return result;
}
