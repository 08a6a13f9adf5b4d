#pragma once
// The DBC files of the workspace in the window: "导入DBC…" (a file, its encoding where it is
// not UTF-8, the result with the reader's skipped lines and the identifiers a later import takes
// over), "管理DBC…" (the imported files with their counts, removed, put in or out of use), and
// the catalog the window names and decodes frames with, loaded from the files in use at start-up
// and again after every change.
//
// A refused file changes nothing: the file is read before anything is stored.
//
// Threads: user-interface thread only. Reading a file of a few hundred kilobytes takes a few
// milliseconds, so it is read here.

#include <QByteArray>
#include <QObject>
#include <QString>

class ConfigDatabase;
class DbcCatalog;
class DbcEncodingDialog;
class DbcManageDialog;
class Prompter;
class QWidget;

class DbcCommands : public QObject {
    Q_OBJECT
public:
    // db may be null (no database): then nothing can be imported.
    DbcCommands(ConfigDatabase* db, DbcCatalog& catalog, Prompter& prompter, QWidget* window);
    ~DbcCommands() override;

    // The catalog from the workspace's files in use.
    void Load();
    // "导入DBC…": asks for a file; a file that is not UTF-8 opens the encoding choice (with
    // open(): the import runs from its finished()), any other is imported at once.
    void ImportClick();
    // "管理DBC…": opens the list of imported files (with open()).
    void ManageClick();

    // Reads bytes as encoding ("" for UTF-8 text), stores them under name (replacing a file of
    // that name) and says what was read. False, with the workspace unchanged, when the file is
    // refused or cannot be stored.
    bool Import(const QString& name, const QByteArray& bytes, const QString& encoding);

    // The dialogs while they exist (tests drive them), nullptr before their first opening.
    DbcEncodingDialog* EncodingDialog() const { return encodingDialog_; }
    DbcManageDialog* ManageDialog() const { return manageDialog_; }

signals:
    // The workspace's files changed (an import, a removal, a file put in or out of use).
    void FilesChanged();

private:
    void ImportFile(const QString& path);
    void RefreshManageDialog();

    ConfigDatabase* db_;
    DbcCatalog& catalog_;
    Prompter& prompter_;
    QWidget* window_;
    DbcEncodingDialog* encodingDialog_ = nullptr;
    DbcManageDialog* manageDialog_ = nullptr;
};
