// The C library files of kcc2, run in the simulator against the host's C: one driver program per
// library and memory model calls the function a case selects with the arguments the test wrote
// into its variables, and the test compares what it leaves in data memory with the host's result.
// Each model runs on a chip it serves (the one-bank model on QX48C10, the others on QX48R30 and
// QX66X50, where the linker puts the driver's variables in a bank above 0).
#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testing/program.h"
#include "testing/toolrun.h"

namespace {

// One row of test parameters: the same pair of model and chip picks the library files to link, the
// chip to build for and the chip to simulate, so a row has to name a chip that the model's
// libraries can run on.
struct Model {
    // Becomes the suffix of the library file names: part "string" with model "zare" links
    // string_zare.lib.
    const char* model;
    const char* chip;
    int buffer;           // bytes of each string buffer the driver has room for
    // An upper limit, not a count: Driver takes the smaller of this and the limit its caller
    // gives.
    size_t casesPerProgram;  // how many cases one driver holds (QX48C10 has 1,024 words)
};

// The 13 bytes of the first row are a tight fit. The longest text the buffer tests use is
// "-99999999999", 12 characters, which with its terminating zero fills the buffer exactly. A
// longer text needs a larger buffer here or has to stay out of the tests that run on this row.
const Model kModels[] = {
    {"srsc", "QX48C10", 13, 1},
    {"mrsc", "QX48R30", 32, 100},
    {"zare", "QX48R30", 32, 100},
    {"zare", "QX66X50", 32, 100},
};
// GoogleTest finds this by the type of its argument and uses it to show the parameter in its
// messages, as "zare on QX48R30" in place of a dump of the struct's bytes.
void PrintTo(const Model& m, std::ostream* os) { *os << m.model << " on " << m.chip; }

// Gives the suffix of each instantiated test's name. GoogleTest wants these unique and made of
// letters, digits and underscores. The chip has to be part of it because the model "zare" stands
// in two rows: zare_QX48R30 and zare_QX66X50.
std::string ModelName(const ::testing::TestParamInfo<Model>& info) {
    return std::string(info.param.model) + "_" + info.param.chip;
}

// A variable that the driver shares with the test.
struct Var {
    // The plain C name, as the case bodies write it; the lookups in the linker map put the
    // underscore in front themselves.
    std::string name;
    std::string decl;  // "char a[12];"
};

// Whether `text` holds `name` as a whole word.
bool Names(const std::string& text, const std::string& name) {
    // The cast matters because isalnum is undefined for a negative char other than EOF.
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    // After a hit inside a longer word the search goes on one character further. Looking for "a"
    // in "rl = atol(a);" first meets the a of atol, which is refused because a t follows, and then
    // the one between the parentheses, which counts.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
        if ((at == 0 || !word(text[at - 1])) && (at + name.size() == text.size() || !word(text[at + name.size()]))) return true;
    return false;
}

// Driver programs of a library: each holds some of the cases (the body of a function that case
// number `op` runs) and the variables they name, waits for `go`, runs case `op` and clears `go`.
// The values the test puts are written into whichever driver runs the next case; results are read
// from the one that ran the last.
class Driver {
public:
    // Cuts the list of cases into groups and writes, builds and loads one driver program for each.
    // A case keeps its index in the whole list as its number, so callers of Call need not know how
    // the list was cut. The first program that fails to build or load ends the constructor with
    // the reason in error_, so a test has to look at ok() before it calls anything.
    Driver(const Model& m, const std::string& includes, const std::vector<Var>& vars, const std::string& helpers,
           const std::vector<std::string>& cases, const std::vector<std::string>& parts, size_t most = 100) {
        // The 19 math cases with a limit of 4 and a model limit of 100 give groups of 4: 0-3, 4-7,
        // 8-11, 12-15 and 16-18. With a model limit of 1 each case gets a program of its own.
        const size_t per = std::min(m.casesPerProgram, most);
        for (size_t first = 0; first < cases.size(); first += per) {
            const size_t last = std::min(cases.size(), first + per);
            std::string body, functions, all;
            // The bodies joined together serve as the text in which the names of variables and of
            // the helper are looked up.
            for (size_t k = first; k < last; ++k) all += cases[k];
            std::string src = includes;
            // Declares just the variables this group needs, so that the rest take no data memory.
            // A variable that the helper names counts as needed once a case calls off: strlen
            // alone would not need the helper, but memcpy's case does, and off subtracts the
            // buffer a. A name left out here has no symbol in this program's map, which Call and
            // GetBytes have to reckon with.
            for (const Var& v : vars)
                if (Names(all, v.name) || (!helpers.empty() && Names(helpers, v.name) && Names(all, "off"))) src += v.decl + "\n";
            // The helper goes after the declarations because its body uses the buffer a, which C
            // wants declared first.
            if (!helpers.empty() && Names(all, "off")) src += helpers;
            // go is volatile because main polls it while the test changes it from outside the
            // program; without that the compiler could read it once and spin for good. op is a
            // single byte, so a case number has to stay below 256.
            src += "unsigned char op;\nvolatile unsigned char go;\n";
            for (size_t k = first; k < last; ++k) {
                // A function each, so that the linker gives their locals the same cells.
                src += "void c" + std::to_string(k) + "(void)\n{\n" + cases[k] + "}\n";
                // The label is the index in the whole list, not in the group: a program that holds
                // cases 4 to 7 switches on 4 to 7.
                body += "        case " + std::to_string(k) + ": c" + std::to_string(k) + "(); break;\n";
            }
            // main never returns. It clears go after the switch, when the case's function has
            // stored its results, and that zero is what Call takes as the end of the run. One
            // loaded program can therefore serve many calls in turn, keeping its static data
            // between them.
            src += "void main(void)\n{\n    for (;;) {\n        while (go == 0)\n            ;\n        switch (op) {\n" + body +
                   "        }\n        go = 0;\n    }\n}\n";
            auto prog = std::make_unique<bltest::TestProgram>(m.chip);
            prog->Add("drv.c", src);
            for (const std::string& p : parts) prog->AddLibrary(bltest::BinDir() + "/" + p + "_" + m.model + ".lib");
            Program one;
            one.first = first;
            one.last = last;
            if (!prog->Build()) {
                // The log is joined with the generated source, since the messages refer to lines
                // of a text that exists nowhere in the test.
                error_ += prog->log() + "\n" + src;
                return;
            }
            // The map is kept as text for the life of the driver; variable addresses are looked up
            // in it on each write and read.
            one.map = prog->dir().Read("prog.map");
            one.run = std::make_unique<bltest::SimRun>(m.chip, prog->task());
            if (!one.run->ok()) {
                error_ += one.run->error();
                return;
            }
            // Moved last, because the lines above still take the map and the task from prog.
            one.prog = std::move(prog);
            programs_.push_back(std::move(one));
        }
    }
    // `why` must not be null. It is overwritten in both cases, with an empty string when the
    // programs are ready.
    bool ok(std::string* why) const {
        *why = error_;
        return error_.empty();
    }
    // Stores the low `size` bytes of v, low byte first, for the next Call to write; nothing
    // reaches the simulator yet. Put("n", 300, 2) keeps 0x2C, 0x01. size may be at most 8, as a
    // shift by 64 bits is undefined. A second Put to the same name replaces the first.
    void Put(const std::string& name, uint64_t v, int size) {
        std::string bytes;
        for (int i = 0; i < size; ++i) bytes += static_cast<char>(v >> (8 * i));
        pending_[name] = bytes;
    }
    // The bytes are copied at once, so the caller may change its buffer afterwards, as the string
    // test does when it lets the host's function work on the same storage.
    void PutBytes(const std::string& name, const void* bytes, size_t n) {
        pending_[name] = std::string(static_cast<const char*>(bytes), n);
    }
    // Passes on the 32-bit pattern instead of a converted number, so that a negative zero or a
    // not-a-number arrives as the test made it.
    void PutFloat(const std::string& name, float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        Put(name, u, 4);
    }
    // Joins the bytes low byte first, without sign extension; size may be at most 8. When GetBytes
    // has nothing to give, the value is 0.
    uint64_t Get(const std::string& name, int size) {
        const std::string b = GetBytes(name, static_cast<size_t>(size));
        uint64_t v = 0;
        for (size_t i = 0; i < b.size(); ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(b[i])) << (8 * i);
        return v;
    }
    // Reads from the program that ran the last case, not from whichever one declares the name. The
    // result is empty before the first Call and after a Call that found no program. A variable the
    // last program left undeclared fails the test here, so results have to be read before a case
    // in another program is called.
    std::string GetBytes(const std::string& name, size_t n) {
        std::string s;
        if (current_ == nullptr) return s;
        // C names stand in the map with an underscore in front: ri is looked up as _ri.
        const long a = bltest::MapSymbolAddress(current_->map, "_" + name);
        EXPECT_GE(a, 0) << name << " is not in the map";
        if (a < 0) return s;
        for (size_t i = 0; i < n; ++i) s += static_cast<char>(current_->run->Ram(static_cast<uint32_t>(a) + static_cast<uint32_t>(i)));
        return s;
    }
    // The narrowing brings the sign back: the bytes 0xFF, 0xFF come from Get as 65535 and leave
    // here as -1. Long does the same with 4 bytes.
    int16_t Int(const std::string& name) { return static_cast<int16_t>(Get(name, 2)); }
    int32_t Long(const std::string& name) { return static_cast<int32_t>(Get(name, 4)); }
    float Float(const std::string& name) {
        uint32_t u = static_cast<uint32_t>(Get(name, 4));
        float f;
        std::memcpy(&f, &u, sizeof f);
        return f;
    }
    // Runs case `op` with the values put so far; false when it does not come back.
    bool Call(int op) {
        // Cleared first, so that a number no program holds leaves nothing to read from instead of
        // the results of an earlier case.
        current_ = nullptr;
        for (Program& p : programs_)
            if (static_cast<size_t>(op) >= p.first && static_cast<size_t>(op) < p.last) current_ = &p;
        if (current_ == nullptr) return false;
        bltest::SimRun& run = *current_->run;
        // A name missing from this program's map gets a negative address and the loop does not
        // run. That silence is wanted: a test puts the variables of several cases, and each
        // program declares just those its own cases use.
        auto write = [&](const std::string& name, const std::string& bytes) {
            const long a = bltest::MapSymbolAddress(current_->map, "_" + name);
            for (size_t i = 0; a >= 0 && i < bytes.size(); ++i)
                run.WriteData(static_cast<uint32_t>(a) + static_cast<uint32_t>(i), static_cast<uint8_t>(bytes[i]));
        };
        for (const auto& [name, bytes] : pending_) write(name, bytes);
        // One byte each, as the driver declares them; writing 1 to go lets main out of its waiting
        // loop once the simulator runs on.
        write("op", std::string(1, static_cast<char>(op)));
        write("go", std::string(1, '\1'));
        const long go = bltest::MapSymbolAddress(current_->map, "_go");
        // The budget is 4000 slices of 500, or 2,000,000 in the units of RunFor. go is looked at
        // between slices, so the program may run on for the rest of a slice after it is done; it
        // spends that time in the waiting loop, where it does no harm to the results.
        for (int slice = 0; slice < 4000; ++slice) {
            // A bad instruction means the program has left its code, so there is no point in using
            // up the budget.
            if (run.RunFor(500) == simcore::StopReason::BadInstruction) return false;
            if (run.Ram(static_cast<uint32_t>(go)) == 0) return true;
        }
        return false;
    }

private:
    // One loaded driver. first and last are a half-open range of case numbers. Members are
    // destroyed in reverse order, so run goes before the prog whose task it was made from.
    struct Program {
        size_t first = 0, last = 0;
        std::unique_ptr<bltest::TestProgram> prog;
        std::string map;
        std::unique_ptr<bltest::SimRun> run;
    };
    std::vector<Program> programs_;
    // Points into programs_, which grows only in the constructor; adding programs later could move
    // the elements and leave this dangling.
    Program* current_ = nullptr;
    // Values by variable name. Call does not empty it, so each call writes the whole set again.
    // This lets a value put once reach whichever program runs next, but it also overwrites what an
    // earlier case left in a variable that has an entry here. To carry a result from one case to
    // the next, the test has to read it and put it back.
    std::map<std::string, std::string> pending_;
    std::string error_;
};

// Comparing these patterns tells 0.0f (0) from -0.0f (0x80000000), which == on floats does not.
// memcpy is the defined way to get at the pattern; reading through a cast pointer would break the
// aliasing rules.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Reduces a comparison result to -1, 0 or 1, since C fixes just the sign of what memcmp, strcmp
// and strncmp return.
int Sign(int v) { return (v > 0) - (v < 0); }


// Has no state of its own; the type is what ties a group of tests to the list of models they are
// instantiated with.
class CLibrary : public ::testing::TestWithParam<Model> {};

// The standard headers of the INCLUDE folder, found with nothing set, give each compiler its own
// sizes; a library header that a version-1 compiler has no library for stops it with its reason.
TEST(CHeaders, GiveEachCompilerItsSizes) {
    struct Compiler {
        const char* name;
        const char* chip;
        const char* at;  // r[] and done
        // expected[k] is the value of r[k]. For kcc2 the first three say a 2-byte int16_t, a
        // 2-byte int and a 4-byte long. For the other two an int is 1 byte, so INT_MAX cannot be
        // 32767 and the fourth entry is 0.
        std::vector<int> expected;
    };
    const Compiler compilers[] = {
        {"kcc2", "QX66X50", "unsigned char r[12] @ 0x60;\nunsigned char done @ 0x7F;\n", {2, 2, 4, 1, 1, 1, 2, 1, 2, 1, 1, 1}},
        {"kcc1a", "QX48C10", "unsigned char r[12] @ 0x60;\nunsigned char done @ 0x7F;\n", {2, 1, 2, 0, 1, 1, 1, 1, 2, 1, 1, 1}},
        {"kcc1c", "QX48R30", "unsigned char r[12] @ 0x60;\nunsigned char done @ 0x7F;\n", {2, 1, 2, 0, 1, 1, 1, 1, 2, 1, 1, 1}},
    };
    for (const Compiler& c : compilers) {
        SCOPED_TRACE(c.name);
        bltest::TestProgram prog(c.chip, c.name);
        // r and done lie at fixed addresses, r from 0x60 to 0x6B and done at 0x7F, so the results
        // are read without a map. r[8] adds two true values and must give 2, which shows that true
        // is 1 and that t held it. done is set last, so once it reads 0xA5 the whole of r has been
        // filled; the endless loop then keeps the program in place.
        prog.Add("t.c", std::string("#include <stdint.h>\n#include <stdbool.h>\n#include <stddef.h>\n#include <limits.h>\n") + c.at +
                            "void main(void)\n{\n"
                            "    bool t;\n"
                            "    t = true;\n"
                            "    r[0] = sizeof(int16_t);\n    r[1] = sizeof(int);\n    r[2] = sizeof(long);\n"
                            "    r[3] = INT_MAX == 32767;\n    r[4] = INT_MIN < 0;\n    r[5] = UCHAR_MAX == 255;\n"
                            "    r[6] = sizeof(size_t);\n    r[7] = sizeof(ptrdiff_t) == sizeof(int);\n    r[8] = t + true;\n"
                            "    r[9] = sizeof(bool);\n    r[10] = INT16_MAX == 32767;\n    r[11] = UINT8_MAX == 255;\n"
                            "    done = 0xA5;\n    for (;;)\n        ;\n}\n");
        ASSERT_TRUE(prog.Build()) << prog.log();
        bltest::SimRun run(c.chip, prog.task());
        ASSERT_TRUE(run.ok()) << run.error();
        ASSERT_TRUE(bltest::RunUntilByte(run, 0x7F, 0xA5));
        for (size_t k = 0; k < c.expected.size(); ++k) EXPECT_EQ(run.Ram(0x60 + static_cast<uint32_t>(k)), c.expected[k]) << k;
    }
    for (const char* compiler : {"kcc1a", "kcc1c"}) {
        for (const char* header : {"string.h", "ctype.h", "stdlib.h", "math.h", "time.h", "float.h"}) {
            // The chip has to follow the compiler, or the build could fail for the wrong reason.
            bltest::TestProgram prog(std::string(compiler) == "kcc1a" ? "QX48C10" : "QX48R30", compiler);
            prog.Add("t.c", std::string("#include <") + header + ">\nvoid main(void)\n{\n}\n");
            EXPECT_FALSE(prog.Build()) << compiler << " " << header;
            // A failed build alone proves little. The log must also hold the header's name in the
            // form "<string.h>: ", which shows that the message is about that header.
            EXPECT_NE(prog.log().find(std::string("<") + header + ">: "), std::string::npos) << prog.log();
        }
    }
}

// The constants of the headers compile without a message into the values the host's C gives them.
TEST(CHeaders, TheirConstantsHoldTheirValues) {
    bltest::TestProgram prog("QX66X50");
    // The arrays lie end to end: fv takes 6 x 4 bytes from 0xA0 to 0xB7, lv 4 x 4 bytes from 0xB8
    // to 0xC7, iv 4 x 2 bytes from 0xC8 to 0xCF. The reads below use the same addresses, so a
    // longer array has to be moved in both places.
    prog.Add("t.c",
             "#include <math.h>\n#include <float.h>\n#include <limits.h>\n#include <stdint.h>\n#include <stddef.h>\n"
             "float fv[6] @ 0xA0;\nlong lv[4] @ 0xB8;\nint iv[4] @ 0xC8;\nunsigned char done @ 0xFF;\n"
             "void main(void)\n{\n"
             "    fv[0] = HUGE_VAL;\n    fv[1] = -HUGE_VAL;\n    fv[2] = FLT_MAX;\n    fv[3] = FLT_MIN;\n"
             "    fv[4] = FLT_EPSILON;\n    fv[5] = M_PI;\n"
             "    lv[0] = LONG_MIN;\n    lv[1] = INT32_MAX;\n    lv[2] = (long)UINT16_MAX + INT32_C(1);\n    lv[3] = INTMAX_MIN;\n"
             "    iv[0] = INT_MIN;\n    iv[1] = INT16_MAX;\n    iv[2] = (int)SIZE_MAX;\n    iv[3] = PTRDIFF_MIN;\n"
             "    done = 0xA5;\n    for (;;)\n        ;\n}\n");
    ASSERT_TRUE(prog.Build()) << prog.log();
    // The compiler's messages for the source: none but the endless loop's.
    const plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/kcc2", "/NOLOGO /CHIP=QX66X50 t.c again.obj"),
                                        bltest::ToolOptions(prog.dir().path()));
    // This compile works on the t.c that the build above used, in the same folder, and writes
    // another object file so as to leave the built one alone.
    EXPECT_EQ(r.exitCode, 0);
    // Both output streams are joined, so it does not matter to which of them the compiler writes
    // its summary.
    EXPECT_NE((r.output + r.errorOutput).find("0 Error(s), 1 Warning(s)"), std::string::npos) << r.output << r.errorOutput;
    bltest::SimRun run("QX66X50", prog.task());
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(bltest::RunUntilByte(run, 0xFF, 0xA5));
    // Reads n bytes that lie low byte first, starting from the highest address so that each shift
    // moves the more significant ones up.
    auto word = [&](uint32_t a, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | run.Ram(a + static_cast<uint32_t>(i));
        return v;
    };
    // In the order of fv. The host's M_PI is a double and is rounded to float here, as it has to
    // be for the 4-byte fv[5]. The comparison is by bits, so a value one unit of the last place
    // off fails.
    const float floats[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), FLT_MAX, FLT_MIN,
                            FLT_EPSILON, static_cast<float>(M_PI)};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(word(0xA0 + 4 * static_cast<uint32_t>(k), 4), Bits(floats[k])) << k;
    // The third value is UINT16_MAX + 1. The source casts to long first, since in 16 bits the sum
    // would wrap to 0. The last shows that the library's widest integer type has 32 bits.
    const int32_t longs[] = {INT32_MIN, INT32_MAX, 65536, INT32_MIN};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(static_cast<int32_t>(word(0xB8 + 4 * static_cast<uint32_t>(k), 4)), longs[k]) << k;
    // SIZE_MAX is 65535 in 16 bits, which read as an int is -1.
    const int16_t ints[] = {INT16_MIN, INT16_MAX, -1, INT16_MIN};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(static_cast<int16_t>(word(0xC8 + 2 * static_cast<uint32_t>(k), 2)), ints[k]) << k;
}

// A header of the user's own folders (QXINCLUDE) is found before the suite's of the same name.
TEST(CHeaders, TheUsersFoldersComeFirst) {
    bltest::TestProgram prog("QX66X50");
    // MY_LIMITS is defined in this header alone, so the program compiles only if this limits.h was
    // the one taken. The space in the folder's name has to survive the way to the compiler as
    // well.
    prog.dir().Write("my headers/limits.h", "#define MY_LIMITS 7\n");
    // stdint.h is not in the user's folder and has to come from the suite's. The sum shows both
    // headers at work: 7 + sizeof(uint16_t) = 9.
    prog.Add("t.c", "#include <limits.h>\n#include <stdint.h>\nunsigned char r @ 0x60;\nunsigned char done @ 0x7F;\n"
                    "void main(void)\n{\n    r = MY_LIMITS + sizeof(uint16_t);\n    done = 0xA5;\n    for (;;)\n        ;\n}\n");
    const char* had = std::getenv("QXINCLUDE");
    // Copied before setenv is called, because that call may invalidate the pointer getenv
    // returned.
    const std::string saved = had != nullptr ? had : "";
    setenv("QXINCLUDE", (prog.dir() / "my headers").c_str(), 1);
    const bool built = prog.Build();
    // The variable belongs to the whole test process, so it is put back before the build's result
    // is asserted: a failing ASSERT_TRUE returns from the test at once and would leave the setting
    // to the tests that follow. An unset variable is unset again rather than set to an empty
    // string.
    if (had != nullptr) setenv("QXINCLUDE", saved.c_str(), 1);
    else unsetenv("QXINCLUDE");
    ASSERT_TRUE(built) << prog.log();
    bltest::SimRun run("QX66X50", prog.task());
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(bltest::RunUntilByte(run, 0x7F, 0xA5));
    EXPECT_EQ(run.Ram(0x60), 9);
}

// The linker takes a member of a library file only for a call: a program that includes the
// headers and calls none of the functions links byte for byte as without the files.
TEST(CLibraryLink, AProgramThatCallsNoneLinksAsBefore) {
    // Includes five library headers and calls nothing they declare. The float product and the long
    // product are there so that the program still does arithmetic on both types.
    const std::string src =
        "#include <string.h>\n#include <ctype.h>\n#include <stdlib.h>\n#include <math.h>\n#include <time.h>\n"
        "unsigned char r[4] @ 0x60;\nunsigned char done @ 0x7F;\nfloat f;\nlong v;\n"
        "void main(void)\n{\n    f = 2.5F;\n    f = f * f;\n    v = (long)f * 1000L;\n    r[0] = (unsigned char)v;\n"
        "    done = 0xA5;\n    for (;;)\n        ;\n}\n";
    for (const char* chip : {"QX48R30", "QX66X50"}) {
        SCOPED_TRACE(chip);
        bltest::TestProgram plain(chip), linked(chip);
        plain.Add("t.c", src);
        linked.Add("t.c", src);
        for (const char* part : {"time", "ctype", "math", "stdlib", "string"})
            linked.AddLibrary(bltest::BinDir() + "/" + part + "_zare.lib");
        ASSERT_TRUE(plain.Build()) << plain.log();
        ASSERT_TRUE(linked.Build()) << linked.log();
        const std::string a = plain.dir().Read("prog.tsk"), b = linked.dir().Read("prog.tsk");
        // Without this, two files that could not be read would both be empty and pass as equal.
        ASSERT_FALSE(a.empty());
        // Compared inside EXPECT_TRUE so that a difference does not print two binary files into
        // the log.
        EXPECT_TRUE(a == b) << "the task files differ";
        // Equal task files could still hide a library member that was taken and added no bytes;
        // the map would list it.
        EXPECT_EQ(linked.dir().Read("prog.map").find("_zare.lib)"), std::string::npos) << linked.dir().Read("prog.map");
    }
}

// ---- string ----

const char* const kStringOps[] = {"memcpy", "memmove", "memset", "memcmp", "memchr", "strlen", "strcpy", "strncpy", "strcat",
                                  "strncat", "strcmp", "strncmp", "strchr", "strrchr", "strstr", "strspn", "strcspn", "strpbrk"};

// The driver's variables for buffers of `size` bytes.
std::vector<Var> BufferVars(int size, std::vector<Var> more) {
    const std::string n = std::to_string(size);
    // Puts the two buffers in front of the caller's variables. `more` is taken by value, so the
    // caller's own list stays as it was. A size of 13 gives "char a[13];".
    more.insert(more.begin(), {{"a", "char a[" + n + "];"}, {"b", "char b[" + n + "];"}});
    return more;
}

// A pointer result as an offset into a, -1 for NULL.
const char* const kOffset = "int off(void *p)\n{\n    if (p == NULL)\n        return -1;\n    return (int)((char *)p - a);\n}\n";

// The position in this list is the case number, and it has to match kStringOps, the switch in
// HostString and the op of each StringCase; a function added in the middle shifts them all.
// Pointer results go through off because an address on the chip means nothing to the host. memmove
// takes source and target from a, so that they can overlap.
const std::vector<std::string> kStringCases = {
    "    ri = off(memcpy(a + i, b + j, n));\n",   "    ri = off(memmove(a + i, a + j, n));\n",
    "    ri = off(memset(a + i, c, n));\n",       "    ri = memcmp(a + i, b + j, n);\n",
    "    ri = off(memchr(a + i, c, n));\n",       "    ri = (int)strlen(a + i);\n",
    "    ri = off(strcpy(a + i, b + j));\n",      "    ri = off(strncpy(a + i, b + j, n));\n",
    "    ri = off(strcat(a + i, b + j));\n",      "    ri = off(strncat(a + i, b + j, n));\n",
    "    ri = strcmp(a + i, b + j);\n",           "    ri = strncmp(a + i, b + j, n);\n",
    "    ri = off(strchr(a + i, c));\n",          "    ri = off(strrchr(a + i, c));\n",
    "    ri = off(strstr(a + i, b + j));\n",      "    ri = (int)strspn(a + i, b + j);\n",
    "    ri = (int)strcspn(a + i, b + j);\n",     "    ri = off(strpbrk(a + i, b + j));\n",
};

struct StringCase {
    int op;
    std::string a, b;  // the buffers' texts (the rest of each buffer is filled with '#')
    // i is the offset into a where the call starts, j the offset into b, or for memmove into a. n
    // is the length and c the character, left at 0 by the cases whose function takes none.
    int i, j, n, c;
};

// The host's result of a case on its own copies of the buffers.
int HostString(const StringCase& k, char* a, char* b) {
    // Does on the host what off does in the driver, so both sides give the same number; a must
    // point to the start of the buffer, not to a + i.
    auto off = [&](const void* p) { return p == nullptr ? -1 : static_cast<int>(static_cast<const char*>(p) - a); };
    char* x = a + k.i;
    char* y = b + k.j;
    const size_t n = static_cast<size_t>(k.n);
    // The comparing functions give their sign here, and the test reduces the driver's result the
    // same way. The functions that write do so in the caller's buffers, which the test relies on.
    switch (k.op) {
    case 0: return off(std::memcpy(x, y, n));
    case 1: return off(std::memmove(x, a + k.j, n));
    case 2: return off(std::memset(x, k.c, n));
    case 3: return Sign(std::memcmp(x, y, n));
    case 4: return off(std::memchr(x, k.c, n));
    case 5: return static_cast<int>(std::strlen(x));
    case 6: return off(std::strcpy(x, y));
    case 7: return off(std::strncpy(x, y, n));
    case 8: return off(std::strcat(x, y));
    case 9: return off(std::strncat(x, y, n));
    case 10: return Sign(std::strcmp(x, y));
    case 11: return Sign(std::strncmp(x, y, n));
    case 12: return off(std::strchr(x, k.c));
    case 13: return off(std::strrchr(x, k.c));
    case 14: return off(std::strstr(x, y));
    case 15: return static_cast<int>(std::strspn(x, y));
    case 16: return static_cast<int>(std::strcspn(x, y));
    case 17: return off(std::strpbrk(x, y));
    }
    return 0;
}

// Each case runs on the chip first and then on the host with equal buffers, after which the
// results and the whole of buffer a must agree. For the one-bank model, with one case to a
// program, this builds 18 drivers.
TEST_P(CLibrary, StringFunctionsAgreeWithTheHost) {
    const Model& m = GetParam();
    Driver d(m, "#include <string.h>\n#include <stddef.h>\n",
             BufferVars(m.buffer, {{"i", "unsigned char i;"}, {"j", "unsigned char j;"}, {"n", "unsigned int n;"},
                                   {"c", "int c;"}, {"ri", "int ri;"}}),
             kOffset, kStringCases, {"string"});
    std::string why;
    ASSERT_TRUE(d.ok(&why)) << why;
    // Every text fits the smallest buffer with its terminating zero.
    const std::vector<StringCase> cases = {
        {0, "abcdef", "XYZ", 1, 0, 3, 0},        {0, "abc", "", 0, 0, 0, 0},           {0, "abcdefghij", "0123456789", 0, 2, 8, 0},
        {1, "abcdefghij", "", 2, 0, 6, 0},       {1, "abcdefghij", "", 0, 3, 7, 0},    {1, "abcdef", "", 1, 1, 4, 0},
        {1, "abcdef", "", 3, 2, 0, 0},           {2, "abcdef", "", 1, 0, 4, 'Z'},      {2, "abcdef", "", 0, 0, 0, 'Z'},
        {2, "abcdef", "", 2, 0, 3, 0x1FF},       {3, "abcd", "abce", 0, 0, 4, 0},      {3, "abcd", "abce", 0, 0, 3, 0},
        {3, "a\x80", "a\x7F", 0, 0, 2, 0},       {3, "", "x", 0, 0, 0, 0},             {4, "hello", "", 0, 0, 5, 'l'},
        {4, "hello", "", 0, 0, 2, 'l'},          {4, "h\xE9llo", "", 0, 0, 5, 0xE9},   {4, "h\xE9llo", "", 0, 0, 5, -23},
        {5, "", "", 0, 0, 0, 0},                 {5, "hello", "", 0, 0, 0, 0},         {5, "hello", "", 3, 0, 0, 0},
        {6, "old text", "new", 0, 0, 0, 0},      {6, "old text", "", 2, 0, 0, 0},      {7, "abcdefgh", "xy", 1, 0, 5, 0},
        {7, "abcdefgh", "xyz", 0, 0, 2, 0},      {7, "abcdefgh", "xyz", 0, 0, 0, 0},   {8, "ab", "cde", 0, 0, 0, 0},
        {8, "", "cde", 0, 0, 0, 0},              {8, "ab", "", 0, 0, 0, 0},            {9, "ab", "cdefg", 0, 0, 2, 0},
        {9, "ab", "cd", 0, 0, 5, 0},             {9, "ab", "cd", 0, 0, 0, 0},          {10, "abc", "abc", 0, 0, 0, 0},
        {10, "abc", "abd", 0, 0, 0, 0},          {10, "abc", "ab", 0, 0, 0, 0},        {10, "", "", 0, 0, 0, 0},
        {10, "", "a", 0, 0, 0, 0},               {10, "\xC0", "A", 0, 0, 0, 0},        {11, "abcx", "abcy", 0, 0, 3, 0},
        {11, "abcx", "abcy", 0, 0, 4, 0},        {11, "ab", "abc", 0, 0, 9, 0},        {11, "x", "y", 0, 0, 0, 0},
        {12, "hello", "", 0, 0, 0, 'l'},         {12, "hello", "", 0, 0, 0, 'z'},      {12, "hello", "", 0, 0, 0, 0},
        {12, "", "", 0, 0, 0, 'a'},              {13, "hello", "", 0, 0, 0, 'l'},      {13, "hello", "", 0, 0, 0, 0},
        {13, "hello", "", 0, 0, 0, 'q'},         {14, "hello", "ll", 0, 0, 0, 0},      {14, "hello", "", 0, 0, 0, 0},
        {14, "hello", "lo!", 0, 0, 0, 0},        {14, "aaab", "aab", 0, 0, 0, 0},      {14, "", "a", 0, 0, 0, 0},
        {15, "abcabx", "abc", 0, 0, 0, 0},       {15, "abc", "", 0, 0, 0, 0},          {15, "", "ab", 0, 0, 0, 0},
        {16, "abcxyz", "zx", 0, 0, 0, 0},        {16, "abc", "", 0, 0, 0, 0},          {16, "abc", "q", 0, 0, 0, 0},
        {17, "hello", "ol", 0, 0, 0, 0},         {17, "hello", "qz", 0, 0, 0, 0},      {17, "", "a", 0, 0, 0, 0},
    };
    const size_t size = static_cast<size_t>(m.buffer);
    for (const StringCase& k : cases) {
        std::string a(size, '#'), b(size, '#');
        // The length of text + 1 takes the terminating zero along. "abc" in a 13-byte buffer
        // becomes abc, the zero and nine '#'. The filling makes a read past the end or a stray
        // write show up, where zeros could hide it.
        a.replace(0, k.a.size() + 1, k.a.c_str(), k.a.size() + 1);
        b.replace(0, k.b.size() + 1, k.b.c_str(), k.b.size() + 1);
        d.PutBytes("a", a.data(), size);
        d.PutBytes("b", b.data(), size);
        d.Put("i", static_cast<uint64_t>(k.i), 1);
        d.Put("j", static_cast<uint64_t>(k.j), 1);
        d.Put("n", static_cast<uint64_t>(k.n), 2);
        // Goes through uint16_t to match the driver's 2-byte int. -23 becomes 0xFFE9, and its low
        // byte is the 0xE9 that memchr must find, just as for the argument 0xE9.
        d.Put("c", static_cast<uint64_t>(static_cast<uint16_t>(k.c)), 2);
        const std::string what = std::string(kStringOps[k.op]) + " a \"" + k.a + "\" b \"" + k.b + "\" i " +
                                 std::to_string(k.i) + " j " + std::to_string(k.j) + " n " + std::to_string(k.n) +
                                 " c " + std::to_string(k.c);
        ASSERT_TRUE(d.Call(k.op)) << what << ": the driver does not come back";
        // This changes a and b in place. It has to come after the driver's copies were put, and it
        // leaves in a what the library should have produced.
        int want = HostString(k, a.data(), b.data());
        int got = d.Int("ri");
        // Limited to memcmp, strcmp and strncmp: for the others the number itself matters, be it
        // an offset, a length or the -1 for NULL.
        if (k.op == 3 || k.op == 10 || k.op == 11) got = Sign(got);
        EXPECT_EQ(got, want) << what;
        // The whole buffer is compared, not just the string in it. strncpy of "xy" with n 5 to
        // offset 1 must write x, y and three zeros and leave the bytes around them alone.
        EXPECT_EQ(d.GetBytes("a", size), a) << what;
    }
}

// ---- ctype ----

TEST_P(CLibrary, CharacterClassesAgreeWithTheHost) {
    const Model& m = GetParam();
    // The twelve tests are spread over three cases that each set four bits of `classes`; the first
    // case clears it and the next two add to it. Bit k belongs to entry k of the host's table
    // below, so the two orders must stay the same. The fourth case handles the conversions.
    Driver d(m, "#include <ctype.h>\n",
             {{"c", "int c;"}, {"classes", "unsigned int classes;"}, {"lower", "int lower;"}, {"upper", "int upper;"}}, "",
             {"    classes = 0;\n"
              "    if (isalnum(c)) classes |= 1U;\n"
              "    if (isalpha(c)) classes |= 2U;\n"
              "    if (isblank(c)) classes |= 4U;\n"
              "    if (iscntrl(c)) classes |= 8U;\n",
              "    if (isdigit(c)) classes |= 16U;\n"
              "    if (isgraph(c)) classes |= 32U;\n"
              "    if (islower(c)) classes |= 64U;\n"
              "    if (isprint(c)) classes |= 128U;\n",
              "    if (ispunct(c)) classes |= 256U;\n"
              "    if (isspace(c)) classes |= 512U;\n"
              "    if (isupper(c)) classes |= 1024U;\n"
              "    if (isxdigit(c)) classes |= 2048U;\n",
              "    lower = tolower(c);\n"
              "    upper = toupper(c);\n"},
             {"ctype"});
    std::string why;
    ASSERT_TRUE(d.ok(&why)) << why;
    std::vector<int> values;
    // -1 is EOF, which the functions of ctype.h accept beside the values of unsigned char.
    for (int c = -1; c < 256; ++c) values.push_back(c);
    // Outside EOF and unsigned char, host C has no answer: the library gives no class and the
    // value back.
    for (int c : {-32768, -129, -128, -2, 256, 321, 32767}) values.push_back(c);
    for (int c : values) {
        d.Put("c", static_cast<uint16_t>(c), 2);
        d.Put("classes", 0, 2);
        uint64_t classes = 0;
        for (int op = 0; op < 4; ++op) {
            ASSERT_TRUE(d.Call(op)) << c;
            // Put back so that the next case goes on from these bits: the call would otherwise
            // write the pending 0 again, and the next case may sit in another program with its own
            // `classes`. It stops at op 3, whose body does not name `classes`; a program holding
            // that case alone has no such variable to read.
            if (op < 3) d.Put("classes", classes = d.Get("classes", 2), 2);
        }
        unsigned want = 0;
        int lower = c, upper = c;
        // The host's functions are undefined outside this range, so they are not called there, and
        // the defaults above, no class and the value itself, stand as the expected answer.
        if (c >= -1 && c < 256) {
            // In the order of the driver's bits. For 'A' the host sets alnum 1, alpha 2, graph 32,
            // print 128, upper 1024 and xdigit 2048, 3235 in all.
            int (*const fns[])(int) = {isalnum, isalpha, isblank, iscntrl, isdigit, isgraph,
                                       islower, isprint, ispunct, isspace, isupper, isxdigit};
            for (unsigned k = 0; k < 12; ++k)
                if (fns[k](c)) want |= 1u << k;
            lower = std::tolower(c);
            upper = std::toupper(c);
        }
        EXPECT_EQ(classes, want) << "c " << c;
        EXPECT_EQ(d.Int("lower"), lower) << "c " << c;
        EXPECT_EQ(d.Int("upper"), upper) << "c " << c;
    }
}

// ---- stdlib ----

// Texts for the conversions, each short enough for the smallest buffer.
const char* const kNumberTexts[] = {"0", "42", "-42", "+17", "  \t\n99x", "", "-", "x12", "32767", "-32768",
                                   "2147483647", "-2147483648", "99999999999", "-99999999999", "0x1F", "0X1fz", "0x",
                                   "017", "08", "ZZ", "-0x10", "4294967295", "4294967296", "-1", " +0x"};

// The floating-point and calendar functions do not fit QX48C10 beside their driver: the one-bank
// model runs them on QX48R30, the model's code being the same.
const Model kWideModels[] = {
    {"srsc", "QX48R30", 32, 100},
    {"mrsc", "QX48R30", 32, 100},
    {"zare", "QX48R30", 32, 100},
    {"zare", "QX66X50", 32, 100},
};
// A separate type from CLibrary because a GoogleTest fixture is instantiated as a whole: its tests
// run on kWideModels and not on the small chip.
class CWideLibrary : public ::testing::TestWithParam<Model> {};


// The C standard's example generator, which rand follows.
struct HostRand {
    // The state a program starts with when it has not called srand.
    uint32_t next = 1;
    int operator()() {
        // The arithmetic is unsigned, so it wraps at 32 bits by definition. From state 1 the next
        // state is 1103527590, and its bits 16 to 30 give 16838 as the first number.
        next = next * 1103515245u + 12345u;
        return static_cast<int>((next >> 16) & 0x7FFF);
    }
};

TEST_P(CLibrary, StdlibFunctionsAgreeWithTheHost) {
    const Model& m = GetParam();
    // Case 6 seeds when `seed` is not zero and then draws five numbers.
    Driver d(m, "#include <stdlib.h>\n",
             BufferVars(m.buffer, {{"iv", "int iv;"}, {"iw", "int iw;"}, {"lv", "long lv;"}, {"lw", "long lw;"}, {"ri", "int ri;"},
                                   {"rj", "int rj;"}, {"rl", "long rl;"}, {"rk", "long rk;"}, {"reseed", "unsigned char reseed;"}, {"draws", "int draws[5];"}}),
             "",
             {"    ri = abs(iv);\n",
              "    rl = labs(lv);\n",
              "    div_t q;\n    q = div(iv, iw);\n    ri = q.quot;\n    rj = q.rem;\n",
              "    ldiv_t q;\n    q = ldiv(lv, lw);\n    rl = q.quot;\n    rk = q.rem;\n",
              "    ri = atoi(a);\n",
              "    rl = atol(a);\n",
              "    unsigned char k;\n    if (reseed)\n        srand((unsigned int)iv);\n"
              "    for (k = 0; k < 5; k++)\n        draws[k] = rand();\n"},
             {"stdlib"});
    std::string why;
    ASSERT_TRUE(d.ok(&why)) << why;
    const int16_t ints[] = {0, 1, -1, 7, -7, 127, -128, 255, 32767, -32767, INT16_MIN};
    for (int16_t v : ints) {
        d.Put("iv", static_cast<uint16_t>(v), 2);
        ASSERT_TRUE(d.Call(0));
        // Negated in 32 bits and then narrowed, so that INT16_MIN has a defined expectation: 32768
        // narrows back to -32768, and abs must return that.
        EXPECT_EQ(d.Int("ri"), static_cast<int16_t>(v < 0 ? -static_cast<int32_t>(v) : v)) << "abs " << v;
    }
    const int32_t longs[] = {0, 1, -1, 70000, -70000, INT32_MAX, -INT32_MAX, INT32_MIN};
    for (int32_t v : longs) {
        d.Put("lv", static_cast<uint32_t>(v), 4);
        ASSERT_TRUE(d.Call(1));
        // Subtracting from 0u avoids the signed overflow that negating INT32_MIN would be on the
        // host; the result is INT32_MIN again.
        EXPECT_EQ(d.Long("rl"), static_cast<int32_t>(v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v)))
            << "labs " << v;
    }
    const int16_t dens[] = {1, -1, 3, -3, 7, 32767, INT16_MIN};
    // INT16_MIN is left out of the numerators, because divided by -1 it gives 32768, which no
    // 16-bit quotient can hold. Zero is not among the divisors.
    for (int16_t num : {0, 7, -7, 100, -100, 32767, -32767}) {
        for (int16_t den : dens) {
            d.Put("iv", static_cast<uint16_t>(num), 2);
            d.Put("iw", static_cast<uint16_t>(den), 2);
            ASSERT_TRUE(d.Call(2));
            std::div_t want = std::div(num, den);
            EXPECT_EQ(d.Int("ri"), want.quot) << "div " << num << " " << den;
            EXPECT_EQ(d.Int("rj"), want.rem) << "div " << num << " " << den;
        }
    }
    // INT32_MIN is left out here as well: divided by -1 it would overflow in the host's own
    // expression below. C++ rounds toward zero, so -7 / 3 expects -2 with remainder -1.
    for (int32_t num : {0, 7, -7, 1000000, -1000000, INT32_MAX, -INT32_MAX}) {
        for (int32_t den : {1, -1, 3, -3, 1000, -65536, INT32_MAX}) {
            d.Put("lv", static_cast<uint32_t>(num), 4);
            d.Put("lw", static_cast<uint32_t>(den), 4);
            ASSERT_TRUE(d.Call(3));
            EXPECT_EQ(d.Long("rl"), num / den) << "ldiv " << num << " " << den;
            EXPECT_EQ(d.Long("rk"), num % den) << "ldiv " << num << " " << den;
        }
    }
    for (const char* t : kNumberTexts) {
        // Filled with zeros, so the text is terminated wherever it ends, provided it is shorter
        // than the buffer, as the next line demands.
        std::string a(static_cast<size_t>(m.buffer), '\0');
        ASSERT_LT(std::strlen(t), a.size()) << t;
        std::memcpy(a.data(), t, std::strlen(t));
        d.PutBytes("a", a.data(), a.size());
        // Read in 64 bits to find out whether the text fits the target's type. C leaves atoi and
        // atol undefined for a value out of range, so "2147483647" is tried with atol but not with
        // atoi, and "99999999999" with neither.
        const int64_t whole = std::strtoll(t, nullptr, 10);
        if (whole >= INT16_MIN && whole <= INT16_MAX) {
            ASSERT_TRUE(d.Call(4));
            EXPECT_EQ(d.Int("ri"), std::atoi(t)) << "atoi \"" << t << "\"";
        }
        if (whole >= INT32_MIN && whole <= INT32_MAX) {
            ASSERT_TRUE(d.Call(5));
            EXPECT_EQ(d.Long("rl"), static_cast<int32_t>(whole)) << "atol \"" << t << "\"";
        }
    }
    // rand before any srand runs as after srand(1); then seeds of 0, 12345 and 65535.
    auto draws = [&](HostRand h, const std::string& what) {
        // Five 2-byte numbers, low byte first.
        const std::string got = d.GetBytes("draws", 10);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(static_cast<int>(static_cast<uint8_t>(got[2 * k]) | static_cast<uint8_t>(got[2 * k + 1]) << 8), h())
                << what << " draw " << k;
    };
    // This has to be the first call of case 6 in the test. The generator's state lives on in the
    // loaded program, so after a seeded run the unseeded start can no longer be seen.
    d.Put("reseed", 0, 1);
    ASSERT_TRUE(d.Call(6));
    draws(HostRand{}, "rand without srand");
    for (uint16_t seed : {0, 12345, 65535}) {
        d.Put("iv", seed, 2);
        d.Put("reseed", 1, 1);
        ASSERT_TRUE(d.Call(6));
        HostRand h;
        // The seed is taken as unsigned: 65535 starts the state at 0x0000FFFF. An implementation
        // that widened it with its sign would start at 0xFFFFFFFF and draw other numbers.
        h.next = seed;
        draws(h, "rand after srand(" + std::to_string(seed) + ")");
    }
}

// strtol and strtoul take more data memory than QX48C10 has beside their driver.
TEST_P(CWideLibrary, StrtolAndStrtoulAgreeWithTheHost) {
    const Model& m = GetParam();
    Driver d(m, "#include <stdlib.h>\n",
             BufferVars(m.buffer, {{"iv", "int iv;"}, {"ri", "int ri;"}, {"rl", "long rl;"}, {"e", "char *e;"}}), "",
             {"    rl = strtol(a, &e, iv);\n    ri = (int)(e - a);\n", "    rl = (long)strtoul(a, &e, iv);\n    ri = (int)(e - a);\n"},
             {"stdlib"});
    std::string why;
    ASSERT_TRUE(d.ok(&why)) << why;
    for (const char* t : kNumberTexts) {
        std::string a(static_cast<size_t>(m.buffer), '\0');
        std::memcpy(a.data(), t, std::strlen(t));
        d.PutBytes("a", a.data(), a.size());
        // 0 lets the prefix choose the base, 2 and 36 are the ends of the valid range, and 1 and
        // 37 lie just outside it.
        for (int base : {0, 2, 8, 10, 16, 36, 1, 37}) {
            d.Put("iv", static_cast<uint16_t>(base), 2);
            // An unknown base reads nothing (the host's C leaves the end alone then).
            const bool known = base != 1 && base <= 36;
            char* end = const_cast<char*>(t);
            // The host's long is 64 bits: its results are clamped to 32 bits as the library's are.
            long long hv = std::strtoll(t, &end, base);
            // "4294967296" in base 10 becomes 2147483647 and "-99999999999" becomes -2147483648,
            // the values strtol gives on overflow of a 32-bit long.
            if (hv > INT32_MAX) hv = INT32_MAX;
            if (hv < INT32_MIN) hv = INT32_MIN;
            ASSERT_TRUE(d.Call(0));
            EXPECT_EQ(d.Long("rl"), hv) << "strtol \"" << t << "\" base " << base;
            // The end pointer is compared as the number of characters read. It is 0 when there was
            // nothing to convert, as for "-" or, in base 10, "x12".
            EXPECT_EQ(d.Int("ri"), known ? end - t : 0) << "strtol end \"" << t << "\" base " << base;
            end = const_cast<char*>(t);
            const unsigned long long uv = std::strtoull(t, &end, base);
            // Looking anywhere in the text is enough, because in these texts a minus sign stands
            // only at the front.
            const bool negative = std::strchr(t, '-') != nullptr;
            const unsigned long long mag = negative ? 0ull - uv : uv;
            // strtoul negates after reading, and the host does so in 64 bits, so the range check
            // has to be made on the magnitude. "-1" comes as 2^64 - 1, has the magnitude 1 and
            // expects 0xFFFFFFFF. "-99999999999" has a magnitude beyond 32 bits and expects
            // UINT32_MAX, not a negated value.
            const uint32_t want =
                mag > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(negative ? 0u - static_cast<uint32_t>(mag) : mag);
            ASSERT_TRUE(d.Call(1));
            EXPECT_EQ(static_cast<uint32_t>(d.Long("rl")), want) << "strtoul \"" << t << "\" base " << base;
            EXPECT_EQ(d.Int("ri"), known ? end - t : 0) << "strtoul end \"" << t << "\" base " << base;
        }
    }
}

// ---- time ----

TEST_P(CWideLibrary, TimeFunctionsAgreeWithTheHost) {
    const Model& m = GetParam();
    // The first case copies the structure gmtime points to into the driver's own tm, where the
    // test can find it by name. The last sets t to 5 first, so that a time that did not store
    // through its pointer would be noticed.
    Driver d(m, "#include <time.h>\n",
             {{"t", "time_t t;"}, {"t0", "time_t t0;"}, {"rl", "time_t rl;"}, {"tm", "struct tm tm;"}, {"rf", "float rf;"}}, "",
             {"    tm = *gmtime(&t);\n", "    rl = mktime(&tm);\n", "    rf = difftime(t, t0);\n", "    t = 5;\n    rl = time(&t);\n"},
             {"time"});
    std::string why;
    ASSERT_TRUE(d.ok(&why)) << why;
    auto fields = [&](const std::tm& want, const std::string& what) {
        // 18 bytes are the nine 2-byte ints of struct tm, read in the order seconds, minutes,
        // hours, day, month, year, weekday, day of the year and daylight-saving flag. The flag is
        // expected to be 0.
        std::string bytes = d.GetBytes("tm", 18);
        auto f = [&](int k) { return static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * k]) | static_cast<uint8_t>(bytes[2 * k + 1]) << 8); };
        EXPECT_EQ(f(0), want.tm_sec) << what;
        EXPECT_EQ(f(1), want.tm_min) << what;
        EXPECT_EQ(f(2), want.tm_hour) << what;
        EXPECT_EQ(f(3), want.tm_mday) << what;
        EXPECT_EQ(f(4), want.tm_mon) << what;
        EXPECT_EQ(f(5), want.tm_year) << what;
        EXPECT_EQ(f(6), want.tm_wday) << what;
        EXPECT_EQ(f(7), want.tm_yday) << what;
        EXPECT_EQ(f(8), 0) << what;
    };
    // The values sit on both sides of a minute's and a day's end, before and after 1970, on leap
    // days including that of 2000, and at both ends of the 32-bit range. -1 must become 23:59:59
    // on 31 December 1969, which a division rounding toward zero would get wrong.
    const int32_t times[] = {0, 1, 59, 86399, 86400, -1, -86400, -86401, 68169600 /* 1972-02-29 */, 951782400 /* 2000-02-29 */,
                             951868800, 978307199, 1234567890, 1709164800 /* 2024-02-29 */, 1735689599, INT32_MAX, INT32_MIN, -2000000000};
    for (int32_t v : times) {
        d.Put("t", static_cast<uint32_t>(v), 4);
        ASSERT_TRUE(d.Call(0)) << v;
        const std::time_t hv = v;
        std::tm want{};
        gmtime_r(&hv, &want);
        fields(want, "gmtime " + std::to_string(v));
        // The broken-down time back to the count, and with fields outside their ranges.
        const std::string tm = d.GetBytes("tm", 18);
        // Needed although the bytes come from the driver itself: a tm put for an earlier time is
        // still pending and would be written over the fresh one at the next call. It also carries
        // the structure over if mktime's case were in another program.
        d.PutBytes("tm", tm.data(), tm.size());
        ASSERT_TRUE(d.Call(1)) << v;
        EXPECT_EQ(d.Long("rl"), v) << "mktime of gmtime " << v;
    }
    struct Broken {
        int sec, min, hour, mday, mon, year;
    };
    // Fields outside their ranges must carry into the next larger one. 61 seconds at 23:59 on 31
    // December 1999 is 00:00:01 on 1 January 2000, day 0 is the last day of the month before,
    // month 14 of 2020 is March 2021, and month -25 counted from 2010 is December 2007.
    const Broken odd[] = {{0, 0, 0, 1, 0, 70},       {61, 59, 23, 31, 11, 99}, {0, 0, 0, 0, 0, 100}, {-1, 0, 0, 1, 0, 70},
                          {0, 0, 0, 1, 14, 120},     {0, 0, 0, 1, -1, 120},    {0, 0, 0, 366, 0, 104}, {0, 90, 25, 29, 1, 124},
                          {0, 0, 0, 1, 0, 2},        {0, 0, 0, 1, -25, 110}};
    for (const Broken& b : odd) {
        uint8_t bytes[18] = {};
        // The last three are a wrong weekday, a wrong day of the year and a set daylight-saving
        // flag. mktime has to work out the first two afresh, and `fields` expects the flag back as
        // 0.
        const int vals[] = {b.sec, b.min, b.hour, b.mday, b.mon, b.year, 9, 9, 1};
        for (int k = 0; k < 9; ++k) {
            bytes[2 * k] = static_cast<uint8_t>(vals[k]);
            bytes[2 * k + 1] = static_cast<uint8_t>(static_cast<uint16_t>(vals[k]) >> 8);
        }
        d.PutBytes("tm", bytes, sizeof bytes);
        ASSERT_TRUE(d.Call(1));
        std::tm in{};
        in.tm_sec = b.sec;
        in.tm_min = b.min;
        in.tm_hour = b.hour;
        in.tm_mday = b.mday;
        in.tm_mon = b.mon;
        in.tm_year = b.year;
        // timegm reads the fields as UTC and also brings them into range in place, which is why
        // `in` can serve below as the expected structure.
        const std::time_t hv = timegm(&in);
        const std::string what = "mktime " + std::to_string(b.year) + "-" + std::to_string(b.mon) + "-" + std::to_string(b.mday);
        EXPECT_EQ(d.Long("rl"), static_cast<int32_t>(hv)) << what;
        fields(in, what);
    }
    // 1000000001 and 1000000000 round to the same float, as floats are 64 apart there, so a
    // difftime that converted before subtracting would give 0 instead of 1. INT32_MAX with
    // INT32_MIN overflows a signed 32-bit subtraction.
    const int32_t pairs[][2] = {{10, 3}, {3, 10}, {1000000001, 1000000000}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}, {-5, 5}, {0, 0}};
    for (const auto& p : pairs) {
        d.Put("t", static_cast<uint32_t>(p[0]), 4);
        d.Put("t0", static_cast<uint32_t>(p[1]), 4);
        ASSERT_TRUE(d.Call(2));
        EXPECT_EQ(d.Float("rf"), static_cast<float>(std::difftime(p[0], p[1]))) << "difftime " << p[0] << " " << p[1];
    }
    ASSERT_TRUE(d.Call(3));
    // The library's own time has no clock to read and says so with -1, both as its result and
    // through the pointer, where it replaces the 5.
    EXPECT_EQ(d.Long("rl"), -1);
    EXPECT_EQ(d.Long("t"), -1);
}

// A program that keeps a clock gives its own time(), which the link takes in place of the
// library's, beside the library's other calendar functions.
TEST(CTime, AProgramsOwnTimeReplacesTheLibrarys) {
    bltest::TestProgram prog("QX48R30");
    // now is 3 days and 5 hours after the start of 1970, hence day 4 of the month and hour 5 from
    // the library's gmtime. r[2] and r[3] check that time returns the program's own value and
    // stores it, which the library's time would fail with -1.
    prog.Add("t.c", "#include <time.h>\nunsigned char r[4] @ 0x60;\nunsigned char done @ 0x7F;\ntime_t now;\n"
                    "time_t time(time_t *t)\n{\n    if (t != NULL)\n        *t = now;\n    return now;\n}\n"
                    "void main(void)\n{\n    time_t t;\n    struct tm *tp;\n    now = 86400L * 3 + 3600L * 5;\n"
                    "    tp = gmtime(&now);\n    r[0] = (unsigned char)tp->tm_mday;\n    r[1] = (unsigned char)tp->tm_hour;\n"
                    "    r[2] = time(&t) == now;\n    r[3] = t == now;\n    done = 0xA5;\n    for (;;)\n        ;\n}\n");
    prog.AddLibrary(bltest::BinDir() + "/time_zare.lib");
    ASSERT_TRUE(prog.Build()) << prog.log();
    bltest::SimRun run("QX48R30", prog.task());
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(bltest::RunUntilByte(run, 0x7F, 0xA5));
    EXPECT_EQ(run.Ram(0x60), 4);
    EXPECT_EQ(run.Ram(0x61), 5);
    EXPECT_EQ(run.Ram(0x62), 1);
    EXPECT_EQ(run.Ram(0x63), 1);
}

// ---- math ----

// The distance in units of the last place between two finite values of one sign, the number of
// representable values between them.
int64_t Ulps(float a, float b) {
    // Turns the bit pattern into a number that rises by one from each float to the next, with
    // negative values mirrored below zero and both zeros at 0. 1.0f is 0x3F800000 and its upper
    // neighbour 0x3F800001, so they are 1 apart. 64 bits hold the unsigned pattern and the
    // difference without overflow.
    auto key = [](float f) {
        int64_t u = Bits(f);
        return u & 0x80000000 ? -(u & 0x7FFFFFFF) : u;
    };
    return std::llabs(key(a) - key(b));
}

// The host's result with what the library has not: subnormal results are a zero of the sign.
float Flushed(float f) { return std::fpclassify(f) == FP_SUBNORMAL ? std::copysign(0.0f, f) : f; }

// Whether the library's result is close enough to the host's: not-a-number for not-a-number, an
// infinity or a zero for the same, else within `ulps` units of the last place, or within `abs`
// of it (a result near zero whose argument is not).
bool Close(float got, float want, int ulps, float abs = 0) {
    // Only the host's value is flushed: a subnormal from the library is not excused.
    want = Flushed(want);
    if (std::isnan(want)) return std::isnan(got);
    if (std::isinf(want) || std::isinf(got)) return got == want;
    // Counting units makes no sense at zero, since the smallest normal number is 0x00800000, over
    // 8 million steps away. Just the absolute bound counts here; with the default of 0 the two
    // must be equal, and the sign of a zero is not looked at.
    if (want == 0 || got == 0) return std::fabs(got - want) <= abs;
    if (std::fabs(got - want) <= abs) return true;
    return (got < 0) == (want < 0) && Ulps(got, want) <= ulps;
}

TEST_P(CWideLibrary, MathFunctionsAgreeWithTheHost) {
    const Model& m = GetParam();
    // Four functions to a driver: all of them together outgrow program bank 0.
    Driver d(m, "#include <math.h>\n",
             {{"x", "float x;"}, {"y", "float y;"}, {"iv", "int iv;"}, {"rf", "float rf;"}, {"rg", "float rg;"}, {"ri", "int ri;"}}, "",
             {"    rf = fabs(x);\n",
              "    rf = floor(x);\n",
              "    rf = ceil(x);\n",
              "    rf = fmod(x, y);\n",
              "    rf = sqrt(x);\n",
              "    rf = sin(x);\n",
              "    rf = cos(x);\n",
              "    rf = tan(x);\n",
              "    rf = asin(x);\n",
              "    rf = acos(x);\n",
              "    rf = atan(x);\n",
              "    rf = atan2(x, y);\n",
              "    rf = exp(x);\n",
              "    rf = log(x);\n",
              "    rf = log10(x);\n",
              "    rf = pow(x, y);\n",
              "    rf = frexp(x, &ri);\n",
              "    rf = ldexp(x, iv);\n",
              "    rf = modf(x, &rg);\n"},
             {"math"}, 4);
    std::string why;
    ASSERT_TRUE(d.ok(&why)) << why;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Sets all three inputs each time, used or not, so none is left over from an earlier call. The
    // check is an EXPECT because an ASSERT can only stand in a function that returns void.
    auto call = [&](int op, float x, float y = 0, int iv = 0) {
        d.PutFloat("x", x);
        d.PutFloat("y", y);
        d.Put("iv", static_cast<uint16_t>(iv), 2);
        EXPECT_TRUE(d.Call(op)) << op << " " << x;
        return d.Float("rf");
    };
    // The exact functions, bit for bit (a zero's sign included).
    const float exact[] = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -1.5f, 2.5f, -2.75f, 123456.7f, -8388607.5f, 8388608.0f,
                           1e30f, -3.4e38f, 1.17549435e-38f, inf, -inf, nan};
    for (float x : exact) {
        // Not-a-number has many patterns, so any of them will do; otherwise the bits must match.
        auto same = [](float got, float want) { return std::isnan(want) ? std::isnan(got) : Bits(got) == Bits(want); };
        EXPECT_TRUE(same(call(0, x), std::fabs(x))) << "fabs " << x;
        EXPECT_TRUE(same(call(1, x), std::floor(x))) << "floor " << x << " gives " << d.Float("rf");
        EXPECT_TRUE(same(call(2, x), std::ceil(x))) << "ceil " << x << " gives " << d.Float("rf");
        float ip;
        const float frac = std::modf(x, &ip);
        // && evaluates from left to right, so rg is read after the call that sets it.
        EXPECT_TRUE(same(call(18, x), frac) && same(d.Float("rg"), ip)) << "modf " << x << " gives " << d.Float("rf") << " "
                                                                       << d.Float("rg");
        int e = 0;
        const float mant = std::frexp(x, &e);
        EXPECT_TRUE(same(call(16, x), mant)) << "frexp " << x;
        // For an infinity or a not-a-number C does not say what exponent frexp stores, so it is
        // not compared.
        if (std::isfinite(x)) {
            EXPECT_EQ(d.Int("ri"), e) << "frexp exponent " << x;
        }
        // The last two are the ends of the 16-bit int. 0.5 with -126 gives 2^-127, which is
        // subnormal, so the library is expected to return zero; -0.5 likewise gives a negative
        // zero.
        for (int k : {0, 1, -1, 10, -10, 127, -126, 300, -300, 32767, -32768}) {
            EXPECT_TRUE(same(call(17, x, 0, k), Flushed(std::ldexp(x, k)))) << "ldexp " << x << " " << k << " gives "
                                                                            << d.Float("rf");
        }
        for (float y : {1.0f, -3.0f, 0.75f, 1e-3f, 1e30f, 0.0f, inf}) {
            EXPECT_TRUE(same(call(3, x, y), Flushed(std::fmod(x, y)))) << "fmod " << x << " " << y;
        }
    }
    // The rest within a few units of the last place of the host's single-precision result.
    struct Range {
        // One function to check: its case number, the host's single-precision counterpart, and the
        // two limits handed to Close. An abs of 0 leaves the units of the last place as the sole
        // measure.
        int op;
        const char* name;
        float (*host)(float);
        std::vector<float> args;
        int ulps;
        float abs;
    };
    // The absolute bound of 2e-7 is for results near zero from arguments that are not.
    // sin(3.1415927f) is about -8.7e-8, where floats are some 7e-15 apart, so a tiny error in
    // reducing the argument would count as millions of units. log near 1 has the same trouble.
    const std::vector<Range> ranges = {
        {4, "sqrt", ::sqrtf, {0.0f, 1.0f, 2.0f, 0.25f, 1e-30f, 3e38f, 12345.678f, 1.17549435e-38f, -1.0f, inf, nan}, 1, 0},
        {5, "sin", ::sinf, {0.0f, 0.1f, -0.5f, 1.0f, 1.5707964f, 3.1415927f, -3.0f, 10.0f, -100.0f, 1000.5f, 30000.0f, inf, nan}, 4, 2e-7f},
        {6, "cos", ::cosf, {0.0f, 0.1f, -0.5f, 1.0f, 1.5707964f, 3.1415927f, -3.0f, 10.0f, -100.0f, 1000.5f, 30000.0f, inf, nan}, 4, 2e-7f},
        {7, "tan", ::tanf, {0.0f, 0.1f, -0.5f, 1.0f, 1.5f, -1.5f, 3.0f, 10.0f, -100.0f}, 8, 2e-7f},
        {8, "asin", ::asinf, {0.0f, 0.1f, -0.5f, 0.9f, 0.9999f, 1.0f, -1.0f, 1.0001f, nan}, 4, 0},
        {9, "acos", ::acosf, {0.0f, 0.1f, -0.5f, 0.9f, 0.9999f, 1.0f, -1.0f, -0.9999f, 2.0f, nan}, 4, 0},
        {10, "atan", ::atanf, {0.0f, 0.1f, -0.25f, 0.3f, 0.5f, -1.0f, 2.0f, -10.0f, 1e6f, 1e30f, -inf, inf, nan}, 4, 0},
        {12, "exp", ::expf, {0.0f, 1.0f, -1.0f, 0.5f, 10.0f, -10.0f, 88.0f, 88.8f, -87.0f, -90.0f, -200.0f, 1e30f, inf, -inf, nan}, 4, 0},
        {13, "log", ::logf, {1.0f, 2.0f, 0.5f, 10.0f, 1e-30f, 3e38f, 1.0001f, 0.9999f, 0.0f, -1.0f, inf, nan}, 4, 2e-7f},
        {14, "log10", ::log10f, {1.0f, 10.0f, 1000.0f, 0.001f, 2.0f, 3e38f, 1.17549435e-38f, 0.0f, -5.0f}, 4, 2e-7f},
    };
    for (const Range& r : ranges) {
        for (float x : r.args) {
            const float got = call(r.op, x);
            EXPECT_TRUE(Close(got, r.host(x), r.ulps, r.abs)) << r.name << " " << x << " gives " << got << ", host " << r.host(x);
        }
    }
    // The first number is y and the second x in atan2's usual terms; the pairs cover the four
    // quadrants, the axes and a large ratio.
    const float pairs[][2] = {{1, 1},   {1, -1},  {-1, 1},  {-1, -1}, {0, 1},    {0, -1},  {1, 0},   {-1, 0},  {3, 4},
                              {-3, 4},  {1e30f, 1e-30f}, {-2, -1e-3f}};
    for (const auto& p : pairs) {
        const float got = call(11, p[0], p[1]);
        EXPECT_TRUE(Close(got, std::atan2(p[0], p[1]), 4)) << "atan2 " << p[0] << " " << p[1] << " gives " << got;
    }
    // Beside ordinary powers these take the special results: overflow to infinity (10^39),
    // underflow to zero (0.5^200), not-a-number for -8 to a fraction, infinity for 0^-1, and 1 for
    // both 1^nan and nan^0. -1 to 1e9 is 1, as that exponent is even.
    const float powers[][2] = {{2, 10},  {2, -3},   {-2, 3},   {-2, 4},   {10, 38},  {10, 39},   {0.5f, 200},  {2, 0.5f},
                               {9, 0.5f}, {-8, 1.0f / 3}, {0, 2},    {0, -1},   {1, nan},  {nan, 0},   {3, 1e6f},    {-1, 1e9f},
                               {1.0001f, 10000}, {7, 2.5f}, {100, -0.25f}};
    for (const auto& p : powers) {
        const float got = call(15, p[0], p[1]);
        // The bound is wider than for the other functions because an error in the logarithm is
        // multiplied by the exponent before it reaches the result.
        EXPECT_TRUE(Close(got, std::pow(p[0], p[1]), 16)) << "pow " << p[0] << " " << p[1] << " gives " << got << ", host "
                                                          << std::pow(p[0], p[1]);
    }
}

// Runs each CLibrary test once per row, named by ModelName after the test, for example
// StringFunctionsAgreeWithTheHost/zare_QX48R30. Without an instantiation a TEST_P does not run.
INSTANTIATE_TEST_SUITE_P(Models, CLibrary, ::testing::ValuesIn(kModels), ModelName);
INSTANTIATE_TEST_SUITE_P(Models, CWideLibrary, ::testing::ValuesIn(kWideModels), ModelName);

} // namespace
