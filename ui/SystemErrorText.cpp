/*
 * Maps an errno value to a sentence giving a cause and a remedy, falls back to a general sentence
 * for values without one, and appends the C library's message for that value as a quoted detail.
 * QuotedSystemText also serves callers that have words of their own to append, and returns an
 * empty text for empty input, so nothing is added.
 */
#include "SystemErrorText.h"

#include <cerrno>
#include <cstring>

namespace {
// The cause in the window's words; empty for an error without a sentence of its own.
QString Cause(int error) {
    switch (error) {
        case ENOENT:
            return QStringLiteral("找不到这个文件或设备，请检查名称和路径是否正确。");
        case EACCES:
        // Related codes share one sentence, as do ENODEV with ENXIO and EMFILE with ENFILE.
        case EPERM:
            return QStringLiteral(
                "没有访问权限，请检查文件或设备的权限（串口设备通常要求当前用户属于 "
                "dialout 组）。");
        case EISDIR:
            return QStringLiteral("这是一个文件夹，不是文件，请选择一个文件。");
        case ENOTDIR:
            return QStringLiteral("路径中有一级不是文件夹，请检查路径是否正确。");
        case ENOSPC:
            return QStringLiteral("磁盘空间已满，请清理磁盘或换一个位置后重试。");
        case EDQUOT:
            return QStringLiteral("磁盘配额已用完，请清理磁盘或换一个位置后重试。");
        case EROFS:
            return QStringLiteral("这个位置只能读不能写，请换一个位置。");
        case EIO:
            return QStringLiteral("读写设备或磁盘时出错，请检查设备的连接或磁盘后重试。");
        case EBUSY:
            return QStringLiteral("设备或文件正被占用，请关闭占用它的程序后重试。");
        case ENODEV:
        case ENXIO:
            return QStringLiteral("设备不存在或已被拔出，请检查设备的连接后重试。");
        case ENAMETOOLONG:
            return QStringLiteral("路径太长，请换一个较短的路径。");
        case ELOOP:
            return QStringLiteral("路径中的符号链接太多（可能互相指向），请检查路径。");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("打开的文件太多，请关闭一些文件或程序后重试。");
        case ENOMEM:
            return QStringLiteral("内存不足，请关闭一些程序后重试。");
        case EFBIG:
            return QStringLiteral("文件太大，超出了文件系统的限制，请换一个位置。");
        case ETXTBSY:
            return QStringLiteral("文件正被另一个程序使用，请关闭它后重试。");
        default:
            return {};
    }
}
}  // namespace

QString SystemErrorText(int error) {
    // Zero gives an empty text, not the fallback sentence.
    if (error == 0) return {};
    QString cause = Cause(error);
    // A code without a case of its own still gets a sentence, followed by strerror's text for it.
    if (cause.isEmpty()) cause = QStringLiteral("系统报告了一个错误，请检查后重试。");
    // strerror's text is in the local 8-bit encoding and may be localised; if it is empty,
    // QuotedSystemText adds nothing.
    return cause + QuotedSystemText(QString::fromLocal8Bit(std::strerror(error)));
}

QString QuotedSystemText(const QString& words) {
    return words.isEmpty() ? QString() : QStringLiteral("（系统信息：“%1”）").arg(words);
}
