#include "DbcText.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr uint32_t kReplacement = 0xFFFD;

// Length of the well-formed UTF-8 sequence at bytes[i], 0 when there is none.
size_t Utf8SequenceLength(std::string_view bytes, size_t i) {
    const auto b = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
    const uint8_t c = b(i);
    const size_t left = bytes.size() - i;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && (b(i + 1) & 0xC0) == 0x80 ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || (b(i + 1) & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80) return 0;
        if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
        if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogates
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || (b(i + 1) & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80 || (b(i + 3) & 0xC0) != 0x80)
            return 0;
        if (c == 0xF0 && b(i + 1) < 0x90) return 0;   // overlong
        if (c == 0xF4 && b(i + 1) >= 0x90) return 0;  // beyond U+10FFFF
        return 4;
    }
    return 0;
}

// Windows-1252's printable characters at 0x80-0x9F; the five bytes it leaves undefined keep the
// C1 control of the same number, as the rest of the upper half keeps U+00xx.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::string FromUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = Utf8SequenceLength(bytes, i);
        if (n == 0) {
            AppendUtf8(out, kReplacement);
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string FromWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        const auto c = static_cast<uint8_t>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            AppendUtf8(out, kWindows1252High[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

// GB18030 through glibc's iconv, one run of non-ASCII bytes at a time: ASCII is the same in both,
// and a sequence iconv cannot read becomes U+FFFD while the rest is read on.
std::string FromGb18030(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without the converter every non-ASCII byte is unreadable, not silently dropped.
        for (char ch : bytes) {
            if (static_cast<uint8_t>(ch) < 0x80)
                out += ch;
            else
                AppendUtf8(out, kReplacement);
        }
        return out;
    }
    size_t i = 0;
    char buffer[4096];
    while (i < bytes.size()) {
        if (static_cast<uint8_t>(bytes[i]) < 0x80) {
            out += bytes[i++];
            continue;
        }
        // The run of whole GB18030 sequences from here: a lead byte, then one more byte, or three
        // more when the second is an ASCII digit (the four-byte form). iconv checks the rest.
        size_t end = i;
        while (end < bytes.size() && static_cast<uint8_t>(bytes[end]) >= 0x80) {
            const bool fourBytes = end + 1 < bytes.size() && bytes[end + 1] >= '0' && bytes[end + 1] <= '9';
            end = std::min(bytes.size(), end + (fourBytes ? 4 : 2));
        }
        char* in = const_cast<char*>(bytes.data() + i);
        size_t inLeft = end - i;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            const size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<size_t>(dst - buffer));
            if (r != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: one unreadable byte, then on.
            AppendUtf8(out, kReplacement);
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        i = end;
    }
    iconv_close(cd);
    return out;
}

}  // namespace

bool DbcIsUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = Utf8SequenceLength(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string DbcToUtf8(std::string_view bytes, DbcTextEncoding encoding) {
    switch (encoding) {
        case DbcTextEncoding::Utf8:
            return FromUtf8(bytes);
        case DbcTextEncoding::Gb18030:
            return FromGb18030(bytes);
        case DbcTextEncoding::Windows1252:
            return FromWindows1252(bytes);
    }
    return FromUtf8(bytes);
}

const char* DbcTextEncodingName(DbcTextEncoding encoding) {
    switch (encoding) {
        case DbcTextEncoding::Utf8:
            return "UTF-8";
        case DbcTextEncoding::Gb18030:
            return "GB18030";
        case DbcTextEncoding::Windows1252:
            return "Windows-1252";
    }
    return "UTF-8";
}
