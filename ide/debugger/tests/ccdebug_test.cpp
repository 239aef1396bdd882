// kcc2's and kcc1a's debug records as the debugger reads them: a small C program compiled with /Z,
// linked by binder, and its debug file loaded into CDebugInfo. Every variable is found by its
// source name in the scope of its function, with the type and the memory that hold it.
#include <gtest/gtest.h>

#include <sstream>

#include "debugger/debuginfo.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "testing/program.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

using namespace debugger;

namespace {

const char* const kSource =
    "struct pt { int x; int y; };\n"
    "const unsigned char tab[4] = {5, 6, 7, 8};\n"
    "const unsigned char tab2[3] = {1, 2, 3};\n"
    "const unsigned char *tp;\n"
    "struct pt origin;\n"
    "\n"
    "int sum(struct pt *p, int a)\n"
    "{\n"
    "    int total;\n"
    "    total = p->x + a;\n"
    "    return total;\n"
    "}\n"
    "\n"
    "const unsigned char one[1] = {9};\n"
    "const unsigned char two[2] = {3, 4};\n"
    "\n"
    "unsigned char count(unsigned char a)\n"
    "{\n"
    "    unsigned char left;\n"
    "    left = a;\n"
    "    while (left != 0) {\n"
    "        left--;\n"
    "        if (left == 3)\n"
    "            break;\n"
    "    }\n"
    "    return left;\n"
    "}\n"
    "\n"
    "void main(void)\n"
    "{\n"
    "    tp = tab;\n"
    "    origin.x = sum(&origin, *tp + tab2[1] + one[0] + two[1]);\n"
    "    origin.y = count(9);\n"
    "}\n";

class CompiledDebugInfo : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"kcc2", "binder", "MATH6.LIB"})
            if (!plat::FileExists(bltest::BinDir() + "/" + tool)) GTEST_SKIP() << "needs " << tool;
        dir_.Write("t.c", kSource);
        ASSERT_TRUE(Tool("kcc2", "/NOLOGO /Z /CHIP=QX48R30 \"t.c\" \"t.obj\" \"t.lst\"")) << log_;
        ASSERT_TRUE(Tool("binder", "/MCU=QX48R30 /NOLOGO \"t.obj\", \"t.tsk\", \"t.map\", \"t.dbg\", \"" +
                                       bltest::RuntimeLibrary() + "\""))
            << log_;
        ASSERT_EQ(info_.Load(dir_ / "t.dbg"), 0);
        source_ = dir_ / "t.c";
        ASSERT_GE(info_.FindFile(source_), 0);
    }
    bool Tool(const std::string& program, const std::string& text) {
        plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/" + program, text),
                                      bltest::ToolOptions(dir_.path(), text));
        log_ += program + " " + text + ":\n" + r.output + r.errorOutput;
        return r.outcome == plat::RunOutcome::Exited && r.exitCode == 0;
    }
    // The program address of the 1-based source line that holds `text`.
    uint16_t At(const std::string& text) {
        std::istringstream in(kSource);
        uint32_t n = 0;
        for (std::string line; std::getline(in, line);) {
            ++n;
            if (line.find(text) == std::string::npos) continue;
            uint16_t address = 0;
            EXPECT_TRUE(info_.GetLineAddress(source_, n - 1, 1, address)) << text;
            return address;
        }
        ADD_FAILURE() << "no line holds " << text;
        return 0;
    }
    // The address of the storage label `name` (a parameter's cell, a table's label).
    int Label(const std::string& name) {
        for (const DBGINFO_SYM& s : info_.Symbols())
            if (s.name == name && (s.type == 1 || s.type == 4)) return s.address;
        return -1;
    }
    const DBGINFO_SYM* Symbol(const std::string& name, uint16_t address) {
        for (const DBGINFO_SYM& s : info_.Symbols())
            if (s.name == name && s.address == address) return &s;
        return nullptr;
    }

    bltest::TempDir dir_;
    std::string log_, source_;
    CDebugInfo info_;
};

TEST_F(CompiledDebugInfo, VariablesAreFoundInTheScopesOfTheirFunctions) {
    struct Case {
        const char* line;   // the stop: the program address of this source line
        const char* name;
        int type;           // the basic type id; 0: a type of the table; -1: not visible there
        const char* cell;   // the storage label it lives at, when it has one of its own
    };
    const Case cases[] = {
        {"return total;", "total", 11, nullptr},
        {"return total;", "a", 11, "sum1"},
        {"return total;", "p", 0, "sum0"},
        {"return total;", "left", -1, nullptr},
        {"left--;", "left", 8, nullptr},
        {"left--;", "a", 8, "count0"},
        {"left--;", "total", -1, nullptr},
        // After a loop left by a jump the function's scope goes on.
        {"return left;", "left", 8, nullptr},
        {"return left;", "a", 8, "count0"},
        {"origin.y = count", "a", -1, nullptr},
        {"origin.y = count", "origin", 0, "_origin"},
        {"origin.y = count", "tp", 19, "_tp"},
        {"origin.y = count", "tab", 0, "l_tab"},
    };
    // A table's later objects: the word before the first byte of each (one byte per word).
    const struct {
        const char* name;
        const char* table;
        int offset;
    } tables[] = {{"tab", "l_tab", 0}, {"tab2", "l_tab", 4}, {"one", "l_one", 0}, {"two", "l_one", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + ": " + c.name);
        SymbolRef ref;
        const bool found = info_.FindScopeSymbolAt(c.name, source_, At(c.line), ref);
        EXPECT_EQ(found, c.type >= 0);
        if (!found || c.type < 0) continue;
        if (c.type > 0) {
            EXPECT_EQ(ref.type, c.type);
        }
        if (c.cell) {
            EXPECT_EQ(ref.address, Label(c.cell));
        }
        const DBGINFO_SYM* s = Symbol(c.name, ref.address);
        ASSERT_NE(s, nullptr);
        const bool table = std::string(c.name) == "tab";
        EXPECT_EQ(s->scopeKind, table ? 1u : 0u) << "data memory, or program memory for a table";
        EXPECT_EQ(ref.programMemory, table);
    }
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        SymbolRef ref;
        ASSERT_TRUE(info_.FindScopeSymbolAt(t.name, source_, std::nullopt, ref));
        EXPECT_TRUE(ref.programMemory);
        EXPECT_EQ(ref.address, Label(t.table) + t.offset);
    }
}

TEST_F(CompiledDebugInfo, TypesOfPointersTablesAndLocals) {
    SymbolRef ref;
    // A structure pointer parameter whose structure's record came just before it.
    ASSERT_TRUE(info_.FindScopeSymbolAt("p", source_, At("return total;"), ref));
    const Type* p = info_.Types().Find(ref.type);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, 7);
    const Type* pt = info_.Types().Find(p->base);
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(pt->name, "pt");
    EXPECT_EQ(info_.Types().SizeOf(p->base), 4u);
    // The constant table: four bytes, one per program word after its label.
    ASSERT_TRUE(info_.FindScopeSymbolAt("tab", source_, std::nullopt, ref));
    const Type* tab = info_.Types().Find(ref.type);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->kind, 1);
    EXPECT_EQ(tab->value, 4);
    EXPECT_EQ(tab->base, 8);
    // A local is a variable by its source name only: the cell the compiler names is a label.
    for (const DBGINFO_SYM& s : info_.Symbols())
        if (s.name.starts_with("CR")) {
            EXPECT_EQ(s.type, 4) << s.name;
        }
}

// kcc1a's records: the QX48C10 example as the version-1 tool chain builds it. Its lines have their
// program addresses, and each variable is found in its function's scope or the file's: in data
// memory, the bit variable with its bit, the constant table in program memory at its label.
TEST(Kcc1aDebugInfo, TheOneBankExampleIsReadBack) {
    for (const char* tool : {"kcc1a", "binder", "MATH6.LIB"})
        if (!plat::FileExists(bltest::BinDir() + "/" + tool)) GTEST_SKIP() << "needs " << tool;
    bltest::TempDir dir;
    auto source = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/examples/QX48C10/c/demo.c");
    ASSERT_TRUE(source);
    dir.Write("demo.c", *source);
    std::string log;
    auto tool = [&](const std::string& program, const std::string& text) {
        plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/" + program, text),
                                      bltest::ToolOptions(dir.path(), text));
        log += program + " " + text + ":\n" + r.output + r.errorOutput;
        return r.outcome == plat::RunOutcome::Exited && r.exitCode == 0;
    };
    ASSERT_TRUE(tool("kcc1a", "/NOLOGO /Z /CHIP=QX48C10 \"demo.c\" \"demo.obj\" \"demo.lst\"")) << log;
    ASSERT_TRUE(tool("binder", "/MCU=QX48C10 /NOLOGO \"demo.obj\", \"demo.tsk\", \"demo.map\", \"demo.dbg\", \"" +
                                   bltest::RuntimeLibrary() + "\""))
        << log;
    CDebugInfo info;
    ASSERT_EQ(info.Load(dir / "demo.dbg"), 0);
    const std::string path = dir / "demo.c";
    ASSERT_GE(info.FindFile(path), 0);
    auto at = [&](const std::string& text) {
        std::istringstream in(*source);
        uint32_t n = 0;
        for (std::string line; std::getline(in, line);) {
            ++n;
            if (line.find(text) == std::string::npos) continue;
            uint16_t address = 0;
            EXPECT_TRUE(info.GetLineAddress(path, n - 1, 1, address)) << text;
            return address;
        }
        ADD_FAILURE() << "no line holds " << text;
        return uint16_t{0};
    };
    std::string startPath;
    uint32_t startLine = 0;
    EXPECT_FALSE(info.GetAddressLine(0, startPath, startLine)) << "the reset code is no line of the source: " << startLine;
    const uint16_t isr = at("tick = 1;"), counted = at("count++;"), paused = at("n--;");
    EXPECT_NE(isr, counted);
    EXPECT_NE(counted, paused);
    struct Case {
        const char* name;
        uint16_t stop;
        bool visible;
        bool programMemory;
    };
    const Case cases[] = {
        {"n", paused, true, false},       {"step", paused, false, false},  {"step", counted, true, false},
        {"count", counted, true, false},  {"tick", isr, true, false},      {"pattern", counted, true, true},
        {"count", paused, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.stop));
        SymbolRef ref;
        ASSERT_EQ(info.FindScopeSymbolAt(c.name, path, c.stop, ref), c.visible);
        if (!c.visible) continue;
        EXPECT_EQ(ref.programMemory, c.programMemory);
        if (!c.programMemory) {
            EXPECT_GE(ref.address, 0x40) << "the chip's RAM";
            EXPECT_LE(ref.address, 0x7F) << "the chip's RAM";
        }
    }
    SymbolRef count, tick;
    ASSERT_TRUE(info.FindScopeSymbolAt("count", path, counted, count));
    ASSERT_TRUE(info.FindScopeSymbolAt("tick", path, isr, tick));
    EXPECT_EQ(count.type, 8) << "unsigned char";
    EXPECT_NE(tick.type, count.type);
}

// A program of more source files than one record of the debug file names: the names go on in the
// next records, and the debugger knows every file and its lines, the last one's included.
TEST(ManyFilesDebugInfo, TheFilesNamedInLaterRecordsAreKnown) {
    if (!bltest::CanAssemble() || !plat::FileExists(bltest::BinDir() + "/binder")) GTEST_SKIP() << "needs mnemox and binder";
    bltest::TempDir dir;
    const std::string folder(140, 'f');
    std::string last;
    // Four modules of 150 files: each object's own record holds its names however long the
    // temporary folder's path is, and together they outgrow one record of the debug file.
    for (int m = 0; m < 4; ++m) {
        std::string source = m == 0 ? "RESET   .SECTION AT 0 'CODE'\n" : "MORE" + std::to_string(m) + "   .SECTION 'CODE'\n";
        for (int i = 0; i < 150; ++i) {
            const std::string name = folder + "/module" + std::to_string(m) + "_part" + std::to_string(i) + ".inc";
            dir.Write(name, "        NOP\n");
            last = dir / name;
            source += "        INCLUDE \"" + name + "\"\n";
        }
        if (m == 0) source += "here:   JMP here\n";
        dir.Write("m" + std::to_string(m) + ".asm", source);
        plat::RunResult r = bltest::Assemble(dir.path(), "QX48C10", "m" + std::to_string(m));
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    dir.Write("link.bat", "\"m0.obj\"+\r\n\"m1.obj\"+\r\n\"m2.obj\"+\r\n\"m3.obj\",\r\n\"m.tsk\",\r\n\"m.map\",\r\n\"m.dbg\",\r\n;\r\n");
    const std::string text = "/MCU=QX48C10 /NOLOGO @\"link.bat\"";
    plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/binder", text), bltest::ToolOptions(dir.path(), text));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    CDebugInfo info;
    ASSERT_EQ(info.Load(dir / "m.dbg"), 0);
    ASSERT_GE(info.FindFile(last), 0);
    uint16_t address = 0;
    ASSERT_TRUE(info.GetLineAddress(last, 0, 1, address));
    std::string path;
    uint32_t line = 99;
    ASSERT_TRUE(info.GetAddressLine(address, path, line));
    EXPECT_EQ(path, last);
    EXPECT_EQ(line, 0u);
}

} // namespace
