#include "SettingsStore.h"

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "StorePurpose.h"

using store::Purposed;

// The statements, one group per table. Values are always bound ('?'), never written into the
// text; every read whose order matters says ORDER BY ID.
namespace {

namespace vlconfig {
const QString kSelect = QStringLiteral("SELECT * FROM VLConfig ORDER BY ID");
// No WHERE: the one row (or every row, should the table hold more) takes the settings.
const QString kUpdatePort = QStringLiteral("UPDATE VLConfig SET COM=?, BaudRate=?");
const QString kUpdateLook =
    QStringLiteral("UPDATE VLConfig SET Kind=?, NativeStyle=?, SkinName=?, UseSkins=?");
const QString kUpdateShowRxTime = QStringLiteral("UPDATE VLConfig SET ShowRxTime=?");
const QString kUpdateAdapter =
    QStringLiteral("UPDATE VLConfig SET Adapter=?, CanBitrate=?, ListenOnly=?, CanInterface=?");
const QString kUpdateShowOverview = QStringLiteral("UPDATE VLConfig SET ShowOverview=?");
const QString kUpdateDisplayFilter = QStringLiteral("UPDATE VLConfig SET DisplayFilter=?");
const QString kUpdateShowSignals = QStringLiteral("UPDATE VLConfig SET ShowSignals=?");
const QString kUpdateShowMsgNames = QStringLiteral("UPDATE VLConfig SET ShowMsgNames=?");
// A table emptied by hand gets its one row back, with the settings of a new workspace, so that
// the choice the user makes is kept instead of an update that changes nothing.
const QString kInsertIfEmpty = QStringLiteral(
    "INSERT INTO VLConfig (COM, BaudRate, Kind, NativeStyle, SkinName, UseSkins, ShowRxTime) "
    "SELECT ?, ?, ?, ?, ?, ?, ? WHERE NOT EXISTS (SELECT * FROM VLConfig)");
// The row of a new workspace, as the built-in default database holds it.
const QString kNewWorkspacePort = QStringLiteral("1");
const QString kNewWorkspaceBaudRate = QStringLiteral("115200");
const QVariantList kNewWorkspaceLook = {QStringLiteral("0"), QStringLiteral("1"),
                                        QStringLiteral("MoneyTwins"), QStringLiteral("1")};
const QString kNewWorkspaceShowRxTime = QStringLiteral("0");
}  // namespace vlconfig

QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

// ---- VLConfig ----

std::optional<PortSettings> ReadPortSettings(ConfigQuery& q) {
    return Purposed(QStringLiteral("读取串口设置失败"), [&]() -> std::optional<PortSettings> {
        q.OpenSql(vlconfig::kSelect);
        std::optional<PortSettings> settings;
        if (!q.Eof())
            settings =
                PortSettings{q.FieldText(QStringLiteral("COM")), q.FieldInt(QStringLiteral("BaudRate"))};
        q.CloseSql();
        return settings;
    });
}

void WritePortSettings(ConfigQuery& q, const QString& com, int32_t baudRate) {
    Purposed(QStringLiteral("保存串口设置失败"), [&] {
        q.ExecuteSql(vlconfig::kUpdatePort, {com, QString::number(baudRate)});
    });
}

std::optional<LookAndFeelSettings> ReadLookAndFeel(ConfigQuery& q) {
    return Purposed(QStringLiteral("读取界面风格失败"), [&]() -> std::optional<LookAndFeelSettings> {
        q.OpenSql(vlconfig::kSelect);
        std::optional<LookAndFeelSettings> settings;
        if (!q.Eof()) {
            settings = LookAndFeelSettings{
                q.FieldInt(QStringLiteral("Kind")), q.FieldInt(QStringLiteral("NativeStyle")) != 0,
                q.FieldText(QStringLiteral("SkinName")), q.FieldInt(QStringLiteral("UseSkins")) != 0};
        }
        q.CloseSql();
        return settings;
    });
}

void WriteLookAndFeel(ConfigQuery& q, const LookAndFeelSettings& s) {
    Purposed(QStringLiteral("保存界面风格失败"), [&] {
        const QVariantList look = {QString::number(s.Kind), Flag(s.NativeStyle), s.SkinName,
                                   Flag(s.UseSkins)};
        // Either statement alone leaves the row with the new look, so no transaction is needed:
        // an inserted row already holds it, and the update then writes the same values.
        q.ExecuteSql(vlconfig::kInsertIfEmpty,
                     QVariantList{vlconfig::kNewWorkspacePort, vlconfig::kNewWorkspaceBaudRate} + look +
                         QVariantList{vlconfig::kNewWorkspaceShowRxTime});
        q.ExecuteSql(vlconfig::kUpdateLook, look);
    });
}

std::optional<bool> ReadShowRxTime(ConfigQuery& q) {
    return Purposed(QStringLiteral("读取显示接收时间设置失败"), [&]() -> std::optional<bool> {
        q.OpenSql(vlconfig::kSelect);
        std::optional<bool> on;
        if (!q.Eof()) {
            // A row added by hand (a database browser) may leave the value out: the switch is off.
            on = !q.FieldText(QStringLiteral("ShowRxTime")).trimmed().isEmpty() &&
                 q.FieldInt(QStringLiteral("ShowRxTime")) != 0;
        }
        q.CloseSql();
        return on;
    });
}

void WriteShowRxTime(ConfigQuery& q, bool on) {
    Purposed(QStringLiteral("保存显示接收时间设置失败"), [&] {
        // As for the look: either statement alone leaves the row with the switch.
        q.ExecuteSql(vlconfig::kInsertIfEmpty,
                     QVariantList{vlconfig::kNewWorkspacePort, vlconfig::kNewWorkspaceBaudRate} +
                         vlconfig::kNewWorkspaceLook + QVariantList{Flag(on)});
        q.ExecuteSql(vlconfig::kUpdateShowRxTime, {Flag(on)});
    });
}

namespace {

// A value a row added by hand may leave out: empty (or null) reads as the fallback.
int64_t IntOr(ConfigQuery& q, const QString& field, int64_t fallback) {
    if (q.FieldText(field).trimmed().isEmpty()) return fallback;
    return q.FieldInt(field);
}

// A table emptied by hand gets its one row back with the settings of a new workspace before a
// single setting is updated, as WriteLookAndFeel does.
void EnsureRow(ConfigQuery& q) {
    q.ExecuteSql(vlconfig::kInsertIfEmpty,
                 QVariantList{vlconfig::kNewWorkspacePort, vlconfig::kNewWorkspaceBaudRate} +
                     vlconfig::kNewWorkspaceLook + QVariantList{vlconfig::kNewWorkspaceShowRxTime});
}

}  // namespace

std::optional<AdapterSettings> ReadAdapterSettings(ConfigQuery& q) {
    return Purposed(QStringLiteral("读取适配器设置失败"), [&]() -> std::optional<AdapterSettings> {
        q.OpenSql(vlconfig::kSelect);
        std::optional<AdapterSettings> settings;
        if (!q.Eof()) {
            AdapterSettings s;
            s.Adapter = static_cast<int32_t>(IntOr(q, QStringLiteral("Adapter"), 0));
            const int64_t bitrate = IntOr(q, QStringLiteral("CanBitrate"), 0);
            s.CanBitrate = bitrate > 0 ? static_cast<uint32_t>(bitrate) : 0;
            s.ListenOnly = IntOr(q, QStringLiteral("ListenOnly"), 0) != 0;
            s.CanInterface = q.FieldText(QStringLiteral("CanInterface"));
            settings = s;
        }
        q.CloseSql();
        return settings;
    });
}

void WriteAdapterSettings(ConfigQuery& q, const AdapterSettings& s) {
    Purposed(QStringLiteral("保存适配器设置失败"), [&] {
        EnsureRow(q);
        q.ExecuteSql(vlconfig::kUpdateAdapter,
                     {QString::number(s.Adapter), QString::number(s.CanBitrate), Flag(s.ListenOnly),
                      s.CanInterface.isNull() ? QString(QLatin1String("")) : s.CanInterface});
    });
}

std::optional<ViewFilterSettings> ReadViewFilterSettings(ConfigQuery& q) {
    return Purposed(QStringLiteral("读取显示过滤设置失败"), [&]() -> std::optional<ViewFilterSettings> {
        q.OpenSql(vlconfig::kSelect);
        std::optional<ViewFilterSettings> settings;
        if (!q.Eof())
            settings = ViewFilterSettings{IntOr(q, QStringLiteral("ShowOverview"), 0) != 0,
                                          q.FieldText(QStringLiteral("DisplayFilter"))};
        q.CloseSql();
        return settings;
    });
}

void WriteShowOverview(ConfigQuery& q, bool on) {
    Purposed(QStringLiteral("保存显示ID概览设置失败"), [&] {
        EnsureRow(q);
        q.ExecuteSql(vlconfig::kUpdateShowOverview, {Flag(on)});
    });
}

void WriteDisplayFilter(ConfigQuery& q, const QString& filter) {
    Purposed(QStringLiteral("保存显示过滤设置失败"), [&] {
        EnsureRow(q);
        q.ExecuteSql(vlconfig::kUpdateDisplayFilter, {filter.isNull() ? QString(QLatin1String("")) : filter});
    });
}

std::optional<SignalViewSettings> ReadSignalViewSettings(ConfigQuery& q) {
    return Purposed(QStringLiteral("读取信号显示设置失败"), [&]() -> std::optional<SignalViewSettings> {
        q.OpenSql(vlconfig::kSelect);
        std::optional<SignalViewSettings> settings;
        if (!q.Eof())
            settings = SignalViewSettings{IntOr(q, QStringLiteral("ShowSignals"), 0) != 0,
                                          IntOr(q, QStringLiteral("ShowMsgNames"), 0) != 0};
        q.CloseSql();
        return settings;
    });
}

void WriteShowSignals(ConfigQuery& q, bool on) {
    Purposed(QStringLiteral("保存显示信号设置失败"), [&] {
        EnsureRow(q);
        q.ExecuteSql(vlconfig::kUpdateShowSignals, {Flag(on)});
    });
}

void WriteShowMsgNames(ConfigQuery& q, bool on) {
    Purposed(QStringLiteral("保存显示报文名设置失败"), [&] {
        EnsureRow(q);
        q.ExecuteSql(vlconfig::kUpdateShowMsgNames, {Flag(on)});
    });
}
