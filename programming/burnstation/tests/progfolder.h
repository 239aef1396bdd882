// A program folder for the main window's tests: the tool folder's driver files, languages and
// modules linked in, a Config.ini of the test's own and a test device image builder (the real one
// for an empty name); a module named in `without` is left out.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "burnstation/app.h"
#include "burnstation/mainpanelhost.h"
#include "burnstation/mainwnd.h"
#include "platform/fs.h"
#include "records/cfgcodec.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace bstest {

inline const char* kFullConfig =
    "[BasicSetting]\nSW_NAME=Corvane\n[Main_Menu]\n&File=1\n";

inline std::string MakeProgramFolder(const bltest::TempDir& dir, const std::string& config = kFullConfig,
                                     const std::set<std::string>& without = {},
                                     const std::string& ddfmaker = "ddfstub") {
    const std::string folder = dir / "prog";
    plat::MakeDirectories(folder);
    DIR* d = opendir(BL_BIN_DIR);
    while (dirent* e = d ? readdir(d) : nullptr) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name == "Config.ini" || without.count(name)) continue;
        if (name == "ddfmaker.so" && !ddfmaker.empty()) continue;
        if (symlink((std::string(BL_BIN_DIR) + "/" + name).c_str(), (folder + "/" + name).c_str()) != 0) break;
    }
    if (d) closedir(d);
    if (!without.count("ddfmaker.so") && !ddfmaker.empty())
        symlink((std::string(BL_TEST_DIR) + "/burnstation/" + ddfmaker + "/ddfmaker.so").c_str(), (folder + "/ddfmaker.so").c_str());
    if (!config.empty()) dir.Write("prog/Config.ini", config);
    return folder;
}

// A program folder as MakeProgramFolder makes it whose driver lists chips of the test's own
// (`body` a body line without its key, or several lines) after the bundled ones, with their lines
// in other sections; the real builder (an empty `ddfmaker`) reads that driver too.
inline std::string FolderWithChip(const bltest::TempDir& dir, const std::string& body,
                                  const std::string& ddfmaker = "ddfstub",
                                  const std::vector<std::pair<std::string, std::string>>& sectionLines = {}) {
    const std::string folder = MakeProgramFolder(dir, kFullConfig, {"DriverMCU_2026_1.drv"}, ddfmaker);
    std::string driver = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/chips/plain/DriverMCU_2026_1.drv.txt").value_or("");
    const size_t count = driver.find("count=3\nbody1=");
    if (count == std::string::npos) return {};
    // `body` may hold several lines, one chip each.
    std::string lines;
    int n = 3;
    for (size_t at = 0; at <= body.size();) {
        const size_t end = std::min(body.find('\n', at), body.size());
        lines += "body" + std::to_string(++n) + "=" + body.substr(at, end - at) + "\n";
        at = end + 1;
    }
    driver.replace(count, 7, "count=" + std::to_string(n));
    driver.insert(driver.find("\n", driver.find("body3=")) + 1, lines);
    // Lines of the chip's own in other sections, each put first in its section (a section the
    // driver lacks is added at its end).
    for (const auto& [section, line] : sectionLines) {
        const size_t at = driver.find("[" + section + "]\n");
        if (at == std::string::npos) driver += "\n[" + section + "]\n" + line + "\n";
        else driver.insert(at + section.size() + 3, line + "\n");
    }
    dir.Write("prog/DriverMCU_2026_1.drv", chipdata::EncodeCfgBytes(driver));
    if (ddfmaker.empty()) {
        // The real builder reads the driver beside the file it was loaded from, links resolved:
        // this folder's needs a builder of its own.
        const std::string builder = folder + "/ddfmaker.so";
        unlink(builder.c_str());
        if (link((std::string(BL_BIN_DIR) + "/ddfmaker.so").c_str(), builder.c_str()) != 0) {
            const auto bytes = plat::ReadFileBytes(std::string(BL_BIN_DIR) + "/ddfmaker.so");
            if (!bytes || !plat::WriteFileAtomic(builder, *bytes)) return {};
            chmod(builder.c_str(), 0755);
        }
    }
    return folder;
}

// The P-Timer VQ114 beside the bundled chips: a chip of kind 7 with 16 option words and no program
// code.
inline std::string PTimerProgramFolder(const bltest::TempDir& dir) {
    return FolderWithChip(dir, "VQ114,7,0x0114,0x0001,0,0,0x8000,16,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A");
}

// The main window of a program folder as MakeProgramFolder makes it (the profile in the folder's
// registry.ini), started as the window starts: `started` when the start-up went through.
struct ProgrammerWindow {
    ProgrammerWindow(const bltest::TempDir& dir, programming::ProgrammerStateBlock* block,
                     const std::string& ddfmaker = "ddfstub")
        : writers("QXVWRITER_DUMP", (dir / "writers").c_str()),
          app(MakeProgramFolder(dir, kFullConfig, {}, ddfmaker), plat::Settings(dir / "registry.ini")),
          initialised(app.InitInstance()),
          dlg(app, block),
          started(initialised && dlg.OnInitDialog()),
          sequencer(dlg.link.funOperate) {}
    // The same over a folder of FolderWithChip's.
    ProgrammerWindow(const bltest::TempDir& dir, programming::ProgrammerStateBlock* block, const std::string& ddfmaker,
                     const std::string& body, const std::vector<std::pair<std::string, std::string>>& sectionLines = {})
        : writers("QXVWRITER_DUMP", (dir / "writers").c_str()),
          app(FolderWithChip(dir, body, ddfmaker, sectionLines), plat::Settings(dir / "registry.ini")),
          initialised(app.InitInstance()),
          dlg(app, block),
          started(initialised && dlg.OnInitDialog()),
          sequencer(dlg.link.funOperate) {}
    // A test that put a stand-in in the sequencer's place gives the window its own back as it
    // goes, so that the window lets the writer go for the next test.
    ~ProgrammerWindow() { dlg.link.funOperate = sequencer; }
    // The virtual writers of the test's folder: a test's window meets writers with nothing in
    // them from an earlier test, its second window the ones the first left.
    bltest::ScopedEnv writers;
    burnstation::CProgrammerApp app;
    bool initialised;
    burnstation::CWriterMainDlg dlg;
    bool started;
    decltype(dlg.link.funOperate) sequencer;
    burnstation::MainPanelHost panels{dlg};  // what the window hands its panels
};

}  // namespace bstest
