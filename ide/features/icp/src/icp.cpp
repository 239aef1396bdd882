/*
 * Programs a chip in circuit through the connected adapter, using entry points looked up by name
 * in two libraries loaded for each run. Small table functions choose file extensions, adapter
 * flags and ROM extension data, and the class methods combine them with what the host reports
 * about the chip, adapter and project. The support check stores the adapter ids and the support
 * flag, and the connection update stores the model flags; the command check and the runs read that
 * state, so both updates must come first. A run opens the adapter, loads the engine, sets up the
 * ROM extension and the no-verify callback, and then downloads. Where a run hands the engine a
 * progress window, the engine's messages come back through it and end up as output lines.
 */
#include "icpfeature/icp.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "builddriver/buildenv.h"
#include "records/cfgcodec.h"
#include "chipinfo/bodyinfo.h"
#include "chipinfo/chipinfo.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/numparse.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "project/project.h"

namespace shellapp {

namespace {

// Callers of Text must pass arguments that match the row's inserts in number, kind and order. Row
// 190 takes two integers and prints each as four hex digits, the table's id first and the id read
// second; row 38063 takes the entry name first and the library second.
constexpr plat::StringRow kRows[] = {
    {85, "%1!s! is connected, but does not recognize the EV"},
    {170, "Build/ReBuild the project before ICP"},
    {171, "ICP"},
    {173, "Failed to open Tapbridge"},
    {177, "failed to get 'SysVolt' form option file"},
    {179, "Download option..."},
    {180, "Download %1!s! ..."},
    {185, "failed to get 'Vdd (for selections of Internal RC)' form option file"},
    {186, "The version of Tapbridge F/W does not support. Please upgrade F/W version."},
    {190, "ICE is not compatible:Real Chip ID:%1!04X!(Read=%2!04X!)"},
    {205, "External power setting is selected, but the voltage value of VDD is not detected.  Check target board power, please"},
    {206, "Internal power setting is selected, but Target Board Power is Detected ! Please remove this power"},
    {220, "Failed to parse cfg(ROMEXT)"},
    {37853, "Unable to load '%1!s!'"},
    {38062, "Unable to connect to Varnel ICE."},
    {38063, "Unable to get function '%1!s!' from '%2!s!'!"},
};
constexpr plat::StringTable kStrings(kRows);

std::string Text(uint32_t id, std::initializer_list<plat::MsgArg> args = {}) { return kStrings.Format(id, args); }

constexpr const char* kEngine = "icpengine.dll";
constexpr const char* kFusecfg = "fusecfg.dll";

// A window of this thread for one run, to which the engine tells its progress.
class ProgressWindow {
public:
    // The callback keeps the bare icp pointer, so the window must not outlive that object.
    // Messages other than the engine's progress are answered with 0.
    explicit ProgressWindow(CIcpProgramming* icp) {
        hwnd_ = plat::CreateChannelWindow("QXIcpProgress", "", [icp](plat::Hwnd, const plat::WindowMessage& m) -> uint32_t {
            if (m.message == plat::WM_COPYDATA && m.dwData() == kIcpProgressMessage) return icp->OnIcpProgress(m.wParam, m.data);
            return 0;
        });
    }
    ~ProgressWindow() {
        if (hwnd_) plat::DestroyChannelWindow(hwnd_);
    }
    plat::Hwnd handle() const { return hwnd_; }

private:
    plat::Hwnd hwnd_ = 0;
};

// The result has at least one item, even for an empty line, so callers may read items[0]
// unchecked. Empty fields are kept: "OPT, 100,,200" gives "OPT", "100", "" and "200". The items
// are views into the line, so its text must stay alive while they are used.
std::vector<std::string_view> SplitItems(std::string_view line) {
    std::vector<std::string_view> items;
    size_t at = 0;
    while (true) {
        size_t comma = line.find(',', at);
        items.push_back(plat::TrimView(line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at)));
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    return items;
}

// On failure the target keeps its old value, so a caller has to test the result or clear its
// output itself.
bool Hex(std::string_view s, uint32_t* value) {
    plat::U32Result r = plat::StrToU32(plat::TrimView(s), 16);
    if (!r.ok) return false;
    *value = r.value;
    return true;
}

} // namespace

// ---------------------------------------------------------------- tables

IcpFiles ChooseIcpFiles(const chipinfo::CChipInfo& chip) {
    // The voice flag, the MTP flag and the OTP flag as the builder writes the program files.
    if (chip.m_nFlashValue2 != 0) return {"PND", "DAT", "PND", false};
    if (chip.m_bOtpOnly) {
        if (chip.m_nEepromKind != 0) return {"OTP", "MEM", "OTP", false};
        return {"MTP", "MEM", "MTP", false};
    }
    // Refusal is read by IcpFilesUpToDate, which then turns the menu command away.
    // RunIcpProgramming takes the engine's extension without looking at the flag, so that
    // extension is filled in here too.
    return {"", "", "OTP", true};
}

// Kind 4 gets its flag without a hardware id; the other kinds need the one id that belongs to
// them. Kind 2 with id 3 gives 4, while kind 2 with id 2, or with no id, gives 0.
uint32_t AdapterModelFlags(int kind, std::optional<uint8_t> id) {
    if (kind == 4) return 8;
    if (!id) return 0;
    switch (kind) {
    case 0: return *id == 2 ? 1 : 0;
    case 1: return *id == 3 ? 2 : 0;
    case 2: return *id == 3 ? 4 : 0;
    case 3: return *id == 2 ? 8 : 0;
    default: return 0;
    }
}

uint32_t GetJumpOpcode(uint16_t coreKind) { return coreKind == 12 || coreKind == 13 ? 0x0A00 : 0x2800; }

// An empty result means that the code adds nothing to the output, which is not an error.
std::optional<std::string> IcpProgressLine(uint32_t code, std::string_view text, const std::string& optionFile,
                                           const std::string& taskFile) {
    switch (code) {
    // The engine's step texts (256) are its dialog's; the output gets the errors and the IDE's
    // own line for each phase.
    case 257: return "Error: " + std::string(text);
    // Row 179 has no insert, so the path is appended to the text; row 180 has one and takes its
    // path as an argument.
    case 258: return Text(179) + optionFile;
    case 259: return Text(180, {taskFile});
    case 260: return std::string("Download EEPROM data...");
    case 261: return std::string("Download Voice data...");
    case 262: return std::string("Erasing Voice data...");
    default: return std::nullopt;
    }
}

namespace {

// The EEPROM bytes the current chip leaves unverified, which the engine asks about from its own
// thread while the run that installed the answer waits for it.
std::vector<uint8_t>& UnverifiedBytes() {
    // One vector serves the whole process because the callback receives only an index and has no
    // way to reach an object. Installing the answer for another chip replaces the contents, so
    // that must not happen during a run.
    static std::vector<uint8_t> bytes;
    return bytes;
}

// An index outside the map, negative or past its end, answers 0, the same as a byte that is not
// marked. With the map {0, 1}, index 1 gives 1 and index 2 gives 0.
int SkipUnverifiedByte(int index) {
    const std::vector<uint8_t>& bytes = UnverifiedBytes();
    return index >= 0 && static_cast<size_t>(index) < bytes.size() ? bytes[static_cast<size_t>(index)] : 0;
}

} // namespace

// The bytes are stored before the function pointer is handed out, so the first question already
// meets the new chip's map. A chip without a map yields null, which both runs still pass to the
// engine, so a callback from an earlier chip is not simply left in place.
icpengine::EeSkipFn NoVerifyCallback(const chipinfo::CChipInfo& chip) {
    UnverifiedBytes() = chip.m_pNoVerifyMap;
    return chip.m_pNoVerifyMap.empty() ? nullptr : &SkipUnverifiedByte;
}

// Each entry packs the id's low byte in bits 0-7, its high byte in bits 24-31 and the lowest
// accepted version in bits 16-23. Entry 0x12050034 means id 0x1234 from version 5 on, so version 4
// is refused. After a refusal lastId holds the id of the last entry looked at, or the caller's own
// id if the table was empty.
bool EvTableAccepts(const std::array<uint32_t, 16>& table, uint16_t id, uint8_t version, uint16_t* lastId) {
    *lastId = id;
    for (uint32_t entry : table) {
        if (entry == 0xFFFF) break;
        const uint16_t entryId = static_cast<uint16_t>((entry & 0xFF) | ((entry >> 24) << 8));
        const uint8_t minimum = static_cast<uint8_t>(entry >> 16);
        *lastId = entryId;
        // An entry with the right id but too high a minimum does not end the search; a later entry
        // may still accept the chip.
        if (entryId == id && version >= minimum) return true;
    }
    return false;
}

// The section holds an optional EVID_COND line, one end address, then copy sections up to the next
// line that starts with a bracket, all numbers in hex. The lines "EVID_COND, 1A2B", "3FFF" and
// "OPT, 100, 200, 300" give one EV id, the end 0x3FFF and one section of kind 1 with 0x100, 0x200
// and 0x300. A false result leaves the output cleared.
bool ParseRomExtension(std::string_view text, RomExtension* out) {
    *out = {};
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = plat::TrimView(line);
        // Dropping empty lines here is what lets the code below call front() on a stored line
        // without a check.
        if (line.empty() || line.front() == ';') continue;
        lines.push_back(line);
    }
    size_t i = 0;
    while (i < lines.size() && lines[i].find("[ROMEXT]") == std::string_view::npos) ++i;
    // A text without the section is valid: the end stays 0, which SetupRomExtension takes as no
    // extension.
    if (i == lines.size()) return true;
    ++i;
    if (i < lines.size() && plat::ToUpperAscii(std::string(lines[i])).find("EVID_COND") != std::string::npos) {
        std::vector<std::string_view> items = SplitItems(lines[i]);
        for (size_t k = 1; k < items.size(); ++k) {
            uint32_t id = 0;
            // An id that is not hex is passed over, whereas a bad end address or copy section
            // fails the whole parse.
            if (Hex(items[k], &id)) out->evIds.push_back(id);
        }
        ++i;
    }
    if (i >= lines.size() || lines[i].front() == '[' || !Hex(SplitItems(lines[i])[0], &out->end)) {
        *out = {};
        return false;
    }
    for (++i; i < lines.size() && lines[i].front() != '['; ++i) {
        std::vector<std::string_view> items = SplitItems(lines[i]);
        RomExtension::CopySection s;
        size_t k = 0;
        if (plat::IEquals(items[0], "OPT")) {
            s.kind = 1;
            k = 1;
        }
        // The size test comes first because it guards the three indexed reads. Items after the
        // third value are ignored.
        if (items.size() < k + 3 || !Hex(items[k], &s.first) || !Hex(items[k + 1], &s.second) ||
            !Hex(items[k + 2], &s.third)) {
            *out = {};
            return false;
        }
        out->sections.push_back(s);
    }
    return true;
}

// The chip name becomes part of a file name, so it must pass the plain-name test before the
// lookup. The chip file is decoded into a temporary file and parsed from there. False means that a
// step failed; a chip that merely has no extension gives true with an end of 0.
bool LoadRomExtension(const std::string& chip, RomExtension* out) {
    *out = {};
    if (!chipinfo::IsPlainChipName(chip)) return false;
    std::optional<std::string> path = chipinfo::FindChipFile(chip + "." + chipinfo::ChipFileExtension());
    if (!path) return false;
    plat::TempFile plain;
    if (!plain.CreateGuid("tmp")) return false;
    if (chipdata::DecodeCfgFile(path->c_str(), plain.path().c_str()) != chipdata::CFG_OK) return false;
    std::optional<std::string> text = plat::ReadFileBytes(plain.path());
    return text && ParseRomExtension(*text, out);
}

// ---------------------------------------------------------------- the programming

struct CIcpProgramming::Libraries {
    plat::Module engine, fusecfg;
    // Only the first missing name is kept, so a caller can ask for several entries, test them
    // together and still name the right one in its message.
    std::string missing;  // the entry that was asked for and not found
    template <typename Fn>
    Fn Entry(plat::Module& m, const char* name) {
        Fn f = m.Symbol<Fn>(name);
        if (!f && missing.empty()) missing = name;
        return f;
    }
};

// Without a project the path is empty; IcpFilesUpToDate then finds no file time and answers no.
std::string CIcpProgramming::OutputFile(const std::string& extension) {
    // The build's files as they lie on disk: a project's own option file may be spelt demo.opt.
    project::CQXIdeProject* p = host_.Project();
    return p ? build::ExistingCase(p->GetOutputFilePath(extension)) : std::string();
}

int32_t CIcpProgramming::WhilePumping(const std::function<int32_t()>& call) {
    // The engine works on a thread of its own; its progress reaches this thread's window, which
    // is served meanwhile.
    std::atomic<bool> done{false};
    int32_t result = 0;
    // Both fields are written by OnIcpProgress while this thread pumps, so they are cleared before
    // the worker starts; otherwise a failure could be explained with a step of the previous run.
    lastStep_.clear();
    errorTold_ = false;
    std::thread worker([&] {
        result = call();
        // Set after the result is stored, since it ends the pumping loop. The result is read only
        // after the join.
        done = true;
    });
    while (!done) {
        plat::PumpMessages(5);
        host_.PumpOneMessage();
    }
    worker.join();
    // Progress may have arrived after the loop's last round. It is served before the test below,
    // which depends on the final step text and on whether an error was already told.
    plat::PumpMessages(0);
    // The engine tells some failures (the lock) only as the step text of its dialog, which a run
    // without the dialog does not show: the output says why the run failed.
    if (result == 0 && !errorTold_ && !lastStep_.empty()) host_.Output("Error: " + lastStep_);
    return result;
}

void CIcpProgramming::Report(bool buildMode, const std::string& text) {
    if (buildMode) host_.Output("Error: " + text);
    else host_.Message(text);
}

// The flags drop to 0 first, so a lost connection or unreadable ids leave no flags of an earlier
// adapter behind.
void CIcpProgramming::UpdateAdapterModelFlags(bool connected) {
    modelFlags_ = 0;
    if (!connected) return;
    uint16_t vendor = 0, product = 0;
    if (!host_.AdapterIds(&vendor, &product)) return;
    modelFlags_ = AdapterModelFlags(host_.AdapterKind(vendor, product), host_.HardwareId());
}

// The support flag is cleared first and set only when every test passes. The adapter ids are
// stored on the way, and CommandAllowed and CheckIcpFirmware use them later. Firmware 0x10D is
// refused here and 0x10E passes.
void CIcpProgramming::UpdateIcpSupport() {
    icpSupport_ = false;
    if (!host_.AdapterIds(&vendor_, &product_) || !host_.AdapterListed(vendor_, product_)) return;
    uint16_t version = 0;
    if (!host_.FirmwareVersion(&version) || version < 0x10E) return;
    if (host_.IcpRefused(host_.Chip().m_sMcuName)) return;
    icpSupport_ = true;
}

bool CIcpProgramming::CommandAllowed() {
    if (!icpSupport_) return false;
    const std::string& chip = host_.Chip().m_sMcuName;
    int32_t twoOrThree = 0;
    if (host_.Bodies().McuBodyTypeIs2Or3(chip, &twoOrThree) && twoOrThree) return true;
    const int kind = host_.AdapterKind(vendor_, product_);
    // The second way in, for chips of other body types. An adapter of kind 3 with hardware id 2
    // carries flag 8 and is refused; with id 3 its flags are 0 and the programming index decides.
    return (kind == 3 || kind == 4) && modelFlags_ == 0 && host_.Bodies().GetMcuProgrammingIndex(chip) == 21;
}

// The program file must be strictly newer than the option file and, for a chip with EEPROM, than
// the data file; equal times count as out of date. A missing program or option file also gives
// false, but a missing data file does not, as there is nothing to compare.
bool CIcpProgramming::IcpFilesUpToDate() {
    const IcpFiles files = ChooseIcpFiles(host_.Chip());
    if (files.refused) return false;
    const chipinfo::CChipInfo& chip = host_.Chip();
    const std::string program = OutputFile(files.program);
    std::string data = OutputFile(files.data);
    if (files.program == "PND" && !plat::FileExists(data)) data.clear();
    auto time = [](const std::string& path) -> std::optional<std::filesystem::file_time_type> {
        std::error_code ec;
        auto t = std::filesystem::last_write_time(path, ec);
        if (ec) return std::nullopt;
        return t;
    };
    auto programTime = time(program), optionTime = time(OutputFile("OPT"));
    if (!programTime || !optionTime || !(*programTime > *optionTime)) return false;
    const bool hasEeprom = chip.m_nEepromSize != 0 || chip.m_nEmulatedEeprom != 0;
    if (hasEeprom && !data.empty()) {
        auto dataTime = time(data);
        if (dataTime && !(*programTime > *dataTime)) return false;
    }
    return host_.ProgramNewerThanSources(program);
}

// This asks for more than UpdateIcpSupport does: firmware 0x10F is enough for the support flag but
// fails here, and an adapter of kind 2 needs 0x111. The ids stored by UpdateIcpSupport must be
// current.
bool CIcpProgramming::CheckIcpFirmware() {
    uint16_t version = 0;
    if (!host_.FirmwareVersion(&version)) return false;
    const uint16_t minimum = host_.AdapterKind(vendor_, product_) == 2 ? 0x111 : 0x110;
    if (version < minimum) return false;
    std::string message;
    if (!host_.CheckFirmwareFile(&message)) {
        host_.Message(message);
        return false;
    }
    return true;
}

void CIcpProgramming::OnIcpProgramming() {
    if (!IcpFilesUpToDate()) {
        host_.Message(Text(170));
        return;
    }
    // While this is set, the menu rule keeps the command disabled, so it has to cover both the
    // firmware check and the run.
    busy_ = true;
    if (CheckIcpFirmware()) RunIcpProgramming(false);
    else host_.Message(Text(186));
    busy_ = false;
}

uint32_t CIcpProgramming::OnIcpProgress(uint32_t code, std::string_view text) {
    // The step text is only remembered; WhilePumping prints it if the run fails without an error
    // message of its own.
    if (code == 256) lastStep_ = text;
    if (code == 257) errorTold_ = true;
    if (auto line = IcpProgressLine(code, text, OutputFile("OPT"), OutputFile("TSK"))) host_.Output(*line);
    return 1;
}

// The id is stored low byte first: bytes 0x34 and 0x12 at positions 2 and 3 give 0x1234, and byte
// 4 is the version. The caller's id is left untouched when the record cannot be read.
bool CIcpProgramming::CheckEvCompatibility(uint16_t* evId) {
    std::array<uint8_t, 12> b{};
    if (!host_.EvRecognised() || !host_.ReadIdRecord(&b)) {
        host_.Output("Error: " + Text(85, {host_.AdapterName()}));
        return false;
    }
    *evId = static_cast<uint16_t>(b[2] | (b[3] << 8));
    uint16_t last = 0;
    if (EvTableAccepts(host_.Chip().m_nEvChipId, *evId, b[4], &last)) return true;
    host_.Output("Error: " + Text(190, {int32_t(last), int32_t(*evId)}));
    return false;
}

bool CIcpProgramming::SetupRomExtension(Libraries& libs, uint16_t evId, bool buildMode) {
    auto reset = libs.Entry<icpengine::ResetRomExtFn>(libs.engine, "ResetRomExt");
    auto missing = [&] {
        Report(buildMode, Text(38063, {libs.missing, kEngine}));
        return false;
    };
    if (!reset) return missing();
    // The reset comes before every later return, so it also happens for a chip that has no
    // extension.
    reset();
    RomExtension ext;
    if (!LoadRomExtension(host_.Chip().m_sMcuName, &ext)) {
        Report(buildMode, Text(220));
        return false;
    }
    if (ext.end == 0) return true;
    // A list of EV ids limits the extension. In build mode an id that is not listed means no
    // extension at all. The menu command has read no EV id, so it keeps the sections of kind 0 and
    // drops the OPT ones. Without a list, all sections are used in both modes.
    if (!ext.evIds.empty()) {
        if (buildMode) {
            if (std::find(ext.evIds.begin(), ext.evIds.end(), evId) == ext.evIds.end()) return true;
        } else {
            std::erase_if(ext.sections, [](const RomExtension::CopySection& s) { return s.kind != 0; });
            if (ext.sections.empty()) return true;
        }
    }
    auto end = libs.Entry<icpengine::SetRomExtEndAddrFn>(libs.engine, "SetRomExtEndAddr");
    auto add = libs.Entry<icpengine::AddCopySecFn>(libs.engine, "AddCopySec");
    auto jump = libs.Entry<icpengine::SetJmpInsFn>(libs.engine, "SetJmpIns");
    // All three entries are checked before the first is called, so a missing one cannot leave the
    // engine with half an extension.
    if (!end || !add || !jump) return missing();
    end(ext.end);
    for (const RomExtension::CopySection& s : ext.sections)
        add(int32_t(s.kind), int32_t(s.first), int32_t(s.second), int32_t(s.third));
    // The core kind of the chip is not in its description here: every chip takes the long jump.
    jump(uint16_t(GetJumpOpcode(0)));
    return true;
}

bool CIcpProgramming::PassVoiceVolume(Libraries& libs) {
    auto set = libs.Entry<icpengine::SetVoiceVolumeFn>(libs.engine, "SetVoiceVolume");
    if (!set) {
        host_.Output("Error: " + Text(38063, {"SetVoiceVolume", kEngine}));
        return false;
    }
    set(host_.VoiceVolume());
    return true;
}

void CIcpProgramming::PowerThroughEvIcp(double volts, uint16_t evId) {
    host_.SetVoltage(volts);
    host_.ApplyMtpTiming();
    uint32_t type = 0;
    std::vector<uint32_t> values;
    chipinfo::CChipInfo::FindEvIcp(host_.Chip().m_Icp, evId, &type, &values);
    const uint32_t first = values.size() > 0 ? values[0] : 0, second = values.size() > 1 ? values[1] : 0;
    // Multi-byte values go low byte first, and absent ones are sent as 0. With first 0x12345678
    // and second 0xABCD the block is 02 CD AB 78 56 34 12 00; only the low 16 bits of second are
    // sent.
    uint8_t block[8] = {2,
                        uint8_t(second), uint8_t(second >> 8),
                        uint8_t(first), uint8_t(first >> 8), uint8_t(first >> 16), uint8_t(first >> 24),
                        0};
    host_.Control(17, block);
    host_.OcdConnected();
}

void CIcpProgramming::SetTargetSupplyForIcp(double volts, uint16_t evId) {
    uint32_t type = 0;
    chipinfo::CChipInfo::FindIcpType(evId, host_.Chip().m_Icp, &type);
    if (type == 1) {
        PowerThroughEvIcp(volts, evId);
        return;
    }
    // Zero volts stands for the external supply and is sent as it is. Any other voltage, such as
    // 3.3, is sent as -1.0, the value ReconnectAfterIcp uses to switch the supply off.
    double v = volts == 0 ? 0.0 : -1.0;
    host_.Control(4, &v);
    host_.Sleep(1);
}

// Makes up to four attempts. With an internal supply each one first switches the power off and
// waits, so the target starts afresh; with an external supply that step is left out.
bool CIcpProgramming::ReconnectAfterIcp(double volts) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (volts != 0) {
            double off = -1.0;
            host_.Control(4, &off);
            host_.Sleep(100);
        }
        double v = volts;
        host_.Control(4, &v);
        host_.Control(16, nullptr);
        host_.ApplyMtpTiming();
        if (host_.OcdConnected()) {
            double again = volts;
            if (volts == 0) host_.Control(4, &again);
            else host_.SetVoltage(again);
            return true;
        }
    }
    host_.Output("Error: " + Text(38062));
    return false;
}

// Returns 1 when the download succeeded and 0 otherwise. Build mode checks the EV before the
// adapter is opened and reports to the output; the menu command skips that check, keeps an EV id
// of 0 and reports most failures in messages.
int CIcpProgramming::RunIcpProgramming(bool buildMode) {
    uint16_t evId = 0;
    if (buildMode && !CheckEvCompatibility(&evId)) return 0;
    uint16_t vendor = 0, product = 0;
    void* adapter = nullptr;
    if (!host_.AdapterIds(&vendor, &product) || !host_.OpenAdapter(vendor, product, 5000, &adapter)) {
        Report(buildMode, Text(173));
        return 0;
    }
    Libraries libs;
    if (!libs.engine.Load(kEngine)) {
        Report(buildMode, Text(37853, {kEngine}));
        return 0;
    }
    if (!SetupRomExtension(libs, evId, buildMode)) return 0;
    chipinfo::CChipInfo& chip = host_.Chip();
    const std::string chipName = chip.m_sMcuName;
    // The engine posts to this window in build mode, so it must last through the final pump in
    // WhilePumping. Being declared after libs, it is destroyed before them.
    ProgressWindow window(this);
    auto noVerify = libs.Entry<icpengine::SetEEDataNoVerifyFuncFn>(libs.engine, "SetEEDataNoVerifyFunc");
    if (!noVerify) {
        Report(buildMode, Text(38063, {"SetEEDataNoVerifyFunc", kEngine}));
        return 0;
    }
    noVerify(NoVerifyCallback(chip));

    if (!libs.fusecfg.Load(kFusecfg)) {
        Report(buildMode, Text(37853, {kFusecfg}));
        return 0;
    }
    const std::string optionFile = OutputFile("OPT");
    auto sysVolt = libs.Entry<int (*)(const char*, const char*, double*)>(libs.fusecfg, "GetSysVolt");
    if (!sysVolt) {
        Report(buildMode, Text(38063, {"GetSysVolt", kFusecfg}));
        return 0;
    }
    double volts = 0;
    // Zero volts is a valid answer, so failure is told by the return value and not by the voltage.
    if (!sysVolt(chipName.c_str(), optionFile.c_str(), &volts)) {
        Report(buildMode, Text(177));
        return 0;
    }
    const IcpFiles files = ChooseIcpFiles(chip);
    const std::string program = OutputFile(files.engine);
    auto setDevice = libs.Entry<icpengine::SetDeviceIDFn>(libs.engine, "SetDeviceID");
    if (!setDevice) {
        Report(buildMode, Text(38063, {"SetDeviceID", kEngine}));
        return 0;
    }
    // The product goes first here, the reverse of the host calls.
    setDevice(product, vendor);
    const int kind = host_.AdapterKind(vendor, product);
    const int32_t codePage = host_.UiCodePage();
    project::CQXIdeProject* p = host_.Project();
    int32_t result = 0;
    if (buildMode) {
        const std::optional<bool> external = host_.ExternalVdd();
        // An unknown supply skips the check. Detected external power with a setting of 3.3 volts
        // stops with row 206; a setting of 0 without external power stops with row 205.
        if (external && *external != (volts == 0)) {
            host_.Output("Error: " + Text(volts == 0 ? 205 : 206));
            return 0;
        }
        auto vddSel = libs.Entry<int (*)(const char*, const char*, double*)>(libs.fusecfg, "GetVddSelection");
        auto optAddr = libs.Entry<int (*)(const char*, const char*, uint16_t*, uint16_t*)>(libs.fusecfg, "GetOptItemAddr");
        auto download = libs.Entry<icpengine::DownloadForBuildICP_ExtVddFn>(libs.engine, "DownloadForBuildICP_ExtVdd");
        if (!vddSel || !optAddr || !download) {
            // The two fusecfg entries are looked up first, so if both were found the missing name
            // must belong to the engine.
            host_.Output("Error: " + Text(38063, {libs.missing, vddSel && optAddr ? kEngine : kFusecfg}));
            return 0;
        }
        double vdd = 0;
        if (!vddSel(chipName.c_str(), optionFile.c_str(), &vdd)) {
            host_.Output("Error: " + Text(185));
            return 0;
        }
        uint16_t address = 0, bit = 0;
        // A chip without this option item is not an error: the download then gets 0 for both
        // values.
        if (!optAddr(chipName.c_str(), "OCDS or IO Selection", &address, &bit)) address = bit = 0;
        // With both project switches on, the operation is 0x9F + 0x200 = 0x29F; with neither it
        // stays 0x95.
        uint32_t operation = p && p->m_bDownLoadEEPROM ? 0x9F : 0x95;
        if (p && p->m_bDownLoadVoice) {
            operation += 0x200;
            if (!PassVoiceVolume(libs)) return 0;
        }
        SetTargetSupplyForIcp(volts, evId);
        uint32_t type = 0;
        chipinfo::CChipInfo::FindIcpType(evId, chip.m_Icp, &type);
        const int32_t icpType1 = type == 1 || volts == 0 ? 1 : 0;
        // The worker reads the host's vector in place through its size and pointer, so nothing
        // that runs during the pumping may resize it.
        std::vector<uint16_t>& image = host_.ProgramImage();
        result = WhilePumping([&] {
            return download(window.handle(), program.c_str(), adapter, codePage, int32_t(modelFlags_), icpType1,
                            uint16_t(address), uint16_t(bit), vdd, 1, operation, kind,
                            static_cast<uint32_t>(image.size()), image.data());
        });
    } else {
        host_.LeaveDebug();
        auto download = libs.Entry<icpengine::DownloadMTPFileFn>(libs.engine, "DownloadMTPFile");
        if (!download) {
            host_.Message(Text(38063, {"DownloadMTPFile", kEngine}));
            return 0;
        }
        if (!PassVoiceVolume(libs)) return 0;
        int32_t bodyFlag = 0;
        host_.Bodies().McuBodyTypeIs1Or9Or14(chipName, &bodyFlag);
        const uint32_t operation = bodyFlag ? 0x2FC : 0x2FF;
        const int32_t firmwareKind = files.engine == "PND" && (product == 0x8019 || product == 0x807C) ? 2 : 1;
        // This call runs on the current thread and gets no window handle, so WhilePumping's
        // closing error line does not apply to it.
        result = download(program.c_str(), adapter, codePage, int32_t(modelFlags_), firmwareKind, operation, kind);
    }
    if (result == 0) return 0;
    if (buildMode) {
        // The download has already succeeded, so a failed reconnection writes its error but the
        // run still returns 1.
        ReconnectAfterIcp(volts);
        // Stops the target and polls it up to 50 times, leaving as soon as it no longer runs; if
        // it still runs after the last round, the run ends without a message.
        for (int i = 0; i < 50; ++i) {
            host_.Sleep(1);
            host_.StopTarget();
            const bool running = host_.PollRunning();
            host_.PumpOneMessage();
            if (!running) break;
        }
    } else {
        host_.ReprobeConnection();
    }
    return 1;
}

// Reads the support flag as it stands, so UpdateIcpSupport has to run first, as IcpCommands sees
// to. All failures go to the output, and neither file times nor the EV are checked.
int CIcpProgramming::DownloadMtpSilently() {
    if (!icpSupport_) {
        host_.Output("Error:" + plat::StrPrintf("'%s' not support ICP Program", host_.AdapterName().c_str()));
        return 0;
    }
    uint16_t vendor = 0, product = 0;
    void* adapter = nullptr;
    if (!host_.AdapterIds(&vendor, &product) || !host_.OpenAdapter(vendor, product, 5000, &adapter)) {
        host_.Output("Error: " + Text(173));
        return 0;
    }
    Libraries libs;
    if (!libs.engine.Load(kEngine)) {
        host_.Output("Error: " + Text(37853, {kEngine}));
        return 0;
    }
    // No EV id is read here, so 0 is passed: an extension with an EV id list is left out unless
    // the list contains 0.
    if (!SetupRomExtension(libs, 0, true)) return 0;
    auto noVerify = libs.Entry<icpengine::SetEEDataNoVerifyFuncFn>(libs.engine, "SetEEDataNoVerifyFunc");
    auto download = libs.Entry<icpengine::DownloadMTPFileNoUIFn>(libs.engine, "DownloadMTPFileNoUI");
    if (!noVerify || !download) {
        host_.Output("Error: " + Text(38063, {libs.missing, kEngine}));
        return 0;
    }
    noVerify(NoVerifyCallback(host_.Chip()));
    ProgressWindow window(this);
    const std::string image = OutputFile("MTP");
    host_.LeaveDebug();
    host_.Output(Text(171) + "...");
    const uint32_t operation = host_.CommandLinePowerSwitch() | 0xBF;
    const int32_t codePage = host_.UiCodePage();
    const double volts = host_.CommandLineVoltage();
    const int32_t flags = int32_t(modelFlags_);
    const int32_t kind = host_.AdapterKind(vendor, product);
    if (WhilePumping([&] {
            return download(window.handle(), image.c_str(), adapter, codePage, flags, volts, 1, operation, kind);
        }) != 0)
        return 1;
    // Only a failed download sets the exit code; the earlier returns leave it as it was.
    host_.SetExitCode(6);
    return 0;
}

} // namespace shellapp
