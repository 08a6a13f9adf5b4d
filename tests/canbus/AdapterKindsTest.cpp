// The adapter kinds' list as the programs built with Qt read it: every kind once and made, each
// with its own word and caption, each making a link of its own kind, and each found either by a
// serial port or by an interface, as the dialog, the status bar and varnel-cli expect.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CanBusKind.h"

namespace {

TEST(AdapterKinds, EachKindOnceWithItsOwnWordAndCaptionMakingALinkOfItsOwnKind) {
    const AdapterKindList& kinds = QtAdapterKinds();
    ASSERT_NE(kinds.Find(kDefaultAdapterKind), nullptr);
    EXPECT_EQ(kinds.All().size(), LinkAdapterKinds().All().size());
    std::set<int32_t> numbers;
    std::set<std::string> words;
    std::set<std::string> captions;
    size_t byInterface = 0;
    for (const AdapterKindInfo& kind : kinds.All()) {
        SCOPED_TRACE(kind.Name);
        EXPECT_TRUE(numbers.insert(static_cast<int32_t>(kind.Kind)).second);
        EXPECT_TRUE(words.insert(kind.Word).second);
        EXPECT_TRUE(captions.insert(kind.Caption).second);
        EXPECT_EQ(&kinds.Of(kind.Kind), &kind);

        // Where the adapter is found: a serial port, or an interface named by a word with a colon
        // that the system lists.
        EXPECT_NE(kind.Settings.SerialPort, kind.Settings.CanInterface);
        EXPECT_EQ(kind.Word.find(':') != std::string::npos, kind.Settings.CanInterface);
        EXPECT_EQ(kind.ListInterfaces != nullptr, kind.Settings.CanInterface);
        if (kind.Settings.CanInterface) ++byInterface;
        // A default rate is one of a kind that has a rate.
        if (!kind.Settings.CanBitrate) {
            EXPECT_EQ(kind.DefaultBitrate, 0u);
        }
        EXPECT_FALSE(kind.Name.empty() || kind.Caption.empty() || kind.OpenedText.empty() ||
                     kind.OpenFailedTitle.empty() || kind.LinkBrokenText.empty() || kind.WordHelp.empty());

        ASSERT_NE(kind.Make, nullptr);
        EXPECT_NE(kind.SendAndWait, nullptr);
        const std::unique_ptr<CanLink> made = kinds.Make(kind.Kind);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->Kind(), kind.Kind);
        EXPECT_FALSE(made->IsOpen());
    }
    // varnel-cli gives every word with a colon to the one kind found by its interface.
    EXPECT_LE(byInterface, 1u);
}

}  // namespace
