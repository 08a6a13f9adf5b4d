#pragma once
// The named operations on VLConfig: the port settings and the look and feel. Every operation
// throws DatabaseError.

#include <QString>
#include <cstdint>
#include <optional>

class ConfigQuery;

// ---- VLConfig (one row; the readers take the first; the updates change every row) ----
struct PortSettings {
    QString COM;  // stored port: "1" (legacy n-th port), a name (ttyUSB0) or a path
    int32_t BaudRate;
};
// nullopt when VLConfig has no row.
std::optional<PortSettings> ReadPortSettings(ConfigQuery& q);
void WritePortSettings(ConfigQuery& q, const QString& com, int32_t baudRate);

struct LookAndFeelSettings {
    int32_t Kind;
    bool NativeStyle;
    QString SkinName;
    bool UseSkins;
};
std::optional<LookAndFeelSettings> ReadLookAndFeel(ConfigQuery& q);
// With no row in VLConfig, inserts one holding the look and the port settings of a new
// workspace (port "1", 115200 baud), so that a chosen look is never silently dropped.
void WriteLookAndFeel(ConfigQuery& q, const LookAndFeelSettings& s);

// The receive display's time column switch ("显示接收时间"), kept with the look. nullopt when
// VLConfig has no row; a row without a value reads as off.
std::optional<bool> ReadShowRxTime(ConfigQuery& q);
// With no row in VLConfig, inserts one holding the settings of a new workspace and the switch, so
// that the choice is never silently dropped.
void WriteShowRxTime(ConfigQuery& q, bool on);

// The adapter the port commands open ("串口配置"), kept with the serial port settings. Adapter:
// 0 the package adapter, 1 SLCAN, 2 a Qt SerialBus interface; CanBitrate in bit/s, 0 for the
// adapter's own; CanInterface "PLUGIN:INTERFACE" for a Qt SerialBus interface. nullopt when
// VLConfig has no row; empty values (a row added by hand) read as the package adapter's defaults.
struct AdapterSettings {
    int32_t Adapter = 0;
    uint32_t CanBitrate = 0;
    bool ListenOnly = false;
    QString CanInterface;
};
std::optional<AdapterSettings> ReadAdapterSettings(ConfigQuery& q);
void WriteAdapterSettings(ConfigQuery& q, const AdapterSettings& s);

// The per-identifier overview's switch ("显示ID概览") and the text display's filter ("过滤:").
// nullopt when VLConfig has no row; empty values read as hidden and unfiltered.
struct ViewFilterSettings {
    bool ShowOverview = false;
    QString DisplayFilter;
};
std::optional<ViewFilterSettings> ReadViewFilterSettings(ConfigQuery& q);
// With no row in VLConfig, each inserts one holding the settings of a new workspace and the
// value, so that the choice is never silently dropped.
void WriteShowOverview(ConfigQuery& q, bool on);
void WriteDisplayFilter(ConfigQuery& q, const QString& filter);

// The signal browser's switch ("显示信号") and the text display's message names ("显示报文名").
// nullopt when VLConfig has no row; empty values read as off.
struct SignalViewSettings {
    bool ShowSignals = false;
    bool ShowMsgNames = false;
};
std::optional<SignalViewSettings> ReadSignalViewSettings(ConfigQuery& q);
// With no row in VLConfig, each inserts one holding the settings of a new workspace and the
// value, so that the choice is never silently dropped.
void WriteShowSignals(ConfigQuery& q, bool on);
void WriteShowMsgNames(ConfigQuery& q, bool on);
