// The pointer queue and the scope tree, on hand-made records and on the debug
// file the binder writes for a program with C scopes.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>

#include "debugger/debuginfo.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "shelllib/debugrecords.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

using namespace shell;

namespace {

// Counts live objects to tell apart the two ways of emptying a queue, then checks the tree that
// links scope records by id and parent id. The fixture's queue owns the records while tree nodes
// only point at them, so the tree has to go first. Hand-made cases pass through Build and are
// compared as text from Shape. The last two tests run the tools in a temporary folder, load the
// resulting .dbg file, and ask for scopes by address and for symbols by source line.
struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};

TEST(DebugRecords, QueueClearsWithAndWithoutTheElements) {
    DebugInfoQueue<Counted> q;
    std::vector<Counted*> kept;
    for (int i = 0; i < 3; ++i) {
        kept.push_back(new Counted);
        CListAddTailPtr(q, kept.back());
    }
    EXPECT_EQ(q.count, 3);
    EXPECT_EQ(q.head->element, kept[0]);
    EXPECT_EQ(q.tail->element, kept[2]);
    EXPECT_EQ(q.head->next->prev, q.head);
    // Removes the entries only. The three objects live on through kept, which is why the same
    // pointers can be queued again below.
    DebugInfoQueueClear(q);
    EXPECT_EQ(q.head, nullptr);
    EXPECT_EQ(q.tail, nullptr);
    EXPECT_EQ(q.count, 0);
    EXPECT_EQ(Counted::alive, 3) << "the elements stay";
    for (Counted* c : kept) CListAddTailPtr(q, c);
    // This clear also deletes the elements, so the pointers in kept dangle from here on and must
    // not be used.
    DebugInfoStackClear(q);
    EXPECT_EQ(Counted::alive, 0) << "the elements go with the entries";
    EXPECT_EQ(q.count, 0);
}

// Scope records (id, parent, first line, last line) and the tree built over them.
class ScopeTree : public ::testing::Test {
protected:
    // Nodes refer to records that the queue deletes, so the tree is freed before the records.
    // Shapes also calls this between its cases, so it must leave the fixture ready for another
    // Build and must tolerate running again on an already emptied one.
    void TearDown() override {
        DebugInfoTreeFreePtr(&root_);
        DebugInfoStackClear(records_);
    }
    // Appends to records_ without clearing it, so a second call in one test would build over the
    // old records too. Returns the tree builder's result: 1 when each record found its place, 0
    // when a parent id is unknown.
    int Build(std::vector<std::array<uint16_t, 4>> scopes) {
        for (const auto& s : scopes)
            CListAddTailPtr(records_, new DebugScopeRecord{{s[0], s[1], s[2], s[3], 0}});
        return DebugInfoTreeBuild(&root_, records_);
    }
    // "id(child child ...)" of the tree below a node.
    static std::string Shape(const DebugScopeNode* n) {
        // A null root prints as "-", which keeps an empty tree distinct from a tree with a single
        // node.
        if (!n) return "-";
        std::string s = std::to_string(n->record->Id());
        if (!n->children.count) return s;
        s += "(";
        for (auto* c = n->children.head; c; c = c->next) {
            // Checked during the walk, so every shape comparison also proves that each child
            // points back at the node listing it.
            EXPECT_EQ(c->element->parent, n);
            s += Shape(c->element) + (c->next ? " " : "");
        }
        return s + ")";
    }
    // Owns the records; they are allocated in Build and deleted in TearDown.
    DebugInfoQueue<DebugScopeRecord> records_;
    DebugScopeNode* root_ = nullptr;
};

// A record naming itself as parent is a root. With {1,1}, {2,2}, {3,1} the second root replaces
// the first, so scope 3, linked below 1, is no longer reachable and the shape is just "2". An
// unknown parent stops the build but keeps what was linked so far: {1,1}, {2,7}, {3,1} gives 0 and
// "1", without 3. In a cycle each parent exists, so the result is 1, yet no record is a root and
// the tree stays empty.
TEST_F(ScopeTree, Shapes) {
    struct Case {
        const char* what;
        std::vector<std::array<uint16_t, 4>> scopes;
        int result;
        const char* shape;
    } cases[] = {
        {"children in file order", {{1, 1, 0, 0}, {2, 1, 0, 0}, {3, 2, 0, 0}, {4, 1, 0, 0}}, 1, "1(2(3) 4)"},
        {"children before their parents", {{3, 2, 0, 0}, {2, 1, 0, 0}, {1, 1, 0, 0}}, 1, "1(2(3))"},
        {"the later root wins", {{1, 1, 0, 0}, {2, 2, 0, 0}, {3, 1, 0, 0}}, 1, "2"},
        {"no records", {}, 1, "-"},
        {"a parent that is not there", {{1, 1, 0, 0}, {2, 7, 0, 0}, {3, 1, 0, 0}}, 0, "1"},
        {"failure before any root", {{2, 7, 0, 0}, {1, 1, 0, 0}}, 0, "-"},
        {"ids compared in 16 bits", {{0xFFFF, 0xFFFF, 0, 0}, {1, 0xFFFF, 0, 0}}, 1, "65535(1)"},
        {"a cycle without root", {{2, 3, 0, 0}, {3, 2, 0, 0}}, 1, "-"},
        {"a shared id never makes a node a child twice", {{1, 1, 0, 0}, {2, 1, 0, 0}, {2, 1, 0, 0}}, 1, "1(2 2)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Build(c.scopes), c.result) << c.what;
        EXPECT_EQ(Shape(root_), c.shape) << c.what;
        // All cases share one fixture, so the records and tree of this case must go before the
        // next Build.
        TearDown();
    }
}

// Scope 1 covers 0 to 20 and holds 2 (2 to 10) and 4 (8 to 14); 3 (4 to 6) lies in 2. Index 5
// descends through 2 to 3. Index 8 is in both 2 and 4, and the first sibling answers. Indexes -1
// and 40000 are outside even scope 1, yet the root is still the answer.
TEST_F(ScopeTree, InnermostScopeOfALineIndex) {
    ASSERT_EQ(Build({{1, 1, 0, 20}, {2, 1, 2, 10}, {3, 2, 4, 6}, {4, 1, 8, 14}}), 1);
    std::map<int32_t, uint16_t> expected{{5, 3}, {8, 2}, {12, 4}, {15, 1}, {0, 1}, {-1, 1}, {40000, 1}};
    for (auto [line, id] : expected) {
        DebugScopeNode* found = nullptr;
        DebugInfoTreeDescend(root_, &found, ScopeContainsLine, &line);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->record->Id(), id) << "line index " << line << ", overlapping siblings: the first";
    }
    // Starts from a non-null value, so the check shows that descending from a null tree resets the
    // result instead of leaving it alone.
    DebugScopeNode* found = root_;
    int32_t line = 5;
    DebugInfoTreeDescend(nullptr, &found, ScopeContainsLine, &line);
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(ScopeContainsLine(nullptr, &line));
}

// Line records by address for DebugInfoFindScope: address -> line-record index.
class Lines : public DebugLineIndex {
public:
    // Holds exact addresses only. An address between two entries misses here, so falling back to
    // the entry below it is left to DebugInfoFindScope.
    std::map<uint16_t, int> at;
    bool GetAddressLine(uint16_t a, std::string& path, uint32_t& line) const override {
        auto it = at.find(a);
        if (it == at.end()) return false;
        path = "main.c";
        line = static_cast<uint32_t>(it->second);
        return true;
    }
    // Gives -1 for an address without a line record, since 0 is a valid index.
    int FindLineByAddress(uint16_t a) const override {
        auto it = at.find(a);
        return it == at.end() ? -1 : it->second;
    }
};

TEST_F(ScopeTree, ScopeOfAnAddress) {
    Lines lines;
    // A marker that is never dereferenced: it proves that the call writes null for an empty tree,
    // although it returns true.
    DebugScopeNode* found = reinterpret_cast<DebugScopeNode*>(1);
    uint16_t a = 0x10;
    EXPECT_TRUE(DebugInfoFindScope(&root_, &a, &found, lines));
    EXPECT_EQ(found, nullptr) << "an empty tree";

    ASSERT_EQ(Build({{1, 1, 0, 20}, {2, 1, 2, 10}, {3, 2, 4, 6}}), 1);
    // The two steps are address to line index, then line index to scope: 0x14 gives 5, inside
    // scope 3; 0x18 gives 8, which only 2 and 1 cover; 0x30 gives 12, left to scope 1. 0xFFFF
    // falls back to the entry at 0x30, and 0x0F, with nothing below it, gets the root.
    lines.at = {{0x10, 1}, {0x14, 5}, {0x18, 8}, {0x30, 12}};
    std::map<uint16_t, uint16_t> expected{
        {0x14, 3}, {0x16, 3} /* from 0x14 */, {0x18, 2}, {0x30, 1}, {0xFFFF, 1}, {0x0F, 1} /* below every line */};
    for (auto [address, id] : expected) {
        // The map's key is const, so the call gets the address of a copy.
        uint16_t asked = address;
        ASSERT_TRUE(DebugInfoFindScope(&root_, &asked, &found, lines));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->record->Id(), id) << std::hex << address;
    }
}

// A C program's scopes as the assembler's C-debug records give them, linked by the binder.
TEST(ScopeTreeOfABuild, ProgramWithCScopes) {
    if (!plat::FileExists(bltest::BinDir() + "/mnemoxg") || !plat::FileExists(bltest::BinDir() + "/binder"))
        GTEST_SKIP() << "needs the tools";
    bltest::TempDir dir;
    dir.Write("main.c", std::string(12, '\n'));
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
              "        INC _i\n"
              "#pragma debug scope 3 1\n"
              "#line 8 \"main.c\"\n"
              "        MOV A, _j\n"
              "#line 9 \"main.c\"\n"
              "        JMP _main\n"
              "DATA1   .SECTION 'DATA'\n"
              "_count  DB ?\n"
              "_i      DB ?\n"
              "_j      DB ?\n"
              "#pragma debug variable 4 2 _i i\n"
              "#pragma debug variable 4 3 _j j\n"
              "#pragma debug variable 4 1 _count count\n");
    // Assembling has to succeed before linking, and linking before the load below, so each step is
    // asserted with the tool's output as the message.
    plat::RunResult a = bltest::Assemble(dir.path(), "QX48C10", "m", "mnemoxg");
    ASSERT_EQ(a.exitCode, 0) << a.output;
    plat::RunResult l = bltest::LinkWithDebug(dir.path(), "QX48C10", "m");
    ASSERT_EQ(l.exitCode, 0) << l.output << l.errorOutput;

    debugger::CDebugInfo info;
    ASSERT_EQ(info.Load(dir / "m.dbg"), 0);
    ASSERT_EQ(info.ScopeRecords().count, 3);
    const DebugScopeNode* root = info.ScopeRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->record->Id(), 1);
    EXPECT_EQ(root->parent, nullptr);
    ASSERT_EQ(root->children.count, 2);
    // The head and tail checks fix the order of the siblings as well as their ids.
    EXPECT_EQ(root->children.head->element->record->Id(), 2);
    EXPECT_EQ(root->children.tail->element->record->Id(), 3);

    // Program addresses: 0 JMP (no C line), 1 INC _count, 2 and 3 scope 2, 4 and 5 scope 3.
    const std::string c = dir / "main.c";
    struct Case {
        uint32_t line;  // 0-based source line of main.c
        uint16_t scope;
    } cases[] = {{2, 1}, {3, 2}, {4, 2}, {7, 3}, {8, 3}};
    for (const Case& k : cases) {
        uint16_t address = 0;
        ASSERT_TRUE(info.GetLineAddress(c, k.line, 1, address)) << k.line;
        // Goes the opposite way to the line above: source line to address, then address back to
        // scope.
        const DebugScopeNode* s = info.FindScopeAt(address);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->record->Id(), k.scope) << "line " << k.line + 1 << " at " << address;
    }
    debugger::SymbolRef ref;
    EXPECT_TRUE(info.FindScopeSymbol("j", c, 7, ref));
    EXPECT_FALSE(info.FindScopeSymbol("i", c, 7, ref)) << "i belongs to the sibling scope";
    EXPECT_TRUE(info.FindScopeSymbol("count", c, 7, ref));
    // Both the tree and the records have to go; root was taken from info and is not used after
    // this.
    info.Clear();
    EXPECT_EQ(info.ScopeRoot(), nullptr);
    EXPECT_EQ(info.ScopeRecords().count, 0);
}

// The same from a C program compiled by kcc2 with debug output: the function body is one scope
// below the file's, each block one below the body.
TEST(ScopeTreeOfABuild, CProgramCompiledWithDebugOutput) {
    if (!plat::FileExists(bltest::BinDir() + "/kcc2") || !plat::FileExists(bltest::BinDir() + "/binder"))
        GTEST_SKIP() << "needs the tools";
    bltest::TempDir dir;
    dir.Write("main.c",
              "unsigned char count;\n"   // 1
              "void main(void)\n"        // 2
              "{\n"                      // 3
              "    unsigned char a;\n"   // 4
              "    a = 1;\n"             // 5
              "    count = a;\n"         // 6
              "    {\n"                  // 7
              "        unsigned char b;\n"
              "        b = 2;\n"         // 9
              "        count = b;\n"     // 10
              "    }\n"
              "    {\n"
              "        unsigned char c;\n"
              "        c = 3;\n"         // 14
              "        count = c;\n"     // 15
              "    }\n"
              "}\n");
    const std::string cc = "/NOLOGO /Z /CHIP=QX66X50 \"main.c\" \"main.obj\" \"main.lst\"";
    plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/kcc2", cc), bltest::ToolOptions(dir.path(), cc));
    ASSERT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
    r = bltest::LinkWithDebug(dir.path(), "QX66X50", "main");
    ASSERT_EQ(r.exitCode, 0) << r.output << r.errorOutput;

    debugger::CDebugInfo info;
    ASSERT_EQ(info.Load(dir / "main.dbg"), 0);
    const DebugScopeNode* root = info.ScopeRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->children.count, 1);
    const DebugScopeNode* body = root->children.head->element;
    ASSERT_EQ(body->children.count, 2);
    // Block ids are read from the tree because the compiler assigns them. Only the order is relied
    // on: the first block is the head, the second the tail.
    const uint16_t first = body->children.head->element->record->Id();
    const uint16_t second = body->children.tail->element->record->Id();

    const std::string c = dir / "main.c";
    struct Case {
        uint32_t line;  // 1-based
        uint16_t scope;
    } cases[] = {{5, body->record->Id()}, {6, body->record->Id()}, {9, first}, {10, first}, {15, second}};
    for (const Case& k : cases) {
        uint16_t address = 0;
        // The table counts lines from 1 to match the source above, while the lookup counts from 0.
        ASSERT_TRUE(info.GetLineAddress(c, k.line - 1, 1, address)) << k.line;
        const DebugScopeNode* s = info.FindScopeAt(address);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->record->Id(), k.scope) << "line " << k.line;
        // Between two line records an address belongs to the one below it.
        EXPECT_EQ(info.FindScopeAt(static_cast<uint16_t>(address + 1))->record->Id(), k.scope) << "line " << k.line;
    }
    // At a source line the debugger looks a name up from the innermost scope out: the variable
    // each scope's record names (whatever the compiler called it) is seen from its own block.
    auto local = [&info](const DebugScopeNode* s) { return info.Symbols().at(s->record->Word(5)).name; };
    const std::string inBody = local(body), inFirst = local(body->children.head->element),
                      inSecond = local(body->children.tail->element);
    ASSERT_NE(inFirst, inSecond);
    debugger::SymbolRef ref;
    EXPECT_TRUE(info.FindScopeSymbol(inSecond, c, 14, ref)) << "line 15 sees its block's variable";
    EXPECT_TRUE(info.FindScopeSymbol(inBody, c, 14, ref)) << "and the body's";
    EXPECT_FALSE(info.FindScopeSymbol(inFirst, c, 14, ref)) << "but not the other block's";
    EXPECT_TRUE(info.FindScopeSymbol(inFirst, c, 8, ref)) << "which line 9 sees";
}

} // namespace
