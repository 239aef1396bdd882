/*
 * Starts the suite's command-line tools for the tests, each in a given work folder with a fixed
 * environment and a time limit. File names are passed without their extension and relative to that
 * folder, so a test can go from assembling to linking under one name.
 */
#include "testing/toolrun.h"

#include <filesystem>
#include <system_error>

#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "testing/tempdir.h"

namespace bltest {

// Returns an empty string on success, otherwise the path and the reason of the first failure. The
// source folder should be absolute, because a relative link target is resolved from the folder
// that holds the link.
std::string LinkToolFolder(const std::string& from, const std::string& bin, const std::string& leftOut) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(from, ec)) {
        const std::string name = e.path().filename().string();
        const fs::path to = fs::path(bin) / name;
        if (name == leftOut) continue;
        if (name == "mcubench") {
            // Unlike a symbolic link, this resolves to a path in the new folder. Hard links cannot
            // cross file systems, hence the copy.
            fs::create_hard_link(e.path(), to, ec);
            if (ec) fs::copy_file(e.path(), to, ec);
        } else {
            fs::create_symlink(e.path(), to, ec);
        }
        if (ec) return to.string() + ": " + ec.message();
    }
    return ec ? from + ": " + ec.message() : std::string();
}

std::string ChipsDir() { return std::string(BL_SOURCE_DIR) + "/chips"; }

bool CanAssemble() { return plat::FileExists(BinDir() + "/mnemox") && plat::FileExists(ChipsDir() + "/QX48C10.fmt"); }

plat::RunOptions ToolOptions(const std::string& workDir, const std::string& raw) {
    plat::RunOptions o;
    o.spawn.workDir = workDir;
    o.spawn.mergeStderr = false;
    o.spawn.env = {{"QXCFG", ChipsDir()}, {"LC_ALL", "C"}, {"LANG", "C"}};
    // Without a raw text the variable is not set here, as for the assembler, which gets separate
    // arguments.
    if (!raw.empty()) o.spawn.env.emplace_back(plat::kRawCommandLineEnv, raw);
    o.timeoutMs = 30000;
    return o;
}

plat::RunResult Assemble(const std::string& workDir, const std::string& chip, const std::string& name,
                         const std::string& program) {
    return plat::Run({BinDir() + "/" + program, "/nologo", "/z", "/chip=" + chip, name + ".asm"}, ToolOptions(workDir));
}

plat::RunResult Link(const std::string& workDir, const std::string& chip, const std::string& name) {
    std::string text = "/MCU=" + chip + " /MAP \"" + name + ".obj\", \"" + name + ".tsk\", \"" + name + ".map\"";
    return plat::Run(plat::CommandTextArgv(BinDir() + "/binder", text), ToolOptions(workDir, text));
}

plat::RunResult LinkWithDebug(const std::string& workDir, const std::string& chip, const std::string& name) {
    // Opens the quote that each suffix below closes: with the name prog the first line reads
    // "prog.obj", and a comma.
    const std::string q = "\"" + name;
    plat::WriteFileAtomic(workDir + "/" + name + ".lnk",
                          q + ".obj\",\r\n" + q + ".tsk\",\r\n" + q + ".map\",\r\n" + q + ".dbg\",\r\n;\r\n");
    const std::string text = "/MCU=" + chip + " /NOLOGO @\"" + name + ".lnk\"";
    return plat::Run(plat::CommandTextArgv(BinDir() + "/binder", text), ToolOptions(workDir, text));
}

} // namespace bltest
