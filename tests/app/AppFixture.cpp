/*
 * Sets up the settings database and the window for the app tests, and waits on conditions while
 * the event loop runs. StorePort and StoreAdapter each hand one write to Store, which opens the
 * folder's data.mdb, runs the write through a query and closes the database again. MakeForm builds
 * the main window over the same folder and the scripted prompter.
 */
#include "AppFixture.h"

#include <QCoreApplication>
#include <thread>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"

void AppFixture::StorePort(const QString& port, int32_t baudRate) {
    Store([&](ConfigDatabase&, ConfigQuery& q) { WritePortSettings(q, port, baudRate); });
}

void AppFixture::StoreAdapter(const AdapterSettings& adapter) {
    Store([&](ConfigDatabase&, ConfigQuery& q) { WriteAdapterSettings(q, adapter); });
}

void AppFixture::Store(const std::function<void(ConfigDatabase&, ConfigQuery&)>& write) {
    QString error;
    std::unique_ptr<ConfigDatabase> db = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
    // ASSERT_TRUE returns from Store when the open fails, so write never runs on a missing
    // database.
    ASSERT_TRUE(db) << error.toStdString();
    {
        // The query lives only inside this block, so it is destroyed before Close runs on the
        // database.
        ConfigQuery q(*db);
        write(*db, q);
    }
    db->Close();
}

std::unique_ptr<TMainForm> AppFixture::MakeForm() {
    QString error;
    std::unique_ptr<TMainForm> form = TMainForm::Create(dir.path(), prompter, &error);
    // EXPECT rather than ASSERT because the function must return a value; callers assert on the
    // pointer they get.
    EXPECT_TRUE(form) << error.toStdString();
    return form;
}

bool AppFixture::WaitFor(const std::function<bool()>& pred, int timeoutMs, bool processEvents) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        // The deadline is checked only after pred fails, so a pred that holds at the last poll
        // still counts; with timeoutMs 0, pred gets exactly one check.
        if (std::chrono::steady_clock::now() > end) return false;
        if (processEvents) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
