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
