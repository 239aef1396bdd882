// One programming run of the in-circuit engine over a loaded job: power and blocks, option read
// and chip checks, erase, option, program, data, initial block and voice downloads with their
// verification, the lock and the final supply switch, every text reported as the run goes. Also
// the extended-ROM extension of the program, the EEPROM jobs and the module-wide settings the
// engine's setters keep.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "icpengine/job.h"
#include "icpengine/machine.h"
#include "icpengine/outside.h"

namespace icpengine {

// Operations of a run (bit set).
enum Operation : uint32_t {
    kOpEraseProgram = 0x001,
    kOpEraseData = 0x002,
    kOpProgram = 0x004,
    kOpData = 0x008,
    kOpVerify = 0x010,
    kOpLock = 0x020,
    kOpAdapterSupply = 0x040,
    kOpOption = 0x080,
    kOpPowerOn = 0x100,
    kOpVoice = 0x200,
};

// One extended-ROM copy: kind 0 from the program image, else from the chip's option words; words
// first to last (inclusive) to destination.
struct CopySection {
    int32_t kind = 0, first = 0, last = 0, destination = 0;
};

// What the setters keep for the life of the module.
struct ModuleState {
    int (*eeSkip)(int index) = nullptr;
    int voiceVolume = 0;
    uint16_t productId = 0, vendorId = 0;
    uint32_t romExtEnd = 0;
    std::vector<CopySection> copySections;
    uint16_t jump = 0;
    std::string folder;  // the module's own folder: icpengine.ini, the driver files, the modules it loads
};
ModuleState& State();

// The job arguments of an entry point.
struct RunArgs {
    int options = 0;
    uint8_t firmwareKind = 0;
    uint32_t operations = 0;
    int adapterKind = 0;
    double voltage = 0;
    bool buildRun = false;
    bool externalSupply = false;
    uint16_t keepOffset = 31, keepMask = 0xE0;
};

class Engine {
public:
    explicit Engine(Outside& outside) : outside_(outside) {}

    Job job;
    Machine machine;
    RunArgs args;
    bool lowVoltage = false;
    bool lockData = false;
    std::vector<uint8_t> programReadBack;

    // The programming file read into the job: false with the error reported.
    bool Load(const std::string& path);
    // The job of the EEPROM entry points: the chip's body by name and the option file.
    bool SetUpEeprom(const std::string& chip, const std::string& optionFile);
    // The low-voltage flag of a file job by the rules of its kind; the HIRC check warns when the
    // chip's trim voltage disagrees with the choice.
    void ChooseVoltage();
    void HircCheck();
    // One run: 1 programmed, 0 failed (its text reported).
    int Run();
    int DownloadEeprom(const uint8_t* data, size_t length);
    int UploadEeprom(uint8_t* buffer, size_t length);

private:
    bool Command(int result);
    bool WriteChecked(uint8_t area, const std::vector<uint8_t>& bytes, uint32_t address = 0, bool bulk = false);
    bool ReadChecked(uint8_t area, std::vector<uint8_t>* bytes, uint32_t address = 0, bool bulk = false);
    bool Fail(const char* error);
    uint16_t ClassCode() const;
    std::vector<uint8_t> AreaDataBlock(bool* hircValid, uint8_t* hircByte);
    std::optional<std::vector<uint8_t>> PowerOn();
    std::optional<std::vector<uint8_t>> EeAddClk();
    bool Identify(const std::vector<uint8_t>& option);
    bool ExtendRom();
    bool WriteProgram();
    bool Verify();
    bool InitialBlockDownload();
    bool LockChip();
    bool FinalSupply();
    bool VoiceSteps();
    bool VoiceFilesMatch();
    bool WriteVoice(bool match);
    bool VerifyVoice();
    std::optional<std::vector<uint8_t>> FlashIdBlock();

    Outside& outside_;
    bool abort_ = false;
    std::vector<uint8_t> areaData_;
};

// The option bytes of the I/O item adjustment: for every odd index i with a byte after it, a
// non-zero byte i moves to i + 1 when `isIo2Item(i - 1)`.
void AdjustIoItems(std::vector<uint8_t>* option, const std::function<bool(unsigned)>& isIo2Item);

// The chip's option words with the fixed pattern of class 10 in bits 8 to 13 of words 16 to 31.
void ApplyClass10OptionPattern(std::vector<uint8_t>* option);

// The program image extended to the end word: 1 done, 0 when the image already reaches it
// ("Rom Size mismatch(ROMEXT)"). `optionWords` null: the option source is missing.
bool ExtendProgram(std::vector<uint8_t>* program, uint32_t endWord, const std::vector<CopySection>& sections,
                   uint16_t jump, const std::vector<uint8_t>* optionWords);

// The voice image's segments: 64-byte chunks all 0xFF left out, the others merged into runs; an
// image of at most 64 bytes goes whole unless it is all 0xFF.
std::vector<Segment> VoiceSegments(const std::vector<uint8_t>& image, size_t length);
// How much of the voice image the verification reads back: up to the end of the first chunk at
// or beyond 4096 that is all 0xFF, never past the image.
size_t VoiceCompareLength(const std::vector<uint8_t>& image);
// The sum of the voice project's files as the voice header stores it; 0 when a file is too short.
uint32_t VoiceFilesSum(const std::vector<std::string>& files);

} // namespace icpengine
