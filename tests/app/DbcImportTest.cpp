// DBC files in the window: "导入DBC…" of a good file, of one with skipped lines, of refused ones,
// of files that are not UTF-8 (the encoding choice), of files defining the same identifiers, the
// files kept over a restart, "管理DBC…", and the signal browser's search.

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <set>

#include "AppFixture.h"
#include "DbcCatalog.h"
#include "DbcEncodingDialog.h"
#include "DbcManageDialog.h"
#include "DbcStore.h"
#include "SettingsStore.h"
#include "SignalBrowser.h"

namespace {

// Three messages (one extended), comments, a cycle time and a value table.
const QByteArray kVehicle =
    "VERSION \"\"\n"                                                   // 1
    "\n"                                                               // 2
    "BU_: ECU Dash\n"                                                  // 3
    "\n"                                                               // 4
    "BO_ 256 EngineData: 8 ECU\n"                                      // 5
    " SG_ EngineSpeed : 0|16@1+ (0.25,0) [0|16383.75] \"rpm\" Dash\n"  // 6
    " SG_ CoolantTemp : 16|8@1+ (1,-40) [-40|215] \"degC\" Dash\n"     // 7
    "\n"                                                               // 8
    "BO_ 512 VehicleStatus: 4 ECU\n"                                   // 9
    " SG_ Gear : 0|4@1+ (1,0) [0|15] \"\" Dash\n"                      // 10
    " SG_ WheelSpeedFL : 8|16@1+ (0.01,0) [0|655.35] \"km/h\" Dash\n"  // 11
    "\n"                                                               // 12
    "BO_ 2566844926 BrakeInfo: 8 ECU\n"                                // 13
    " SG_ BrakePressure : 0|16@1+ (0.1,0) [0|6553.5] \"bar\" Dash\n"   // 14
    "\n"                                                               // 15
    "CM_ SG_ 256 CoolantTemp \"Engine coolant temperature\";\n"        // 16
    "CM_ SG_ 512 Gear \"Selected gear of the transmission\";\n"        // 17
    "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 10000;\n"                   // 18
    "BA_ \"GenMsgCycleTime\" BO_ 256 10;\n"                            // 19
    "VAL_ 512 Gear 0 \"P\" 1 \"R\" 2 \"N\" 3 \"D\" ;\n";               // 20

// Fixture for driving the DBC menus. Every helper works on the fixture's temporary directory,
// scripted prompter and workspace database, so a form destroyed and made again by MakeForm sees
// what earlier steps stored. Tests read results three ways: the boxes the prompter recorded, the
// stored rows, and the form's catalog.
class DbcImportTest : public AppFixture {
protected:
    // Writes the bytes under the fixture's directory and returns the path. Truncate lets a second
    // write to the same name replace the file; the refusal and clash tests rely on this when they
    // reuse "vehicle.dbc" and "b.dbc". It uses EXPECT_TRUE because a gtest fatal assertion cannot
    // sit in a function that returns a value. The path is returned even if opening failed.
    QString WriteDbc(const QString& name, const QByteArray& bytes) {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // "导入DBC…" answered with path.
    void ImportThroughMenu(TMainForm& form, const QString& path) {
        // The answer is queued before the action fires, so the scripted prompter hands this path
        // back when the import asks for a file name.
        prompter.openFileAnswers.push_back(path);
        Action(form, "MenuImportDbc")->trigger();
        // The file dialog is recorded too; the tests read what the import said.
        std::erase_if(prompter.shown, [](const ScriptedPrompter::Shown& box) {
            return box.kind == ScriptedPrompter::Kind::OpenFileName;
        });
    }
    // Returns an empty string when nothing was shown. A check on a missing message then fails on
    // its text instead of calling back() on an empty vector.
    QString LastText() const { return prompter.shown.empty() ? QString() : prompter.shown.back().text; }
    // Reads the rows back from the form's own database through LoadDbcFiles. The checks therefore
    // see what a restart will load, not only the in-memory catalog.
    static std::vector<StoredDbc> Stored(TMainForm& form) {
        ConfigQuery q(*form.Database());
        return LoadDbcFiles(q);
    }
    // Gives the names in the catalog's order. The clash test expects this to follow import order,
    // with "a.dbc" before "b.dbc".
    static QStringList CatalogNames(TMainForm& form) {
        QStringList names;
        for (const auto& file : form.Catalog().Files())
            names << file->Name;
        return names;
    }
};

TEST_F(DbcImportTest, AGoodFileIsCountedKeptAndLoadedAgainAfterARestart) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(Action(*form, "MenuImportDbc")->text(), QStringLiteral("导入DBC…"));
    EXPECT_EQ(Action(*form, "MenuManageDbc")->text(), QStringLiteral("管理DBC…"));
    ImportThroughMenu(*form, WriteDbc(QStringLiteral("vehicle.dbc"), kVehicle));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("导入DBC"));
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Information);
    // The counts follow from kVehicle: three BO_ lines, and 2 + 2 + 1 = 5 SG_ lines.
    EXPECT_TRUE(LastText().startsWith(QStringLiteral("已导入 vehicle.dbc（UTF-8）：3 个报文，5 个信号。")))
        << LastText().toStdString();
    // Every line of kVehicle is understood, so the message reports no skipped lines.
    EXPECT_FALSE(LastText().contains(QStringLiteral("跳过")));

    const DbcMessageCodec* engine = form->Catalog().Find(256, false);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->Message().Name, "EngineData");
    // 2566844926 is 0x80000000 + 0x18FEF1FE. DBC marks an extended identifier by setting bit 31,
    // and the catalog keys the message without that bit, so the lookup finds it only with the
    // extended flag set.
    ASSERT_NE(form->Catalog().Find(0x18FEF1FE, true), nullptr);
    EXPECT_EQ(form->Catalog().Find(0x18FEF1FE, false), nullptr);

    const std::vector<StoredDbc> stored = Stored(*form);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].FileName, QStringLiteral("vehicle.dbc"));
    // The stored content must equal the file's bytes exactly, so a restart can rebuild the catalog
    // without the file on disk.
    EXPECT_EQ(stored[0].Content, kVehicle);
    EXPECT_EQ(stored[0].Encoding, QStringLiteral("UTF-8"));
    EXPECT_TRUE(stored[0].InUse);

    // The workspace holds the file itself: the file on disk may go.
    ASSERT_TRUE(QFile::remove(dir.path() + QStringLiteral("/vehicle.dbc")));
    // Resetting and making the form again over the same database is the restart. The catalog can
    // only come from the stored row, because the file was just removed.
    form.reset();
    form = MakeForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(CatalogNames(*form), QStringList{QStringLiteral("vehicle.dbc")});
    const DbcMessageCodec* again = form->Catalog().Find(512, false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Message().Name, "VehicleStatus");
    EXPECT_EQ(again->Message().Signals[0].Values.at(3), "D");
}

TEST_F(DbcImportTest, SkippedLinesAreListedByTheirLineNumbers) {
    QByteArray text = kVehicle;
    // Lines 21 to 23: a signal of no bits, a message whose identifier does not fit, a comment on
    // a signal that does not exist.
    text += " \nBO_ 5000000000 Huge: 8 ECU\nCM_ SG_ 256 Nope \"x\";\n";
    text.replace(" SG_ CoolantTemp : 16|8@1+", " SG_ CoolantTemp : 16|0@1+");
    auto form = MakeForm();
    ASSERT_TRUE(form);
    ImportThroughMenu(*form, WriteDbc(QStringLiteral("skips.dbc"), text));
    ASSERT_EQ(prompter.shown.size(), 1u);
    const QString said = LastText();
    // Skipped lines turn the icon to Warning, where the clean import in the first test showed
    // Information.
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Warning);
    // Three messages remain because only Huge is dropped. The four signals are the five of
    // kVehicle less CoolantTemp.
    EXPECT_TRUE(said.contains(QStringLiteral("3 个报文，4 个信号"))) << said.toStdString();
    const QStringList lines = said.split(QLatin1Char('\n'));
    QStringList skipped;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("第 "))) skipped << line.section(QLatin1Char(' '), 1, 1);
    // The comment on CoolantTemp names a signal that was skipped too.
    EXPECT_TRUE(skipped.contains(QStringLiteral("7"))) << said.toStdString();
    EXPECT_TRUE(skipped.contains(QStringLiteral("16"))) << said.toStdString();
    EXPECT_TRUE(skipped.contains(QStringLiteral("22"))) << said.toStdString();
    EXPECT_TRUE(skipped.contains(QStringLiteral("23"))) << said.toStdString();
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("第 "))) {
            EXPECT_TRUE(line.contains(QStringLiteral(" 行已跳过："))) << line.toStdString();
        }
    }
    // What could be read is in use.
    const DbcMessageCodec* engine = form->Catalog().Find(256, false);
    ASSERT_NE(engine, nullptr);
    // Only EngineSpeed is left in EngineData; the skipped signal does not drop the whole message.
    EXPECT_EQ(engine->Message().Signals.size(), 1u);
}

// Each refused file is tried twice: under its own name, and under the name of the file already
// imported. After each attempt, the stored row, the catalog and the count of Changed signals must
// all show that nothing happened.
TEST_F(DbcImportTest, ARefusedFileChangesNothing) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString says;
    };
    // The binary case passes an explicit length of 22 because its bytes contain NULs. Built from
    // the literal alone, the array would stop at the first NUL and leave a plain one-line message
    // file. The 22 bytes are the 17 characters of "BO_ 256 X: 8 ECU\n" plus five raw bytes. The
    // empty file gets the same reason as the file without messages.
    const Case cases[] = {
        {"nomessage.dbc", "VERSION \"\"\n\nBU_: ECU\n", QStringLiteral("文件中没有任何报文定义")},
        {"binary.dbc", QByteArray("BO_ 256 X: 8 ECU\n\0\0\0\x01\x02", 22),
         QStringLiteral("文件不是文本文件")},
        {"empty.dbc", QByteArray(), QStringLiteral("文件中没有任何报文定义")},
    };
    auto form = MakeForm();
    ASSERT_TRUE(form);
    ImportThroughMenu(*form, WriteDbc(QStringLiteral("vehicle.dbc"), kVehicle));
    const std::vector<StoredDbc> before = Stored(*form);
    ASSERT_EQ(before.size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused file of the name of one already imported must not replace it either.
        for (const QString& name : {QString::fromLatin1(c.name), QStringLiteral("vehicle.dbc")}) {
            prompter.shown.clear();
            int changes = 0;
            // The connection is made for each attempt, with the form as its context, and is
            // dropped at the end of the loop body. changes therefore counts only this import's
            // Changed emissions.
            const QMetaObject::Connection counting = QObject::connect(&form->Catalog(), &DbcCatalog::Changed,
                                                                      form.get(), [&changes] { ++changes; });
            ImportThroughMenu(*form, WriteDbc(name, c.bytes));
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Warning);
            EXPECT_TRUE(LastText().startsWith(QStringLiteral("无法导入 ") + name))
                << LastText().toStdString();
            EXPECT_TRUE(LastText().contains(c.says)) << LastText().toStdString();
            EXPECT_TRUE(LastText().contains(QStringLiteral("未作任何更改"))) << LastText().toStdString();
            EXPECT_EQ(changes, 0);
            const std::vector<StoredDbc> after = Stored(*form);
            ASSERT_EQ(after.size(), 1u);
            EXPECT_EQ(after[0].FileName, QStringLiteral("vehicle.dbc"));
            EXPECT_EQ(after[0].Content, kVehicle);
            EXPECT_EQ(CatalogNames(*form), QStringList{QStringLiteral("vehicle.dbc")});
            QObject::disconnect(counting);
        }
    }
    // A file that cannot be opened at all.
    prompter.shown.clear();
    // No file was written at this path, so the import fails at opening. The message is checked
    // only for "未作任何更改".
    ImportThroughMenu(*form, dir.path() + QStringLiteral("/missing.dbc"));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(LastText().contains(QStringLiteral("未作任何更改")));
    EXPECT_EQ(Stored(*form).size(), 1u);
}

TEST_F(DbcImportTest, AFileThatIsNotUtf8AsksForItsEncodingAndKeepsIt) {
    // "发动机转速" in GB18030; "°C" where Windows-1252 is meant.
    const QByteArray chinese = "\xB7\xA2\xB6\xAF\xBB\xFA\xD7\xAA\xCB\xD9";
    QByteArray text = kVehicle;
    text += "CM_ SG_ 256 EngineSpeed \"" + chinese + "\";\n";
    QByteArray western = kVehicle;
    // The literal is split after \xB0 because a hex escape takes every hex digit that follows, and
    // "C" is a hex digit. Written as "\xB0C", it would be one out-of-range escape.
    western.replace("\"degC\"",
                    "\"\xB0"
                    "C\"");

    struct Case {
        const char* name;
        QByteArray bytes;
        int choice;  // 0 GB18030, 1 Windows-1252
        QString encoding;
        // read picks the field that holds the non-ASCII text. Messages[0].Signals[0] is
        // EngineSpeed, whose comment the GB18030 file appends. Signals[1] is CoolantTemp, whose
        // unit the Windows-1252 file changes.
        std::function<std::string(const DbcDatabase&)> read;
        std::string expected;
    };
    const Case cases[] = {
        {"gb.dbc", text, 0, QStringLiteral("GB18030"),
         [](const DbcDatabase& d) { return d.Messages[0].Signals[0].Comment; }, "发动机转速"},
        {"west.dbc", western, 1, QStringLiteral("Windows-1252"),
         [](const DbcDatabase& d) { return d.Messages[0].Signals[1].Unit; }, "°C"},
    };
    // Each case makes its own form over the same database, so files from earlier cases stay
    // stored. This is why Files().back() and stored.back() are used to reach the newest file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = MakeForm();
        ASSERT_TRUE(form);
        prompter.shown.clear();
        ImportThroughMenu(*form, WriteDbc(QString::fromLatin1(c.name), c.bytes));
        // Nothing is imported until the encoding is chosen.
        EXPECT_TRUE(prompter.shown.empty());
        auto* dialog = Find<DbcEncodingDialog>(form.get(), "DbcEncodingDialog");
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());
        // The dialog opens on GB18030 every time. The GB18030 preview is checked before the choice
        // changes, the Windows-1252 preview after.
        EXPECT_EQ(dialog->Choice()->currentText(), QStringLiteral("GB18030"));
        if (c.choice == 0) {
            EXPECT_TRUE(dialog->Preview()->toPlainText().contains(QStringLiteral("发动机转速")));
        }
        dialog->Choice()->setCurrentIndex(c.choice);
        if (c.choice == 1) {
            EXPECT_TRUE(dialog->Preview()->toPlainText().contains(QStringLiteral("°C")));
        }
        Find<QPushButton>(dialog, "DbcEncodingImport")->click();
        ASSERT_EQ(prompter.shown.size(), 1u);
        // The encoding appears in full-width parentheses after the file name, as "（UTF-8）" does in
        // the first test.
        EXPECT_TRUE(LastText().contains(QStringLiteral("（") + c.encoding + QStringLiteral("）")))
            << LastText().toStdString();
        ASSERT_FALSE(form->Catalog().Empty());
        EXPECT_EQ(c.read(form->Catalog().Files().back()->Database), c.expected);
        // Read again after a restart with the encoding it was imported with.
        form.reset();
        form = MakeForm();
        ASSERT_TRUE(form);
        ASSERT_FALSE(form->Catalog().Empty());
        EXPECT_EQ(c.read(form->Catalog().Files().back()->Database), c.expected);
        const std::vector<StoredDbc> stored = Stored(*form);
        ASSERT_FALSE(stored.empty());
        EXPECT_EQ(stored.back().Encoding, c.encoding);
        // The bytes as they were, never converted.
        EXPECT_EQ(stored.back().Content, c.bytes);
    }
    // A file read with the wrong encoding is read again with the other one from "管理DBC…".
    {
        auto form = MakeForm();
        ASSERT_TRUE(form);
        form->show();
        ImportThroughMenu(*form, WriteDbc(QStringLiteral("west.dbc"), western));
        // Import is clicked without changing the choice, so the Windows-1252 bytes are read as
        // GB18030 and the unit comes out as something other than "°C".
        auto* choice = Find<DbcEncodingDialog>(form.get(), "DbcEncodingDialog");
        ASSERT_TRUE(choice);
        Find<QPushButton>(choice, "DbcEncodingImport")->click();
        EXPECT_NE(form->Catalog().Files().back()->Database.Messages[0].Signals[1].Unit, "°C");
        Action(*form, "MenuManageDbc")->trigger();
        auto* manage = Find<DbcManageDialog>(form.get(), "DbcManageDialog");
        ASSERT_TRUE(manage);
        // rowCount() - 1 is the last row. The earlier cases left gb.dbc in the same database, so
        // the name check on the next line confirms which file this row is.
        const int row = manage->Table()->rowCount() - 1;
        EXPECT_EQ(manage->Table()->item(row, DbcManageDialog::kName)->text(), QStringLiteral("west.dbc"));
        manage->Table()->selectRow(row);
        ASSERT_TRUE(manage->EncodingButton()->isEnabled());
        // The button names the encoding the file is not using, with &C as its shortcut.
        EXPECT_EQ(manage->EncodingButton()->text(), QStringLiteral("改用 Windows-1252 读取(&C)"));
        manage->EncodingButton()->click();
        EXPECT_EQ(form->Catalog().Files().back()->Database.Messages[0].Signals[1].Unit, "°C");
        EXPECT_EQ(manage->Table()->item(row, DbcManageDialog::kEncoding)->text(),
                  QStringLiteral("Windows-1252"));
        // Reading again changes only the encoding; the stored bytes stay as they were imported.
        EXPECT_EQ(Stored(*form).back().Content, western);
        manage->accept();
    }
    // Cancelled: nothing stored.
    auto form = MakeForm();
    ASSERT_TRUE(form);
    // The count is taken first because earlier cases left rows in the database. The GB18030 text
    // is imported only to bring up the encoding dialog.
    const size_t files = Stored(*form).size();
    prompter.shown.clear();
    ImportThroughMenu(*form, WriteDbc(QStringLiteral("cancelled.dbc"), text));
    auto* dialog = Find<DbcEncodingDialog>(form.get(), "DbcEncodingDialog");
    ASSERT_TRUE(dialog);
    Find<QPushButton>(dialog, "DbcEncodingCancel")->click();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(Stored(*form).size(), files);
}

TEST_F(DbcImportTest, TheLaterImportWinsWhereIdentifiersClashAndSaysSo) {
    const QByteArray later =
        "BO_ 256 EngineDataV2: 8 ECU\n SG_ Rpm : 0|16@1+ (1,0) [0|0] \"rpm\" Dash\n"
        "BO_ 768 Extra: 2 ECU\n SG_ E : 0|8@1+ (1,0) [0|0] \"\" Dash\n";
    auto form = MakeForm();
    ASSERT_TRUE(form);
    ImportThroughMenu(*form, WriteDbc(QStringLiteral("a.dbc"), kVehicle));
    prompter.shown.clear();
    ImportThroughMenu(*form, WriteDbc(QStringLiteral("b.dbc"), later));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, Prompter::Icon::Warning);
    EXPECT_TRUE(LastText().contains(QStringLiteral("以本文件为准"))) << LastText().toStdString();
    // 0x100 is 256, the identifier both files define. 0x300 (768) is defined only in b.dbc, so it
    // is not reported as a clash.
    EXPECT_TRUE(LastText().contains(QStringLiteral("0x100 EngineDataV2（a.dbc 中也有定义）")))
        << LastText().toStdString();
    EXPECT_FALSE(LastText().contains(QStringLiteral("0x300")));
    EXPECT_EQ(CatalogNames(*form), (QStringList{QStringLiteral("a.dbc"), QStringLiteral("b.dbc")}));
    EXPECT_EQ(form->Catalog().Find(256, false)->Message().Name, "EngineDataV2");
    // Messages of a.dbc that b.dbc does not redefine stay in use, as 512 shows.
    EXPECT_EQ(form->Catalog().Find(512, false)->Message().Name, "VehicleStatus");

    // The same name again replaces the file: still two files, and b's clash is not its own.
    prompter.shown.clear();
    // The replacement defines 256, 768 and 1024, hence three messages. Its clash is still reported
    // against a.dbc, not against the b.dbc it replaces.
    const QByteArray laterAgain = later + "BO_ 1024 More: 1 ECU\n SG_ M : 0|8@1+ (1,0) [0|0] \"\" Dash\n";
    ImportThroughMenu(*form, WriteDbc(QStringLiteral("b.dbc"), laterAgain));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(LastText().contains(QStringLiteral("3 个报文")));
    EXPECT_TRUE(LastText().contains(QStringLiteral("0x100 EngineDataV2（a.dbc 中也有定义）")));
    EXPECT_EQ(Stored(*form).size(), 2u);
    EXPECT_EQ(CatalogNames(*form), (QStringList{QStringLiteral("a.dbc"), QStringLiteral("b.dbc")}));
    EXPECT_NE(form->Catalog().Find(1024, false), nullptr);

    // The browser greys the message the later file took over.
    auto* browser = Find<SignalBrowser>(form.get(), "SignalBrowser");
    ASSERT_TRUE(browser);
    // The a.dbc EngineData is still listed, but disabled, and its tooltip names the file that took
    // 0x100 over.
    const auto found =
        browser->Tree()->findItems(QStringLiteral("EngineData"), Qt::MatchExactly, SignalBrowser::kName);
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0]->isDisabled());
    EXPECT_TRUE(found[0]->toolTip(SignalBrowser::kName).contains(QStringLiteral("b.dbc")));
}

TEST_F(DbcImportTest, ManagingFilesPutsThemOutOfUseAndRemovesThem) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    ImportThroughMenu(*form, WriteDbc(QStringLiteral("vehicle.dbc"), kVehicle));
    form->show();
    Action(*form, "MenuManageDbc")->trigger();
    auto* dialog = Find<DbcManageDialog>(form.get(), "DbcManageDialog");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    QTableWidget* table = dialog->Table();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, DbcManageDialog::kName)->text(), QStringLiteral("vehicle.dbc"));
    // These are the same counts as in the import message for kVehicle.
    EXPECT_EQ(table->item(0, DbcManageDialog::kMessages)->text(), QStringLiteral("3"));
    EXPECT_EQ(table->item(0, DbcManageDialog::kSignals)->text(), QStringLiteral("5"));
    EXPECT_EQ(table->item(0, DbcManageDialog::kEncoding)->text(), QStringLiteral("UTF-8"));
    EXPECT_EQ(table->item(0, DbcManageDialog::kInUse)->text(), QStringLiteral("是"));
    table->selectRow(0);
    ASSERT_TRUE(dialog->UseButton()->isEnabled());
    EXPECT_EQ(dialog->UseButton()->text(), QStringLiteral("停用(&D)"));

    // Taking the only file out of use empties the catalog. The row stays, marked "否", and the
    // button flips to 启用.
    dialog->UseButton()->click();
    EXPECT_TRUE(form->Catalog().Empty());
    EXPECT_EQ(table->item(0, DbcManageDialog::kInUse)->text(), QStringLiteral("否"));
    EXPECT_EQ(dialog->UseButton()->text(), QStringLiteral("启用(&E)"));
    ASSERT_EQ(Stored(*form).size(), 1u);
    EXPECT_FALSE(Stored(*form)[0].InUse);
    // Out of use stays out of use over a restart.
    dialog->accept();
    form.reset();
    form = MakeForm();
    ASSERT_TRUE(form);
    // The catalog is empty after the restart because the stored row has InUse false.
    EXPECT_TRUE(form->Catalog().Empty());

    form->show();
    Action(*form, "MenuManageDbc")->trigger();
    dialog = Find<DbcManageDialog>(form.get(), "DbcManageDialog");
    ASSERT_TRUE(dialog);
    table = dialog->Table();
    table->selectRow(0);
    dialog->UseButton()->click();
    EXPECT_EQ(CatalogNames(*form), QStringList{QStringLiteral("vehicle.dbc")});

    // Removal asks first; declined, the file stays.
    prompter.shown.clear();
    // The scripted answer false declines the confirmation. Exactly one box is recorded, and it
    // names the file.
    prompter.questionAnswers.push_back(false);
    dialog->RemoveButton()->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("vehicle.dbc")));
    EXPECT_EQ(table->rowCount(), 1);
    table->selectRow(0);
    prompter.questionAnswers.push_back(true);
    dialog->RemoveButton()->click();
    EXPECT_EQ(table->rowCount(), 0);
    // With no rows left, the remove button is disabled. The removal also deletes the stored row
    // and empties the catalog.
    EXPECT_FALSE(dialog->RemoveButton()->isEnabled());
    EXPECT_TRUE(form->Catalog().Empty());
    EXPECT_TRUE(Stored(*form).empty());
}

TEST_F(DbcImportTest, TheSignalBrowserNarrowsAsOneTypes) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    form->show();
    QAction* menuSwitch = Action(*form, "MenuShowSignals");
    auto* dock = Find<QDockWidget>(form.get(), "SignalDock");
    ASSERT_TRUE(menuSwitch && dock);
    EXPECT_EQ(menuSwitch->text(), QStringLiteral("显示信号"));
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("信号"));
    // The dock stays hidden until the checkable MenuShowSignals action is triggered.
    EXPECT_FALSE(dock->isVisible());
    menuSwitch->trigger();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(menuSwitch->isChecked());

    ImportThroughMenu(*form, WriteDbc(QStringLiteral("vehicle.dbc"), kVehicle));
    auto* browser = Find<SignalBrowser>(form.get(), "SignalBrowser");
    ASSERT_TRUE(browser);
    QTreeWidget* tree = browser->Tree();
    // There is one top-level item per message, in file order, so EngineData comes first.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    QTreeWidgetItem* engine = tree->topLevelItem(0);
    EXPECT_EQ(engine->text(SignalBrowser::kName), QStringLiteral("EngineData"));
    EXPECT_EQ(engine->text(SignalBrowser::kId), QStringLiteral("0x100"));
    EXPECT_EQ(engine->text(SignalBrowser::kLength), QStringLiteral("8 字节"));
    EXPECT_EQ(engine->text(SignalBrowser::kCycle), QStringLiteral("10 ms"));
    // The extended identifier is shown without bit 31: 0x18FEF1FE, not 0x98FEF1FE.
    EXPECT_EQ(tree->topLevelItem(2)->text(SignalBrowser::kId), QStringLiteral("0x18FEF1FE"));
    QTreeWidgetItem* coolant = engine->child(1);
    EXPECT_EQ(coolant->text(SignalBrowser::kUnit), QStringLiteral("degC"));
    EXPECT_EQ(coolant->text(SignalBrowser::kRange), QStringLiteral("[-40, 215]"));
    EXPECT_TRUE(
        coolant->toolTip(SignalBrowser::kName).startsWith(QStringLiteral("Engine coolant temperature")));

    struct Case {
        const char* typed;
        // Visible messages, each with its visible signals; "+" after a message: unfolded.
        std::set<std::string> shown;
    };
    // The cases pin down the matching rules. Case does not matter. Signal comments are searched
    // too, so "TRANSMISSION" finds Gear. A match in a signal unfolds its message and hides that
    // message's other signals. A match on a message name, as with "brakeinfo", shows the message
    // folded with all its signals. Empty text shows everything, folded.
    const Case cases[] = {
        {"speed", {"EngineData+", "EngineSpeed", "VehicleStatus+", "WheelSpeedFL"}},
        {"SPEED", {"EngineData+", "EngineSpeed", "VehicleStatus+", "WheelSpeedFL"}},
        {"coolant temperature", {"EngineData+", "CoolantTemp"}},
        {"TRANSMISSION", {"VehicleStatus+", "Gear"}},
        {"brakeinfo", {"BrakeInfo", "BrakePressure"}},
        {"nothing like it", {}},
        {"",
         {"EngineData", "EngineSpeed", "CoolantTemp", "VehicleStatus", "Gear", "WheelSpeedFL", "BrakeInfo",
          "BrakePressure"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Clearing first makes each case start from empty text rather than adding to the previous
        // one.
        browser->SearchLine()->clear();
        browser->SearchLine()->setFocus();
        // keyClicks sends one key event per character, as a user typing would.
        QTest::keyClicks(browser->SearchLine(), QString::fromUtf8(c.typed));
        std::set<std::string> shown;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* m = tree->topLevelItem(i);
            if (m->isHidden()) continue;
            // A set makes the comparison ignore order; a trailing "+" records that the message is
            // expanded.
            shown.insert(m->text(SignalBrowser::kName).toStdString() + (m->isExpanded() ? "+" : ""));
            for (int s = 0; s < m->childCount(); ++s)
                if (!m->child(s)->isHidden())
                    shown.insert(m->child(s)->text(SignalBrowser::kName).toStdString());
        }
        EXPECT_EQ(shown, c.shown);
    }

    // The narrowing stays while the files change.
    browser->SearchLine()->setText(QStringLiteral("gear"));
    // other.dbc adds message 768, Gearbox, with its signal GearTarget. The filter "gear" still
    // applies, so Gearbox, the fourth item, shows, and EngineData stays hidden.
    ImportThroughMenu(*form,
                      WriteDbc(QStringLiteral("other.dbc"),
                               "BO_ 768 Gearbox: 2 ECU\n SG_ GearTarget : 0|8@1+ (1,0) [0|0] \"\" Dash\n"));
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_FALSE(tree->topLevelItem(3)->isHidden());
    EXPECT_TRUE(tree->topLevelItem(0)->isHidden());

    // The switch is kept.
    form.reset();
    form = MakeForm();
    ASSERT_TRUE(form);
    EXPECT_TRUE(Action(*form, "MenuShowSignals")->isChecked());
    // isVisibleTo is used because the new form is never shown; it tells whether the dock would be
    // visible inside the form.
    EXPECT_TRUE(Find<QDockWidget>(form.get(), "SignalDock")->isVisibleTo(form.get()));
}

}  // namespace
