// voiceload's model: its command line, which path a chip body takes (the emulator or the writer),
// the binding of the emulator and programmer modules, and the engine that moves a voice ROM image
// into the emulator's voice memory or reads it back on a worker thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "seqapi/seqops.h"

namespace voice {

struct TransferJob {
    std::string body;
    std::string file;
    int mode = 3;  // 0 main dialog, 1 download a voice image, 2 program a .PND file, 3 file programmer
    uint32_t owner = 0;
    int connection = 0;
    bool verify = false;
    int writer = 0;  // 1: through the writer, else through the emulator
    int range = 0;   // 0 program ROM, 1 voice ROM, 2 both
};

// The command line: body, "image path", mode, owner window (hex), connection, verify, range;
// empty gives mode 3. Paths keep their letters.
TransferJob ParseLoadCommandLine(std::string_view text);

// Which path the body takes, from VMCUInfo.INI, FMCUInfo.INI (writer) or the voice template file
// beside the tool folder. "" when found (job.writer set), else the message.
std::string CheckBody(const std::string& toolDir, TransferJob& job);

// The upload file beside the chosen one: "_Upload" before its last dot.
std::string UploadPathOf(const std::string& path);

// What a programmer module's status message 0x4C8 tells the progress dialog: a text to show (the
// part before "@@@", the sequencer's "Auto ......" as "Programming code ......", its transfer
// texts of the auto command and the user data not shown), the progress bar's range, its position,
// or that a window command of the programmer ended well (Done) or failed (Failed), with its type.
struct ProgrammerStatus {
    enum Kind { None, Text, Range, Position, Done, Failed } kind = None;
    std::string text;
    int32_t first = 0, second = 0;  // the range's limits; the position or the command's type in first
};
ProgrammerStatus ReadProgrammerStatus(uint32_t code, std::string_view bytes);

// The bytes the link sets aside, zeroed, for the programmer modules' shared state block.
inline constexpr size_t kProgrammerBlockBytes = 4096;

// The emulator's and the programmer's modules, bound by their entries. The execution mode found
// at binding is put back when the link goes, whatever happened meanwhile.
class HardwareLink {
public:
    HardwareLink();
    ~HardwareLink();
    HardwareLink(const HardwareLink&) = delete;
    HardwareLink& operator=(const HardwareLink&) = delete;
    // "" when bound, else the message of the first failure (every module then let go).
    std::string Bind(const std::string& toolDir);
    bool Bound() const;

    int32_t Connect(int32_t kind);
    int32_t PowerOnReset();
    int32_t BeginConfig();
    int32_t EndConfig();
    int32_t ReadResource(int32_t address);
    int32_t WriteResource(int32_t address, int32_t value);
    int32_t WriteSerial(int32_t address, int32_t length, const char* data);
    int32_t ReadSerial(int32_t address, int32_t length, char* buffer);

    // The writer, through burnseq: an operation and its result (kNoModule unbound); the program
    // data of downloads and uploads, the status-text flag and the writer state in the shared block.
    static constexpr int kNoModule = -1;
    int Operate(const burnseq::Call& call);
    int SetProgramData(uint8_t* data, int size);
    int SetStatusTexts(bool on);
    int WriterState();
    // The window both programmer modules report to with 0x4C8 (0: none).
    void SetMessageWindow(uint32_t window);
    // burnstation's window command; its result (0 failed).
    int WindowCommand(int type, const std::string& text);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// What the engine tells its window, in order, from the worker thread (the window waits for each).
// Done comes last: after it the worker no longer reaches the window. A program-ROM job tells
// only texts and its Result before Done; the programmer reports its end by 0x4C8 meanwhile.
struct TransferReport {
    enum Kind { Text = 1, Progress = 2, Ended = 3, Cancelled = 4, Result = 5, Done = 6 } kind;
    int value = 0;
    std::string text;
};

class TransferEngine {
public:
    using Reporter = std::function<void(const TransferReport&)>;
    explicit TransferEngine(HardwareLink& link) : m_link(link) {}
    ~TransferEngine();
    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;

    // Direction 1 downloads, 2 uploads; the job runs on a worker thread of its own.
    void Transfer(const TransferJob& job, int direction, Reporter report);
    // Programs the program ROM of the job's .PND file through the programmer, on a worker thread.
    void Program(const TransferJob& job, Reporter report);
    void Cancel() { m_cancel = 1; }
    bool ShowText() const { return m_showText.load() != 0; }
    // Waits for the worker of the last transfer.
    void Wait();
    // The IDE's window, told to pause its status monitor while the emulator is used (0: none).
    uint32_t ideWindow = 0;
    // The window the programmer modules report a writer job to (0: none).
    uint32_t progressWindow = 0;

private:
    bool EmulatorCheck(int* type);
    // The emulator check, then the chosen file's bytes; nullopt (said) when either fails.
    std::optional<std::string> CheckAndRead(int* type);
    void EmulatorDownload();
    void EmulatorUpload();
    bool WriterCheck();
    void WriterPower();
    void WriterReset();
    // The image of a writer download: a voice file without its byte sum, or the voice area of a
    // .PND file (mode 2) through burnstation; nullopt (said) when it cannot be had.
    std::optional<std::vector<uint8_t>> LoadImage();
    void WriterDownload();
    void WriterUpload();
    void ProgramRom();
    void Finish(int result);
    void LetWriterGo();
    void Say(const std::string& text) { m_report({TransferReport::Text, 0, text}); }
    void Progress(int percent) { m_report({TransferReport::Progress, percent, {}}); }

    HardwareLink& m_link;
    TransferJob m_job;
    Reporter m_report;
    std::thread m_worker;
    std::atomic<int> m_cancel{0};
    std::atomic<int> m_showText{1};
};

// The phases of one progress run: a .PND file's program ROM and then its voice ROM as the range
// asks (mode 2), else the voice ROM alone. A phase starts only after the one before it ended well.
struct TransferPhases {
    bool programRom = false;
    bool voiceRom = false;
    static TransferPhases Of(const TransferJob& job);
};

// Starts the next pending phase on the engine and takes it off the list: the program ROM, or the
// voice ROM's transfer in the direction. False when none is pending.
bool StartNextPhase(TransferPhases& phases, TransferEngine& engine, const TransferJob& job, int direction,
                    TransferEngine::Reporter report);

} // namespace voice
