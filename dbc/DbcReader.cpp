/*
 * Reads a DBC network description into a DbcDatabase of nodes, messages and signals, with a
 * line-numbered warning for each problem. ReadDbcFile loads the bytes under a size cap and ReadDbc
 * checks them and converts them to UTF-8. Reader then tokenizes the text, cuts it into statements
 * at a ';' or at a keyword that begins a line, and hands each statement to a handler chosen by its
 * keyword. The handlers share state: the message the following SG_ lines belong to, an index of
 * messages by raw identifier, and the sets of messages and signals already skipped, so later
 * statements about them stay silent. Finish runs after every statement and fills in attribute
 * defaults; a file that yields no message fails.
 */
#include "DbcReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DbcText.h"

namespace {

// Far above the largest public vehicle files (under 1 MB); what lies beyond is not a DBC file.
constexpr size_t kMaxFileBytes = 64u << 20;
// The longest CAN FD frame.
constexpr uint32_t kMaxMessageLength = 64;
// A message with this raw identifier, or with the name VECTOR__INDEPENDENT_SIG_MSG, is left out of
// the database; Message records it as skipped so later statements naming it raise no warning.
constexpr uint32_t kIndependentSignalsId = 0xC0000000u;

// Word covers names and numbers alike: any run of characters that is not space, punctuation or a
// quote.
enum class TokenKind : uint8_t { Word, String, Punct };

// Tokens hold views into the text they came from, so that text must outlive the token vector.
struct Token {
    TokenKind kind;
    uint32_t line;
    // For a quoted text spanning several lines, line is where it opens, and the next token on its
    // closing line does not count as a line start.
    bool lineStart;         // the first token of its line
    std::string_view text;  // a string's text without its quotes, escapes still in place
};

// These characters always form one-character tokens, even with no spaces around them: "0|8@1+"
// splits into 0, |, 8, @ and the word 1+, since '+' and '-' are not punctuation.
bool IsPunct(char c) {
    switch (c) {
        case ':':
        case ';':
        case '|':
        case '@':
        case '(':
        case ')':
        case '[':
        case ']':
        case ',':
            return true;
        default:
            return false;
    }
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Splits the text into words, quoted texts and punctuation. A quoted text may run over lines; a
// quote left open runs to the end of the file.
std::vector<Token> Tokenize(std::string_view text) {
    std::vector<Token> tokens;
    // A rough guess of about one token per six characters, to save most reallocations.
    tokens.reserve(text.size() / 6);
    uint32_t line = 1;
    // Zero matches no real line, so the first token always counts as a line start.
    uint32_t lastLine = 0;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (IsSpace(c)) {
            ++i;
            continue;
        }
        // "//" comments run to the end of the line.
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        // lineStart compares the line where this token begins with the line the previous token
        // ended on.
        Token t{TokenKind::Word, line, line != lastLine, {}};
        lastLine = line;
        if (c == '"') {
            const size_t start = ++i;
            while (i < n && text[i] != '"') {
                // A backslash takes the next character with it, so \" does not close the text; an
                // escaped newline still counts as a line.
                if (text[i] == '\\' && i + 1 < n) {
                    if (text[i + 1] == '\n') ++line;
                    i += 2;
                    continue;
                }
                if (text[i] == '\n') ++line;
                ++i;
            }
            t.kind = TokenKind::String;
            t.text = text.substr(start, i - start);
            // With no closing quote, i is already at the end and the text runs to the end of the
            // file.
            if (i < n) ++i;  // the closing quote
            // After a multi-line text, the following token on the closing line must not count as
            // beginning a line.
            lastLine = line;
        } else if (IsPunct(c)) {
            t.kind = TokenKind::Punct;
            t.text = text.substr(i, 1);
            ++i;
        } else {
            const size_t start = i;
            // A quote also ends a word, so abc"x" gives the word abc and the text x.
            while (i < n && !IsSpace(text[i]) && !IsPunct(text[i]) && text[i] != '"')
                ++i;
            t.text = text.substr(start, i - start);
        }
        tokens.push_back(t);
    }
    return tokens;
}

std::string Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) ++i;
        out += s[i];
    }
    return out;
}

// The keywords that begin a statement. Any of them first on a line ends the statement before.
const std::set<std::string_view>& Keywords() {
    // Views of string literals, so the set may live as a function-local static for the whole run.
    static const std::set<std::string_view> keywords = {
        "VERSION",
        "NS_",
        "BS_",
        "BU_",
        "BO_",
        "SG_",
        "VAL_",
        "CM_",
        "BA_DEF_",
        "BA_",
        "BA_DEF_DEF_",
        "SIG_VALTYPE_",
        "SG_MUL_VAL_",
        "EV_",
        "ENVVAR_DATA_",
        "VAL_TABLE_",
        "SIG_GROUP_",
        "BO_TX_BU_",
        "BA_DEF_REL_",
        "BA_REL_",
        "BA_DEF_DEF_REL_",
        "BU_SG_REL_",
        "BU_EV_REL_",
        "BU_BO_REL_",
        "SGTYPE_",
        "SGTYPE_VAL_",
        "SIG_TYPE_REF_",
        "BA_DEF_SGTYPE_",
        "BA_SGTYPE_",
        "SIGTYPE_VALTYPE_",
        "CAT_DEF_",
        "CAT_",
        "FILTER",
        "EV_DATA_",
        "NS_DESC_",
        "SG_MUL_VAL",
        "BA_DEF_DEF_REL",
    };
    return keywords;
}

// One statement: its keyword's token and the tokens after it, up to a ';' or the next statement.
struct Statement {
    // begin is the keyword's token; end is one past the last token, which may be the closing ';'.
    const Token* begin;
    const Token* end;
    uint32_t line() const { return begin->line; }
};

// Reads one statement's tokens left to right; every read fails softly at the end.
class Cursor {
public:
    // Each read either consumes exactly one token and returns true, or leaves the position
    // unchanged and returns false, so a caller can try one form and then another.
    Cursor(const Token* begin, const Token* end) : p_(begin), end_(end) {}
    bool AtEnd() const { return p_ == end_; }
    const Token* Peek() const { return p_ == end_ ? nullptr : p_; }
    bool Punct(char c) {
        // Punctuation tokens are always one character long, so text[0] is always there.
        if (p_ != end_ && p_->kind == TokenKind::Punct && p_->text[0] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool Word(std::string_view& out) {
        if (p_ == end_ || p_->kind != TokenKind::Word) return false;
        out = (p_++)->text;
        return true;
    }
    bool Keyword(std::string_view word) {
        if (p_ != end_ && p_->kind == TokenKind::Word && p_->text == word) {
            ++p_;
            return true;
        }
        return false;
    }
    bool String(std::string& out) {
        if (p_ == end_ || p_->kind != TokenKind::String) return false;
        out = Unescape((p_++)->text);
        return true;
    }
    // A leading '+' is accepted; "-1", hexadecimal such as "0x10", trailing characters and values
    // above UINT64_MAX all fail.
    bool Unsigned(uint64_t& out) {
        std::string_view w;
        if (p_ == end_ || p_->kind != TokenKind::Word) return false;
        w = p_->text;
        if (!w.empty() && w[0] == '+') w.remove_prefix(1);
        const auto r = std::from_chars(w.data(), w.data() + w.size(), out);
        if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return false;
        ++p_;
        return true;
    }
    // An integer that may be negative; values above INT64_MAX keep their 64 bits.
    bool Integer(int64_t& out) {
        if (p_ == end_ || p_->kind != TokenKind::Word) return false;
        std::string_view w = p_->text;
        if (!w.empty() && w[0] == '-') {
            const auto r = std::from_chars(w.data(), w.data() + w.size(), out);
            if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return false;
            ++p_;
            return true;
        }
        uint64_t u = 0;
        if (!Unsigned(u)) return false;
        // A value above INT64_MAX wraps: "18446744073709551615" reads as -1.
        out = static_cast<int64_t>(u);
        return true;
    }
    // The '+' is stripped because from_chars does not accept it; exponents such as 1e3 parse,
    // while inf, nan and out-of-range values fail.
    bool Real(double& out) {
        if (p_ == end_ || p_->kind != TokenKind::Word) return false;
        std::string_view w = p_->text;
        if (!w.empty() && w[0] == '+') w.remove_prefix(1);
        const auto r = std::from_chars(w.data(), w.data() + w.size(), out);
        if (r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(out)) return false;
        ++p_;
        return true;
    }
    // Steps over one token of any kind; reading past the end does nothing.
    void Skip() {
        if (p_ != end_) ++p_;
    }

private:
    const Token* p_;
    const Token* end_;
};

// ASCII-only lowering; the cast to unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Matching ignores case, and an empty name selects GB18030.
bool EncodingFromName(std::string_view name, DbcTextEncoding& out) {
    const std::string n = Lower(name);
    if (n.empty() || n == "gb18030" || n == "gbk" || n == "gb2312") {
        out = DbcTextEncoding::Gb18030;
    } else if (n == "windows-1252" || n == "cp1252" || n == "windows1252" || n == "latin1" ||
               n == "latin-1" || n == "iso-8859-1") {
        out = DbcTextEncoding::Windows1252;
    } else if (n == "utf-8" || n == "utf8") {
        out = DbcTextEncoding::Utf8;
    } else {
        return false;
    }
    return true;
}

// The bit after a signal's last one, counted from bit 0 of byte 0 in byte order: what the frame
// must hold for the signal to fit.
uint32_t SignalEndBit(const DbcSignal& s) {
    // Intel: start 4 with length 8 ends at bit 12, so the frame needs 2 bytes.
    if (s.Order == DbcByteOrder::Intel) return uint32_t{s.StartBit} + s.Length;
    // Motorola: the start bit is the most significant; the field runs down its byte and on into
    // the following bytes.
    const uint32_t msb = (s.StartBit / 8u) * 8u + (7u - s.StartBit % 8u);
    return msb + s.Length;
}

class Reader {
public:
    Reader(std::string_view text, DbcDatabase& db) : text_(text), db_(db) {}

    // Statements are cut here and each is dispatched at once, so handlers see them in file order;
    // Finish then runs once at the end.
    void Run() {
        tokens_ = Tokenize(text_);
        const Token* p = tokens_.data();
        const Token* end = p + tokens_.size();
        while (p != end) {
            // A token that is not a keyword at the start of a line starts no statement; the rest
            // of its line is dropped with one warning.
            if (!p->lineStart || p->kind != TokenKind::Word || !Keywords().count(p->text)) {
                Warn(p->line, "line does not parse: it begins no statement");
                const uint32_t line = p->line;
                while (p != end && p->line == line)
                    ++p;
                while (p != end && !p->lineStart)
                    ++p;
                continue;
            }
            const Token* start = p++;
            if (start->text == "NS_") {
                // The list of new symbols: one name a line, under "NS_ :".
                if (p != end && p->kind == TokenKind::Punct && p->text == ":") ++p;
                // Skips tokens that do not begin a line and lines holding a single token; the list
                // ends at a line-start BS_ or at any line with two or more tokens, so a keyword
                // alone on its line is taken as a symbol name.
                while (p != end && (!p->lineStart || (p + 1 == end || (p + 1)->line != p->line)) &&
                       !(p->lineStart && p->kind == TokenKind::Word && p->text == "BS_"))
                    ++p;
                continue;
            }
            // Messages, signals and the node list end with their line; the others run to their
            // ';', or to the next keyword that begins a line.
            const bool lineStatement = start->text == "BO_" || start->text == "SG_" || start->text == "BU_" ||
                                       start->text == "VERSION" || start->text == "BS_";
            while (p != end) {
                // A line statement ends at the next line even without a ';'.
                if (lineStatement && p->lineStart) break;
                if (p->kind == TokenKind::Punct && p->text == ";") {
                    ++p;
                    // Whatever follows on the same line belongs to nothing.
                    while (p != end && !p->lineStart)
                        ++p;
                    break;
                }
                // A keyword beginning a line ends the statement even when no ';' came before it.
                if (p->lineStart && p->kind == TokenKind::Word && Keywords().count(p->text)) break;
                ++p;
            }
            Dispatch(Statement{start, p});
        }
        Finish();
    }

private:
    // Warnings are kept on the database itself, so they survive in the result whether or not
    // reading succeeds.
    void Warn(uint32_t line, std::string what) {
        // A file of nothing but broken lines must not grow the warnings without bound.
        if (db_.Warnings.size() >= kMaxWarnings) return;
        db_.Warnings.push_back(DbcWarning{line, std::move(what)});
    }
    static constexpr size_t kMaxWarnings = 10000;

    // Keywords with no branch here are cut as statements and then ignored.
    void Dispatch(const Statement& s) {
        const std::string_view k = s.begin->text;
        Cursor c(s.begin + 1, s.end);
        // A ';' that ended the statement is not part of its arguments.
        const Token* last = s.end;
        // The check against begin + 1 keeps the keyword itself from being taken as the ';'. Once
        // the ';' is excluded, AtEnd means no more arguments.
        if (last != s.begin + 1 && (last - 1)->kind == TokenKind::Punct && (last - 1)->text == ";")
            c = Cursor(s.begin + 1, last - 1);
        if (k == "BO_")
            Message(s, c);
        else if (k == "SG_")
            Signal(s, c);
        else if (k == "BU_")
            Nodes(c);
        else if (k == "CM_")
            Comment(s, c);
        else if (k == "VAL_")
            ValueTable(s, c);
        else if (k == "BA_DEF_")
            AttributeDefinition(c);
        else if (k == "BA_DEF_DEF_")
            AttributeDefault(c);
        else if (k == "BA_")
            Attribute(s, c);
        else if (k == "SIG_VALTYPE_")
            ValueType(s, c);
        else if (k == "SG_MUL_VAL_")
            ExtendedMux(s, c);
    }

    // BO_ ID NAME: LENGTH TRANSMITTER
    void Message(const Statement& s, Cursor& c) {
        // Cleared first, so if this line fails to parse or is skipped, the SG_ lines under it are
        // dropped silently.
        current_ = nullptr;
        currentSkipped_ = true;
        uint64_t rawId = 0;
        std::string_view name, transmitter;
        uint64_t length = 0;
        // Raw identifiers wider than 32 bits are rejected; the transmitter read after this check
        // is optional.
        if (!c.Unsigned(rawId) || rawId > 0xFFFFFFFFu || !c.Word(name) || !c.Punct(':') ||
            !c.Unsigned(length)) {
            Warn(s.line(), "message does not parse: BO_ ID NAME: LENGTH TRANSMITTER expected");
            return;
        }
        c.Word(transmitter);
        const auto id32 = static_cast<uint32_t>(rawId);
        // Left out without a warning but recorded, so its signals, comments and attributes stay
        // silent as well.
        if (id32 == kIndependentSignalsId || name == "VECTOR__INDEPENDENT_SIG_MSG") {
            skippedMessages_.insert(id32);
            return;
        }
        DbcMessage m;
        // Bit 31 marks an extended identifier: 0x80000123 becomes Id 0x123, extended.
        if (id32 & 0x80000000u) {
            m.Extended = true;
            m.Id = id32 & 0x7FFFFFFFu;
        } else {
            m.Id = id32;
            // An unflagged identifier from 0x800 to 0x1FFFFFFF is taken as extended, with a
            // warning.
            if (m.Id > 0x7FF && m.Id <= 0x1FFFFFFF) {
                m.Extended = true;
                Warn(s.line(), "message " + std::string(name) +
                                   ": identifier above 0x7FF without the extended flag, read as extended");
            }
        }
        // The check runs after masking: an unflagged raw 0x7FFFFFFF, or a flagged 0xA0000000 (Id
        // 0x20000000), is skipped.
        if (m.Id > 0x1FFFFFFF) {
            Warn(s.line(), "message " + std::string(name) + ": identifier wider than 29 bits, skipped");
            skippedMessages_.insert(id32);
            return;
        }
        if (length > kMaxMessageLength) {
            Warn(s.line(), "message " + std::string(name) + ": length " + std::to_string(length) +
                               " bytes is more than 64, skipped");
            skippedMessages_.insert(id32);
            return;
        }
        // The key is the raw identifier with its flag bit, so a standard 0x123 and an extended
        // 0x80000123 are distinct; on a duplicate the first message is kept.
        if (byRawId_.count(id32)) {
            Warn(s.line(), "message " + std::string(name) + ": identifier already used, skipped");
            skippedMessages_.insert(id32);
            return;
        }
        m.Name = std::string(name);
        m.Length = static_cast<uint32_t>(length);
        // Vector__XXX is the placeholder for no transmitter, so the field is left unset.
        if (transmitter != "Vector__XXX") m.Transmitter = std::string(transmitter);
        m.Line = s.line();
        // The index is stored rather than a pointer, because the vector grows; current_ stays
        // valid because the next push_back happens only in a later Message call, which resets
        // current_ first.
        byRawId_[id32] = db_.Messages.size();
        db_.Messages.push_back(std::move(m));
        current_ = &db_.Messages.back();
        currentRawId_ = id32;
        currentSkipped_ = false;
    }

    // SG_ NAME [M|mN] : START|LENGTH@ORDER SIGN (FACTOR,OFFSET) [MIN|MAX] "UNIT" RECEIVERS
    void Signal(const Statement& s, Cursor& c) {
        // currentSkipped_ starts false, so an SG_ before any BO_ warns, while one under a skipped
        // or broken message does not.
        if (!current_) {
            if (!currentSkipped_) Warn(s.line(), "signal outside a message, skipped");
            return;
        }
        DbcSignal sig;
        std::string_view name;
        if (!c.Word(name)) {
            Warn(s.line(), "signal does not parse: SG_ NAME expected");
            return;
        }
        sig.Name = std::string(name);
        const std::string what = "signal " + sig.Name;
        std::string_view muxWord;
        // Between the name and ':' may stand "M" for a multiplexor, "m3" for a signal present when
        // the multiplexor is 3, or "m3M" for both; a bare "m" fails.
        if (!c.Punct(':')) {
            if (!c.Word(muxWord) || !c.Punct(':')) {
                Warn(s.line(), what + " does not parse: ':' expected after its name");
                return;
            }
            if (muxWord == "M") {
                sig.Mux = DbcMux::Multiplexor;
            } else if (muxWord.size() >= 2 && muxWord[0] == 'm') {
                std::string_view digits = muxWord.substr(1);
                bool alsoMultiplexor = false;
                if (!digits.empty() && digits.back() == 'M') {
                    alsoMultiplexor = true;
                    digits.remove_suffix(1);
                }
                uint64_t v = 0;
                const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
                if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size()) {
                    Warn(s.line(), what + ": multiplexing '" + std::string(muxWord) + "' does not parse");
                    return;
                }
                sig.Mux = DbcMux::Multiplexed;
                sig.MuxValue = v;
                // A signal both multiplexed and multiplexor only exists with extended multiplexing.
                if (alsoMultiplexor) current_->ExtendedMultiplexing = true;
            } else {
                Warn(s.line(), what + ": multiplexing '" + std::string(muxWord) + "' does not parse");
                return;
            }
        }
        uint64_t start = 0, length = 0;
        std::string_view orderSign;
        // The order-and-sign word is two characters: 1 for Intel or 0 for Motorola, then + or -,
        // as in "1+" or "0-".
        if (!c.Unsigned(start) || !c.Punct('|') || !c.Unsigned(length) || !c.Punct('@') ||
            !c.Word(orderSign) || orderSign.size() != 2 || (orderSign[0] != '0' && orderSign[0] != '1') ||
            (orderSign[1] != '+' && orderSign[1] != '-')) {
            Warn(s.line(), what + " does not parse: START|LENGTH@ORDER SIGN expected");
            return;
        }
        if (!c.Punct('(') || !c.Real(sig.Factor) || !c.Punct(',') || !c.Real(sig.Offset) || !c.Punct(')')) {
            Warn(s.line(), what + " does not parse: (FACTOR,OFFSET) expected");
            return;
        }
        if (!c.Punct('[') || !c.Real(sig.Minimum) || !c.Punct('|') || !c.Real(sig.Maximum) || !c.Punct(']')) {
            Warn(s.line(), what + " does not parse: [MINIMUM|MAXIMUM] expected");
            return;
        }
        if (!c.String(sig.Unit)) {
            Warn(s.line(), what + " does not parse: a quoted unit expected");
            return;
        }
        // Receivers may be separated by commas or just by spaces; commas are passed over.
        while (!c.AtEnd()) {
            std::string_view receiver;
            if (c.Punct(',')) continue;
            if (!c.Word(receiver)) {
                Warn(s.line(), what + " does not parse: receivers expected after the unit");
                return;
            }
            if (receiver != "Vector__XXX") sig.Receivers.emplace_back(receiver);
        }
        // Ranges are checked only after the whole line parses, so a malformed line gets its syntax
        // warning rather than a range one.
        if (length == 0 || length > 64) {
            Warn(s.line(), what + ": length " + std::to_string(length) + " bits is not 1 to 64, skipped");
            return;
        }
        // Checked before the cast to uint16_t: a start of 512 or more fits no 64-byte frame.
        if (start >= kMaxMessageLength * 8) {
            Warn(s.line(), what + ": start bit " + std::to_string(start) + " lies beyond any frame, skipped");
            return;
        }
        sig.StartBit = static_cast<uint16_t>(start);
        sig.Length = static_cast<uint16_t>(length);
        sig.Order = orderSign[0] == '1' ? DbcByteOrder::Intel : DbcByteOrder::Motorola;
        sig.Type = orderSign[1] == '-' ? DbcValueType::Signed : DbcValueType::Unsigned;
        sig.Line = s.line();
        // For an 8-byte message, Intel 60|8 ends at bit 68, beyond 64, so the signal is skipped
        // and recorded; later statements naming it stay silent.
        if (SignalEndBit(sig) > current_->Length * 8u) {
            Warn(s.line(), what + ": " + std::to_string(start) + "|" + std::to_string(length) + "@" +
                               std::string(orderSign) + " does not fit in the message's " +
                               std::to_string(current_->Length) + " bytes, skipped");
            skippedSignals_.insert({currentRawId_, sig.Name});
            return;
        }
        // A duplicate name is not recorded as skipped, so later statements naming it reach the
        // first signal of that name.
        for (const DbcSignal& other : current_->Signals) {
            if (other.Name == sig.Name) {
                Warn(s.line(), what + ": name already used in message " + current_->Name + ", skipped");
                return;
            }
        }
        // A second plain multiplexor in one message marks it as using extended multiplexing.
        if (sig.Mux == DbcMux::Multiplexor) {
            for (const DbcSignal& other : current_->Signals)
                if (other.Mux == DbcMux::Multiplexor) current_->ExtendedMultiplexing = true;
        }
        current_->Signals.push_back(std::move(sig));
    }

    // The ':' is optional; commas and any non-word tokens are skipped, and a repeated name is kept
    // once.
    void Nodes(Cursor& c) {
        c.Punct(':');
        std::string_view name;
        while (!c.AtEnd()) {
            if (c.Punct(',') || !c.Word(name)) {
                c.Skip();
                continue;
            }
            if (std::none_of(db_.Nodes.begin(), db_.Nodes.end(),
                             [&](const DbcNode& n) { return n.Name == name; }))
                db_.Nodes.push_back(DbcNode{std::string(name), {}});
        }
    }

    // The message a statement names by its identifier; nullptr with a warning when there is none
    // (silently for one skipped already).
    DbcMessage* FindMessage(const Statement& s, uint64_t rawId, bool& skipped) {
        skipped = false;
        const auto it = byRawId_.find(static_cast<uint32_t>(rawId));
        // Identifiers above 32 bits never match, even when their low 32 bits would.
        if (rawId <= 0xFFFFFFFFu && it != byRawId_.end()) return &db_.Messages[it->second];
        if (rawId <= 0xFFFFFFFFu && skippedMessages_.count(static_cast<uint32_t>(rawId))) {
            skipped = true;
            return nullptr;
        }
        Warn(s.line(), std::string(s.begin->text) + ": no message with identifier " + std::to_string(rawId));
        return nullptr;
    }

    // A missing signal warns unless it was recorded as skipped; a missing message has already been
    // reported, or silenced, by FindMessage.
    DbcSignal* FindSignal(const Statement& s, uint64_t rawId, std::string_view name) {
        bool skipped = false;
        DbcMessage* m = FindMessage(s, rawId, skipped);
        if (!m) return nullptr;
        for (DbcSignal& sig : m->Signals)
            if (sig.Name == name) return &sig;
        if (!skippedSignals_.count({static_cast<uint32_t>(rawId), std::string(name)}))
            Warn(s.line(),
                 std::string(s.begin->text) + ": message " + m->Name + " has no signal " + std::string(name));
        return nullptr;
    }

    // CM_ [BU_ NODE | BO_ ID | SG_ ID SIGNAL | EV_ NAME] "TEXT";
    void Comment(const Statement& s, Cursor& c) {
        std::string text;
        uint64_t id = 0;
        std::string_view name;
        if (c.Keyword("BU_")) {
            if (!c.Word(name) || !c.String(text))
                return Bad(s, "comment does not parse: CM_ BU_ NODE \"TEXT\";");
            for (DbcNode& n : db_.Nodes)
                if (n.Name == name) n.Comment = std::move(text);
        } else if (c.Keyword("BO_")) {
            if (!c.Unsigned(id) || !c.String(text))
                return Bad(s, "comment does not parse: CM_ BO_ ID \"TEXT\";");
            bool skipped = false;
            if (DbcMessage* m = FindMessage(s, id, skipped)) m->Comment = std::move(text);
        } else if (c.Keyword("SG_")) {
            if (!c.Unsigned(id) || !c.Word(name) || !c.String(text))
                return Bad(s, "comment does not parse: CM_ SG_ ID SIGNAL \"TEXT\";");
            if (DbcSignal* sig = FindSignal(s, id, name)) sig->Comment = std::move(text);
        } else if (c.Keyword("EV_")) {
            // Environment variables play no part in decoding.
        } else if (!c.String(text)) {
            Bad(s, "comment does not parse: a quoted text expected");
        }
    }

    // Returns void so that handlers can write "return Bad(...)".
    void Bad(const Statement& s, const char* what) { Warn(s.line(), what); }

    // VAL_ ID SIGNAL N "TEXT" ... ;  (VAL_ of an environment variable names no identifier)
    void ValueTable(const Statement& s, Cursor& c) {
        uint64_t id = 0;
        std::string_view name;
        // Without a number after VAL_, the table belongs to an environment variable and is ignored
        // without a warning.
        if (!c.Unsigned(id)) return;  // an environment variable's table
        if (!c.Word(name)) return Bad(s, "value table does not parse: VAL_ ID SIGNAL VALUE \"TEXT\" ...;");
        // Keyed and sorted by value; when a value repeats, its last text wins.
        std::map<int64_t, std::string> values;
        while (!c.AtEnd()) {
            int64_t v = 0;
            std::string text;
            // Values go through Integer, so negative entries and ones above INT64_MAX are
            // accepted.
            if (!c.Integer(v) || !c.String(text))
                return Bad(s, "value table does not parse: VALUE \"TEXT\" pairs expected");
            values[v] = std::move(text);
        }
        // Replaces any table the signal already had.
        if (DbcSignal* sig = FindSignal(s, id, name)) sig->Values = std::move(values);
    }

    // BA_DEF_ [BU_|BO_|SG_|EV_] "NAME" TYPE ...;  Only VFrameFormat's list of words is kept.
    void AttributeDefinition(Cursor& c) {
        // Only message attribute definitions are looked at; everything else is passed over
        // silently.
        if (!c.Keyword("BO_")) return;
        std::string name;
        if (!c.String(name) || name != "VFrameFormat" || !c.Keyword("ENUM")) return;
        // A later definition replaces the list. Positions in it are the numbers that J1939Format
        // and Finish look up.
        frameFormats_.clear();
        std::string word;
        while (!c.AtEnd()) {
            if (c.Punct(',')) continue;
            // A non-string item ends the list, keeping the words read so far.
            if (!c.String(word)) return;
            frameFormats_.push_back(word);
        }
    }

    // BA_DEF_DEF_ "NAME" VALUE;
    void AttributeDefault(Cursor& c) {
        std::string name;
        if (!c.String(name)) return;
        // Defaults are only stored here and applied in Finish, so it does not matter whether they
        // come before or after the BA_ statements.
        if (name == "GenMsgCycleTime") {
            double v = 0;
            if (c.Real(v)) defaultCycle_ = v;
        } else if (name == "GenSigStartValue") {
            double v = 0;
            if (c.Real(v)) {
                defaultStart_ = v;
                hasDefaultStart_ = true;
            }
        } else if (name == "VFrameFormat") {
            std::string text;
            double v = 0;
            // The default may be a quoted word or a numeric position in the VFrameFormat list.
            if (c.String(text))
                defaultJ1939_ = text == "J1939PG";
            else if (c.Real(v))
                defaultFormatIndex_ = v;
        }
    }

    // True when the value is the word J1939PG or a position whose list word is J1939PG; a fraction
    // is truncated, so 2.7 reads position 2, and a position outside the list gives false.
    bool J1939Format(Cursor& c) {
        std::string text;
        double v = 0;
        if (c.String(text)) return text == "J1939PG";
        if (c.Real(v) && v >= 0 && v < static_cast<double>(frameFormats_.size()))
            return frameFormats_[static_cast<size_t>(v)] == "J1939PG";
        return false;
    }

    // BA_ "NAME" [BO_ ID | SG_ ID SIGNAL | ...] VALUE;
    void Attribute(const Statement& s, Cursor& c) {
        std::string name;
        if (!c.String(name)) return Bad(s, "attribute does not parse: BA_ \"NAME\" ... VALUE;");
        uint64_t id = 0;
        std::string_view sigName;
        // Any other attribute name, or one of these two on an object other than a message, is
        // ignored without a warning.
        if (name == "GenMsgCycleTime" || name == "VFrameFormat") {
            if (!c.Keyword("BO_")) return;
            if (!c.Unsigned(id)) return Bad(s, "attribute does not parse: BA_ \"NAME\" BO_ ID VALUE;");
            bool skipped = false;
            DbcMessage* m = FindMessage(s, id, skipped);
            if (!m) return;
            if (name == "VFrameFormat") {
                m->J1939 = J1939Format(c);
                // The index is taken by pointer difference and marks the message as set, so Finish
                // does not overwrite it with the default.
                formatSet_.insert(static_cast<size_t>(m - db_.Messages.data()));
                return;
            }
            double v = 0;
            if (!c.Real(v)) return Bad(s, "attribute GenMsgCycleTime: a number expected");
            // The value is rounded to the nearest integer: 99.6 becomes 100; negative values and
            // those beyond 32 bits are refused.
            if (v < 0 || v > 4294967295.0) return Bad(s, "attribute GenMsgCycleTime: out of range");
            m->CycleTimeMs = static_cast<uint32_t>(std::lround(v));
            cycleSet_.insert(static_cast<size_t>(m - db_.Messages.data()));
        } else if (name == "GenSigStartValue") {
            if (!c.Keyword("SG_")) return;
            if (!c.Unsigned(id) || !c.Word(sigName))
                return Bad(s, "attribute does not parse: BA_ \"NAME\" SG_ ID SIGNAL VALUE;");
            DbcSignal* sig = FindSignal(s, id, sigName);
            if (!sig) return;
            double v = 0;
            if (!c.Real(v)) return Bad(s, "attribute GenSigStartValue: a number expected");
            sig->HasStartValue = true;
            sig->StartValue = v;
        }
    }

    // SIG_VALTYPE_ ID SIGNAL : 1|2;
    void ValueType(const Statement& s, Cursor& c) {
        uint64_t id = 0, type = 0;
        std::string_view name;
        if (!c.Unsigned(id) || !c.Word(name))
            return Bad(s, "value type does not parse: SIG_VALTYPE_ ID SIGNAL : TYPE;");
        c.Punct(':');
        if (!c.Unsigned(type) || type > 2)
            return Bad(s, "value type does not parse: TYPE 0, 1 or 2 expected");
        bool skipped = false;
        DbcMessage* m = FindMessage(s, id, skipped);
        if (!m) return;
        auto it = std::find_if(m->Signals.begin(), m->Signals.end(),
                               [&](const DbcSignal& sig) { return sig.Name == name; });
        if (it == m->Signals.end()) {
            if (!skippedSignals_.count({static_cast<uint32_t>(id), std::string(name)}))
                Warn(s.line(), "SIG_VALTYPE_: message " + m->Name + " has no signal " + std::string(name));
            return;
        }
        if (type == 0) return;
        const uint16_t needed = type == 1 ? 32 : 64;
        // A float must be exactly 32 bits and a double 64; a type 1 on a 16-bit signal removes
        // that signal from its message.
        if (it->Length != needed) {
            Warn(s.line(), "signal " + it->Name + ": a " + (type == 1 ? "float" : "double") + " of " +
                               std::to_string(it->Length) + " bits, not " + std::to_string(needed) +
                               ", skipped");
            // Recorded before the erase, so later statements about the removed signal raise no
            // warning.
            skippedSignals_.insert({static_cast<uint32_t>(id), it->Name});
            m->Signals.erase(it);
            return;
        }
        it->Type = type == 1 ? DbcValueType::Float : DbcValueType::Double;
    }

    // SG_MUL_VAL_ ID SIGNAL MULTIPLEXOR RANGES;
    void ExtendedMux(const Statement& s, Cursor& c) {
        uint64_t id = 0;
        if (!c.Unsigned(id)) return Bad(s, "SG_MUL_VAL_ does not parse: an identifier expected");
        bool skipped = false;
        if (DbcMessage* m = FindMessage(s, id, skipped)) m->ExtendedMultiplexing = true;
    }

    // Runs once, after every statement, so the defaults reach only messages and signals that set
    // no value of their own.
    void Finish() {
        for (size_t i = 0; i < db_.Messages.size(); ++i) {
            DbcMessage& m = db_.Messages[i];
            // A default cycle time applies only when it is positive and fits in 32 bits; it is
            // rounded the same way as a per-message value.
            if (!cycleSet_.count(i) && defaultCycle_ > 0 && defaultCycle_ <= 4294967295.0)
                m.CycleTimeMs = static_cast<uint32_t>(std::lround(defaultCycle_));
            if (!formatSet_.count(i)) {
                bool j1939 = defaultJ1939_;
                // A numeric default position inside the list takes precedence over a quoted
                // default word.
                if (defaultFormatIndex_ >= 0 &&
                    defaultFormatIndex_ < static_cast<double>(frameFormats_.size()))
                    j1939 = frameFormats_[static_cast<size_t>(defaultFormatIndex_)] == "J1939PG";
                m.J1939 = j1939;
            }
            // A parameter group lives in a 29-bit identifier only.
            if (!m.Extended) m.J1939 = false;
            // Every signal without its own start value gets the default.
            if (hasDefaultStart_) {
                for (DbcSignal& sig : m.Signals) {
                    if (!sig.HasStartValue) {
                        sig.HasStartValue = true;
                        sig.StartValue = defaultStart_;
                    }
                }
            }
        }
    }

    // A view into the caller's string, which must stay alive until Run returns.
    std::string_view text_;
    DbcDatabase& db_;
    std::vector<Token> tokens_;
    DbcMessage* current_ = nullptr;
    uint32_t currentRawId_ = 0;
    bool currentSkipped_ = false;
    std::unordered_map<uint32_t, size_t> byRawId_;
    std::set<uint32_t> skippedMessages_;
    std::set<std::pair<uint32_t, std::string>> skippedSignals_;
    std::vector<std::string> frameFormats_;
    // Indices of messages whose BA_ set a cycle time or a frame format.
    std::set<size_t> cycleSet_, formatSet_;  // messages by index: the vector grows
    double defaultCycle_ = 0;
    bool hasDefaultStart_ = false;
    double defaultStart_ = 0;
    bool defaultJ1939_ = false;
    // -1 marks that no numeric default position was given.
    double defaultFormatIndex_ = -1;
};

}  // namespace

// True for any name ReadDbc accepts as an encoding, including the empty one.
bool DbcEncodingKnown(std::string_view name) {
    DbcTextEncoding e;
    return EncodingFromName(name, e);
}

// The encoding name is checked first and must be known even if the bytes later turn out to be
// UTF-8.
DbcReadResult ReadDbc(std::string_view bytes, std::string_view encoding) {
    DbcReadResult result;
    DbcTextEncoding chosen;
    if (!EncodingFromName(encoding, chosen)) {
        result.Error = "unknown encoding '" + std::string(encoding) + "' (UTF-8, GB18030 or Windows-1252)";
        return result;
    }
    if (bytes.size() > kMaxFileBytes) {
        result.Error = "the file is larger than 64 MB: not a DBC file";
        return result;
    }
    // A NUL byte marks the input as not text.
    if (bytes.find('\0') != std::string_view::npos) {
        result.Error = "the file is not text";
        return result;
    }
    std::string text;
    // Input that is already valid UTF-8 is taken as it is, whatever encoding was asked for, with a
    // leading byte order mark dropped; Encoding records what was actually used.
    if (DbcIsUtf8(bytes)) {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        text = std::string(bytes);
        result.Database.Encoding = DbcTextEncodingName(DbcTextEncoding::Utf8);
    } else {
        text = DbcToUtf8(bytes, chosen);
        result.Database.Encoding = DbcTextEncodingName(chosen);
    }
    // text lives until Run returns, as the tokens require.
    Reader(text, result.Database).Run();
    // With no message the read fails, though any warnings gathered stay in the database.
    if (result.Database.Messages.empty()) {
        result.Error = "the file describes no message";
        return result;
    }
    result.Ok = true;
    return result;
}

// Reads in 64 KB chunks and stops as soon as the size cap is passed, so an oversized file is never
// read in full.
DbcReadResult ReadDbcFile(const std::string& path, std::string_view encoding) {
    DbcReadResult result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.Error = "cannot open " + path;
        return result;
    }
    std::string bytes;
    char buffer[65536];
    // read succeeds for each full chunk; the last partial chunk fails the read but still has a
    // positive gcount, and the next pass sees zero and ends.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        if (bytes.size() > kMaxFileBytes) {
            result.Error = path + " is larger than 64 MB: not a DBC file";
            return result;
        }
    }
    // Reaching the end of the file is normal here; only a stream error fails.
    if (in.bad()) {
        result.Error = "cannot read " + path;
        return result;
    }
    return ReadDbc(bytes, encoding);
}
