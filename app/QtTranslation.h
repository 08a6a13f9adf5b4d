#pragma once
// Qt's own texts (the standard buttons, Qt's dialogs, the edit fields' context menus) in the
// window's language, Chinese, from the translation Qt ships in its translations folder.
//
// Threads: user-interface thread, before the first window is built.

class QCoreApplication;
class QTranslator;

// Installs Qt's Chinese translation on app and gives it (owned by app), or nullptr when the
// translation is not installed on this machine: Qt's texts then stay in English, which is no
// error.
QTranslator* InstallQtTranslation(QCoreApplication& app);
