#pragma once
// The text of a DBC file as UTF-8: files come as UTF-8, as GB18030 (what Chinese tools write) or
// as Windows-1252 (what many Western tools write). Line breaks are the same bytes in all three,
// so the converted text keeps the file's line numbers.
//
// Plain functions of their arguments; safe to call from any thread.

#include <string>
#include <string_view>

enum class DbcTextEncoding { Utf8, Gb18030, Windows1252 };

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond
// U+10FFFF).
bool DbcIsUtf8(std::string_view bytes);

// The bytes as UTF-8. A sequence the encoding cannot read becomes U+FFFD; the result is always
// valid UTF-8.
std::string DbcToUtf8(std::string_view bytes, DbcTextEncoding encoding);

// "UTF-8", "GB18030" or "Windows-1252".
const char* DbcTextEncodingName(DbcTextEncoding encoding);
