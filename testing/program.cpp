#include "testing/program.h"

#include "platform/process.h"
#include "testing/toolrun.h"

namespace bltest {

TestProgram::TestProgram(std::string chip) : chip_(std::move(chip)) {}

void TestProgram::Add(const std::string& name, const std::string& text) {
    dir_.Write(name, text);
    sources_.push_back(name);
}

bool TestProgram::Step(const std::string& what, const std::string& program, const std::string& text) {
    plat::RunResult r = plat::Run(plat::CommandTextArgv(BinDir() + "/" + program, text), ToolOptions(dir_.path(), text));
    if (r.outcome == plat::RunOutcome::Exited && r.exitCode == 0) return true;
    log_ += what + " failed (" + program + " " + text + ", exit " + std::to_string(r.exitCode) + "): " + r.error + "\n" +
            r.output + r.errorOutput;
    return false;
}

bool TestProgram::Build() {
    log_.clear();
    std::string objects;
    for (const std::string& src : sources_) {
        const std::string base = src.substr(0, src.rfind('.'));
        const bool c = src.size() > 2 && src.compare(src.size() - 2, 2, ".c") == 0;
        const bool ok = c ? Step("compiling " + src, "kcc2",
                                 "/NOLOGO /CHIP=" + chip_ + " \"" + src + "\" \"" + base + ".obj\" \"" + base + ".lst\"")
                          : Step("assembling " + src, "mnemox", "/nologo /chip=" + chip_ + " " + src + ", " + base + ".obj");
        if (!ok) return false;
        objects += (objects.empty() ? "\"" : "+\"") + base + ".obj\"";
    }
    return Step("linking", "binder",
                "/MCU=" + chip_ + " /MAP " + objects + ", \"prog.tsk\", \"prog.map\", \"prog.dbg\", \"" + RuntimeLibrary() + "\"");
}

std::string RuntimeLibrary() { return BinDir() + "/MATH6.LIB"; }

bool RunToIdle(SimRun& run, uint64_t maxCycles) {
    simcore::Core& core = run.core();
    const uint64_t end = core.cycles() + maxCycles;
    while (core.cycles() < end) {
        const uint32_t pc = core.pc();
        const simcore::Decoded& d = core.DecodedAt(pc);
        if (d.op == simcore::Op::Jmp && d.arg == (pc & 0x1FFF)) return true;
        const simcore::StopReason r = core.Step();
        if (r == simcore::StopReason::Idle || core.halted()) return true;
        if (r == simcore::StopReason::BadInstruction) return false;
    }
    return false;
}

} // namespace bltest
