#pragma once
// A failure the system reports by errno, as the window says it: a Chinese sentence with the
// likely cause and what to do, then the system's own words as a quoted detail, e.g.
//   找不到这个文件或设备，请检查名称和路径是否正确。（系统信息：“No such file or directory”）
// Used wherever the window tells why a file or a port could not be opened, read or written.
//
// Threads: any thread (plain text, no state).

#include <QString>

// The window's text for errno error; an empty text for 0.
QString SystemErrorText(int error);

// The system's or a library's own words as the detail that follows the window's sentence:
// "（系统信息：“…”）"; empty for an empty text.
QString QuotedSystemText(const QString& words);
