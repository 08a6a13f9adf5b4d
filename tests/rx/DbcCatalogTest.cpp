// The DBC catalog: frames matched to the files in use, the later import winning where two files
// define the same identifier, and the catalog read back from the workspace's stored files with
// the encoding each was imported with.

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "DbcCatalog.h"
#include "DbcCatalogLoad.h"
#include "DbcStore.h"

namespace {

// A file of one or more messages: "ID NAME" pairs, each with one 16-bit signal named after it.
QByteArray DbcText(const std::vector<std::pair<uint32_t, const char*>>& messages,
                   const QByteArray& unit = "rpm") {
    QByteArray text = "VERSION \"\"\n\nBU_: ECU\n\n";
    for (const auto& [id, name] : messages) {
        text += "BO_ " + QByteArray::number(id) + " " + name + ": 8 ECU\n";
        text += " SG_ " + QByteArray(name) + "_Sig : 0|16@1+ (1,0) [0|0] \"" + unit + "\" Vector__XXX\n\n";
    }
    return text;
}

DbcCatalog::File FileOf(int64_t id, const QString& name, const QByteArray& text) {
    DbcReadResult read = ReadDbc(std::string_view(text.constData(), size_t(text.size())));
    EXPECT_TRUE(read.Ok) << read.Error;
    return DbcCatalog::File{id, name, std::move(read.Database)};
}

std::string NameFound(const DbcCatalog& catalog, uint32_t id, bool extended) {
    const DbcMessageCodec* codec = catalog.Find(id, extended);
    return codec ? codec->Message().Name : std::string("(none)");
}

constexpr uint32_t kExtendedFlag = 0x80000000u;

TEST(DbcCatalogTest, TheLaterFileWinsWhereTwoDefineTheSameIdentifier) {
    const QByteArray powertrain =
        DbcText({{0x100, "EngineA"}, {0x200, "Gearbox"}, {kExtendedFlag | 0x100, "ExtA"}});
    const QByteArray body = DbcText({{0x100, "DoorsB"}, {0x300, "Lights"}});

    const struct {
        const char* Name;
        std::vector<std::pair<QString, QByteArray>> Files;  // in import order
        uint32_t Id;
        bool Extended;
        const char* Expected;
        const char* FromFile;
    } cases[] = {
        {"later file wins", {{"pt.dbc", powertrain}, {"body.dbc", body}}, 0x100, false, "DoorsB", "body.dbc"},
        {"order reversed", {{"body.dbc", body}, {"pt.dbc", powertrain}}, 0x100, false, "EngineA", "pt.dbc"},
        {"only in the earlier file",
         {{"pt.dbc", powertrain}, {"body.dbc", body}},
         0x200,
         false,
         "Gearbox",
         "pt.dbc"},
        {"only in the later file",
         {{"pt.dbc", powertrain}, {"body.dbc", body}},
         0x300,
         false,
         "Lights",
         "body.dbc"},
        {"the same number extended is another frame",
         {{"pt.dbc", powertrain}, {"body.dbc", body}},
         0x100,
         true,
         "ExtA",
         "pt.dbc"},
        {"an identifier no file defines",
         {{"pt.dbc", powertrain}, {"body.dbc", body}},
         0x101,
         false,
         "(none)",
         nullptr},
        {"no file", {}, 0x100, false, "(none)", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        DbcCatalog catalog;
        QSignalSpy changed(&catalog, &DbcCatalog::Changed);
        std::vector<DbcCatalog::File> files;
        int64_t rowId = 1;
        for (const auto& [name, text] : c.Files)
            files.push_back(FileOf(rowId++, name, text));
        catalog.Set(std::move(files));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(catalog.Empty(), c.Files.empty());
        EXPECT_EQ(NameFound(catalog, c.Id, c.Extended), c.Expected);
        const DbcCatalog::File* file = catalog.FileOf(catalog.Find(c.Id, c.Extended));
        EXPECT_EQ(file ? file->Name.toStdString() : std::string("(none)"),
                  c.FromFile ? c.FromFile : "(none)");
    }
}

TEST(DbcCatalogTest, ACodecOfAnotherCatalogBelongsToNoFile) {
    DbcCatalog first;
    DbcCatalog second;
    std::vector<DbcCatalog::File> a;
    a.push_back(FileOf(1, "a.dbc", DbcText({{0x100, "A"}})));
    first.Set(std::move(a));
    std::vector<DbcCatalog::File> b;
    b.push_back(FileOf(2, "b.dbc", DbcText({{0x100, "B"}})));
    second.Set(std::move(b));
    EXPECT_EQ(second.FileOf(first.Find(0x100, false)), nullptr);
    EXPECT_EQ(second.FileOf(nullptr), nullptr);

    // Set again: everything of the earlier files is gone, nothing is left pointing into them.
    second.Set({});
    EXPECT_EQ(second.Find(0x100, false), nullptr);
    EXPECT_TRUE(second.Files().empty());
}

class DbcCatalogLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        db_ = ConfigDatabase::OpenConfigDatabase(dir_.filePath("data.mdb"), &error);
        ASSERT_TRUE(db_) << error.toStdString();
        q_ = std::make_unique<ConfigQuery>(*db_);
    }
    QTemporaryDir dir_;
    std::unique_ptr<ConfigDatabase> db_;
    std::unique_ptr<ConfigQuery> q_;
};

// Each stored file is read with its own encoding: the same bytes 0xB0 0x43 are "°C" in a
// Windows-1252 file, and GB18030 text in another file reads as its Chinese words.
TEST_F(DbcCatalogLoadTest, TheFilesInUseAreReadWithTheirStoredEncoding) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ImportDbc(*db_, *q_, "western.dbc", DbcText({{0x100, "Temp"}}, QByteArray::fromHex("B043")),
              "Windows-1252", now);
    ImportDbc(*db_, *q_, "中文.dbc", DbcText({{0x200, "Speed"}}, QByteArray::fromHex("D7AA2FB7D6")),
              "GB18030", now);
    ImportDbc(*db_, *q_, "off.dbc", DbcText({{0x300, "Off"}, {0x100, "Hidden"}}), "GB18030", now);
    SetDbcInUse(*q_, LoadDbcFiles(*q_, false)[2].ID, false);

    DbcCatalog catalog;
    QStringList refused;
    LoadCatalog(*q_, catalog, &refused);
    EXPECT_TRUE(refused.isEmpty()) << refused.join('\n').toStdString();
    ASSERT_EQ(catalog.Files().size(), 2u);
    EXPECT_EQ(catalog.Files()[1]->Name, QStringLiteral("中文.dbc"));
    EXPECT_EQ(catalog.Files()[1]->Id, LoadDbcFiles(*q_, false)[1].ID);

    const DbcMessageCodec* temp = catalog.Find(0x100, false);
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->Message().Name, "Temp");  // the file turned off takes no part
    EXPECT_EQ(temp->Message().Signals[0].Unit, "\u00b0C");
    const DbcMessageCodec* speed = catalog.Find(0x200, false);
    ASSERT_TRUE(speed);
    EXPECT_EQ(QString::fromStdString(speed->Message().Signals[0].Unit), QStringLiteral("转/分"));
    EXPECT_EQ(catalog.Find(0x300, false), nullptr);
    EXPECT_EQ(DbcSignalCount(catalog.Files()[0]->Database), 1u);

    // Turned on again, the last import wins for 0x100.
    SetDbcInUse(*q_, LoadDbcFiles(*q_, false)[2].ID, true);
    LoadCatalog(*q_, catalog, &refused);
    EXPECT_EQ(NameFound(catalog, 0x100, false), "Hidden");
    EXPECT_EQ(NameFound(catalog, 0x300, false), "Off");
}

// A stored file the reader refuses (changed by hand since its import) is left out and named; the
// other files are read.
TEST_F(DbcCatalogLoadTest, AStoredFileTheReaderRefusesIsNamedAndLeftOut) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ImportDbc(*db_, *q_, "good.dbc", DbcText({{0x100, "Good"}}), "GB18030", now);
    ImportDbc(*db_, *q_, "empty.dbc", "VERSION \"\"\n", "GB18030", now);
    ImportDbc(*db_, *q_, "unknown.dbc", DbcText({{0x200, "Other"}}), "KOI8-R", now);

    DbcCatalog catalog;
    QStringList refused;
    LoadCatalog(*q_, catalog, &refused);
    ASSERT_EQ(catalog.Files().size(), 1u);
    EXPECT_EQ(NameFound(catalog, 0x100, false), "Good");
    ASSERT_EQ(refused.size(), 2);
    EXPECT_TRUE(refused[0].startsWith(QStringLiteral("empty.dbc："))) << refused[0].toStdString();
    EXPECT_TRUE(refused[1].startsWith(QStringLiteral("unknown.dbc："))) << refused[1].toStdString();
}

}  // namespace
