/*
 * Builds small programs with the suite's own tools, runs them in the simulator and checks what
 * they leave in memory. A program's sources are gathered in a temporary folder, then compiled or
 * assembled and linked twice over, and the two task files must match byte for byte. The
 * result-case runner sits on top: it writes one C program out of many small cases, builds it, runs
 * it until a marker byte appears and reads each result back from its fixed address. A failed tool
 * run leaves its command text and output in the log, which the test prints.
 */
#include "testing/program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/process.h"
#include "testing/toolrun.h"

namespace bltest {

TestProgram::TestProgram(std::string chip, std::string compiler) : chip_(std::move(chip)), compiler_(std::move(compiler)) {}

// The order of the calls is the order of the objects on the linker's command line. The name is
// used unquoted for the assembler, and its extension decides which tool gets the file.
void TestProgram::Add(const std::string& name, const std::string& text) {
    dir_.Write(name, text);
    sources_.push_back(name);
}

// Only a tool that exits by itself with status 0 counts as a success; a timeout or a signal fails
// even if the exit code reads 0. The output is kept before that check, so it belongs to the latest
// tool whatever its outcome.
bool TestProgram::Step(const std::string& what, const std::string& program, const std::string& text) {
    // The same text goes into the argument list and into the options, which hand the raw command
    // line on to the tool.
    plat::RunResult r = plat::Run(plat::CommandTextArgv(BinDir() + "/" + program, text), ToolOptions(dir_.path(), text));
    lastOutput_ = r.output;
    if (r.outcome == plat::RunOutcome::Exited && r.exitCode == 0) return true;
    log_ += what + " failed (" + program + " " + text + ", exit " + std::to_string(r.exitCode) + "): " + r.error + "\n" +
            r.output + r.errorOutput;
    return false;
}

bool TestProgram::Build() {
    log_.clear();
    linkOutput_.clear();
    // Each C source is compiled twice, without and with debug information (/Z), and each set of
    // objects is linked: the debug records must not move a byte of code or data.
    std::string objects[2];
    for (const std::string& src : sources_) {
        const std::string base = src.substr(0, src.rfind('.'));
        // Only a lower-case .c goes to the compiler; any other name is assembled.
        const bool c = src.size() > 2 && src.compare(src.size() - 2, 2, ".c") == 0;
        if (!c) {
            if (!Step("assembling " + src, "mnemox", "/nologo /chip=" + chip_ + " " + src + ", " + base + ".obj")) return false;
            // An assembled source has one object, which goes into both lists. The lists grow as
            // quoted names joined by plus signs: "a.obj"+"b.obj".
            for (std::string& list : objects) list += (list.empty() ? "\"" : "+\"") + base + ".obj\"";
            continue;
        }
        for (int debug = 0; debug < 2; ++debug) {
            // The suffix keeps the second object and listing from overwriting the first: t.c gives
            // t.obj and t_z.obj.
            const std::string out = debug ? base + "_z" : base;
            if (!Step("compiling " + src + (debug ? " with /Z" : ""), compiler_,
                      std::string("/NOLOGO ") + (debug ? "/Z " : "") + "/CHIP=" + chip_ + " \"" + src + "\" \"" + out +
                          ".obj\" \"" + out + ".lst\""))
                return false;
            objects[debug] += (objects[debug].empty() ? "\"" : "+\"") + out + ".obj\"";
        }
    }
    std::string libraries = "\"" + RuntimeLibrary() + "\"";
    for (const std::string& lib : libraries_) libraries += "+\"" + lib + "\"";
    for (int debug = 0; debug < 2; ++debug) {
        const std::string name = debug ? "prog_z" : "prog";
        if (!Step(std::string("linking") + (debug ? " the /Z objects" : ""), "binder",
                  "/MCU=" + chip_ + " " + linkOptions_ + " /MAP " + objects[debug] + ", \"" + name + ".tsk\", \"" + name + ".map\", \"" + name +
                      ".dbg\", " + libraries))
            return false;
        // Callers see the messages of the link without debug information; the second link would
        // otherwise replace them.
        if (!debug) linkOutput_ = lastOutput_;
    }
    const std::string plain = dir_.Read("prog.tsk"), debug = dir_.Read("prog_z.tsk");
    if (plain != debug) {
        size_t at = 0;
        while (at < plain.size() && at < debug.size() && plain[at] == debug[at]) ++at;
        log_ += "the task file of the objects compiled with /Z differs from the one without, from byte " + std::to_string(at) +
                " (sizes " + std::to_string(plain.size()) + " and " + std::to_string(debug.size()) + "); maps:\n" +
                dir_.Read("prog.map") + "\n" + dir_.Read("prog_z.map");
        return false;
    }
    return true;
}

std::string RuntimeLibrary() { return BinDir() + "/MATH6.LIB"; }

// Takes the first map line made of exactly two words, a hexadecimal address ending in h and the
// symbol. For "0120h main" the conversion stops at the h and gives 0x120. Lines with a third word
// are passed over, and -1 means that no line matched.
long MapSymbolAddress(const std::string& map, const std::string& name) {
    std::istringstream in(map);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string address, symbol, more;
        if (words >> address >> symbol && !(words >> more) && symbol == name && address.size() > 1 && address.back() == 'h')
            return std::strtol(address.c_str(), nullptr, 16);
    }
    return -1;
}

// Runs in slices and looks at the byte between them, so the program may go on for up to a slice
// after writing it, and a limit of 3000 cycles really runs 4000. The byte must therefore keep its
// value once written.
bool RunUntilByte(SimRun& run, uint32_t address, uint8_t value, uint64_t maxCycles) {
    constexpr uint64_t kSlice = 2000;
    // A second copy of the program goes the same way by single steps. It starts from reset, so the
    // first comparison also covers whatever the caller's run has done already.
    SimRun stepped(run.chipName(), run.taskFile());
    const std::vector<uint32_t> data = stepped.ok() ? DataAddresses(stepped.core()) : std::vector<uint32_t>{};
    bool compare = stepped.ok() && StepAlong(stepped.core(), run.core(), data);
    if (!stepped.ok()) ADD_FAILURE() << "the program cannot be loaded again to run by steps: " << stepped.error();
    for (uint64_t done = 0; done < maxCycles; done += kSlice) {
        if (run.Ram(address) == value) return true;
        const simcore::StopReason r = run.RunFor(kSlice);
        // Comparing stops for good after the first difference or once the run is past the stepped
        // range; the run itself goes on either way.
        if (compare && run.core().cycles() <= kSteppedCycles) compare = StepAlong(stepped.core(), run.core(), data);
        if (r == simcore::StopReason::BadInstruction) return false;
    }
    // The loop tests before each slice, so the last slice needs this look of its own.
    return run.Ram(address) == value;
}

namespace {

// A C constant of at least two hexadecimal digits: 0x7F.
std::string CHex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
}

} // namespace

// Each case assigns to r, which becomes a global of its own at a fixed address. The cases are
// shared out over functions t0, t1 and so on, casesPerFunction to each, which must not be zero.
// The assertions leave only this function, so a caller that has more to do must check for a
// failure itself.
void RunResultCases(const ResultLayout& layout, const std::string& globals, const std::string& locals,
                    const std::vector<ResultCase>& cases) {
    std::string src = globals, calls;
    std::vector<uint32_t> at;
    uint32_t next = layout.results;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Results lie back to back: sizes 1, 2 and 4 from 0x40 on land at 0x40, 0x41 and 0x43.
        at.push_back(next);
        src += cases[i].type + " r" + std::to_string(i) + " @ " + CHex(next) + ";\n";
        next += static_cast<uint32_t>(cases[i].size);
    }
    // Here next is one past the last result, so filling the area exactly is allowed.
    ASSERT_LE(next, layout.results + layout.resultBytes) << "too many results for one program";
    const size_t per = layout.casesPerFunction;
    if (layout.romBank > 0) {
        std::string names;
        for (size_t i = 0; i < cases.size(); i += per) names += (names.empty() ? "t" : ", t") + std::to_string(i / per);
        src += "#pragma rombank " + std::to_string(layout.romBank) + " " + names + "\n";
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string f = "t" + std::to_string(i / per);
        if (i % per == 0) {
            src += "void " + f + "(void)\n{\n" + locals;
            calls += "    " + f + "();\n";
        }
        std::string code = cases[i].code;
        // For case 3, "r = a + b;" becomes "r3 = a + b;". The replaced text no longer holds "r =",
        // so the loop ends. The match is on plain text and also hits a longer name that ends in r
        // before " =".
        for (size_t p; (p = code.find("r =")) != std::string::npos;) code.replace(p, 1, "r" + std::to_string(i));
        src += code;
        // The last function may hold fewer cases than the others and is closed here as well.
        if (i % per == per - 1 || i + 1 == cases.size()) src += "}\n";
    }
    // The marker is written after all the calls, and the endless loop then keeps the program from
    // running past main.
    src += "unsigned char done @ " + CHex(layout.done) + ";\nvoid main(void)\n{\n" + calls + "    done = " +
           CHex(layout.doneMark) + ";\n    for (;;)\n        ;\n}\n";
    TestProgram prog(layout.chip, layout.compiler);
    prog.Add("t.c", src);
    ASSERT_TRUE(prog.Build()) << prog.log() << "\n" << src;
    SimRun run(layout.chip, prog.task());
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(RunUntilByte(run, layout.done, layout.doneMark)) << "the program does not finish; pc " << run.core().pc()
                                                                 << "\n" << src;
    for (size_t i = 0; i < cases.size(); ++i) {
        uint64_t got = 0;
        // Results are read low byte first: bytes 34 and 12 give 0x1234.
        for (int b = 0; b < cases[i].size; ++b) got |= static_cast<uint64_t>(run.Ram(at[i] + static_cast<uint32_t>(b))) << (8 * b);
        // Shifting a 64-bit value by 64 is undefined, hence the separate case for 8 bytes. The
        // mask cuts a negative expectation to the result's width: -1 in 2 bytes is compared as
        // 0xFFFF.
        const uint64_t mask = cases[i].size == 8 ? ~0ull : (1ull << (8 * cases[i].size)) - 1;
        EXPECT_EQ(got, static_cast<uint64_t>(cases[i].expected) & mask) << cases[i].name << "\n" << src;
    }
}

} // namespace bltest
