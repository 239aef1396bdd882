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

bool RunUntilByte(SimRun& run, uint32_t address, uint8_t value, uint64_t maxCycles) {
    constexpr uint64_t kSlice = 2000;
    for (uint64_t done = 0; done < maxCycles; done += kSlice) {
        if (run.Ram(address) == value) return true;
        if (run.RunFor(kSlice) == simcore::StopReason::BadInstruction) return false;
    }
    return run.Ram(address) == value;
}

} // namespace bltest
