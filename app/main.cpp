// Program entry: the main window over the data.mdb of the program's folder.

#include <QApplication>

#include "MainForm.h"
#include "QtPrompter.h"
#include "QtTranslation.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    InstallQtTranslation(app);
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
