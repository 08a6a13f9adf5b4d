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
