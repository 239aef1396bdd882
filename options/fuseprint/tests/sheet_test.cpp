// The printer's command line and the text copy of its sheet.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "fuseprint/sheet.h"

namespace {

// Each row is one whole command text. In the one without quotes the first two characters, "/p",
// are dropped, "/a.otp" becomes the body, and "QX48C10" starts with no hex digit, so the owner is
// 0 and not unset. The last row's body has 22 characters and keeps 19.
TEST(FuseprintCommandLine, PathBodyAndOwner) {
    struct Case {
        const char* text;
        const char* path;
        const char* body;
        std::optional<uint32_t> owner;
    } cases[] = {
        {"\"/p/a b.otp\" QX48C10 1a0b4", "/p/a b.otp", "QX48C10", 0x1A0B4},
        {"\"/p/a.otp\" QX48C10", "/p/a.otp", "QX48C10", std::nullopt},
        {"\"/p/a.cod\"  1f", "/p/a.cod", "", 0x1F},          // a COD file: no body name
        {"\"/p/a.otp\" QX48C10   0x2Cz  ", "/p/a.otp", "QX48C10", 0x2C},
        {"\"/p/a.otp", "/p/a.otp", "", std::nullopt},        // no closing quote
        {"/p/a.otp QX48C10", "", "/a.otp", 0x0},             // no quote: the path is empty
        {"\"/p/a.otp\" QX48C10123456789012345", "/p/a.otp", "QX48C10123456789012", std::nullopt},
    };
    for (const auto& c : cases) {
        fuseprint::Arguments a = fuseprint::ParseCommandLine(c.text);
        EXPECT_EQ(a.path, c.path) << c.text;
        EXPECT_EQ(a.body, c.body) << c.text;
        EXPECT_EQ(a.owner, c.owner) << c.text;
    }
}

TEST(FuseprintSheet, KindsCopyPathsAndRedLines) {
    struct Kind {
        const char* path;
        int flag;
    } kinds[] = {{"a.COD", 0}, {"a.cod", 0}, {"a.otp", 1}, {"a.MTP", 1}, {"a.pnd", 1},
                 {"a.btp", 1}, {"a.bot", -1}, {"od", -1}, {"", -1}};
    // Case does not matter, and paths too short for an extension give -1 like unknown ones.
    for (const Kind& k : kinds) EXPECT_EQ(fuseprint::KindFlag(k.path), k.flag) << k.path;
    EXPECT_EQ(fuseprint::TextCopyPath("/x/prog.otp"), "/x/prog.PRN");

    for (const char* red : {"NOTE: x", "Notes", "note"}) EXPECT_TRUE(fuseprint::IsNoteLine(red)) << red;
    // The word must stand at the very start, so a leading blank is enough to keep a line black.
    for (const char* black : {" note", "Not", "Nodes"}) EXPECT_FALSE(fuseprint::IsNoteLine(black)) << black;

    EXPECT_EQ(fuseprint::ReportLines("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(fuseprint::ReportLines("a\r\nb"), (std::vector<std::string>{"a", "b"}));
}

TEST(FuseprintSheet, TextCopyOfTheSheetAndTheOptionBytes) {
    EXPECT_EQ(fuseprint::SheetText({"Chip: QX48C10", "Note: x"}, "2026/01/02"),
              "\t\t\tOption Approval Sheet\t2026/01/02\tfusesheet(V1.01)\n"
              "Chip: QX48C10\nNote: x\n"
              "The Above Option Table Is                    Prepared By : ( VARNEL )\n"
              "Confirmed By : ( Customer )\n\n\n\n"
              "------------------------------               ------------------------------\n"
              "( Name , Date & Company Chop )               ( Name & Date )\n");

    // Builds a block as the dump reads it: the count in two bytes, 300 being 2C 01, and only the
    // low byte of each address, which is enough for values up to FF. The option bytes run from A0
    // to DF, so a wrong offset shows in the output.
    auto block = [](uint16_t count, uint16_t first, uint16_t last) {
        std::string b(fuseprint::kDumpBlockSize, '\0');
        b[0] = static_cast<char>(count), b[1] = static_cast<char>(count >> 8);
        b[2] = static_cast<char>(first), b[4] = static_cast<char>(last);
        for (int i = 0; i < 64; ++i) b[6 + i] = static_cast<char>(i + 0xA0);
        return b;
    };
    EXPECT_EQ(fuseprint::OptionDumpText(0, block(4, 0x40, 0x43)),
              "\nOption Binary Dump: 00000040h - 00000043h\nA0 A1 A2 A3 ");
    // Twenty bytes make one full row and four more, and the unfinished row gets no line end.
    EXPECT_EQ(fuseprint::OptionDumpText(1, block(20, 0, 0)),
              "\nOption Binary Dump:\nA0 A1 A2 A3 A4 A5 A6 A7 - A8 A9 AA AB AC AD AE AF \nB0 B1 B2 B3 ");
    // The heading is 21 characters; a full row is 16 times three, two for the dash and one for the
    // line end, 51 in all.
    EXPECT_EQ(fuseprint::OptionDumpText(1, block(32, 0, 0)).size(), 21u + 2 * (16 * 3 + 2 + 1));
    // A count beyond the block's 64 bytes prints the 64.
    EXPECT_EQ(fuseprint::OptionDumpText(1, block(300, 0, 0)).size(), 21u + 4 * (16 * 3 + 2 + 1));
    EXPECT_EQ(fuseprint::OptionDumpText(1, ""), "");

    EXPECT_EQ(fuseprint::StoredText("a\n\nb"), "a\r\n\r\nb");
}

TEST(FuseprintDumpBlock, TheLastPrintoutToFinishRemovesTheBlock) {
    // The process id keeps test runs side by side from sharing a block.
    const std::string name = "fuseprint-test-" + std::to_string(::getpid());
    // Opening creates a missing block, so only one that the probe did not create counts as there,
    // and the probe removes what it made itself. It takes no lock and so does not count as a
    // holder.
    auto exists = [&] {
        plat::SharedMemory probe;
        bool there = probe.Open(name, fuseprint::kDumpBlockSize) && !probe.created();
        probe.Close();
        if (!there) plat::SharedMemory::Remove(name);
        return there;
    };
    {
        auto first = std::make_unique<fuseprint::DumpBlock>(name);
        fuseprint::DumpBlock second(name);
        ASSERT_TRUE(first->open() && second.open());
        // Offset 6 is the first option byte; written through one mapping, it must be seen through
        // the other.
        static_cast<char*>(first->data())[6] = 0x5A;
        EXPECT_EQ(second.bytes()[6], 0x5A);
        // Each DumpBlock opened the lock file itself, and flock treats the two as separate holders
        // even within one process. The second one's shared lock therefore keeps the first from
        // removing the block.
        first.reset();
        EXPECT_TRUE(exists());
    }
    // The second holder went at the end of the scope, with nobody left to refuse it the exclusive
    // lock.
    EXPECT_FALSE(exists());
}

} // namespace
