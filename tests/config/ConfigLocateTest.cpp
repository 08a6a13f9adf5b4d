// Where data.mdb lives: for an installed program (/usr/bin, /usr/local/bin) always in the user's
// data folder; otherwise beside the executable when that folder takes new files, else in the
// user's data folder, where a database shipped beside the executable is copied once.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ConfigDatabase.h"
#include "ConfigFiles.h"
#include "ConfigTestSupport.h"

namespace {

class ConfigLocateTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedXdg_ = qgetenv("XDG_DATA_HOME");
        hadXdg_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
        ASSERT_TRUE(QDir(dir_.path()).mkdir("program"));
        ASSERT_TRUE(QDir(dir_.path()).mkdir("xdg"));
        // The unprivileged helper must be able to create its data folder here.
        ASSERT_EQ(::chmod(QFile::encodeName(XdgHome()).constData(), 0777), 0);
    }
    void TearDown() override {
        ::chmod(QFile::encodeName(ProgramDir()).constData(), 0755);
        if (hadXdg_)
            qputenv("XDG_DATA_HOME", savedXdg_);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    QString ProgramDir() const { return dir_.filePath("program"); }
    QString XdgHome() const { return dir_.filePath("xdg"); }
    QTemporaryDir dir_;
    QByteArray savedXdg_;
    bool hadXdg_ = false;
};

TEST_F(ConfigLocateTest, WritableProgramFolderHoldsTheDatabase) {
    QString error;
    EXPECT_EQ(LocateConfigDatabase(ProgramDir(), &error), ProgramDir() + "/data.mdb");
    // The write test leaves nothing behind.
    EXPECT_TRUE(
        QDir(ProgramDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QDir(XdgHome() + "/varnel").exists());
}

// A folder where nobody can create files whoever runs the tests: /proc.
TEST_F(ConfigLocateTest, UnwritableProgramFolderFallsBackToTheUserDataFolder) {
    qputenv("XDG_DATA_HOME", XdgHome().toLocal8Bit());
    QString error;
    EXPECT_EQ(LocateConfigDatabase("/proc", &error), XdgHome() + "/varnel/data.mdb") << error.toStdString();
    EXPECT_TRUE(QDir(XdgHome() + "/varnel").exists());
    EXPECT_FALSE(QFile::exists(XdgHome() + "/varnel/data.mdb"));

    // A relative XDG_DATA_HOME is ignored in favour of ~/.local/share; no HOME either: no place.
    QProcessEnvironment env;
    env.insert("XDG_DATA_HOME", "relative/path");
    env.insert("HOME", XdgHome() + "/home");
    HelperResult result = RunHelper({"locate", "/proc"}, env);
    EXPECT_EQ(result.Output, XdgHome() + "/home/.local/share/varnel/data.mdb");
    env.remove("HOME");
    result = RunHelper({"locate", "/proc"}, env);
    EXPECT_TRUE(result.Output.startsWith("ERROR: ")) << result.Output.toStdString();
    EXPECT_TRUE(result.Output.contains("HOME")) << result.Output.toStdString();
}

// A read-only program folder with a workspace beside the executable: copied once, never again.
TEST_F(ConfigLocateTest, ShippedDatabaseIsCopiedOnFirstUse) {
    QString error;
    ASSERT_TRUE(ConfigDatabase::OpenConfigDatabase(ProgramDir() + "/data.mdb", &error))
        << error.toStdString();
    {
        PlainSql sql(ProgramDir() + "/data.mdb");
        sql.Exec("UPDATE VLConfig SET SkinName='Shipped'");
    }
    const QByteArray shipped = FileBytes(ProgramDir() + "/data.mdb");
    ASSERT_FALSE(shipped.isEmpty());
    ASSERT_EQ(::chmod(QFile::encodeName(ProgramDir()).constData(), 0555), 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", XdgHome());
    const QString target = XdgHome() + "/varnel/data.mdb";
    HelperResult result = RunHelper({"locate", ProgramDir(), "--as-nobody"}, env);
    EXPECT_EQ(result.Output, target);
    {
        PlainSql copy(target);
        EXPECT_EQ(copy.Value("SELECT SkinName FROM VLConfig").toString(), "Shipped");
        EXPECT_EQ(copy.Value("PRAGMA journal_mode").toString(), "delete");
    }
    EXPECT_EQ(FileBytes(ProgramDir() + "/data.mdb"), shipped);
    EXPECT_EQ(QDir(XdgHome() + "/varnel").entryList(QDir::Files | QDir::Hidden), QStringList{"data.mdb"});

    // The copy is the user's workspace from now on: a later start does not copy over it.
    WriteFileBytes(target, "edited by the user");
    result = RunHelper({"locate", ProgramDir(), "--as-nobody"}, env);
    EXPECT_EQ(result.Output, target);
    EXPECT_EQ(FileBytes(target), QByteArray("edited by the user"));
}

// The copy from a read-only program folder after the program there was killed: it has every
// committed edit, wherever SQLite kept it; a change cut off halfway cannot be undone in a folder
// that takes no file, so then nothing is copied and nothing is created.
TEST_F(ConfigLocateTest, FirstUseCopyAfterAKilledProgram) {
    struct Case {
        const char* Name;
        QStringList Kill;  // helper arguments after the database path
        bool Copied;       // else refused
    };
    const std::vector<Case> cases = {
        {"a commit just before the kill", {"commit-and-kill", "the last edit"}, true},
        {"an earlier build's log holds the commit", {"wal-commit-and-kill", "the last edit"}, true},
        {"a change cut off by the kill", {"kill-mid-change"}, false},
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", XdgHome());
    const QString shipped = ProgramDir() + "/data.mdb";
    const QString target = XdgHome() + "/varnel/data.mdb";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QString error;
        ASSERT_TRUE(ConfigDatabase::OpenConfigDatabase(shipped, &error)) << error.toStdString();
        QStringList kill = c.Kill;
        kill.insert(1, shipped);
        EXPECT_TRUE(RunHelper(kill).Crashed);
        ASSERT_EQ(::chmod(QFile::encodeName(ProgramDir()).constData(), 0555), 0);
        const QStringList before =
            QDir(ProgramDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);

        const HelperResult result = RunHelper({"locate", ProgramDir(), "--as-nobody"}, env);
        if (c.Copied) {
            EXPECT_EQ(result.Output, target);
            PlainSql copy(target);
            EXPECT_EQ(copy.Value("SELECT Remark FROM VLTxRecord WHERE PageID=-1").toString(),
                      "the last edit");
            EXPECT_EQ(copy.Value("PRAGMA journal_mode").toString(), "delete");
        } else {
            EXPECT_TRUE(result.Output.startsWith("ERROR: ")) << result.Output.toStdString();
            EXPECT_TRUE(result.Output.contains(shipped)) << result.Output.toStdString();
            EXPECT_TRUE(result.Output.contains("没有新建任何文件")) << result.Output.toStdString();
        }
        // Only the database, if anything, in the user's folder; the program folder untouched.
        EXPECT_EQ(QDir(XdgHome() + "/varnel").entryList(QDir::Files | QDir::Hidden),
                  c.Copied ? QStringList{"data.mdb"} : QStringList{});
        EXPECT_EQ(QDir(ProgramDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), before);

        ASSERT_EQ(::chmod(QFile::encodeName(ProgramDir()).constData(), 0755), 0);
        for (const QString& dir : {ProgramDir(), XdgHome() + "/varnel"})
            for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(dir + "/" + name);
    }
}

// The installed folders, however the path to them is written or linked; an unpacked copy of a
// package is not one of them.
TEST_F(ConfigLocateTest, SystemProgramFoldersAreKnownHoweverTheyAreReached) {
    const QString unpacked = dir_.filePath("root/usr/bin");
    ASSERT_TRUE(QDir().mkpath(unpacked));
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("root/usr/local/bin")));
    const QString linked = dir_.filePath("bin-link");
    ASSERT_TRUE(QFile::link("/usr/bin", linked));
    struct Case {
        QString Dir;
        bool Installed;
    };
    const std::vector<Case> cases = {
        {"/usr/bin", true},
        {"/usr/bin/", true},
        {"/usr/./bin", true},
        {"/usr/local/bin", true},
        {"/usr/local/../local/bin/", true},
        {linked, true},
        {"/usr", false},
        {"/usr/sbin", false},
        {"/usr/lib", false},
        {unpacked, false},
        {dir_.filePath("root/usr/local/bin"), false},
        {ProgramDir(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Dir.toStdString());
        EXPECT_EQ(configfiles::IsSystemProgramFolder(c.Dir, configfiles::SystemProgramFolders()),
                  c.Installed);
    }
}

// An installed program never writes beside itself, even where it could (run as root): its
// workspace is the user's. Here the writable program folder stands for the installed one.
TEST_F(ConfigLocateTest, InstalledProgramKeepsItsDatabaseInTheUserDataFolder) {
    qputenv("XDG_DATA_HOME", XdgHome().toLocal8Bit());
    const QString linked = dir_.filePath("program-link");
    ASSERT_TRUE(QFile::link(ProgramDir(), linked));
    const QString beside = ProgramDir() + "/data.mdb";
    const QString user = XdgHome() + "/varnel/data.mdb";
    struct Case {
        const char* Name;
        QString Dir;
        QStringList Installed;
        QString Expected;
    };
    const std::vector<Case> cases = {
        {"an installed program", ProgramDir(), {"/usr/bin", ProgramDir()}, user},
        {"started through a link", linked, {ProgramDir()}, user},
        {"named through a link", ProgramDir(), {linked}, user},
        {"a build or unpacked folder", ProgramDir(), configfiles::SystemProgramFolders(), beside},
        {"the real /usr/bin", "/usr/bin", configfiles::SystemProgramFolders(), user},
        {"the real /usr/local/bin", "/usr/local/bin", configfiles::SystemProgramFolders(), user},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QString error;
        EXPECT_EQ(configfiles::LocateDatabase(c.Dir, c.Installed, &error), c.Expected) << error.toStdString();
        // Locating writes nothing beside the program, whichever place it picks.
        EXPECT_TRUE(
            QDir(ProgramDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
    EXPECT_FALSE(QFile::exists("/usr/bin/data.mdb"));
    EXPECT_EQ(LocateConfigDatabase("/usr/bin", nullptr), user);

    // Without HOME and XDG_DATA_HOME an installed program has no place and says why.
    QProcessEnvironment env;
    HelperResult result = RunHelper({"locate", "/usr/bin"}, env);
    EXPECT_TRUE(result.Output.startsWith("ERROR: ")) << result.Output.toStdString();
    EXPECT_TRUE(result.Output.contains("系统的程序文件夹")) << result.Output.toStdString();
}

}  // namespace
