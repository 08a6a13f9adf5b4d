/*
 * Runs the transmit area: a QTabWidget with the basic page at tab 0, one tab per stored data-group
 * page and a trailing new-page tab, all TxPage widgets whose signals feed one SendEngine. Impl
 * holds the database, prompter, engine, page control and menu; PageMenu creates a menu of its own
 * only if UseSettingsMenu gave none first. BuildTxPages runs once after construction. Later,
 * AddTxPage turns the new-page tab into a real page and appends a fresh one, and RemoveTxPage
 * hides a page instead of deleting it. A page's menu number is its tab position minus one.
 */
#include "TxArea.h"

#include <QKeyEvent>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "FieldCodec.h"
#include "GroupColumns.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "SendEngine.h"
#include "TabBarAccessible.h"
#include "TxPage.h"
#include "TxPageMenu.h"

namespace {
const QString kNewPageName = QStringLiteral("新建");
const QString kNewPageTabName = QStringLiteral("TxNew");
// The new-page tab's caption is blank: five blanks at start-up, six for each one AddTxPage appends
// later.
const QString kFiveBlanks = QStringLiteral("     ");
const QString kSixBlanks = QStringLiteral("      ");
// A removed page's name is this prefix followed by the count of tabs already hidden.
const QString kDeletedPrefix = QStringLiteral("TXDELETEDPAGE");
}  // namespace

struct TxArea::Impl {
    Impl(ConfigDatabase* database, CanSender& sender, int32_t& pendingRemoteCount, Prompter& p)
        : db(database), prompter(p), engine(sender, pendingRemoteCount, p) {}

    ConfigDatabase* db;
    Prompter& prompter;
    SendEngine engine;
    QTabWidget* cxPageControl1 = nullptr;
    TxPage* basic = nullptr;
    // Set only when no settings menu was given; menu then refers to it.
    std::unique_ptr<QMenu> ownMenu;
    std::unique_ptr<TxPageMenu> menu;
};

TxArea::TxArea(ConfigDatabase* db, CanSender& sender, int32_t& pendingRemoteCount, Prompter& prompter,
               QWidget* parent)
    : QWidget(parent), impl_(std::make_unique<Impl>(db, sender, pendingRemoteCount, prompter)) {
    Impl& d = *impl_;
    InstallTabBarAccessible();
    d.cxPageControl1 = new QTabWidget(this);
    d.cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d.cxPageControl1);

    // Added before currentChanged is connected, so selecting this first tab does not run
    // cxPageControl1Change.
    d.basic = TxPage::CreateBasic(db, prompter);
    AddPageTab(d.basic, QStringLiteral("基本数据发送"));
    connect(d.cxPageControl1, &QTabWidget::currentChanged, this, &TxArea::cxPageControl1Change);
}

TxArea::~TxArea() {
    // The engine's connections point into the pages; the timers stop and the pages go first.
    StopAllTimers();
    // Deleting the tab widget while impl_ still exists destroys the pages before the engine is
    // released with impl_.
    delete impl_->cxPageControl1;
}

void TxArea::UseSettingsMenu(QMenu* n21) {
    // Takes effect only if no menu exists yet; once PageMenu has made its own, a later menu is
    // ignored.
    if (!impl_->menu) impl_->menu = std::make_unique<TxPageMenu>(n21);
}

TxPageMenu& TxArea::PageMenu() {
    Impl& d = *impl_;
    if (!d.menu) {
        d.ownMenu = std::make_unique<QMenu>(QStringLiteral("发送设置"));
        d.ownMenu->setObjectName(QStringLiteral("N21"));
        d.menu = std::make_unique<TxPageMenu>(d.ownMenu.get());
    }
    return *d.menu;
}

QMenu* TxArea::N21() const {
    // const_cast because PageMenu may create the menu on first use.
    return const_cast<TxArea*>(this)->PageMenu().Menu();
}

void TxArea::StopAllTimers() {
    // Empty slots and controls without a timer are skipped.
    for (const auto& sc : impl_->engine.SendControls) {
        if (sc && sc->Timer) sc->Timer->stop();
    }
}

void TxArea::BuildTxPages() {
    Impl& d = *impl_;
    // The basic page's send control is registered before any data-group page creates its own.
    d.basic->RegisterBasicSendControl(d.engine);
    LoadBasicTxRecords();
    std::vector<StoredTxPage> pages;
    // Without a database no stored pages are read, and only the basic page and the new-page tab
    // are built.
    if (d.db) {
        // A failed read is reported through the prompter, and the build goes on with whatever
        // pages holds.
        ReportFailure(d.prompter, QStringLiteral("读取发送页失败"), [&] {
            ConfigQuery q(*d.db);
            pages = LoadTxPages(q);
        });
    }
    QStringList findings;
    for (size_t i = 0; i < pages.size(); ++i)
        BuildDataGroupPage(pages[i], int(i), findings);
    const int count = int(pages.size());
    // The new-page tab's index is the page count: three stored pages at indices 0–2 (tabs 1–3) put
    // it at index 3, on tab 4.
    TxPage* newTab = AddTab(kNewPageName, count, true);
    CreateTxGrid(*newTab, count, -1, true);
    // The findings of all pages go into a single warning box.
    if (!findings.isEmpty())
        d.prompter.Message(QStringLiteral("警告"), findings.join(QLatin1Char('\n')), Prompter::Icon::Warning);
}

void TxArea::BuildDataGroupPage(const StoredTxPage& stored, int index, QStringList& findings) {
    Impl& d = *impl_;
    // A stored page is a page whatever its name; only the area's own last tab is the new-page tab.
    TxPage* tab = AddTab(stored.PageName, index, false);
    CreateTxGrid(*tab, index, int32_t(stored.ID), false);
    std::vector<TxDataGroupTexts> fields;
    // A failed field read is reported, and the page is still built from whatever fields were
    // collected.
    ReportFailure(d.prompter, QStringLiteral("读取发送页的字段失败"), [&] {
        ConfigQuery q(*d.db);
        for (TxDataGroupTexts& f : LoadTxDataGroups(q, stored.ID)) {
            // A row without a name gives no column.
            if (!f.DataGroupName.isEmpty()) fields.push_back(std::move(f));
        }
    });
    const QString page = QStringLiteral("发送页 \"") + stored.PageName + QStringLiteral("\": ");
    // Unnamed rows were dropped above, so they do not count toward the limit. Over the limit, one
    // finding is recorded and the fields past kMaxTxFields are cut in stored order.
    if (int(fields.size()) > kMaxTxFields) {
        findings << page + QStringLiteral("有 ") + QString::number(fields.size()) +
                        QStringLiteral(" 个字段，最多只能定义8个字段，只使用前8个");
        fields.resize(kMaxTxFields);
    }
    for (const TxDataGroupTexts& f : fields) {
        // A field whose type has width 0 is reported but still kept as a column.
        if (FieldTypeWidth(f.DataGroupType.toStdString()) == 0)
            findings << page + QStringLiteral("字段 \"") + f.DataGroupName + QStringLiteral("\" 的类型 \"") +
                            f.DataGroupType + QStringLiteral("\" 未知，该字段发送时不填入数据");
    }
    // The columns are set before Load reads the stored rows into them.
    tab->SetDataGroupColumns(int32_t(stored.ID), stored.MsgID, fields);
    tab->Load();
    CreateSendControl(*tab);
}

TxPage* TxArea::AddTxPageTab(const QString& name, int index) {
    // The name alone decides whether the tab is the new-page tab.
    return AddTab(name, index, name == kNewPageName);
}

TxPage* TxArea::AddTab(const QString& name, int index, bool newPageTab) {
    Impl& d = *impl_;
    auto* tab = new TxPage(newPageTab ? TxPage::Kind::NewPage : TxPage::Kind::DataGroup,
                           newPageTab ? kNewPageTabName : QStringLiteral("Tx") + name, d.db, d.prompter);
    AddPageTab(tab, newPageTab ? kFiveBlanks : name);
    // The blank caption of the new-page tab is read out by the page's name.
    if (newPageTab)
        d.cxPageControl1->tabBar()->setAccessibleTabName(d.cxPageControl1->indexOf(tab), kNewPageName);
    if (newPageTab) {
        // Menu entries are numbered with the page index they were given.
        PageMenu().AddNewEntry(index);
    } else {
        PageMenu().AddPageEntry(name, index);
    }
    return tab;
}

void TxArea::AddPageTab(TxPage* page, const QString& caption) {
    impl_->cxPageControl1->addTab(page, caption);
    // Every page signal is connected here, so RemoveTxPage can drop them all with a single
    // disconnect.
    connect(page, &TxPage::SendClicked, this, &TxArea::cxButtonSendDefaultClick);
    connect(page, &TxPage::AutoSendClicked, this, &TxArea::cxCheckBoxAutoSendDefaultClick);
    connect(page, &TxPage::TimerFired, this, &TxArea::AutoSendTimerDefaultTimer);
    // Enter in a page's grid takes the same path as the key code 13.
    connect(page, &TxPage::EnterPressed, this, [this] { cxGrid1TableView1KeyPress(QChar(13)); });
}

GridView* TxArea::CreateTxGrid(TxPage& tab, int index, int32_t pageId, bool newPageTab) {
    return tab.CreateTxGrid(index, pageId, newPageTab);
}

SendControl& TxArea::CreateSendControl(TxPage& tab) {
    // The box starts enabled only when the port is open and not listen-only; in listen-only mode
    // it also gets the reason text.
    SendControl& sc = tab.CreateSendControl(impl_->engine, portOpen_ && !listenOnly_);
    if (sc.Box && listenOnly_) sc.Box->SetSendDisabledReason(ListenOnlyReason());
    return sc;
}

void TxArea::RenameSendControl(TxPage& page, const QString& prefix) {
    page.RenameSendControl(prefix);
}

void TxArea::SetPageOpener(std::function<void(int number)> opener) {
    PageMenu().SetOpener(std::move(opener));
}

TxPage& TxArea::AddTxPage(int32_t pageId, const QString& name, const QString& msgId,
                          const std::vector<TxDataGroupTexts>& fields) {
    Impl& d = *impl_;
    // Precondition: the last tab is the new-page tab, because that tab itself becomes the saved
    // page.
    TxPage& page = *NewPageTab();
    const int tab = d.cxPageControl1->indexOf(&page);
    // Tab 0 is the basic page, so tab 3 gets number 2.
    const int number = tab - 1;
    page.setObjectName(QStringLiteral("Tx") + name);
    d.cxPageControl1->setTabText(tab, name);
    // Clears the "新建" accessible name, so the tab is now read out by its visible caption.
    d.cxPageControl1->tabBar()->setAccessibleTabName(tab, {});
    page.SetDataGroupColumns(pageId, msgId, fields);
    page.Load();
    TxPageMenu& menu = PageMenu();
    // The new entry's number is raised by one so that it points at the new-page tab appended
    // below.
    if (QAction* entry = menu.NewEntry()) menu.SetNumber(entry, TxPageMenu::Number(entry) + 1);
    menu.AddPageEntry(name, number);
    TxPage* next = new TxPage(TxPage::Kind::NewPage, kNewPageTabName, d.db, d.prompter);
    AddPageTab(next, kSixBlanks);
    d.cxPageControl1->tabBar()->setAccessibleTabName(d.cxPageControl1->count() - 1, kNewPageName);
    CreateTxGrid(*next, d.cxPageControl1->count() - 1, -1, true);
    // The send control is created only after the replacement new-page tab exists.
    CreateSendControl(page);
    return page;
}

void TxArea::RebuildTxPage(TxPage& page, const QString& msgId, const std::vector<TxDataGroupTexts>& fields) {
    page.SetDataGroupColumns(page.PageId(), msgId, fields);
    page.Load();
}

void TxArea::RemoveTxPage(TxPage& page) {
    Impl& d = *impl_;
    const int tab = d.cxPageControl1->indexOf(&page);
    // Ignores the basic page (tab 0), a page not on the control (-1) and the new-page tab.
    if (tab <= 0 || &page == NewPageTab()) return;
    // Counting the hidden tabs gives each removed page a distinct name: the first becomes
    // TXDELETEDPAGE0, the next TXDELETEDPAGE1.
    int hidden = 0;
    for (int i = 0; i < d.cxPageControl1->count(); ++i)
        hidden += d.cxPageControl1->isTabVisible(i) ? 0 : 1;
    const QString name = kDeletedPrefix + QString::number(hidden);
    // The page is taken out of the engine and disconnected first, so no send or timer tick from it
    // reaches this area afterwards.
    page.RemoveFromEngine(d.engine);
    disconnect(&page, nullptr, this, nullptr);
    RenameSendControl(page, name);
    PageMenu().HidePageEntry(tab - 1);
    d.cxPageControl1->setTabText(tab, name);
    // Another tab is chosen before the active one is hidden: lastTxPageIndex_ if it is a different
    // visible tab, otherwise the basic page.
    if (d.cxPageControl1->currentIndex() == tab) {
        const int back = lastTxPageIndex_ != tab && d.cxPageControl1->isTabVisible(lastTxPageIndex_)
                             ? lastTxPageIndex_
                             : 0;
        d.cxPageControl1->setCurrentIndex(back);
    }
    // The tab is hidden, never removed, so later tab positions and menu numbers keep their
    // meaning.
    d.cxPageControl1->setTabVisible(tab, false);
}

void TxArea::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is dropped so that the keypad's PageDown and PageUp count too.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    QTabWidget* pages = impl_->cxPageControl1;
    if (mods != Qt::ControlModifier || (key != Qt::Key_PageDown && key != Qt::Key_PageUp) ||
        pages->count() < 2) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A hidden (deleted) page is never made active.
    const int step = key == Qt::Key_PageDown ? 1 : -1;
    const int n = pages->count();
    // Tries at most n-1 steps around the ring in either direction. For example, with n=5, current
    // 0 and step -1: ((0-1)%5+5)%5 = 4. If no other tab is visible, the current tab stays.
    for (int i = 1; i < n; ++i) {
        const int tab = ((pages->currentIndex() + step * i) % n + n) % n;
        if (pages->isTabVisible(tab)) {
            pages->setCurrentIndex(tab);
            return;
        }
    }
}

void TxArea::cxPageControl1Change(int index) {
    // The new-page tab and the -1 of an empty control are never recorded, so RemoveTxPage never
    // falls back to them.
    if (index >= 0 && index != impl_->cxPageControl1->count() - 1) lastTxPageIndex_ = index;
}

void TxArea::SetPortOpen(bool open, bool listenOnly) {
    portOpen_ = open;
    // listenOnly_ is forced to false while the port is closed.
    listenOnly_ = open && listenOnly;
    impl_->engine.SetPortOpen(open, listenOnly_ ? ListenOnlyReason() : QString());
}

QString TxArea::ListenOnlyReason() {
    return QStringLiteral("只听模式：适配器不发送");
}

void TxArea::CommitOpenEditors() {
    // Visits every tab, including hidden removed pages and the new-page tab.
    for (int i = 0; i < TabCount(); ++i)
        Page(i)->CommitOpenEditor();
}

SendEngine& TxArea::Engine() {
    return impl_->engine;
}

QTabWidget* TxArea::PageControl() const {
    return impl_->cxPageControl1;
}

TxPage* TxArea::Page(int tab) const {
    return qobject_cast<TxPage*>(impl_->cxPageControl1->widget(tab));
}

int TxArea::TabCount() const {
    return impl_->cxPageControl1->count();
}

TxPage* TxArea::NewPageTab() const {
    // nullptr when the last tab is not a new-page tab, as before BuildTxPages has added one.
    TxPage* last = Page(TabCount() - 1);
    return last && last->IsNewPageTab() ? last : nullptr;
}

bool TxArea::LoadBasicTxRecords() {
    return impl_->basic->Load();
}

void TxArea::cxGrid1TableView1DataControllerNewRecord(TxPage& page, int row) {
    page.FillNewRecord(row);
}

void TxArea::cxGrid1TableViewDataControllerAfterPost(TxPage& page) {
    page.RewriteTxPage();
}

bool TxArea::cxGrid1TableView1DataControllerBeforeDelete(TxPage& page, int row) {
    return page.BeforeDelete(row);
}

void TxArea::cxGrid1TableView1KeyPress(QChar key) {
    if (key != QChar(13)) return;
    Impl& d = *impl_;
    // The open editor is committed first, so its edit is stored before the engine reads the page.
    if (auto* page = qobject_cast<TxPage*>(d.cxPageControl1->currentWidget())) page->CommitOpenEditor();
    // Passes the current widget, which may be the basic page or the new-page tab; whether anything
    // is sent is up to the engine.
    d.engine.EnterPressed(d.cxPageControl1->currentWidget());
}

void TxArea::cxButtonSendDefaultClick(SendControl& sc) {
    impl_->engine.cxButtonSendDefaultClick(sc);
}

void TxArea::cxCheckBoxAutoSendDefaultClick(SendControl& sc) {
    impl_->engine.cxCheckBoxAutoSendDefaultClick(sc);
}

void TxArea::AutoSendTimerDefaultTimer(SendControl& sc) {
    impl_->engine.AutoSendTimerDefaultTimer(sc);
}

bool TxArea::AppendBasicRow(const CanMessage& frame) {
    // false when there is no basic page or the append fails.
    return impl_->basic && impl_->basic->AppendBasicFrame(frame);
}
