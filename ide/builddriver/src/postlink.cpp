// What the runner does after the last command: the post-build steps (temporary copies, the chip
// format folder, the unbonded-pin check, the program-file stamps and checksum lines, the
// disassembly pane) and the download to the connected target.
#include <fstream>

#include <utility>

#include "builddriver/buildenv.h"
#include "builddriver/buildhost.h"
#include "builddriver/chipservices.h"
#include "builddriver/toolrunner.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "chipinfo/chipinfo.h"
#include "project/project.h"

namespace build {

namespace {

// Also strips a carriage return, so headings in a map file with Windows line ends still compare
// equal.
std::string RightTrimmed(std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

// Returns -1 when the check doesn't apply, which tells RunPostBuildSteps not to stamp; the
// project's non-zero version when the call is found or checking is off; and 0 after the warning.
int CheckUnbondedPins(CQBuilder& b) {
    const project::CQXIdeProject& p = b.Project();
    if (p.m_nVersion == 0 || p.m_bHaveUnpinned != 1) return -1;
    std::string map = p.m_sOutputDir + "/" + p.m_sProjectName + ".MAP";
    if (MapCallsUnbondedInit(p.m_nCodeType, ExistingCase(map)) || p.m_bCheckPin != 1) return p.m_nVersion;
    b.Host().AppendOutputText("Warning:The unbonded pin initialisation function Init_Unbonded_Pins is not called, if "
                              "you have set the unbonded pin elsewhere, please ignore this warning message.");
    return 0;
}

} // namespace

// Looks for the init function's name in the indented lines under a "Call Tree" heading and returns
// 1 if found. A map that can't be opened counts as no call.
int MapCallsUnbondedInit(int kind, const std::string& mapFile) {
    std::ifstream in(mapFile);
    if (!in) return 0;
    const std::string name = kind == 2 ? "INIT_UNBONDED_PINS" : "_Init_Unbonded_Pins";
    bool inTree = false;
    std::string line;
    while (std::getline(in, line)) {
        line = RightTrimmed(std::move(line));
        if (line == "Call Tree") {
            inTree = true;
            continue;
        }
        if (!inTree) continue;
        // The first empty or unindented line ends the section, so the name elsewhere in the map
        // isn't taken for a call. A later heading opens a section again.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            if (line.find(name) != std::string::npos) return 1;
        } else {
            inTree = false;
        }
    }
    return 0;
}

// Cleanup comes first and partly happens even when no command ran; the steps on the built program
// need both a command that ran and a project job.
void RunPostBuildSteps(CQBuilder& b, bool anyRan) {
    project::CQXIdeProject& p = b.Project();
    if (b.m_bVoiceCopied) DeleteFileForce(p.GetOutputFilePath("VOC"));
    if (ChipHasBootArea(b.Chip()) || p.m_wFIFOSize != 0) b.DropChipFormatCopy();
    // A partial-lock project drops the folder copy only if something ran, unless the condition
    // above has already dropped it.
    if (p.m_bPartialLock) {
        if (!anyRan) return;
        b.DropChipFormatCopy();
    }
    if (!anyRan) return;
    // The program's own steps follow a build of the project, not a source translated on its own.
    if (b.m_request.job != BuildJob::kProject) return;
    // Has to precede the deletion of the map below, because the check reads the map file.
    b.m_nUnbondedResult = CheckUnbondedPins(b);
    if (p.m_bMapFile == 0) DeleteFileForce(ExistingCase(p.GetOutputFilePath("MAP")));
    if (b.m_nUnbondedResult != -1) b.StampUnbondedResult(b.m_nUnbondedResult, p.m_strMCUPackage);
    b.ShowChecksums();
    // Whatever the download that follows gives: the listing is of the program just built.
    if (p.m_bGenDisassembly) {
        const std::string list = p.GetOutputFilePath("list");
        if (!b.Host().ReloadDisassembly(list))
            b.Host().AppendOutputText("Error:" + plat::FormatMessageText("Unable to create '%1!s!'", {list}));
    }
}

namespace {

bool CheckAdapterFirmware(BuildHost& host) {
    std::string error;
    if (host.CheckAdapterFirmware(&error)) return true;
    host.AppendOutputText("Error:" + error);
    return false;
}

// Sends the EEPROM data after the program. Problems are only reported, not returned, so they don't
// change the result of RunDownloadPhase.
void DownloadEeprom(CQBuilder& b) {
    BuildHost& host = b.Host();
    const chipinfo::CChipInfo& chip = b.Chip();
    // The chip may have real or emulated EEPROM. If both fields are set it is treated as real,
    // since the flag passed to DownloadEepromData is true only without real EEPROM.
    bool eeprom = chip.m_nEepromWord2 != 0, emulated = chip.m_nEmulatedEeprom != 0;
    if (!host.EmulationMode() || !b.Project().m_bDownLoadEEPROM || !(eeprom || emulated) ||
        (chip.m_nEepromKind != 0 && chip.m_nEepromKind != 1))
        return;
    host.AppendOutputText("Download EEPROM data...");
    std::string mem = ExistingCase(b.Project().GetOutputFilePath("MEM"));
    if (!plat::FileExists(mem)) {
        host.AppendOutputText("Warning: mem file does not exist");
        return;
    }
    std::string error = host.DownloadEepromData(!eeprom, mem);
    if (!error.empty()) host.AppendOutputText("Error:" + error);
}

// Steps g to i of the download: partial lock, LDO trim, the adapter's programming index and the
// emulated-EEPROM erase geometry. False after its message.
bool PrepareDownloader(CQBuilder& b, plat::Module& feed) {
    BuildHost& host = b.Host();
    const project::CQXIdeProject& p = b.Project();
    // Entry points are looked up by name and may be absent. This one is optional, so it is tested
    // before each use.
    auto setPartialLock = feed.Symbol<int (*)(int)>("SetPartialLockIceFlag");
    plat::Module ice;
    bool iceLoaded = ice.Load("iceport.dll");
    if (p.m_bPartialLock) {
        auto partialLock = iceLoaded ? ice.Symbol<int (*)(int, int, int, int)>("OCDI_PartialLockICE") : nullptr;
        // The feed's flag follows what happened here: 1 once the lock call has been made, 0 if its
        // entry point can't be had. Projects without partial lock leave the flag alone.
        if (partialLock) {
            uint16_t first = 0, second = 0;
            GetPartialLockMemInfo(host.ToolsFolder(), b.Chip().m_sMcuName, p.m_strPartialLockLib, &first, &second);
            partialLock(1, first, second, host.MtpTimingForBuild());
            if (setPartialLock) setPartialLock(1);
        } else if (setPartialLock) {
            setPartialLock(0);
        }
    }
    // The chip record's LDO trim: the selection value, the voltage of each LDO option code, the trim bit.
    if (auto trim = feed.Symbol<int (*)(int, const double*, int)>("SetTrimLDOInfo")) {
        const chipinfo::CChipInfo& chip = b.Chip();
        trim(chip.m_nLdoSelection, chip.m_dLdoVoltage.data(), chip.m_byTrimLdoBit);
    }
    // Everything below concerns connection kind 5 only; other kinds are ready at this point.
    if (host.IceConnectionKind() != 5) return true;
    auto missing = [&](const char* entry) {
        host.AppendOutputText("Error: " + plat::FormatMessageText("Unable to get function '%1!s!' from '%2!s!'!",
                                                                  {entry, "flashfeed.dll"}));
        return false;
    };
    auto programmingIdx = feed.Symbol<int (*)(int)>("SetProgrammingIdx");
    // The index and the erase information are required and their absence stops the download, while
    // SetJmpIns is called only if present.
    if (!programmingIdx) return missing("SetProgrammingIdx");
    int32_t index = host.ChipProgrammingIndex();
    programmingIdx(index);
    if (auto jmp = feed.Symbol<int (*)(int)>("SetJmpIns")) jmp(static_cast<int>(host.JumpInstruction() & 0xFFFF));
    auto erase = iceLoaded ? ice.Symbol<int (*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
                                 "EraseInfoForEmulatedIC")
                           : nullptr;
    if (!erase) return missing("EraseInfoForEmulatedIC");
    const chipinfo::CChipInfo& chip = b.Chip();
    // A chip without emulated EEPROM still gets the call, with all zeros, instead of the call
    // being left out.
    if (chip.m_nEmulatedEeprom == 0) {
        erase(0, 0, 0, 0, 0, 0);
        return true;
    }
    uint32_t first = 0, second = 0, lock1 = 0, lock2 = 0;
    if (!host.EmulatedEraseEntry(index, &first, &second)) {
        host.AppendOutputText("Error: The MCU is not supported");
        return false;
    }
    if (!host.ProgrammingBodyLock(&lock1, &lock2)) {
        host.AppendOutputText("Error: Failed to get Lock Program address from DRV file");
        return false;
    }
    // Takes the RAM range marked special; should several be marked, the last one met counts.
    uint16_t low = 0, high = 0;
    for (const auto& [bank, ranges] : chip.m_RamMap)
        for (const auto& r : ranges)
            if (r.special) {
                low = r.start;
                high = r.end;
            }
    // The range end is inclusive, hence the + 1: 0x80 to 0xBF gives 64. Note the order of the
    // arguments, second before first.
    erase(chip.m_nEmulatedEeprom, static_cast<uint32_t>(high - low + 1), second, first, lock1, lock2);
    return true;
}

} // namespace

namespace {
// The receiver of the downloader's reports takes no context: the host of the download under way.
BuildHost* g_reportHost = nullptr;
} // namespace

// Directs the downloader's reports to this host for the object's lifetime and remembers the host
// set before.
DownloaderReports::DownloaderReports(plat::Module& feed, BuildHost& host)
    : set_(feed.Symbol<void (*)(ReportFn)>("SetReportReceiver")), previous_(std::exchange(g_reportHost, &host)) {
    if (set_)
        set_([](uint32_t dwData, const char* bytes, uint32_t size) {
            if (g_reportHost) g_reportHost->DownloaderMessage(dwData, std::string_view(bytes, size));
        });
}

// The receiver is withdrawn before the earlier host is restored. set_ points into the feed DLL, so
// the object must be gone before that module is unloaded.
DownloaderReports::~DownloaderReports() {
    if (set_) set_(nullptr);
    g_reportHost = previous_;
}

// Returns 0 when the phase is refused, fails or wasn't asked for, and 1 when the lines were loaded
// or there was nothing to load; the silent and ICP paths return the host's own result. The
// connection is tested first, then the request, then the chip.
int RunDownloadPhase(CQBuilder& b) {
    BuildHost& host = b.Host();
    bool kind5 = host.IceConnectionKind() == 5;
    if (kind5 && host.AdapterState() != 2) {
        host.AppendOutputText(host.AdapterState() == 0 ? "Error: Tapbridge is not connected"
                                                       : "Error: " + host.AdapterErrorText());
        return 0;
    }
    if (!host.EmulatorConnected() && !host.AdapterConnected()) {
        host.AppendOutputText("Warning:Unable to connect to Varnel ICE.");
        if (const std::string problem = host.AdapterTableProblem(); !problem.empty())
            host.AppendOutputText("Warning:" + problem);
        // The exit status is set only for an explicit download request, so a build alone isn't
        // marked by the missing connection.
        if (b.m_request.asked.download) host.SetCommandLineExitStatus(5);
        return 0;
    }
    const CommandLineRequest& asked = b.m_request.asked;
    const std::string& voltage = asked.programVoltage;
    // A build or silence request alone ends here without a message; a request with neither goes
    // on, as does one that asks for a download or gives a voltage.
    bool applies = (!asked.build && !asked.silence) || asked.download || !voltage.empty();
    if (!applies) return 0;
    // A programming voltage selects the silent path, which comes before the test for download
    // lines and so doesn't need any.
    if (!voltage.empty()) {
        if (host.AdapterConnected() && !CheckAdapterFirmware(host)) return 0;
        return host.DownloadMtpSilently();
    }
    if (b.m_downloadLines.empty()) return 1;
    if (host.AdapterConnected() && !CheckAdapterFirmware(host)) return 0;
    // ICP-only chips never reach the feed DLL: the host programs them or the error is shown.
    if (host.ChipIcpOnly()) {
        if (host.IcpProgrammingEnabled()) return host.RunIcpProgramming(1);
        host.AppendOutputText("Error:" + plat::StrPrintf("'%s' not support ICP Program", host.AdapterName().c_str()));
        return 0;
    }
    if (host.EmulatorConnected() && host.TargetPortKind() != 4 && host.ChipMarkerWord() == 0xFFFF &&
        b.Project().m_nBuildMode == 1)
        return 1;
    plat::Module feed;
    // A DLL that won't load and one without the entry point end in the same message.
    auto load = feed.Load("flashfeed.dll") ? feed.Symbol<int (*)(const char*)>("DLL_QLOAD") : nullptr;
    if (!load) {
        host.AppendOutputText(FormatBuildErrorText(1001, "flashfeed.DLL"));
        return 0;
    }
    host.ApplyMtpTiming();
    // The settings go into the same loaded module that takes the lines next, so they must be made
    // before the first line.
    if (!PrepareDownloader(b, feed)) return 0;
    {
        // Each step, and why one failed, shown in the output pane.
        DownloaderReports reports(feed, host);
        for (const std::string& line : b.m_downloadLines)
            if (load(line.c_str()) != 0) return 0;
    }
    feed.Unload();
    DownloadEeprom(b);
    return 1;
}

} // namespace build
