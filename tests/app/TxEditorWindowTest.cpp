// The transmit page editor in the real main window: opened from the "发送设置" menu and the tab
// bar, pages added, changed and deleted, the window closed and started again over the same file.

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <array>

#include "AppFixture.h"
#include "EditTxForm.h"
#include "TxArea.h"
#include "TxGridModel.h"
#include "TxPage.h"

namespace {
using TxEditorWindowTest = AppFixture;

// Only a visible editor counts, so a null result means the editor is hidden or closed, not
// deleted.
TEditTxForm* Editor(TMainForm& form) {
    for (TEditTxForm* editor : form.findChildren<TEditTxForm*>("EditTxForm")) {
        if (editor->isVisible()) return editor;
    }
    return nullptr;
}

void Fill(TEditTxForm& editor, const QString& name, const QString& msgId,
          const std::vector<std::array<QString, 3>>& fields) {
    // The name is typed only when its box is enabled; the edit below passes an empty name and
    // relies on this.
    if (editor.findChild<QLineEdit*>("cxTextEditName")->isEnabled())
        editor.findChild<QLineEdit*>("cxTextEditName")->setText(name);
    editor.findChild<QLineEdit*>("cxTextEditID")->setText(msgId);
    TxGridModel* grid = editor.FieldGrid();
    for (const auto& f : fields) {
        // Each field gets a new row through the navigator's append button; then the last row's
        // three cells (name, type, item) are set through the model.
        QTest::mouseClick(editor.findChild<QWidget*>("cxGridTxConfig1NavigatorAppend"), Qt::LeftButton);
        const int r = grid->RowCount() - 1;
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(grid->setData(grid->index(r, c), f[size_t(c)]));
    }
}

QStringList Stored(const QString& path, const QString& sql) {
    QStringList out;
    {
        // A separate connection name keeps this from clashing with the application's connection.
        // The inner scope destroys the database handle and query before removeDatabase, which Qt
        // requires for the connection to be dropped cleanly.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "plain");
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql));
        while (q.next())
            out << q.value(0).toString();
    }
    QSqlDatabase::removeDatabase("plain");
    return out;
}

TEST_F(TxEditorWindowTest, PagesMadeChangedAndDeletedThroughTheMenuAndTheTabsSurviveARestart) {
    {
        // Each form lives in its own scope and is destroyed there, before the file is read or
        // opened again.
        auto form = MakeForm();
        ASSERT_TRUE(form);
        form->resize(1000, 700);
        form->show();
        // Created at start, hidden.
        EXPECT_EQ(form->findChildren<TEditTxForm*>("EditTxForm").size(), 1);
        EXPECT_FALSE(Editor(*form));
        QAction* newEntry = form->N21()->actions().value(0);
        ASSERT_TRUE(newEntry);
        EXPECT_EQ(newEntry->text(), "新建");
        ASSERT_TRUE(newEntry->isEnabled());
        newEntry->trigger();
        TEditTxForm* editor = Editor(*form);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->windowTitle(), "添加新页面");
        EXPECT_EQ(editor->parentWidget(), form.get());
        // The editor must sit centered on the main window, within 4 pixels.
        EXPECT_LE((editor->frameGeometry().center() - form->frameGeometry().center()).manhattanLength(), 4);
        Fill(*editor, "Speed", "18FF50E5", {{"v", "u16", "0,1"}, {"m", "u8", "2"}});
        QTest::mouseClick(editor->findChild<QPushButton*>("cxButtonSave"), Qt::LeftButton);
        EXPECT_FALSE(Editor(*form));
        EXPECT_TRUE(prompter.shown.empty());
        QTabWidget* tabs = form->Tx().PageControl();
        // The new page takes index 1, ahead of the new-page tab at index 2, which is clicked
        // further down.
        ASSERT_EQ(tabs->count(), 3);
        EXPECT_EQ(tabs->tabText(1), "Speed");

        // A double click on the page's tab opens it for editing: one more field.
        QTabBar* bar = tabs->tabBar();
        QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        // Lets the double click's handling run so the editor is visible before it is looked up.
        QCoreApplication::processEvents();
        editor = Editor(*form);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->windowTitle(), "修改 [Speed] 页面");
        Fill(*editor, "", "18FF50E6", {{"t", "s8", "3"}});
        QTest::mouseClick(editor->findChild<QPushButton*>("cxButtonSave"), Qt::LeftButton);
        EXPECT_EQ(form->Tx().Page(1)->Model()->columnCount(), 9);

        // A second page from the new-page tab.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        QCoreApplication::processEvents();
        editor = Editor(*form);
        ASSERT_TRUE(editor);
        Fill(*editor, "Gear", "7", {{"g", "u8", "0"}});
        QTest::mouseClick(editor->findChild<QPushButton*>("cxButtonSave"), Qt::LeftButton);
        ASSERT_EQ(tabs->count(), 4);
        form->close();
    }
    // The edit replaced Speed's ID, and the fields of both pages are stored in the order they were
    // added.
    EXPECT_EQ(Stored(DbPath(), "SELECT PageName || ':' || MsgID FROM VLTxPage ORDER BY ID"),
              (QStringList{"Speed:18FF50E6", "Gear:7"}));
    EXPECT_EQ(Stored(DbPath(),
                     "SELECT DataGroupName || ':' || DataGroupType || ':' || DataGroupItem FROM "
                     "VLTxDataGroup ORDER BY ID"),
              (QStringList{"v:u16:0,1", "m:u8:2", "t:s8:3", "g:u8:0"}));
    {
        auto form = MakeForm();
        ASSERT_TRUE(form);
        form->show();
        QTabWidget* tabs = form->Tx().PageControl();
        ASSERT_EQ(tabs->count(), 4);
        EXPECT_EQ(tabs->tabText(2), "Gear");
        // The first page's menu entry, then "删除页面".
        form->N21()->actions().value(2)->trigger();
        TEditTxForm* editor = Editor(*form);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->windowTitle(), "修改 [Speed] 页面");
        // The queued yes answers the delete confirmation shown by the prompter.
        prompter.questionAnswers.push_back(true);
        QTest::mouseClick(editor->findChild<QPushButton*>("cxButtonDelete"), Qt::LeftButton);
        // In the running window the deleted page's tab and its menu entry are hidden, not removed.
        EXPECT_FALSE(tabs->isTabVisible(1));
        EXPECT_FALSE(form->N21()->actions().value(2)->isVisible());
        form->close();
    }
    EXPECT_EQ(Stored(DbPath(), "SELECT PageName FROM VLTxPage"), QStringList{"Gear"});
    // Deleting Speed removed its three field groups, leaving only Gear's one.
    EXPECT_EQ(Stored(DbPath(), "SELECT COUNT(*) FROM VLTxDataGroup"), QStringList{"1"});
    auto form = MakeForm();
    ASSERT_TRUE(form);
    // After a restart only Gear is loaded, so there is one page tab plus the others that make up
    // the count of 3.
    EXPECT_EQ(form->Tx().PageControl()->count(), 3);
    EXPECT_EQ(form->Tx().PageControl()->tabText(1), "Gear");
}
}  // namespace
