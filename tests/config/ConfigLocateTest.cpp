// Where data.mdb lives: beside the executable when that folder takes new files, else in the
// user's data folder, where a database shipped beside the executable is copied once.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ConfigDatabase.h"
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
    ASSERT_EQ(::chmod(QFile::encodeName(ProgramDir()).constData(), 0555), 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", XdgHome());
    const QString target = XdgHome() + "/varnel/data.mdb";
    HelperResult result = RunHelper({"locate", ProgramDir(), "--as-nobody"}, env);
    EXPECT_EQ(result.Output, target);
    EXPECT_EQ(FileBytes(target), shipped);
    EXPECT_TRUE(QDir(XdgHome() + "/varnel").entryList(QDir::Files | QDir::Hidden).size() == 1);

    // The copy is the user's workspace from now on: a later start does not copy over it.
    WriteFileBytes(target, "edited by the user");
    result = RunHelper({"locate", ProgramDir(), "--as-nobody"}, env);
    EXPECT_EQ(result.Output, target);
    EXPECT_EQ(FileBytes(target), QByteArray("edited by the user"));
}

}  // namespace
