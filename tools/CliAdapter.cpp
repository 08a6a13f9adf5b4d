/*
 * Builds what varnel-cli's command line needs from the adapter kinds' list. It reads --adapter's
 * text into an AdapterDesc, builds word lists and --help text from each kind's Word, WordHelp and
 * Settings, and makes the CliLink for a chosen kind. JoinedWords and HelpParagraph do the text
 * layout. MakeCliLink repeats the CliAdapterAvailable check and then calls the kind's optional
 * CheckCommandLine and its Make. Every function walks the kinds in the list's order, so that order
 * decides both which kind matches and the order of words in messages and help.
 */
#include "CliAdapter.h"

#include <vector>

namespace {

// --help's width, and where an option's description continues.
constexpr size_t kHelpWidth = 92;
// 20 is the width of the lead "  --adapter KIND    ", so continued lines start under the first
// word of the description.
constexpr size_t kHelpIndent = 20;

// "a, b or c".
std::string JoinedWords(const std::vector<std::string>& words) {
    std::string joined;
    for (size_t i = 0; i < words.size(); ++i) {
        // Example: {"a", "b", "c"} gives "a, b or c", one word stays alone, and an empty list
        // gives "".
        if (i > 0) joined += i + 1 == words.size() ? " or " : ", ";
        joined += words[i];
    }
    return joined;
}

// lead followed by text, broken between words into lines of kHelpWidth at most that continue at
// kHelpIndent.
std::string HelpParagraph(const std::string& lead, std::string_view text) {
    std::string paragraph;
    std::string line = lead;
    bool first = true;
    while (!text.empty()) {
        const size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        // A word is never split. The first word always joins the lead whatever its length, and a
        // later word that would pass kHelpWidth starts a new line indented by kHelpIndent, even
        // when it is longer than the width on its own.
        if (!first && line.size() + 1 + word.size() > kHelpWidth) {
            paragraph += line + "\n";
            line = std::string(kHelpIndent, ' ');
        } else if (!first) {
            line += ' ';
        }
        line += word;
        first = false;
    }
    // With empty text the result is the lead alone; either way the last line ends in a line feed.
    return paragraph + line + "\n";
}

}  // namespace

bool ParseAdapterText(const AdapterKindList& kinds, std::string_view text, AdapterDesc& desc,
                      std::string& error) {
    const size_t colon = text.find(':');
    // The first kind that matches wins. Any text with a colon goes to the first kind opened by its
    // interface, whatever the plugin's name, split at the first colon: "socketcan:can0" gives
    // Plugin "socketcan" and Interface "can0", and "a:b:c" gives "a" and "b:c". Text without a
    // colon must equal the word of a kind that is not opened by its interface.
    for (const AdapterKindInfo& kind : kinds.All()) {
        if (colon != std::string_view::npos && kind.Settings.CanInterface) {
            desc.Kind = kind.Kind;
            desc.Plugin = std::string(text.substr(0, colon));
            desc.Interface = std::string(text.substr(colon + 1));
            return true;
        }
        if (colon == std::string_view::npos && !kind.Settings.CanInterface && text == kind.Word) {
            desc.Kind = kind.Kind;
            return true;
        }
    }
    error = "unknown adapter '" + std::string(text) + "' (" + AdapterWords(kinds) + ")";
    return false;
}

std::string AdapterWords(const AdapterKindList& kinds) {
    std::vector<std::string> words;
    for (const AdapterKindInfo& kind : kinds.All())
        words.push_back(kind.Word);
    return JoinedWords(words);
}

std::string BitrateAdapterWords(const AdapterKindList& kinds) {
    std::vector<std::string> words;
    for (const AdapterKindInfo& kind : kinds.All())
        if (kind.Settings.SerialPort && kind.Settings.CanBitrate) words.push_back(kind.Word);
    return JoinedWords(words);
}

std::string AdapterOptionHelp(const AdapterKindList& kinds) {
    std::vector<std::string> onPort;
    for (const AdapterKindInfo& kind : kinds.All())
        if (kind.Settings.SerialPort) onPort.push_back(kind.Word + " (" + kind.WordHelp + ")");
    std::string help = HelpParagraph("  --adapter KIND    ", "the adapter on PORT: " + JoinedWords(onPort));
    for (const AdapterKindInfo& kind : kinds.All())
        if (kind.Settings.CanInterface)
            help += HelpParagraph("  --adapter " + kind.Word + "  ", kind.WordHelp);
    return help;
}

std::string InterfaceUsageLines(const AdapterKindList& kinds, std::string_view command,
                                std::string_view rest) {
    std::string lines;
    for (const AdapterKindInfo& kind : kinds.All()) {
        if (!kind.Settings.CanInterface) continue;
        lines += "       varnel-cli " + std::string(command) + " --adapter " + kind.Word;
        if (kind.Settings.CanBitrate) lines += " [--bitrate N]";
        lines += std::string(rest) + "\n";
    }
    return lines;
}

bool CliAdapterAvailable(const AdapterKindList& kinds, const AdapterDesc& desc, std::string& error) {
    const AdapterKindInfo* kind = kinds.Find(desc.Kind);
    if (kind == nullptr) {
        // The kind is not in the list, so it has no word to name, and its number is printed
        // instead.
        error = "no adapter of kind " + std::to_string(static_cast<int32_t>(desc.Kind));
        return false;
    }
    // A kind counts as available only when it has both a factory and a blocking send. Otherwise
    // the message names the adapter as it was given: plugin and interface, or the kind's word.
    if (kind->Make != nullptr && kind->SendAndWait != nullptr) return true;
    const std::string named = kind->Settings.CanInterface ? desc.Plugin + ":" + desc.Interface : kind->Word;
    error = "adapter '" + named + "' is a " + kind->Name + " (" + kind->Word +
            "), which this varnel-cli cannot open";
    return false;
}

std::unique_ptr<CliLink> MakeCliLink(const AdapterKindList& kinds, const AdapterDesc& desc,
                                     std::string& error) {
    if (!CliAdapterAvailable(kinds, desc, error)) return nullptr;
    // Find cannot give nullptr here, because CliAdapterAvailable has just found the same kind in
    // the same list.
    const AdapterKindInfo& kind = *kinds.Find(desc.Kind);
    if (kind.CheckCommandLine != nullptr && !kind.CheckCommandLine(desc, error)) return nullptr;
    // CliLink keeps a reference to kind, so the kinds' list must outlive the link.
    return std::make_unique<CliLink>(kind.Make(), kind);
}
