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
        const bool c = src.size() > 2 && src.compare(src.size() - 2, 2, ".c") == 0;
        if (!c) {
            if (!Step("assembling " + src, "mnemox", "/nologo /chip=" + chip_ + " " + src + ", " + base + ".obj")) return false;
            for (std::string& list : objects) list += (list.empty() ? "\"" : "+\"") + base + ".obj\"";
            continue;
        }
        for (int debug = 0; debug < 2; ++debug) {
            const std::string out = debug ? base + "_z" : base;
            if (!Step("compiling " + src + (debug ? " with /Z" : ""), "kcc2",
                      std::string("/NOLOGO ") + (debug ? "/Z " : "") + "/CHIP=" + chip_ + " \"" + src + "\" \"" + out +
                          ".obj\" \"" + out + ".lst\""))
                return false;
            objects[debug] += (objects[debug].empty() ? "\"" : "+\"") + out + ".obj\"";
        }
    }
    for (int debug = 0; debug < 2; ++debug) {
        const std::string name = debug ? "prog_z" : "prog";
        if (!Step(std::string("linking") + (debug ? " the /Z objects" : ""), "binder",
                  "/MCU=" + chip_ + " " + linkOptions_ + " /MAP " + objects[debug] + ", \"" + name + ".tsk\", \"" + name + ".map\", \"" + name +
                      ".dbg\", \"" + RuntimeLibrary() + "\""))
            return false;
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

bool RunUntilByte(SimRun& run, uint32_t address, uint8_t value, uint64_t maxCycles) {
    constexpr uint64_t kSlice = 2000;
    for (uint64_t done = 0; done < maxCycles; done += kSlice) {
        if (run.Ram(address) == value) return true;
        if (run.RunFor(kSlice) == simcore::StopReason::BadInstruction) return false;
    }
    return run.Ram(address) == value;
}

} // namespace bltest
