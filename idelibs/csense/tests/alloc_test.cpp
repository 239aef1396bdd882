// A parse that runs out of memory: every allocation of the parse in turn is made to fail. The
// parse ends with -1 and the last message holds the exception, nothing escapes the engine, and
// the engine parses the unit again afterwards as if nothing had happened.
//
// This program replaces the global operator new, so it holds no other tests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "csense/engine.h"
#include "platform/msgbox.h"

namespace {
std::atomic<long> gFailIn{0};  // allocations left before one fails; 0: none fails
}  // namespace

// The replacement pair takes its blocks from malloc and gives them back with free; GCC sees the
// free inside an operator delete and takes it for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (gFailIn.load() > 0 && gFailIn.fetch_sub(1) == 1) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;

// Declarations, a struct, an enum, a function with blocks, labels, calls and an initializer: the
// front end makes every kind of record for it. Line 12 holds the one error.
constexpr char kSource[] =
    "typedef unsigned char BYTE;\n"
    "struct S { int a; BYTE b[3]; struct { int c; } in; } s;\n"
    "enum E { A, B = 5, C };\n"
    "int table[] = {1, 2, 3};\n"
    "static int twice(int x) { return x + x; }\n"
    "int f(struct S *p, int n) {\n"
    "    int i, sum = 0;\n"
    "    for (i = 0; i < n; i++) { sum += twice(p->a) + table[1]; }\n"
    "    if (sum) goto done;\n"
    "    switch (n) { case A: sum = C; break; default: break; }\n"
    "done:\n"
    "    return sum + missing;\n"
    "}\n";

std::vector<int> ErrorLines(csense::CIntelliSense& e, const std::string& file) {
    std::vector<int> lines;
    for (int line = 1; line <= 14; ++line)
        if (e.FindFirstLineDiagnostic(file.c_str(), line)) lines.push_back(line);
    return lines;
}

TEST(OutOfMemory, AParseThatCannotMakeARecordEndsInTheEngineAndTheNextParseIsWhole) {
    fs::path dir = fs::path(::testing::TempDir()) / ("csense alloc " + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string unit = (dir / "unit.c").string(), out = (dir / "unit.i").string();
    std::ofstream(unit, std::ios::binary) << kSource;
    csense::CIntelliSense& e = csense::Engine();
    csense::SetMessageFile("");
    e.SetDialect(3);
    e.ClearAll();
    auto parse = [&](long failAt) {
        e.ForgetFile(unit.c_str(), 0);
        e.Preprocess(unit.c_str(), out.c_str(), "");
        gFailIn = failAt;
        int r = e.Parse(out.c_str(), unit.c_str());
        long left = gFailIn.exchange(0);
        e.AssignOwner(unit.c_str());
        return std::pair{r, left};
    };
    ASSERT_EQ(parse(0).first, 0);
    const std::vector<int> whole = ErrorLines(e, unit);
    ASSERT_EQ(whole, std::vector<int>{12});

    int failed = 0, boxes = 0;
    plat::MessageRecorder rec;
    for (long at = 1;; at += at < 200 ? 1 : 7) {
        SCOPED_TRACE("allocation " + std::to_string(at));
        auto [r, left] = parse(at);
        if (left > 0) break;  // the parse made fewer allocations: it ran whole
        ++failed;
        EXPECT_EQ(r, -1);
        if (!rec.texts().empty()) ++boxes;
        EXPECT_LE(rec.texts().size(), 1u);
        for (const std::string& t : rec.texts()) EXPECT_EQ(t, "Memory allocate failed in alloc");
        rec.Clear();
        EXPECT_EQ(std::string(e.GetLastMessage()).rfind("IntelliSense encounters an exception:", 0), 0u)
            << e.GetLastMessage();
        // The unit parsed again gives what it gave before.
        ASSERT_EQ(parse(0).first, 0);
        ASSERT_EQ(ErrorLines(e, unit), whole);
    }
    EXPECT_GT(failed, 20);
    EXPECT_EQ(boxes, failed) << "each parse that ran out of memory says so in a box";
    e.ClearAll();
    fs::remove_all(dir);
}

}  // namespace
