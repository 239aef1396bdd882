/*
 * Moves voice and program data between a file and the hardware, which is either the QX-ICE
 * emulator or a programmer called the writer. A command line becomes a TransferJob, CheckBody
 * picks the device for the chip body, and StartNextPhase starts the phases one at a time.
 * TransferEngine runs a phase on its single worker thread and reports through a callback, ending
 * with Done. The thread reaches the devices through HardwareLink, which wraps three DLLs and needs
 * Bind first. Job, callback and cancel flag are shared with the thread, so a new job waits for the
 * old one.
 */
#include "voice/transfer.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "chipinfo/bodylist.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/window.h"
#include "voice/chipdesc.h"

namespace voice {

namespace {

constexpr uint32_t kMonitorMessage = plat::WM_USER + 4;
constexpr uint32_t kMonitorPause = 10;
// The emulator loops clear the addresses from kVoicePointer up to, but not including, kVoicePort,
// which is 0x1DF0 to 0x1DF2, and then move all data through the one port address.
constexpr int32_t kVoicePointer = 0x1DF0, kVoicePort = 0x1DF3, kIceType = 0x1F80;
// Bytes moved per serial call; cancelling takes effect between blocks, not inside one.
constexpr size_t kBlock = 1000;

std::string Word(std::string& rest, char delimiter) { return NextField(rest, std::string_view(&delimiter, 1)); }

// The bodies of a chip list: "body1" to "body<count>" of section Body, each upper-cased.
// Returns the matching entry (an empty one ends the list as a match), or nullopt.
std::optional<std::string> FindListed(const std::string& file, const std::string& body) {
    const std::optional<chipinfo::CountedLines> lines = chipinfo::ReadBodyLines(file);
    if (!lines) return std::nullopt;
    for (const std::string& line : lines->lines) {
        std::string entry = plat::ToUpperAscii(line);
        // Only the first comma-separated field names the body; a line without a comma is compared
        // whole.
        const std::string first = plat::Trim(entry.substr(0, entry.find(',')));
        if (plat::IEquals(first, body)) return entry;
    }
    // An empty entry ends the search as a find that names no writer.
    if (!lines->complete) return std::string();
    return std::nullopt;
}

// An upload file: the bytes read, then their byte sum, low byte first, as a voice data file ends.
std::string WithByteSum(std::string bytes) {
    // The sum wraps at 65536. The cast to uint8_t makes bytes above 7F count as 128 to 255 where
    // char is signed: FF 05 sums to 0x104 and gets 04 01 appended.
    uint16_t sum = 0;
    for (char c : bytes) sum = static_cast<uint16_t>(sum + uint8_t(c));
    bytes += static_cast<char>(sum & 0xFF);
    bytes += static_cast<char>(sum >> 8);
    return bytes;
}

} // namespace

// The fields are cut off one after another, so the calls must keep the order of the command line:
// body, quoted file, mode, owner, connection, verify, range. Blank text gives a default job.
TransferJob ParseLoadCommandLine(std::string_view text) {
    TransferJob job;
    std::string rest = plat::Trim(text);
    if (rest.empty()) return job;
    job.body = plat::ToUpperAscii(Word(rest, ' '));
    // The file name is cut at double quotes instead of spaces, so a path may contain spaces.
    Word(rest, '"');
    job.file = Word(rest, '"');
    job.mode = static_cast<int>(ReadNumber(Word(rest, ' ')));
    // The owner is the one number written in hexadecimal.
    job.owner = static_cast<uint32_t>(std::strtoul(Word(rest, ' ').c_str(), nullptr, 16));
    job.connection = static_cast<int>(ReadNumber(Word(rest, ' ')));
    job.verify = ReadNumber(Word(rest, ' ')) != 0;
    job.range = static_cast<int>(ReadNumber(Word(rest, ' ')));
    return job;
}

// Looks the body up in the voice list, then the flash list, then the template file, and lets the
// first match decide job.writer. Returns empty text when the body is supported, otherwise the
// message to show. Transfer later takes writer 1 as the programmer and any other value as the
// emulator.
std::string CheckBody(const std::string& toolDir, TransferJob& job) {
    const std::string voiceList = plat::JoinPath(toolDir, chipinfo::kVoiceBodyFile);
    const std::string flashList = plat::JoinPath(toolDir, chipinfo::kFlashBodyFile);
    const std::string templates = plat::JoinPath(plat::JoinPath(plat::DirOf(toolDir), "VoiceBIN"), "QX-VOICETEM.INI");
    bool anyFile = false;
    if (plat::FileExists(voiceList)) {
        anyFile = true;
        if (const auto entry = FindListed(voiceList, job.body)) {
            // The number after the last comma past the first field, when there is one.
            const size_t first = entry->find(',');
            // "ABC,5,1" sets writer 1. An entry without a comma, like the empty one from an
            // incomplete list, leaves job.writer as it came in.
            if (first != std::string::npos) job.writer = static_cast<int>(ReadNumber(entry->substr(entry->rfind(',') + 1)));
            return {};
        }
    }
    if (plat::FileExists(flashList)) {
        anyFile = true;
        if (FindListed(flashList, job.body)) {
            job.writer = 1;
            return {};
        }
    }
    if (std::ifstream in(templates); in) {
        anyFile = true;
        bool inBodies = false;
        for (std::string line; std::getline(in, line);) {
            // Drops a comment from the semicolon on; without one, find gives npos and the whole
            // line stays.
            line = line.substr(0, line.find(';'));
            if (line.find('[') != std::string::npos) {
                // Any line with a bracket counts as a section heading, so entries are read from
                // [BODY] until the next heading.
                inBodies = plat::ToUpperAscii(line).find("[BODY]") != std::string::npos;
                continue;
            }
            if (!inBodies) continue;
            std::vector<std::string> words;
            std::string w;
            for (std::istringstream s(line); s >> w;) words.push_back(w);
            if (words.empty() || !plat::IEquals(words[0], job.body)) continue;
            // The fifth word names the device: ICE selects the emulator (0), SPI the programmer
            // (1).
            if (words.size() >= 5 && plat::IEquals(words[4], "ICE")) {
                job.writer = 0;
                return {};
            }
            if (words.size() >= 5 && plat::IEquals(words[4], "SPI")) {
                job.writer = 1;
                return {};
            }
            // The first line for this body settles the matter: with another fifth word, or too few
            // words, the body is unsupported and later lines are not tried.
            break;
        }
    }
    // Tells a setup with none of the three lists from one whose lists do not contain the body.
    if (!anyFile)
        return plat::StrPrintf("Cannot Find or Load %s, %s and %s Failed !", "VMCUInfo.INI", "FMCUInfo.INI", "QX-VOICETEM.INI");
    return plat::StrPrintf("Cannot Support the Body '%s' !", job.body.c_str());
}

// A dot counts as the start of an extension only after the last separator: "out/voice.bin" becomes
// "out/voice_Upload.bin", while "v1.2/voice" becomes "v1.2/voice_Upload".
std::string UploadPathOf(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "_Upload";
    return path.substr(0, dot) + "_Upload" + path.substr(dot);
}

// Turns a programmer message, a code with its raw bytes, into a status. An unknown code or a
// payload too short for its numbers leaves the default kind.
ProgrammerStatus ReadProgrammerStatus(uint32_t code, std::string_view bytes) {
    ProgrammerStatus s;
    auto int32At = [&](size_t at) { return int32_t(plat::U32At(bytes, at)); };
    switch (code) {
    case 256:
        // The text ends at the "@@@" mark, or at the end of the bytes when there is none.
        s.text = std::string(bytes.substr(0, bytes.find("@@@")));
        // Leaves before the kind is set, so these two texts are not passed on as Text.
        if (s.text == "Downloading Auto Command ......" || s.text == "Downloading User Specified Data ......") break;
        if (s.text == "Auto ......") s.text = "Programming code ......";
        s.kind = ProgrammerStatus::Text;
        break;
    case 272:
        if (bytes.size() < 8) break;
        s = {ProgrammerStatus::Range, {}, int32At(0), int32At(4)};
        break;
    case 273:
        if (bytes.size() < 4) break;
        s = {ProgrammerStatus::Position, {}, int32At(0), 0};
        break;
    case 512:
    case 513:
        // The window command's type, as decimal text.
        s.kind = code == 512 ? ProgrammerStatus::Done : ProgrammerStatus::Failed;
        s.first = static_cast<int32_t>(ReadNumber(bytes.substr(0, 16)));
        break;
    default: break;
    }
    return s;
}

// The function pointers are null until Bind fills them, and the HardwareLink calls test them
// before use. The block is handed to the modules by address, so it has to stay in place as long as
// they are loaded.
struct HardwareLink::Impl {
    plat::Module iceport, burnseq, burnstation;
    // The state block both programmer modules share with their host, which they read and write
    // as their own record: zeroed bytes are its empty state, and it fits in this area.
    alignas(std::max_align_t) unsigned char block[kProgrammerBlockBytes] = {};
    std::string previousMode;
    bool bound = false;
    int32_t (*readResource)(int32_t) = nullptr;
    int32_t (*writeResource)(int32_t, int32_t) = nullptr;
    int32_t (*beginConfig)() = nullptr;
    int32_t (*endConfig)() = nullptr;
    int32_t (*xconnect)(int32_t) = nullptr;
    int32_t (*writeSerial)(int32_t, int32_t, const char*) = nullptr;
    int32_t (*readSerial)(int32_t, int32_t, char*) = nullptr;
    int32_t (*powerOnReset)() = nullptr;
    void* (*setExecMode)(const char*) = nullptr;
    char* (*getExecMode)() = nullptr;
    burnseq::FunOperateFn funOperate = nullptr;
    int (*seqSetMsgWnd)(uint32_t) = nullptr;
    int (*setProgramData)(uint8_t*, int) = nullptr;
    int (*setStatusTexts)(int) = nullptr;
    int (*getWriterState)() = nullptr;
    int (*stationSetMsgWnd)(uint32_t) = nullptr;
    int (*winAppInterface)(int, const char*) = nullptr;
    // Does nothing if no mode was recorded or it was EMULATION already. Clearing the record makes
    // a second call, for instance from the destructor after a failed Bind, harmless.
    void RestoreMode() {
        if (setExecMode && !previousMode.empty() && !plat::IEquals(previousMode, "EMULATION"))
            setExecMode(previousMode.c_str());
        previousMode.clear();
    }
};

HardwareLink::HardwareLink() : m_impl(std::make_unique<Impl>()) {}

// The mode has to be restored first because that call goes into iceport. The modules then leave in
// the reverse of their loading order, while the shared block still exists.
HardwareLink::~HardwareLink() {
    m_impl->RestoreMode();
    m_impl->burnstation.Unload();
    m_impl->burnseq.Unload();
    m_impl->iceport.Unload();
}

bool HardwareLink::Bound() const { return m_impl->bound; }

// Returns empty text on success, otherwise the message to show. Iceport is loaded and switched to
// EMULATION first, then burnseq checks the block size and initialises the block, then burnstation
// receives the same block.
std::string HardwareLink::Bind(const std::string& toolDir) {
    Impl& m = *m_impl;
    plat::LoadOptions options;
    options.ownDir = toolDir;
    // The module keeps the devices it attached for the whole process.
    options.keepMapped = true;
    // Undoes whatever has been done so far, so one exit serves every stage; modules not yet loaded
    // are unloaded too.
    auto fail = [&](const char* text) {
        m.RestoreMode();
        m.burnstation.Unload();
        m.burnseq.Unload();
        m.iceport.Unload();
        m.bound = false;
        return std::string(text);
    };
    if (!plat::FindModule("ICEPORT.DLL", options)) return fail("Cannot Find ICEPORT.DLL !");
    if (!m.iceport.Load("ICEPORT.DLL", options)) return fail("Load ICEPORT.DLL Failed !");
    m.writeSerial = m.iceport.Symbol<decltype(m.writeSerial)>("Write_serial_data");
    m.readSerial = m.iceport.Symbol<decltype(m.readSerial)>("Read_serial_data");
    m.readResource = m.iceport.Symbol<decltype(m.readResource)>("Read_data_space_resource");
    m.writeResource = m.iceport.Symbol<decltype(m.writeResource)>("Write_data_space_resource");
    m.beginConfig = m.iceport.Symbol<decltype(m.beginConfig)>("BEGIN_CONFIG");
    m.endConfig = m.iceport.Symbol<decltype(m.endConfig)>("END_CONFIG");
    m.xconnect = m.iceport.Symbol<decltype(m.xconnect)>("xconnect");
    m.powerOnReset = m.iceport.Symbol<decltype(m.powerOnReset)>("POWER_ON_RESET");
    m.setExecMode = m.iceport.Symbol<decltype(m.setExecMode)>("SetExecMode");
    m.getExecMode = m.iceport.Symbol<decltype(m.getExecMode)>("GetExecMode");
    // GetExecMode is left out of this test because it is optional: without it no earlier mode is
    // recorded and none is restored.
    if (!m.writeSerial || !m.readSerial || !m.readResource || !m.writeResource || !m.beginConfig || !m.endConfig ||
        !m.xconnect || !m.powerOnReset || !m.setExecMode)
        return fail("Load ICEPORT.DLL Failed !");
    // The mode is shared with the IDE: the one it had goes back when this program ends.
    const char* before = m.getExecMode ? m.getExecMode() : nullptr;
    // Has to be copied before the switch below, or RestoreMode would find EMULATION and leave the
    // mode alone.
    m.previousMode = before ? before : "";
    if (!m.setExecMode("EMULATION")) return fail("Load ICEPORT.DLL Failed !");

    if (!plat::FindModule("burnseq.DLL", options)) return fail("Cannot Find burnseq.DLL !");
    if (!m.burnseq.Load("burnseq.DLL", options)) return fail("Load burnseq.DLL Failed !");
    auto seqInit = m.burnseq.Symbol<int (*)(void*)>("InitModule");
    auto blockSize = m.burnseq.Symbol<int (*)()>("StateBlockSize");
    m.seqSetMsgWnd = m.burnseq.Symbol<decltype(m.seqSetMsgWnd)>("SetMsgWnd");
    m.funOperate = m.burnseq.Symbol<decltype(m.funOperate)>("FunOperate");
    m.setProgramData = m.burnseq.Symbol<decltype(m.setProgramData)>("SetProgramData");
    m.setStatusTexts = m.burnseq.Symbol<decltype(m.setStatusTexts)>("SetStatusTexts");
    m.getWriterState = m.burnseq.Symbol<decltype(m.getWriterState)>("GetWriterState");
    if (!m.seqSetMsgWnd || !m.funOperate || !seqInit || !blockSize || !m.setProgramData || !m.setStatusTexts ||
        !m.getWriterState)
        return fail("Load burnseq.DLL Failed !");
    // The modules take the area as their own record: it must hold the one they were built with.
    const int size = blockSize();
    if (size <= 0 || size_t(size) > kProgrammerBlockBytes) return fail("Load burnseq.DLL Failed !");
    seqInit(m.block);
    // Set before burnstation is loaded, but a failure there clears it again, so after Bind returns
    // it stands for all three modules.
    m.bound = true;

    if (!plat::FindModule("burnstation.DLL", options)) return fail("Cannot Find burnstation.Dll !");
    if (!m.burnstation.Load("burnstation.DLL", options)) return fail("Load burnstation.Dll Failed !");
    auto stationInit = m.burnstation.Symbol<int (*)(void*)>("InitModule");
    m.stationSetMsgWnd = m.burnstation.Symbol<decltype(m.stationSetMsgWnd)>("SetMsgWnd");
    m.winAppInterface = m.burnstation.Symbol<decltype(m.winAppInterface)>("WinAppInterface");
    if (!m.stationSetMsgWnd || !m.winAppInterface || !stationInit)
        return fail("Load burnstation.Dll Failed !");
    stationInit(m.block);
    return {};
}

// Without the module, this call and the other emulator calls below return 0, which EmulatorCheck
// takes as a failed connection.
int32_t HardwareLink::Connect(int32_t kind) { return m_impl->xconnect ? m_impl->xconnect(kind) : 0; }
int32_t HardwareLink::PowerOnReset() { return m_impl->powerOnReset ? m_impl->powerOnReset() : 0; }
int32_t HardwareLink::BeginConfig() { return m_impl->beginConfig ? m_impl->beginConfig() : 0; }
int32_t HardwareLink::EndConfig() { return m_impl->endConfig ? m_impl->endConfig() : 0; }
int32_t HardwareLink::ReadResource(int32_t a) { return m_impl->readResource ? m_impl->readResource(a) : 0; }
int32_t HardwareLink::WriteResource(int32_t a, int32_t v) { return m_impl->writeResource ? m_impl->writeResource(a, v) : 0; }
int32_t HardwareLink::WriteSerial(int32_t a, int32_t n, const char* d) {
    return m_impl->writeSerial ? m_impl->writeSerial(a, n, d) : 0;
}
int32_t HardwareLink::ReadSerial(int32_t a, int32_t n, char* b) { return m_impl->readSerial ? m_impl->readSerial(a, n, b) : 0; }
// Answers kNoModule, not 0, when the module is absent, because 0 is how callers recognise a
// successful operation.
int HardwareLink::Operate(const burnseq::Call& call) {
    return m_impl->funOperate ? burnseq::Run(m_impl->funOperate, call) : kNoModule;
}
int HardwareLink::SetProgramData(uint8_t* data, int size) {
    return m_impl->setProgramData ? m_impl->setProgramData(data, size) : kNoModule;
}
int HardwareLink::SetStatusTexts(bool on) { return m_impl->setStatusTexts ? m_impl->setStatusTexts(on ? 1 : 0) : kNoModule; }
int HardwareLink::WriterState() { return m_impl->getWriterState ? m_impl->getWriterState() : kNoModule; }
// Both programmer modules keep a window setting of their own, so both are told.
void HardwareLink::SetMessageWindow(uint32_t window) {
    if (m_impl->seqSetMsgWnd) m_impl->seqSetMsgWnd(window);
    if (m_impl->stationSetMsgWnd) m_impl->stationSetMsgWnd(window);
}
int HardwareLink::WindowCommand(int type, const std::string& text) {
    return m_impl->winAppInterface ? m_impl->winAppInterface(type, text.c_str()) : 0;
}

// Destroying a std::thread that is still joinable ends the program, so the worker is joined first.
TransferEngine::~TransferEngine() { Wait(); }

// May be called at any time from outside the worker, also before the first job or twice in a row,
// as joinable is false then. Called on the worker itself, it would try to join its own thread.
void TransferEngine::Wait() {
    if (m_worker.joinable()) m_worker.join();
}

// Direction 1 downloads to the device and 2 uploads from it; any other value returns without a
// single report, so the caller must not wait for Done then.
void TransferEngine::Transfer(const TransferJob& job, int direction, Reporter report) {
    if (direction != 1 && direction != 2) return;
    // The worker reads m_job, m_report and m_cancel, so the old thread has to end before they are
    // overwritten. Assigning to m_worker while it is joinable would also end the program.
    Wait();
    m_job = job;
    m_report = std::move(report);
    m_cancel = 0;
    if (m_link.Connect(m_job.connection)) m_link.PowerOnReset();
    if (m_job.writer == 1) {
        // Set before the thread starts, so the programmer's first messages already have a window
        // to go to.
        m_link.SetMessageWindow(progressWindow);
        m_worker = std::thread([this, direction] {
            if (direction == 1) WriterDownload();
            else WriterUpload();
        });
        return;
    }
    m_worker = std::thread([this, direction] {
        if (direction == 1) EmulatorDownload();
        else EmulatorUpload();
    });
}

// Goes to the programmer whatever job.writer says, and takes no direction.
void TransferEngine::Program(const TransferJob& job, Reporter report) {
    Wait();
    m_job = job;
    m_report = std::move(report);
    m_cancel = 0;
    m_link.SetMessageWindow(progressWindow);
    m_worker = std::thread([this] { ProgramRom(); });
}

void TransferEngine::ProgramRom() {
    // The programmer's window command 4 reads the operations (erase, blank check, program and, with
    // verify, verify), the areas to leave out (the voice ROM, which the voice phase writes), whether
    // to ask for the download settings (never: nobody is at the programmer's window) and the file.
    const std::string command = plat::StrPrintf("%d %d %d %s", m_job.verify ? 15 : 7, 8, 0, m_job.file.c_str());
    if (!WriterCheck()) return Finish(0);
    WriterPower();
    WriterReset();
    m_link.Operate(burnseq::Whole(burnseq::Op::Disconnect));
    Say("Download code to writer ......");
    // The programmer tells the window 512 or 513 before it returns; the job does not finish, so
    // the window may go on to the voice ROM. The result says the same for a window that missed it.
    const int programmed = m_link.WindowCommand(4, command);
    WriterPower();
    // Finish is bypassed on this path, so the callback gets Result and Done without Ended.
    m_report({TransferReport::Result, programmed ? 1 : 0, {}});
    m_report({TransferReport::Done, 0, {}});
}

// In mode 2 the range selects the phases: 0 the program ROM, 1 the voice ROM, 2 both. Another
// range leaves both off, so no phase starts. Other modes have the voice phase alone.
TransferPhases TransferPhases::Of(const TransferJob& job) {
    TransferPhases p;
    if (job.mode == 2) {
        p.programRom = job.range == 0 || job.range == 2;
        p.voiceRom = job.range == 1 || job.range == 2;
    } else {
        p.voiceRom = true;
    }
    return p;
}

// Starts at most one phase per call and clears its flag first, so repeated calls move on: with
// both set, the program ROM, then the voice ROM, then false. The next call belongs after the
// running job's Done, and not on the worker thread, because starting a job joins that thread.
bool StartNextPhase(TransferPhases& phases, TransferEngine& engine, const TransferJob& job, int direction,
                    TransferEngine::Reporter report) {
    if (phases.programRom) {
        phases.programRom = false;
        engine.Program(job, std::move(report));
        return true;
    }
    if (phases.voiceRom) {
        phases.voiceRom = false;
        engine.Transfer(job, direction, std::move(report));
        return true;
    }
    return false;
}

bool TransferEngine::EmulatorCheck(int* type) {
    // The 0 is the counterpart of the 1 that Finish posts with the same message when the job ends.
    if (ideWindow) plat::SendChannelMessage(ideWindow, kMonitorMessage, kMonitorPause, 0, nullptr, 1000);
    Say("Connecting to QX-ICE...");
    if (!m_link.Connect(m_job.connection)) {
        Say("Connection Failed !");
        return false;
    }
    // The type register is read between BeginConfig and EndConfig, as are the other resource
    // accesses here.
    m_link.BeginConfig();
    *type = static_cast<uint8_t>(m_link.ReadResource(kIceType));
    m_link.EndConfig();
    // Other types are refused before any data is moved; EmulatorDownload later derives the size
    // limit from this value.
    if (*type != 0x86 && *type != 0x87 && *type != 0x8A) {
        Say("Not supported QX-ICE");
        return false;
    }
    Say("Check QX-ICE OK");
    return true;
}

// Every failure has already been put into words when nullopt comes back, so the callers simply
// finish with 0.
std::optional<std::string> TransferEngine::CheckAndRead(int* type) {
    if (!EmulatorCheck(type)) return std::nullopt;
    auto file = plat::ReadFileBytes(m_job.file);
    if (!file) Say(plat::StrPrintf("Open '%s' failed !", m_job.file.c_str()));
    return file;
}

void TransferEngine::EmulatorDownload() {
    int type = 0;
    const auto file = CheckAndRead(&type);
    if (!file) return Finish(0);
    // The last two bytes are the file's byte sum, not part of the image.
    std::vector<char> image(file->begin(), file->end() - std::min<size_t>(2, file->size()));
    Say("Downloading data ......");
    m_link.BeginConfig();
    // Clears the voice pointer so that the data starts at the beginning of the voice memory.
    for (int a = kVoicePointer; a < kVoicePort; ++a) m_link.WriteResource(a, 0);
    // Type 0x86 takes at most 1 MiB, the other two 2 MiB. A longer image is cut there, and
    // progress and verify use the shortened length.
    const size_t length = std::min<size_t>(image.size(), type == 0x86 ? 0x100000 : 0x200000);
    int result = 1;
    // 2500 bytes go out as 1000, 1000 and 500, with progress 40, 80 and 100. An empty image skips
    // the loop, so the division by length is never reached.
    for (size_t done = 0; done < length && !m_cancel;) {
        const size_t n = std::min(kBlock, length - done);
        m_link.WriteSerial(kVoicePort, static_cast<int32_t>(n), image.data() + done);
        done += n;
        Progress(static_cast<int>(done * 100 / length));
    }
    if (!m_cancel && m_job.verify) {
        Say("Verifying data ......");
        // Writing went through the same port, so the pointer is cleared again to make the
        // read-back start where the download did.
        for (int a = kVoicePointer; a < kVoicePort; ++a) m_link.WriteResource(a, 0);
        std::vector<char> back(kBlock);
        for (size_t done = 0; done < length && !m_cancel && result;) {
            const size_t n = std::min(kBlock, length - done);
            m_link.ReadSerial(kVoicePort, static_cast<int32_t>(n), back.data());
            for (size_t i = 0; i < n; ++i)
                if (back[i] != image[done + i]) {
                    // The address is counted from the start of the image, not of the block.
                    Say(plat::StrPrintf("Verify failed at %XH: File->%XH, ROM->%XH", unsigned(done + i),
                                        unsigned(uint8_t(image[done + i])), unsigned(uint8_t(back[i]))));
                    // The break leaves the comparison of this block; result 0 is what stops the
                    // outer loop, so the first difference alone is reported.
                    result = 0;
                    break;
                }
            done += n;
            Progress(static_cast<int>(done * 100 / length));
        }
    }
    // After a cancel the result is still 1, but Finish looks at m_cancel first and reports the
    // cancel.
    if (!m_cancel && result) {
        Progress(0);
        Say(m_job.verify ? "Verifying data OK !" : "Downloading data OK !");
    }
    m_link.EndConfig();
    Finish(result);
}

// The chosen file supplies only the length and the name: as many bytes are read as it holds before
// its two sum bytes, and they go to a second file with "_Upload" in its name.
void TransferEngine::EmulatorUpload() {
    int type = 0;
    const auto file = CheckAndRead(&type);
    if (!file) return Finish(0);
    const size_t length = file->size() < 2 ? 0 : file->size() - 2;
    const std::string upload = UploadPathOf(m_job.file);
    Say("Uploading data ......");
    m_link.BeginConfig();
    for (int a = kVoicePointer; a < kVoicePort; ++a) m_link.WriteResource(a, 0);
    std::vector<char> bytes(length);
    for (size_t i = 0; i < length && !m_cancel; ++i) {
        // Reported at every 1000th byte rather than at each one. The loop does not run for length
        // 0, so the division cannot be by zero.
        if (i % kBlock == 0) Progress(static_cast<int>(i * 100 / length));
        bytes[i] = static_cast<char>(m_link.ReadResource(kVoicePort));
    }
    m_link.EndConfig();
    // A cancelled upload writes no file. The 1 passed to Finish is not reported, since m_cancel is
    // still set.
    if (m_cancel) {
        Say("");
        return Finish(1);
    }
    const std::string out = WithByteSum(std::string(bytes.begin(), bytes.end()));
    if (!plat::WriteFileAtomic(upload, out)) {
        Say(plat::StrPrintf("Create '%s' failed !", upload.c_str()));
        return Finish(0);
    }
    Progress(0);
    Say(plat::StrPrintf("Uploading to '%s' OK", plat::FileNameOf(upload).c_str()));
    Finish(1);
}

// Drops the connection before making it, so a job does not start on one left open. The state is
// read after the status request and judged first: 3 is a hardware error, any other nonzero value a
// failed connection. Only with state 0 does the status 0xFD count as still initialising.
bool TransferEngine::WriterCheck() {
    m_link.Operate(burnseq::Whole(burnseq::Op::Disconnect));
    m_link.Operate(burnseq::Whole(burnseq::Op::Connect));
    const int status = m_link.Operate(burnseq::Whole(burnseq::Op::WriterStatus));
    const int state = m_link.WriterState();
    if (state == 3) Say("Writer hardware error !");
    else if (state != 0) Say("Connection failed !");
    else if (status == 0xFD) Say("Writer is under initialization, please try later !");
    else return true;
    return false;
}

// Applies to mode 2 alone; in other modes the call has no effect, so callers need not test for it.
void TransferEngine::WriterPower() {
    if (m_job.mode != 2) return;
    m_link.Operate(burnseq::Whole(burnseq::Op::WriterStatus));
    m_link.Operate(burnseq::ResetTarget(20, 200, 10));
}

void TransferEngine::WriterReset() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A nonzero result is shown to the user but does not stop the job.
    if (m_link.Operate(burnseq::SetPower(1, 2, 0xA6))) Say("Writer Reset (Power) Timeout !");
}

// Outside mode 2 the image is the file without its byte sum; in mode 2 burnstation extracts it
// from the file. nullopt means the reason has already been shown.
std::optional<std::vector<uint8_t>> TransferEngine::LoadImage() {
    const auto file = plat::ReadFileBytes(m_job.file);
    if (!file) {
        Say(plat::StrPrintf("Open '%s' failed !", m_job.file.c_str()));
        return std::nullopt;
    }
    // The last two bytes are the file's byte sum, not part of the image.
    const size_t length = file->size() < 2 ? 0 : file->size() - 2;
    if (m_job.mode != 2) return std::vector<uint8_t>(file->begin(), file->begin() + std::ptrdiff_t(length));
    // burnstation shares this process and copies the file's voice area into the buffer; the
    // address is written whole, as a 64-bit pointer would not survive a %d.
    std::vector<uint8_t> image(length);
    // The command carries the buffer's address and capacity, so the vector must not be resized or
    // moved until the call returns.
    const int got = m_link.WindowCommand(1, plat::StrPrintf("%llu %d %d %d %s",
                                                            static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(image.data())),
                                                            static_cast<int>(length), 3, 0, m_job.file.c_str()));
    // The result is the number of bytes filled in. Zero, a negative value or more than the buffer
    // holds is a failure, and resize below then trims the buffer to the real size.
    if (got <= 0 || size_t(got) > length) {
        Say(plat::StrPrintf("Load '%s' failed !", m_job.file.c_str()));
        return std::nullopt;
    }
    image.resize(size_t(got));
    return image;
}

void TransferEngine::WriterDownload() {
    if (!WriterCheck()) return Finish(0);
    WriterPower();
    WriterReset();
    auto image = LoadImage();
    if (!image) return Finish(0);
    m_link.SetStatusTexts(true);
    const char* word = m_job.mode == 2 ? "Programming" : "Downloading";
    Progress(0);
    // Lends the buffer to the module; image has to live until SetProgramData(nullptr, 0) takes it
    // back.
    m_link.SetProgramData(image->data(), static_cast<int>(image->size()));
    // Turns the module's convention round: 0 from Operate means success, 1 in result does.
    int result =
        m_link.Operate(burnseq::Download(burnseq::Data::Program, m_job.mode == 2 ? 1 : 0)) == 0 ? 1 : 0;
    if (result && m_job.verify) {
        Say("Verifying data ......");
        // As large as the image, which std::mismatch below relies on, since it is given no end for
        // the second range.
        std::vector<uint8_t> back(image->size());
        m_link.SetProgramData(back.data(), static_cast<int>(back.size()));
        // The read-back's own texts are not the user's business.
        m_showText = 0;
        const int read = m_link.Operate(burnseq::Upload(burnseq::Data::Program));
        m_showText = 1;
        if (read) {
            Say("Cannot verify data !");
            result = 0;
        } else {
            const auto diff = std::mismatch(image->begin(), image->end(), back.begin());
            if (diff.first != image->end()) {
                Say(plat::StrPrintf("Verify failed at %XH: File->%XH, ROM->%XH", unsigned(diff.first - image->begin()),
                                    unsigned(*diff.first), unsigned(*diff.second)));
                result = 0;
            }
        }
    }
    if (result) {
        Progress(0);
        Say(m_job.verify ? "Verifying data OK !" : plat::StrPrintf("%s data OK !", word));
    }
    // Withdraws the buffer before image is destroyed on return, so the module keeps no pointer to
    // freed memory.
    m_link.SetProgramData(nullptr, 0);
    Finish(result);
    LetWriterGo();
}

void TransferEngine::WriterUpload() {
    if (!WriterCheck()) return Finish(0);
    const auto file = plat::ReadFileBytes(m_job.file);
    if (!file) {
        Say(plat::StrPrintf("Open '%s' failed !", m_job.file.c_str()));
        return Finish(0);
    }
    // As many bytes as the chosen file has; the last two of them become the byte sum.
    std::vector<uint8_t> bytes(file->size());
    const std::string upload = UploadPathOf(m_job.file);
    m_link.SetProgramData(bytes.data(), static_cast<int>(bytes.size()));
    int result = 0;
    // The result turns to 1 only after the file has been written, so a failed read and a failed
    // write both end as 0.
    if (m_link.Operate(burnseq::Upload(burnseq::Data::Program)) == 0) {
        // Two bytes are dropped because WithByteSum appends a fresh sum, which gives the upload
        // the same size as the chosen file; a file under two bytes yields just the sum.
        const size_t length = bytes.size() < 2 ? 0 : bytes.size() - 2;
        const std::string out = WithByteSum(std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(length)));
        if (plat::WriteFileAtomic(upload, out)) {
            Progress(0);
            Say(plat::StrPrintf("Uploading to '%s' OK", plat::FileNameOf(upload).c_str()));
            result = 1;
        } else {
            Say(plat::StrPrintf("Create '%s' failed !", upload.c_str()));
        }
    } else {
        Say("Cannot upload data !");
    }
    m_link.SetProgramData(nullptr, 0);
    Finish(result);
    LetWriterGo();
}

// The last step of a writer job, after the window heard the end: whoever closes the window waits
// for this thread first (Wait), so the writer is always let go.
void TransferEngine::LetWriterGo() { m_link.Operate(burnseq::Whole(burnseq::Op::Disconnect)); }

// Common end of a transfer, successful or not. The callback gets Ended, Result and Done, or
// Cancelled and Done after a cancel, so Done is the last report either way.
void TransferEngine::Finish(int result) {
    if (ideWindow) plat::PostChannelMessage(ideWindow, kMonitorMessage, kMonitorPause, 1);
    // The target is reset only after a successful writer job, and while the writer is still
    // connected: WriterDownload and WriterUpload let it go after this call.
    if (result && m_job.writer == 1) WriterPower();
    Progress(0);
    if (m_cancel) {
        m_report({TransferReport::Cancelled, 0, {}});
        Say("Canceled");
        // Cleared before Done is reported, so the flag does not outlast the job it cancelled.
        m_cancel = 0;
    } else {
        m_report({TransferReport::Ended, 0, {}});
        m_report({TransferReport::Result, result, {}});
    }
    m_report({TransferReport::Done, 0, {}});
}

} // namespace voice
