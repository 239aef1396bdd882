// The debug file read back: hand-built files for the record rules and their failures, and the
// debug files the binder writes for an assembly and a C program.
#include <gtest/gtest.h>

#include <cstdio>

#include "debugger/breakmodel.h"
#include "debugger/debuginfo.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "testing/records.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

using namespace debugger;
using bltest::Rec;

namespace {

const std::string kMarker("\xCB\x55\x55\x00", 4);

// A debug file: the module record, the marker, the file names and then `records`.
std::string DebugFile(const std::vector<std::string>& files, const std::vector<Rec>& records) {
    Rec names(0x70);
    for (const auto& f : files) names.Name(f);
    return Rec(0x4A).Name("m").Bytes() + kMarker + names.Bytes() + bltest::Records(records);
}

class DebugInfoTest : public ::testing::Test {
protected:
    int Load(const std::string& bytes) {
        dir_.Write("p.dbg", bytes);
        return info_.Load(dir_ / "p.dbg");
    }
    std::string Path(const std::string& name) { return dir_ / name; }
    bltest::TempDir dir_;
    CDebugInfo info_;
};

TEST_F(DebugInfoTest, LinesSymbolsAndTypesOfAHandBuiltFile) {
    std::vector<Rec> recs;
    recs.push_back(Rec(0x74).Idx(1).B(1).W(3).W(0x10).W(4).W(0x11));
    // The encoded file's line at 0x10 is entered behind the plain one, whatever the order.
    recs.push_back(Rec(0x74).Idx(2).B(1).W(9).W(0x10));
    recs.push_back(Rec(0x78).Idx(1).B(0).Name("data").W(0x40).B(40).Name("flag").W(0x1234).B(2).Name("_main").W(0x10).B(1));
    recs.push_back(Rec(0x78).Idx(1).B(1).Name("_main").W(0x20).B(5).Name("@crom").W(0x300));
    recs.back().B(0);
    recs.push_back(Rec(0x7A).B(40).B(1).Name("").W(4).B(5));  // array of four ints
    recs.push_back(Rec(0x7A).B(0xF0).B(0x03).Name("u").B(1).Name("a").W(2).B(7));
    recs.push_back(Rec(0x7C).B(0).W(1).W(2));  // first byte not 1: ignored
    recs.push_back(Rec(0xCA).W(0x100).W(0x1FF));
    info_.SetEncodedFileTest([](const std::string& p) { return p.ends_with("lib.c"); });
    ASSERT_EQ(Load(DebugFile({Path("main.asm"), Path("lib.c")}, recs)), 0);

    ASSERT_EQ(info_.FileNames().size(), 2u);
    uint16_t address = 0;
    EXPECT_TRUE(info_.GetLineAddress(Path("MAIN.ASM"), 3, 1, address));  // line 4, case-insensitive
    EXPECT_EQ(address, 0x11);
    EXPECT_FALSE(info_.GetLineAddress(Path("lib.c"), 8, 1, address)) << "encoded lines are skipped";
    std::string path;
    uint32_t line = 0;
    ASSERT_TRUE(info_.GetAddressLine(0x10, path, line));
    EXPECT_EQ(path, Path("main.asm"));
    EXPECT_EQ(line, 2u);
    EXPECT_EQ(info_.FindLineByAddress(0x11), 1);
    EXPECT_EQ(info_.FindLineByAddress(0x99), -1);

    uint16_t type = 0;
    ASSERT_TRUE(info_.FindSymbol(0, "data[3]", 0, address, type));
    EXPECT_EQ(address, 0x40 + 6);
    EXPECT_EQ(type, 5);
    ASSERT_TRUE(info_.FindSymbol(0, "flag", 0, address, type));
    EXPECT_EQ(address, 0x246);
    EXPECT_EQ(info_.LastBitIndex(), 4);
    EXPECT_FALSE(info_.FindSymbol(0, "Flag", 0, address, type));

    ASSERT_TRUE(info_.GetMainAddress(address));
    EXPECT_EQ(address, 0x10) << "the _main of type 5 is not the function";
    EXPECT_EQ(info_.CromAddress(), 0x300);
    EXPECT_EQ(info_.RomPointerToAddress(0x8004), 0x304);
    EXPECT_FALSE(info_.HasBankMap());
    EXPECT_TRUE(info_.IsProtectedAddress(0x1FF));
    EXPECT_FALSE(info_.IsProtectedAddress(0x0F));
    EXPECT_TRUE(info_.IsProtectedAddress(0x200)) << "the encoded run still open at the end reaches 0xFFFF";
    EXPECT_EQ(info_.Types().m_nextId, 256u) << "240 as the highest id skips the basic ids";
    EXPECT_EQ(info_.Types().SizeOf(40), 8u);
}

TEST_F(DebugInfoTest, TypeCountAndStructureBitFields) {
    // struct s { a: 3 bits; b: 2 bits; c (int) }: the bit fields share the first byte.
    Rec s(0x7A);
    s.B(239).B(2).Name("s").B(21).Name("a").B(1).B(3).B(4).B(21).Name("b").B(0).B(2).B(4).B(0).Name("c").B(5);
    ASSERT_EQ(Load(DebugFile({Path("a.c")}, {s})), 0);
    EXPECT_EQ(info_.Types().m_nextId, 240u);
    const Type* t = info_.Types().FindStruct("s");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->members.size(), 3u);
    auto it = t->members.begin();
    EXPECT_EQ(it->mask, 0x7u);
    ++it;
    EXPECT_EQ(it->mask, 0x3u << 3);
    ++it;
    EXPECT_EQ(info_.Types().MemberOffset(*t, *it), 1u);
    EXPECT_EQ(info_.Types().SizeOf(239), 3u);
}

// struct pt { char x; int y; } at 0x50, and p, a pointer to it, at 0x60 holding 0x52.
TEST_F(DebugInfoTest, MembersThroughFullStopAndArrowAndBreakLocations) {
    std::vector<Rec> recs;
    recs.push_back(Rec(0x7A).B(40).B(2).Name("pt").B(0).Name("x").B(4).B(0).Name("y").B(5));
    recs.push_back(Rec(0x7A).B(41).B(4).Name("").B(40));
    recs.push_back(Rec(0x78).Idx(1).B(0).Name("s").W(0x50).B(40).Name("p").W(0x60).B(41));
    recs.push_back(Rec(0x74).Idx(1).B(1).W(7).W(0x123).W(9).W(0x130));
    ASSERT_EQ(Load(DebugFile({Path("a.asm")}, recs)), 0);
    info_.SetMemoryReader([](uint16_t address, uint8_t* buf, int count, bool rom) {
        if (rom || address != 0x60 || count != 2) return false;
        buf[0] = 0x52;
        buf[1] = 0;
        return true;
    });
    SymbolRef r;
    r.address = 0x50;
    r.type = 40;
    ASSERT_TRUE(info_.ResolveMember(".y", r));
    EXPECT_EQ(r.address, 0x51);
    EXPECT_EQ(r.type, 5);
    r = SymbolRef{0x60, 41, 0, false};
    ASSERT_TRUE(info_.ResolveMember("->y", r));
    EXPECT_EQ(r.address, 0x53);
    r = SymbolRef{0x50, 40, 0, false};
    EXPECT_FALSE(info_.ResolveMember("->y", r)) << "a structure is no pointer";
    EXPECT_FALSE(info_.ResolveMember(".z", r));

    // Break locations resolve through the loaded information.
    LOCATION l;
    ASSERT_TRUE(l.Parse(Path("a.asm") + "!.7-9"));
    uint16_t address = 0, mask = 0, end = 0;
    ASSERT_TRUE(l.GetAddress(&info_, true, address, mask, &end));
    EXPECT_EQ(address, 0x123);
    EXPECT_EQ(end, 0x130);
    ASSERT_TRUE(l.Parse(Path("a.asm") + "!.8"));
    EXPECT_FALSE(l.GetAddress(&info_, true, address, mask, &end)) << "a line without code";
    ASSERT_TRUE(l.Parse(Path("a.asm") + "!.s"));
    ASSERT_TRUE(l.GetAddress(&info_, false, address, mask, &end));
    EXPECT_EQ(address, 0x50);
    EXPECT_FALSE(l.GetAddress(&info_, true, address, mask, &end)) << "s is no code symbol";
}

TEST_F(DebugInfoTest, FailuresOfBadFiles) {
    EXPECT_EQ(info_.Load(Path("missing.dbg")), 0);
    EXPECT_TRUE(info_.FileNames().empty());

    std::string good = DebugFile({Path("a.asm")}, {Rec(0x74).Idx(1).B(1).W(1).W(0)});
    EXPECT_EQ(Load(good), 0);
    EXPECT_EQ(Load(""), 1);
    EXPECT_EQ(Load(Rec(0x70).Bytes()), 3);
    EXPECT_EQ(Load(Rec(0x4A).Name("m").Bytes() + "\x01\x55\x55"), 1) << "no marker";
    EXPECT_EQ(Load(Rec(0x4A).Name("m").Bytes() + kMarker), 1) << "no file-name record";
    EXPECT_TRUE(info_.FileNames().empty()) << "a failed load leaves nothing behind";
    // Every truncation of a good file loads without a crash; the records before the cut stay.
    for (size_t n = 0; n < good.size(); ++n) {
        int r = Load(good.substr(0, n));
        EXPECT_TRUE(r == 0 || r == 1 || r == 3) << n;
    }
    // A corrupt checksum ends the reading as the end of the file would.
    std::string corrupt = DebugFile({Path("a.asm")}, {}) + Rec(0x74).Idx(1).B(1).W(1).W(0).Bytes(1);
    EXPECT_EQ(Load(corrupt), 0);
    EXPECT_TRUE(info_.Lines().empty());
    // A scope whose parent is unknown cannot be put in a tree; the rest is not kept either.
    EXPECT_EQ(Load(DebugFile({Path("a.c")}, {Rec(0x74).Idx(1).B(1).W(1).W(0), Rec(0xC2).W(2).W(9).Idx(1).Idx(1)})), 5);
    EXPECT_TRUE(info_.Lines().empty());
    EXPECT_TRUE(info_.FileNames().empty());
    // Entries that run past their record are dropped, never read beyond it.
    EXPECT_EQ(Load(DebugFile({Path("a.asm")}, {Rec(0x78).Idx(1).B(0).Name("abc").B(1), Rec(0x74).Idx(1).B(1).W(1)})), 0);
    EXPECT_TRUE(info_.Symbols().empty());
    EXPECT_TRUE(info_.Lines().empty());
}

// Builds a program with the bundled tools in `dir`; the debug file's path.
std::string Link(bltest::TempDir& dir, const std::string& chip, const std::string& name) {
    plat::RunResult r = bltest::LinkWithDebug(dir.path(), chip, name);
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
    return dir / (name + ".dbg");
}

TEST(DebugInfoOfBuilds, AssemblyProgram) {
    if (!bltest::CanAssemble() || !plat::FileExists(bltest::BinDir() + "/binder")) GTEST_SKIP() << "needs the tools";
    bltest::TempDir dir;
    dir.Write("a.asm",
              "        PUBLIC main, count\n"
              "RESET   .SECTION AT 0 'CODE'\n"
              "        JMP main\n"
              "CODEA   .SECTION 'CODE'\n"
              "main:   INC count\n"
              "        JMP main\n"
              "DATAB   .SECTION 'DATA'\n"
              "count   DB ?\n");
    plat::RunResult a = bltest::Assemble(dir.path(), "QX48C10", "a");
    ASSERT_EQ(a.exitCode, 0) << a.output;
    CDebugInfo info;
    ASSERT_EQ(info.Load(Link(dir, "QX48C10", "a")), 0);
    ASSERT_EQ(info.FileNames().size(), 1u);
    EXPECT_EQ(plat::FileNameOf(info.FileNames()[0]), "a.asm");
    const std::string src = info.FileNames()[0];
    uint16_t address = 0;
    ASSERT_TRUE(info.GetLineAddress(src, 4, 1, address));  // line 5: INC count
    EXPECT_EQ(address, 1);
    std::string path;
    uint32_t line = 0;
    ASSERT_TRUE(info.GetAddressLine(2, path, line));
    EXPECT_EQ(line, 5u);
    uint16_t type = 0;
    ASSERT_TRUE(info.FindSymbol(0, "count", 0, address, type));
    EXPECT_EQ(address, 0x40);
    SymbolRef ref;
    EXPECT_TRUE(info.FindScopeSymbol("count", src, 4, ref));
    EXPECT_FALSE(info.FindScopeSymbol("main", src, 4, ref)) << "an assembly file looks among scope kind 0 only";
    info.FillVariables(src, 4);
    EXPECT_TRUE(info.Variables().Contains("count"));
    EXPECT_FALSE(info.Variables().Contains("main")) << "labels (type 1) are no variables";
}

// The C debug records of the assembler (#line and the debug pragmas the C compilers write):
// main.c with an outer scope holding count and an inner one from line 4 holding i.
TEST(DebugInfoOfBuilds, CDebugRecordsWithScopes) {
    if (!plat::FileExists(bltest::BinDir() + "/mnemoxg") || !plat::FileExists(bltest::BinDir() + "/binder"))
        GTEST_SKIP() << "needs the tools";
    bltest::TempDir dir;
    dir.Write("main.c", "\n\n\n\n\n\n");
    dir.Write("m.asm",
              "        PUBLIC _main, _count\n"
              "RESET   .SECTION AT 0 'CODE'\n"
              "        JMP _main\n"
              "CODE1   .SECTION 'CODE'\n"
              "#line 1 \"main.c\"\n"
              "#pragma debug scope 1 1\n"
              "_main:\n"
              "#line 3 \"main.c\"\n"
              "        INC _count\n"
              "#pragma debug scope 2 1\n"
              "#line 4 \"main.c\"\n"
              "        MOV A, _i\n"
              "#line 5 \"main.c\"\n"
              "        JMP _main\n"
              "DATA1   .SECTION 'DATA'\n"
              "_count  DB ?\n"
              "_i      DB ?\n"
              "#pragma debug variable 4 2 _i i\n"
              "#pragma debug variable 4 1 _count count\n");
    plat::RunResult a = bltest::Assemble(dir.path(), "QX48C10", "m", "mnemoxg");
    ASSERT_EQ(a.exitCode, 0) << a.output;
    CDebugInfo info;
    ASSERT_EQ(info.Load(Link(dir, "QX48C10", "m")), 0);
    ASSERT_EQ(info.FileNames().size(), 2u);
    const std::string c = info.FileNames()[1];
    EXPECT_EQ(c, dir / "main.c");
    EXPECT_EQ(info.ScopeRecords().count, 2);

    uint16_t address = 0;
    ASSERT_TRUE(info.GetLineAddress(c, 3, 1, address));  // line 4: MOV A, _i
    EXPECT_EQ(address, 2);
    SymbolRef ref;
    ASSERT_TRUE(info.FindScopeSymbol("i", c, 3, ref));
    EXPECT_EQ(ref.address, 0x41);
    EXPECT_EQ(ref.type, 4);
    ASSERT_TRUE(info.FindScopeSymbol("count", c, 3, ref)) << "found in the enclosing scope";
    EXPECT_EQ(ref.address, 0x40);
    EXPECT_FALSE(info.FindScopeSymbol("i", c, 1, ref)) << "i is not visible in the outer scope";
    // The same by program address (a stopped counter), and at file level without one.
    ASSERT_TRUE(info.FindScopeSymbolAt("i", c, uint16_t(2), ref));
    EXPECT_EQ(ref.address, 0x41);
    EXPECT_TRUE(info.FindScopeSymbolAt("count", c, uint16_t(2), ref));
    EXPECT_FALSE(info.FindScopeSymbolAt("i", c, uint16_t(1), ref)) << "before the inner scope";
    EXPECT_FALSE(info.FindScopeSymbolAt("i", c, std::nullopt, ref));
    ASSERT_TRUE(info.FindScopeSymbolAt("count", c, std::nullopt, ref));
    EXPECT_EQ(ref.address, 0x40);
    EXPECT_FALSE(info.FindScopeSymbolAt("count", dir / "other.c", std::nullopt, ref)) << "an unknown file";

    info.FillVariables(c, 3);
    const auto& vars = info.Variables().Entries();
    ASSERT_EQ(vars.size(), 2u);
    EXPECT_EQ(vars.front().name, "i");
    EXPECT_EQ(vars.front().fileScope, 0);
    EXPECT_EQ(vars.back().name, "count");
    EXPECT_EQ(vars.back().fileScope, 1);
}

} // namespace

