// Every option a program's --help names is described in its manual page: the built program's
// help against the page's source in packaging/man.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Subprocess.h"

namespace {

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
}

// The options a help text names: "--word" (letters, digits and inner hyphens) and "-x" (one
// letter standing alone), never the hyphen inside a word or a range ("16-byte", "bytes 0-3").
std::set<std::string> OptionsOf(const std::string& text) {
    std::set<std::string> options;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '-' || (i > 0 && IsWordChar(text[i - 1]))) continue;
        if (i + 2 < text.size() && text[i + 1] == '-' &&
            std::isalpha(static_cast<unsigned char>(text[i + 2]))) {
            size_t end = i + 2;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) != 0 ||
                                         (text[end] == '-' && end + 1 < text.size() &&
                                          std::isalnum(static_cast<unsigned char>(text[end + 1])) != 0)))
                ++end;
            options.insert(text.substr(i, end - i));
            i = end - 1;
        } else if (i + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[i + 1])) &&
                   (i + 2 >= text.size() || !IsWordChar(text[i + 2]))) {
            options.insert(text.substr(i, 2));
        }
    }
    return options;
}

// A manual page's source as it reads: escaped hyphens plain, font changes and zero-width marks
// gone.
std::string PageText(const std::string& source) {
    std::string text;
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] != '\\' || i + 1 >= source.size()) {
            text += source[i];
            continue;
        }
        const char next = source[i + 1];
        if (next == '-') {
            text += '-';
            ++i;
        } else if (next == '&') {
            ++i;
        } else if (next == 'f') {
            // \fB, \fI, \fR, \fP or \f[name]
            i += 2;
            if (i < source.size() && source[i] == '[') {
                while (i < source.size() && source[i] != ']')
                    ++i;
            }
        } else {
            text += source[i];
        }
    }
    return text;
}

// Whether the page names the option as a whole word, not as part of a longer one.
bool Names(const std::string& page, const std::string& option) {
    for (size_t at = page.find(option); at != std::string::npos; at = page.find(option, at + 1)) {
        const bool startsWord = at == 0 || !IsWordChar(page[at - 1]);
        const size_t end = at + option.size();
        const bool endsWord = end >= page.size() || !IsWordChar(page[end]);
        if (startsWord && endsWord) return true;
    }
    return false;
}

struct Program {
    const char* path;
    const char* page;
};

const Program kPrograms[] = {
    {VARNEL_CLI_PATH, "varnel-cli.1.in"},
    {VARNEL_SIM_PATH, "varnel-adapter-sim.1.in"},
#ifdef VARNEL_WINDOW_PATH
    {VARNEL_WINDOW_PATH, "varnel.1.in"},
#endif
};

TEST(ManualPage, OptionExtractionKeepsOptionsAndSkipsHyphenatedWords) {
    EXPECT_EQ(OptionsOf("  --refuse-bitrate N  -b BAUD [-L] [-q] (0-3) 16-byte S0-S8 -platform -\n"
                        "  --gen ID:PERIOD_MS[:PATTERN], n-th, -w, --x-"),
              (std::set<std::string>{"--refuse-bitrate", "-b", "-L", "-q", "--gen", "-w", "--x"}));
    const std::string page = PageText(".BI \\-\\-refuse\\-bitrate \" N\"\n.B \\-L\n\\fB\\-q\\fR\n");
    EXPECT_TRUE(Names(page, "--refuse-bitrate"));
    EXPECT_TRUE(Names(page, "-L"));
    EXPECT_TRUE(Names(page, "-q"));
    EXPECT_FALSE(Names(page, "--refuse"));
    EXPECT_FALSE(Names(page, "-r"));
}

TEST(ManualPage, EveryOptionOfTheHelpIsOnTheProgramsPage) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.page);
        const ToolResult help = RunTool({program.path, "--help"});
        ASSERT_EQ(help.status, 0) << help.err;
        const std::set<std::string> options = OptionsOf(help.out);
        // The help names at least these two, so the options were found at all.
        ASSERT_EQ(options.count("--help"), 1u) << help.out;
        ASSERT_EQ(options.count("--version"), 1u) << help.out;

        std::ifstream in(std::string(VARNEL_MAN_DIR) + "/" + program.page);
        ASSERT_TRUE(in) << "cannot read the page";
        std::stringstream source;
        source << in.rdbuf();
        const std::string page = PageText(source.str());
        for (const std::string& option : options)
            EXPECT_TRUE(Names(page, option)) << option << " is in --help but not on the manual page";
    }
}

}  // namespace
