// The task, debug and map files of a link: their fixed fields, the records and rows of known
// examples, and what a link that stops in pass 2 leaves behind.
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "constdata.h"
#include "debugfile.h"
#include "debugfile/debugfile.h"
#include "driver.h"
#include "fixtures.h"
#include "lookups.h"
#include "mapfile.h"
#include "platform/fs.h"
#include "steps.h"
#include "taskfile.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using linktest::Object;
using linktest::Rec;
using linktest::StepState;

TEST(TaskFile, HeaderFieldsAndTrailer) {
    StepState st;
    st.ls.mcuName = "ABCDEFGHIJKLMNOP";  // 16 characters: no NUL
    std::string h = binder::TaskHeader(st.ls, 0x2000);
    EXPECT_EQ(h, std::string("QLV8.8\0\0\x20\0\0\0\0\x20\0\0ABCDEFGHIJKLMNOP", 32));
    st.ls.programTranslator = "QASM 2.98";
    st.ls.cver = "V3.1";
    st.ls.cverGiven = true;
    EXPECT_EQ(binder::TaskToolName(st.ls), "QASM 2.98");
    st.ls.programTranslator = "QGASM 1.0";
    EXPECT_EQ(binder::TaskToolName(st.ls), "V3.1");
}

TEST(TaskFile, ChipRuleMovesOperandsFromAddress0AhOnlyForCompiledPrograms) {
    StepState st;
    st.ls.mcuName = "KM72B806";
    std::vector<uint8_t> words = {0x0A, 0x07, 0x0B, 0x07};  // MOV A,[0aH]; MOV A,[0bH]
    // The chip read from the first object, without MCU=: nothing changes.
    binder::ApplyChipRule(st.ls, words);
    EXPECT_EQ(words, (std::vector<uint8_t>{0x0A, 0x07, 0x0B, 0x07}));
    st.ls.mcuGiven = true;
    binder::ApplyChipRule(st.ls, words);
    EXPECT_EQ(words, (std::vector<uint8_t>{0x09, 0x07, 0x0B, 0x07}));
    st.ls.inputFlags |= binder::kInputPlainAssembly;
    words = {0x0A, 0x07};
    binder::ApplyChipRule(st.ls, words);
    EXPECT_EQ(words[0], 0x0A);
}

class InProcessLink : public ::testing::Test {
protected:
    InProcessLink() : cfg_("QXCFG", dir_.path().c_str()) { dir_.Write("TESTCHIP.fmt", linktest::TestChipFmt()); }

    int Link(const std::vector<std::vector<Rec>>& modules, const std::string& extra = "") {
        std::string bat;
        for (size_t i = 0; i < modules.size(); ++i) {
            std::string name = dir_ / ("m" + std::to_string(i) + ".obj");
            dir_.Write(name, Object(modules[i]));
            bat += "\"" + name + "\"" + (i + 1 < modules.size() ? "+\n" : ",\n");
        }
        bat += "\"" + (dir_ / "prog.tsk") + "\",\n\"" + (dir_ / "prog.map") + "\",\n\"" + (dir_ / "prog.dbg") + "\",\n;\n";
        dir_.Write("link.bat", bat);
        return binder::LinkerMain(h_.ls, "/MCU=TESTCHIP /NOLOGO " + extra + " @\"" + (dir_ / "link.bat") + "\"");
    }

    bltest::TempDir dir_;
    bltest::ScopedEnv cfg_;
    linktest::Harness h_;
};

TEST_F(InProcessLink, FixtureProgramWritesAllThreeFiles) {
    ASSERT_EQ(Link({linktest::ModuleA(), linktest::ModuleB()}), 0) << h_.out;
    std::string t = dir_.Read("prog.tsk");
    ASSERT_EQ(t.size(), 32u + 0x4000 + 16);  // 0x2000 two-byte words
    // CODEA at 0: the call at word 1 reaches helper at word 4 (CODEB behind CODEA).
    EXPECT_EQ(static_cast<uint8_t>(t[34]), 0x04);
    EXPECT_EQ(static_cast<uint8_t>(t[35]), 0x20);
    std::string d = dir_.Read("prog.dbg");
    EXPECT_EQ(d.substr(0, 3), std::string("\x4A\x07\x00", 3));
    EXPECT_EQ(d.substr(3, 6), std::string("\x05" "a.asm"));
    // Three source files: inc.h and INC.H are one.
    EXPECT_EQ(d.substr(14, 21), std::string("\x70\x13\x00\x05" "a.asm\x05" "inc.h\x05" "b.asm", 21));
    EXPECT_NE(dir_.Read("prog.map").find("     0004h              helper\n"), std::string::npos);
}

TEST_F(InProcessLink, FatalErrorInPassTwoLeavesNoTaskFile) {
    std::vector<Rec> b = linktest::ModuleB();
    // A fix-up at byte 16 of a four-byte data record.
    b.insert(b.begin() + 12, Rec(0x9C).W(16).B(3).B(0).B(0).Idx(1));
    dir_.Write("prog.tsk", "an earlier link");
    EXPECT_EQ(Link({linktest::ModuleA(), b}), 1);
    EXPECT_NE(h_.out.find("Error(L1043) : Illegal Fixupp record in the file "), std::string::npos) << h_.out;
    EXPECT_FALSE(plat::FileExists(dir_ / "prog.tsk"));
    EXPECT_FALSE(plat::FileExists(dir_ / "prog.dbg"));
    // No temporary file is left beside it either.
    EXPECT_EQ(dir_.Read(".prog.tsk"), "");
}


TEST_F(InProcessLink, ATaskFileThatCannotBeOpenedIsLeftAsItWas) {
    dir_.Write("prog.tsk", "kept by its owner");
    ASSERT_EQ(::chmod((dir_ / "prog.tsk").c_str(), 0444), 0);
    EXPECT_EQ(Link({linktest::ModuleA(), linktest::ModuleB()}), 1);
    EXPECT_NE(h_.out.find("Error(L1020) : Unable to open the task file '"), std::string::npos) << h_.out;
    EXPECT_EQ(dir_.Read("prog.tsk"), "kept by its owner");
}

TEST(DebugFile, RecordsAsTheFormatGivesThem) {
    bltest::TempDir dir;
    StepState st;
    binder::Module& m = st.AddModule("a.obj");
    m.name = "a.asm";
    binder::Section& code = st.AddSection(m, "C", "CODE", 0x24, 20);
    st.Combine();
    code.bank = 1;
    code.start = 0x40;
    binder::BankGroup g0, g1;
    g1.bank = 1;
    g1.pieces.push_back({0x40, 20, &m, &code});  // 10 words at byte 40h of bank 1
    st.ls.romGroups = {g0, g1};
    auto t = std::make_unique<binder::TypeEntry>();
    t->globalIndex = 0x123;
    t->kind = 4;
    t->globalBase = 0x0105;
    m.types.push_back(std::move(t));
    auto lines = std::make_unique<binder::LineGroup>();
    lines->pairs.push_back({70000, 0x2020, 1});
    m.lineGroups.push_back(std::move(lines));
    st.ls.debugName = dir / "x.dbg";
    ASSERT_EQ(st.Run([&] { binder::WriteDebugFile(st.ls); }), -1) << st.out;
    std::string d = dir.Read("x.dbg");
    auto has = [&](const std::string& bytes) { return d.find(bytes) != std::string::npos; };
    EXPECT_TRUE(has(std::string("\x7A\x07\x00\x23\x81\x04\x00\x05\x81", 9)));  // type 0x123 -> 0x105
    EXPECT_TRUE(has(std::string("\x75\x0B\x00\x00\x00\x70\x11\x01\x00\x20\x20\x00\x00", 13)));  // line 70000
    EXPECT_TRUE(has(std::string("\xCA\x05\x00\x20\x20\x29\x20", 7)));
}

// Table-read mode: the debugger finds the word a constant pointer names by the pointer's page value
// (bits 9-14) in the table-read record and adds the word offset in the page (bits 1-8).
TEST(DebugFile, TableReadRecordTurnsEveryConstantPointerIntoItsWord) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint32_t>> places;  // bank, byte start in the bank
    };
    const Case cases[] = {
        {"pages within 64 of each other", {{0, 0x2000}, {0, 0x2230}, {1, 0x0100}}},
        {"pages far apart", {{0, 0x0040}, {2, 0x0222}, {3, 0x3FFE}}},
    };
    for (const Case& c : cases) {
        bltest::TempDir dir;
        StepState st;
        st.ls.flags |= binder::kFlagTabrd;
        binder::Module& m = st.AddModule("a.obj");
        std::vector<binder::Section*> tables;
        for (size_t i = 0; i < c.places.size(); ++i)
            tables.push_back(&st.AddSection(m, "T" + std::to_string(i), "CROM", 0x24, 4));
        st.Combine();
        for (size_t i = 0; i < tables.size(); ++i) {
            tables[i]->bank = c.places[i].first;
            tables[i]->start = c.places[i].second;
            binder::AddConstPages(st.ls, *tables[i]);
        }
        st.ls.debugName = dir / "x.dbg";
        ASSERT_EQ(st.Run([&] { binder::WriteDebugFile(st.ls); }), -1) << st.out;
        std::string d = dir.Read("x.dbg");
        size_t at = 3 + static_cast<uint8_t>(d[1]) + 4;  // behind the module record and the marker
        std::map<uint16_t, uint16_t> pages;
        while (at + 3 <= d.size()) {
            size_t n = static_cast<uint8_t>(d[at + 1]) | static_cast<uint8_t>(d[at + 2]) << 8;
            if (static_cast<uint8_t>(d[at]) == 0x7C) {
                ASSERT_EQ(d[at + 3], 1) << c.what;
                for (size_t k = at + 4; k + 4 <= at + 2 + n; k += 4)
                    pages[static_cast<uint8_t>(d[k]) | static_cast<uint8_t>(d[k + 1]) << 8] =
                        static_cast<uint16_t>(static_cast<uint8_t>(d[k + 2]) | static_cast<uint8_t>(d[k + 3]) << 8);
            }
            at += 3 + n;
        }
        ASSERT_FALSE(pages.empty()) << c.what;
        for (size_t i = 0; i < tables.size(); ++i) {
            uint32_t pointer = binder::ConstPointer(st.ls, *tables[i]);
            auto it = pages.find(static_cast<uint16_t>((pointer >> 9) & 0x3F));
            ASSERT_NE(it, pages.end()) << c.what << " table " << i;
            uint32_t word = c.places[i].first * 8192u + c.places[i].second / 2;
            EXPECT_EQ(it->second | ((pointer >> 1) & 0xFF), word) << c.what << " table " << i;
        }
    }
}

// One line group of more pairs than a record holds: the 16-bit length would name the wrong size.
// The message names the record, its size and the limit, not a failing disk.
TEST(DebugFile, ARecordTooLongForItsLengthFailsTheLinkAndKeepsTheEarlierFile) {
    bltest::TempDir dir;
    StepState st;
    binder::Module& m = st.AddModule("a.obj");
    auto lines = std::make_unique<binder::LineGroup>();
    for (uint32_t i = 0; i < 16384; ++i) lines->pairs.push_back({i + 1, i, 1});
    m.lineGroups.push_back(std::move(lines));
    st.ls.debugName = dir.Write("x.dbg", "an earlier link");
    EXPECT_EQ(st.Run([&] { binder::WriteDebugFile(st.ls); }), 1);
    EXPECT_NE(st.out.find("Error(L1076) : The debug file's record '74'H would hold 65538 bytes, more than the 65534 "
                          "that a record can hold\n"),
              std::string::npos)
        << st.out;
    EXPECT_EQ(dir.Read("x.dbg"), "an earlier link");

    // One pair fewer fits.
    m.lineGroups.front()->pairs.pop_back();
    st.out.clear();
    ASSERT_EQ(st.Run([&] { binder::WriteDebugFile(st.ls); }), -1) << st.out;
    EXPECT_NE(dir.Read("x.dbg").find(std::string("\x74\xFF\xFF", 3)), std::string::npos);
}

// The file names of a large program: those a record cannot hold go on in the next ones, in order,
// each within its length; more files than a 15-bit index counts are refused by count and limit.
TEST(DebugFile, SourceFileNamesGoOnInFurtherRecordsUpToTheIndexLimit) {
    bltest::TempDir dir;
    StepState st;
    binder::Module& m = st.AddModule("a.obj");
    std::vector<std::string> names;
    for (uint16_t i = 1; i <= 700; ++i) {
        names.push_back(std::string(200, 'd') + "/part" + std::to_string(i) + ".asm");
        m.sourceFiles.push_back({});
        m.sourceFiles.back().name = names.back();
        m.sourceFiles.back().globalIndex = i;
    }
    st.ls.debugName = dir / "x.dbg";
    ASSERT_EQ(st.Run([&] { binder::WriteDebugFile(st.ls); }), -1) << st.out;
    std::FILE* f = std::fopen(st.ls.debugName.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(debugfile::ReadHead(f), debugfile::Head::Ok);
    uint8_t type = 0;
    std::string payload;
    std::vector<std::string> read;
    int records = 0;
    while (debugfile::ReadRecord(f, &type, &payload) && type == debugfile::kRecSourceFiles) {
        ++records;
        debugfile::Fields c{payload};
        while (c.Left()) read.push_back(c.Name());
    }
    std::fclose(f);
    EXPECT_EQ(records, 3);
    EXPECT_EQ(read, names);

    m.sourceFiles.resize(debugfile::kMaxSourceFiles + 1);
    for (uint32_t i = 700; i < m.sourceFiles.size(); ++i) {
        m.sourceFiles[i].name = "f" + std::to_string(i);
        m.sourceFiles[i].globalIndex = static_cast<uint16_t>(i + 1);
    }
    const std::string before = dir.Read("x.dbg");
    st.out.clear();
    EXPECT_EQ(st.Run([&] { binder::WriteDebugFile(st.ls); }), 1);
    EXPECT_NE(st.out.find("Error(L1075) : The program has 32768 source files, more than the 32767 that a debug file "
                          "can name\n"),
              std::string::npos)
        << st.out;
    EXPECT_TRUE(dir.Read("x.dbg") == before);
}

TEST(DebugFile, AccumulatorsOfTwoInterruptsAtOneAddressAreWarned) {
    StepState st;
    binder::Module& m = st.AddModule("a.obj");
    binder::DebugSymbolGroup* g = binder::SymbolGroupFor(st.ls, m, 0);
    binder::AppendSymbol(st.ls, *g, "acc1", 0x50, 0);
    binder::AppendSymbol(st.ls, *g, "acc2", 0x50, 0);
    binder::AppendSymbol(st.ls, *g, "acc2", 0x50, 0);  // the same number: no warning
    binder::CheckAccOverlay(st.ls);
    EXPECT_EQ(st.out, "Warning(L3016): Exist the same address of ACC in ISR(01H) and ISR(02H):50H\n"
                      "Warning(L3016): Exist the same address of ACC in ISR(01H) and ISR(02H):50H\n");
    st.out.clear();
    st.ls.flags |= binder::kFlagNoVectorNest;
    binder::CheckAccOverlay(st.ls);
    EXPECT_EQ(st.out, "");
}

TEST(MapFile, RowsOfTheExamples) {
    StepState st(0x400);
    binder::Module& m = st.AddModule("a.obj");
    binder::Section& empty = st.AddSection(m, "Z", "CODE", 0x04, 0, 0x20);
    binder::Section& data = st.AddSection(m, "D", "DATA", 0x24, 8);
    st.Combine();
    empty.allocFlags |= binder::kAllocPlaced;
    data.bank = 0;
    data.start = 0x30;
    data.refCountNot2 = 20;
    data.allocFlags |= binder::kAllocPlaced;
    binder::AppendPublic(*binder::PublicGroupFor(m, 2), "B", 0x1A3 - 0x30 * 8, 2);
    binder::BankGroup rom, ram;
    rom.size = 0x800;
    rom.pieces.push_back({0x20, 0, &m, &empty});
    ram.size = 0xC0;
    ram.startOffset = 0x40;
    ram.pieces.push_back({0x30, 8, &m, &data});
    st.ls.romGroups = {rom};
    st.ls.ramGroups = {ram};
    EXPECT_EQ(binder::AvgInsText(st.ls, data, 8), "2.5   ");
    std::string map = binder::MapText(st.ls);
    for (const char* want : {"     0010h     0010h    0000h      CODE               Z (a.obj)\n",
                             "     0030h     0037h    0008h      DATA     2.5       D (a.obj)\n",
                             "     0034h[3]           B\n",
                             "QLINK: No section is located at address 0\n"})
        EXPECT_NE(map.find(want), std::string::npos) << want << "\n---\n" << map;
    EXPECT_EQ(map.find("Bank "), std::string::npos);  // one ROM bank, no extra RAM: no bank column
    EXPECT_EQ(map.find("Total"), std::string::npos);
    // A link with counted errors ends without the entry text.
    st.ls.errorCount = 1;
    EXPECT_EQ(binder::MapText(st.ls).find("QLINK:"), std::string::npos);
}

TEST(MapFile, CallTreesStopAtARecursion) {
    StepState st;
    binder::Module& m = st.AddModule("a.obj");
    st.AddSection(m, "P", "DATA", 0x2C, 0);  // local procedure sections
    st.AddSection(m, "Q", "DATA", 0x2C, 0);
    st.AddSection(m, "R", "DATA", 0x2C, 0);
    auto calls = [&](uint16_t caller, std::vector<uint16_t> callees) {
        auto c = std::make_unique<binder::CallList>();
        c->caller = caller;
        for (uint16_t x : callees) c->entries.push_back({0, x});
        m.callLists.push_back(std::move(c));
    };
    calls(3, {1});     // R calls P
    calls(1, {2});     // P calls Q
    calls(2, {1});     // and Q calls P again
    st.Combine();
    std::string map = binder::MapText(st.ls);
    EXPECT_NE(map.find("\nUse Stack Count\nR: 3\n"), std::string::npos) << map;
    EXPECT_NE(map.find("\nCall Tree\n    R\n        P (0)\n            Q (1)\n                P (2)\n"),
              std::string::npos)
        << map;
    st.ls.lastMessage = 1061;
    EXPECT_EQ(binder::MapText(st.ls).find("Call Tree"), std::string::npos);
}

// Both public lists keep the order that exchanging each entry with every later smaller one gave
// the map before: sorted keys, equal keys in that exchange's order (not their input order).
TEST(MapFile, PublicOrdersAreThoseOfTheExchange) {
    auto exchange = [](std::vector<binder::MapPublic> l, bool byName) {
        for (size_t i = 0; i < l.size(); ++i)
            for (size_t j = i + 1; j < l.size(); ++j)
                if (byName ? l[j].name < l[i].name : l[j].address < l[i].address) std::swap(l[i], l[j]);
        return l;
    };
    auto text = [](const std::vector<binder::MapPublic>& l) {
        std::string s;
        for (const binder::MapPublic& p : l) s += p.name + "@" + std::to_string(p.address) + " ";
        return s;
    };
    auto check = [&](const std::vector<binder::MapPublic>& in) {
        std::vector<binder::MapPublic> name = in, value = in;
        binder::SortPublicsByName(name);
        binder::SortPublicsByValue(value);
        EXPECT_EQ(text(name), text(exchange(in, true))) << text(in);
        EXPECT_EQ(text(value), text(exchange(in, false))) << text(in);
    };
    // Where the exchange does not keep the input order: B1 B2 A gives A B2 B1.
    std::vector<binder::MapPublic> small{{1, 0, "B"}, {2, 0, "B"}, {0, 0, "A"}};
    binder::SortPublicsByName(small);
    EXPECT_EQ(text(small), "A@0 B@2 B@1 ");
    check({});
    check({{5, 0, "X"}});
    // Runs of equal keys among smaller and larger ones, as many ties as distinct keys and more.
    std::mt19937 rng(35);
    for (int round = 0; round < 400; ++round) {
        size_t n = rng() % 60;
        uint32_t keys = 1 + rng() % (round % 3 == 0 ? 3 : 12);
        std::vector<binder::MapPublic> in;
        for (size_t i = 0; i < n; ++i) {
            binder::MapPublic p;
            p.address = rng() % keys;
            p.name = std::string(1, static_cast<char>('a' + rng() % keys)) + (rng() % 2 ? "x" : "");
            in.push_back(p);
        }
        check(in);
    }
}

} // namespace
