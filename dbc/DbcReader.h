#pragma once
// The DBC reader: a file's bytes turned into a DbcDatabase. Lenient where that is safe: a
// statement that does not parse, or a signal that cannot be decoded as written, is skipped with a
// warning naming its line, and the rest of the file is read. Strict where it is not: a file that
// cannot be read, is not text, or describes no message is refused with a reason.
//
// Plain functions of their arguments; no state, no Qt. Safe to call from any thread.

#include <string>
#include <string_view>

#include "DbcModel.h"

struct DbcReadResult {
    bool Ok = false;
    std::string Error;  // why the file was refused (English), when !Ok
    DbcDatabase Database;
};

// The encodings a caller may choose for a file that is not valid UTF-8: "GB18030" (the default,
// what Chinese tools write) and "Windows-1252" (what many Western tools write); "UTF-8" reads
// invalid sequences as U+FFFD. Names compare without regard to letter case; "" means the default.
bool DbcEncodingKnown(std::string_view name);

// Reads a DBC file from its bytes. Text that is valid UTF-8 is read as UTF-8 whatever the choice;
// otherwise as `encoding`. An unknown encoding name refuses the file.
DbcReadResult ReadDbc(std::string_view bytes, std::string_view encoding = {});

// The same from a file on disk; a file that cannot be opened, or is larger than the reader takes,
// is refused.
DbcReadResult ReadDbcFile(const std::string& path, std::string_view encoding = {});
