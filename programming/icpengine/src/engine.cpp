/*
 * Carries out a programming job on the chip: supply and area data first, then identification,
 * erasing, writing, verification, voice and locking. Load or SetUpEeprom fills job, which the
 * other steps rely on, and Run takes them in a fixed order, stopping at the first failure.
 * Transfers mostly go through Command, which joins a call's own result with the status polled
 * after it and records an abort in abort_. areaData_ is built at the start of a run and sent again
 * by Verify. The program image may be changed for the length of a run and is put back afterwards.
 */
#include "icpengine/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "chipdata/drvtext.h"
#include "icpengine/verify.h"
#include "icptext/icptext.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "programming/burncmdlink.h"

namespace icpengine {

namespace {

constexpr uint32_t kSeparateData = 0x40000000;

// Reads word i, low byte first: bytes 0x34 0x12 give 0x1234. A word that is not wholly inside the
// vector reads as 0, so a short or empty option acts as zeros.
uint16_t Word(const std::vector<uint8_t>& b, size_t i) {
    return 2 * i + 1 < b.size() ? uint16_t(b[2 * i] | b[2 * i + 1] << 8) : 0;
}

void PutWord(std::vector<uint8_t>& b, size_t i, uint16_t v) {
    // A word past the end is dropped and the vector never grows.
    if (2 * i + 1 >= b.size()) return;
    b[2 * i] = uint8_t(v);
    b[2 * i + 1] = uint8_t(v >> 8);
}

void Status(const char* text) { icptext::IcpReportStatus(text); }
void Error(const char* text) { icptext::IcpReportError(text); }

// Bytes beyond the end are left out of the test, and an empty range counts as a match.
bool AllBytes(const std::vector<uint8_t>& b, size_t from, size_t n, uint8_t value) {
    for (size_t i = from; i < from + n && i < b.size(); ++i)
        if (b[i] != value) return false;
    return true;
}

// The program image as it was before a run changed it, put back on every way out.
class ProgramRestore {
public:
    explicit ProgramRestore(std::optional<AreaImage>& program) : program_(program) {}
    ~ProgramRestore() { Restore(); }
    void Save() {
        // Only the first Save takes a copy, so a later one cannot replace the untouched image with
        // a changed one. Without a program there is nothing to save or restore.
        if (program_ && !saved_) copy_ = *program_, saved_ = true;
    }
    void Restore() {
        // The copy is moved out and saved_ cleared, so the destructor does nothing after an
        // explicit Restore.
        if (saved_) program_ = std::move(copy_);
        saved_ = false;
    }

private:
    std::optional<AreaImage>& program_;
    AreaImage copy_;
    bool saved_ = false;
};

} // namespace

ModuleState& State() {
    static ModuleState state;
    return state;
}

// ---------------------------------------------------------------- loading

bool Engine::Load(const std::string& path) {
    const std::string error = LoadProgrammingFile(path, State().folder, args.buildRun, &job, outside_.DriverSuffix());
    // An empty string means the file was loaded; any other text is the error to report.
    if (!error.empty()) {
        Error(outside_.WithDriverSuffix(error).c_str());
        return false;
    }
    return outside_.LoadBuilder(job.body->name);
}

bool Engine::SetUpEeprom(const std::string& chip, const std::string& optionFile) {
    // Starts from an empty job, so no program, data or voice of an earlier one is left. The EEPROM
    // contents come later, with DownloadEeprom.
    job = Job{};
    const std::string driver =
        chipdata::FindDriverFile(State().folder, chipdata::kDriverMcu, nullptr, outside_.DriverSuffix());
    if (driver.empty()) {
        Error(outside_.WithDriverSuffix("Unable to find drv file").c_str());
        return false;
    }
    job.body = icpbody::ReadIcpBodyByName(plat::ToUpperAscii(chip), driver, true);
    if (!job.body) {
        Error(outside_.WithDriverSuffix("Failed to get MCU information from drv file").c_str());
        return false;
    }
    std::optional<std::string> file = plat::ReadFileBytes(optionFile);
    std::optional<std::vector<uint8_t>> option = file ? ReadOptionBytes(*file) : std::nullopt;
    if (!option) {
        Error("Failed to get option from opt file");
        return false;
    }
    if (auto io2 = outside_.Io2Items(job.body->name)) AdjustIoItems(&*option, io2);
    job.option = AreaImage{job.body->optionAddress, std::move(*option)};
    // Only exactly 5.0 selects the high voltage; any other value counts as low.
    lowVoltage = args.voltage != 5.0;
    return outside_.LoadBuilder(job.body->name);
}

// For each marked item the byte at its odd offset moves to the next even offset. With item 0
// marked, 00 05 00 00 becomes 00 00 05 00. The target byte is overwritten. The step of two looks
// at odd offsets only, so a byte just moved is not moved again. Zero bytes are left alone and do
// not clear their neighbour.
void AdjustIoItems(std::vector<uint8_t>* option, const std::function<bool(unsigned)>& isIo2Item) {
    std::vector<uint8_t>& b = *option;
    for (size_t i = 1; i + 1 < b.size(); i += 2)
        if (b[i] != 0 && isIo2Item(unsigned(i - 1))) {
            b[i + 1] = b[i];
            b[i] = 0;
        }
}

// ---------------------------------------------------------------- voltage

void Engine::ChooseVoltage() {
    const icpbody::IcpBody& b = *job.body;
    // A build run goes by the requested voltage alone and returns before HircCheck, so no message
    // box holds it up here.
    if (args.buildRun) {
        lowVoltage = args.voltage != 5.0;
        return;
    }
    if (b.powerFlagsSet) {
        // High voltage needs both bit 0 of the options clear and a request of 5.0.
        lowVoltage = !((args.options & 1) == 0 && args.voltage == 5.0);
        HircCheck();
        return;
    }
    // Parts without power flags follow their timing table: a maximum of 3.6 or less means low
    // voltage, and no table means high.
    lowVoltage = b.timeTable && b.timeTable->maxVoltage <= 3.6;
}

// Warns only; the selected voltage stays as it is. Nothing is checked unless bit 0 of the first
// byte of b is set. Its top two bits then conflict with low voltage when 0 and with high voltage
// when 2, while 1 and 3 never warn. For example, 0x81 >> 6 is 2, so the box appears when
// lowVoltage is false.
void Engine::HircCheck() {
    std::vector<uint8_t> a, b;
    if (!job.option || !outside_.AreaData(job.option->bytes, &a, &b) || b.empty() || !(b[0] & 1)) return;
    const unsigned voltage = b[0] >> 6;
    if ((voltage == 0 && lowVoltage) || (voltage == 2 && !lowVoltage))
        plat::MessageBox(icptext::IcpLocalizeText("The Selected Voltage is inconsistent with the HIRC Voltage,") + "\n" +
                             icptext::IcpLocalizeText("Programing will according to the Selected Voltage."),
                         "", plat::MB_OK);
}

// ---------------------------------------------------------------- commands

bool Engine::Command(int result) {
    // A failed call returns before the status is polled, so abort_ then keeps its earlier value.
    // After a good call the polled status can still turn the step into a failure.
    if (result != 0) return false;
    machine.CheckStatus(&abort_);
    return !abort_;
}

bool Engine::WriteChecked(uint8_t area, const std::vector<uint8_t>& bytes, uint32_t address, bool bulk) {
    return Command(machine.WriteArea(area, bytes.data(), uint32_t(bytes.size()), address, bulk));
}

// The size of the vector is the length of the read, so the caller sizes it beforehand.
bool Engine::ReadChecked(uint8_t area, std::vector<uint8_t>* bytes, uint32_t address, bool bulk) {
    return Command(machine.ReadArea(area, bytes->data(), uint32_t(bytes->size()), address, bulk));
}

bool Engine::Fail(const char* error) {
    // A null error adds no message. The fixed false lets callers write return Fail(...), which
    // becomes 0 in Run.
    if (error) Error(error);
    return false;
}

uint16_t Engine::ClassCode() const { return ClassCodeOf(job.body->programmingIndex, job.body->powerOnKey); }

std::optional<std::vector<uint8_t>> Engine::PowerOn() {
    // Only builds the block from the current voltage and arguments. Callers send it to area 80
    // themselves, and must handle an empty result.
    Supply s;
    s.lowVoltage = lowVoltage;
    s.buildRun = args.buildRun;
    s.externalActive = args.externalSupply;
    s.options = args.options;
    return PowerOnBlock(*job.body, s);
}

std::optional<std::vector<uint8_t>> Engine::EeAddClk() {
    const int32_t index = icptext::ReadTimingIndex(icptext::MakeIcpIniPath(State().folder), job.body->name, 0);
    return EeAddClkBlock(*job.body, uint16_t(index), outside_.EeAddClk());
}

// The block is 14 bytes of the power block, then a, then b, then two check bytes. Its first two
// bytes are overwritten with the total length, low byte first: 20 bytes of a and 10 of b give 14 +
// 20 + 10 + 2 = 46. Failure to get either part gives an empty block.
std::vector<uint8_t> Engine::AreaDataBlock(bool* hircValid, uint8_t* hircByte) {
    std::vector<uint8_t> a, b;
    *hircValid = false;
    const std::vector<uint8_t> none;
    if (!outside_.AreaData(job.option ? job.option->bytes : none, &a, &b)) return {};
    std::optional<std::vector<uint8_t>> power = PowerOn();
    if (!power) return {};
    // Relies on the power block holding at least 14 bytes.
    std::vector<uint8_t> block(power->begin(), power->begin() + 14);
    block.insert(block.end(), a.begin(), a.end());
    block.insert(block.end(), b.begin(), b.end());
    block.resize(block.size() + 2);
    const size_t total = block.size();
    block[0] = uint8_t(total);
    block[1] = uint8_t(total >> 8);
    // Computed after the length is stored, so the check covers it. The two check bytes themselves
    // are left out.
    const uint16_t check = BlockCheck(block.data(), total - 2);
    block[total - 2] = uint8_t(check);
    block[total - 1] = uint8_t(check >> 8);
    if (!b.empty()) {
        *hircValid = true;
        *hircByte = b[0];
    }
    return block;
}

// ---------------------------------------------------------------- the run

int Engine::Run() {
    // Returns 1 when all requested steps succeeded and 0 at the first that fails. The order of the
    // steps matters: the checksum enters the option before anything is erased, verification needs
    // the image as it was written, and locking follows the read-backs.
    const icpbody::IcpBody& b = *job.body;
    const uint32_t op = args.operations;
    const uint16_t cls = ClassCode();
    const uint8_t family = b.programmingIndex;
    const bool class9Group = cls == 9 || family == 30 || family == 32;
    const uint32_t lockWord = b.protection[0], lockMask = b.protection[1];
    const uint32_t dataLockWord = b.protection[2], dataLockMask = b.protection[3];

    outside_.BindIcManager();
    // Cleared here so that an abort in an earlier run does not fail this one.
    abort_ = false;
    int eraseRule = 0;
    if (!job.body->timeTable) return Fail("Get body info failed");
    job.body->lowVoltage = lowVoltage ? 1 : 0;

    bool hircValid = false;
    uint8_t hircByte = 0;
    areaData_ = AreaDataBlock(&hircValid, &hircByte);
    // The block stays in areaData_ because Verify sends it again and reads one of its flags.
    if (!WriteChecked(81, areaData_)) return 0;

    if (args.firmwareKind == 2 && (op & kOpVoice)) {
        if (machine.VoicePower(lowVoltage ? 2 : 1, 0) != 0 || abort_) return Fail("Power on failed");
        machine.CheckStatus(&abort_);
        if (abort_) return Fail("Power on failed");
    }

    // Temperature data.
    {
        std::vector<uint8_t> trim;
        const std::vector<uint8_t> none;
        if (!outside_.TrimData(job.option ? job.option->bytes : none, &trim))
            return Fail("Failed to Download Temperature Data");
        // Empty trim data is no error: the job simply has no temperature step.
        if (!trim.empty()) {
            // The adapter is checked before the trim data is sent, so an adapter that cannot
            // calibrate stops the run here.
            const bool needsCalibration = family == 30 || family == 32 || b.trimTemperature == 7 ||
                                          b.trimTemperature == 8 || b.trimTemperature == 9;
            if (needsCalibration && args.adapterKind != 3 && args.adapterKind != 4)
                return Fail("Tapbridge does not support the temperature calibration.To use temperature calibration, "
                            "please use Tapbridge Pro2.");
            machine.AnnounceRange(int(trim.size()));
            if (!WriteChecked(96, trim)) return Fail("Failed to Download Temperature Data");
            if (!Command(machine.TemperatureCalibration())) return 0;
        }
    }

    // The chip's option as it stands.
    std::vector<uint8_t> chipOption(job.option ? job.option->bytes.size() : 0);
    // The read is as long as the job's option. Without one the buffer is empty, and the Word calls
    // below give 0.
    if (!ReadChecked(85, &chipOption, job.option ? job.option->address : b.optionAddress))
        return Fail("Failed to read option");
    if (!args.buildRun) {
        if (!Identify(chipOption)) return 0;
        if (cls == 12 || cls == 13) {
            // If the part has a data lock mask, both locks must be set for the chip to count as
            // locked. With no such mask the program lock alone decides.
            const bool locked = (Word(chipOption, lockWord) & lockMask) != 0 &&
                                (dataLockMask == 0 || (Word(chipOption, dataLockWord) & dataLockMask) != 0);
            if (locked) return Fail("Chip is locked");
        }
    }
    // Carries the masked bits of one option byte over from the chip. With mask 0x0F, an image byte
    // of 0xA5 and a chip byte of 0x3C give 0xAC. Offset 0 means nothing is kept. It comes before
    // the checksum, which is therefore made with the kept bits in place.
    if (args.buildRun && args.keepOffset != 0 && job.option && args.keepOffset < job.option->bytes.size()) {
        const uint8_t mask = uint8_t(args.keepMask);
        uint8_t& kept = job.option->bytes[args.keepOffset];
        kept = uint8_t((kept & ~mask) | (chipOption[args.keepOffset] & mask));
    }
    // Nonzero means that one erase of area 95 takes the place of the separate program and data
    // erases. It is set for the class 9 group when the chip's data lock bits are set, and for
    // firmware kind 0 for the whole group whatever those bits are.
    eraseRule = class9Group ? int(Word(chipOption, dataLockWord) & dataLockMask) : 0;
    if (args.firmwareKind == 0) eraseRule = class9Group ? 1 : 0;

    // The checksum goes into the option from the job's images alone: made before anything is
    // erased, so that an image it refuses leaves the chip as it was.
    {
        icmanager::Body body{};
        std::snprintf(body.chip, sizeof body.chip, "%s", b.name.c_str());
        // The areas as the job holds them: an EEPROM job has no program, its data is the caller's.
        body.programWords = job.program ? uint32_t(job.program->bytes.size() / 2) : 0;
        body.optionWords = job.option ? uint32_t(job.option->bytes.size() / 2) : 0;
        body.dataBytes = job.data ? uint32_t(job.data->bytes.size()) : 0;
        body.voiceBytes = job.voice ? uint32_t(job.voice->bytes.size()) : 0;
        std::vector<uint8_t> none;
        // The option pointer is never null: an empty vector stands in for a missing option. The
        // other areas are passed as null when absent.
        if (!outside_.WriteChecksum(body, FileKindOf(job.imagePath), job.option ? &job.option->bytes : &none,
                                    job.program ? &job.program->bytes : nullptr, job.data ? &job.data->bytes : nullptr,
                                    job.voice ? &job.voice->bytes : nullptr))
            return Fail("failed to write checksum to option");
    }
    // The power block goes to area 80 ahead of either program operation, and Verify sends it again
    // before reading the program.
    if (op & (kOpEraseProgram | kOpProgram)) {
        std::optional<std::vector<uint8_t>> power = PowerOn();
        if (!power || !WriteChecked(80, *power)) return 0;
    }
    // With a nonzero eraseRule the program erase is skipped, as area 95 is erased further down.
    if ((op & kOpEraseProgram) && eraseRule == 0) {
        Status("Erasing Program");
        if (!Command(machine.EraseArea(85))) return 0;
    }
    // Data outside the separate area needs the clock block in area 82 before it is erased or
    // written. Both branches erase area 95 whenever eraseRule is nonzero, even if no data erase
    // was asked for, because the program erase above was skipped in that case.
    if (job.data && b.extraAddress != kSeparateData) {
        if (op & (kOpEraseData | kOpData)) {
            std::optional<std::vector<uint8_t>> clock = EeAddClk();
            if (!clock || !WriteChecked(82, *clock)) return 0;
        }
        if (op & kOpEraseData) {
            if (eraseRule != 0) {
                if (!Command(machine.EraseArea(95))) return 0;
            } else {
                Status("Erasing Data");
                if (!Command(machine.EraseArea(86))) return 0;
            }
        } else if (eraseRule != 0 && !Command(machine.EraseArea(95))) {
            return 0;
        }
    } else if (eraseRule != 0 && !Command(machine.EraseArea(95))) {
        return 0;
    }

    icptext::IcpSendOptionPhase();
    if ((op & kOpOption) && job.option) {
        Status("Downloading Option");
        machine.AnnounceRange(int(job.option->bytes.size()));
        if (!WriteChecked(85, job.option->bytes, job.option->address)) return 0;
    }

    // From here on the program image may be cut or extended: every way out puts it back, so that
    // a run again (a retry after a failure) programs the image as loaded.
    ProgramRestore restore(job.program);
    if ((op & kOpProgram) && job.program) {
        icptext::IcpSendProgramPhase();
        Status("Downloading Program");
        restore.Save();
        // A build run leaves out the part taken by the initial block: 512 words remove the first
        // 1024 bytes, and the rest moves down to offset 0. The minimum covers an image shorter
        // than the block.
        if (args.buildRun && job.initial && job.initial->words) {
            std::vector<uint8_t>& p = job.program->bytes;
            p.erase(p.begin(), p.begin() + std::min<size_t>(p.size(), size_t(job.initial->words) * 2));
        }
        // Comes after the cut, so the extension is measured from the shortened image, and before
        // the write, so the added words are programmed too.
        if (!ExtendRom()) return 0;
        if (!WriteProgram()) return 0;
    }
    if (job.data && (op & kOpData)) {
        icptext::IcpSendDataPhase();
        Status("DownLoading Data");
        machine.AnnounceRange(int(job.data->bytes.size()));
        // Separate data goes to area 93 and other data to area 86; Verify makes the same choice
        // for its read.
        if (!WriteChecked(b.extraAddress == kSeparateData ? 93 : 86, job.data->bytes, job.data->address)) return 0;
    }
    // Has to run before Restore, since it compares the chip with the image as cut and extended.
    if ((op & kOpVerify) && !Verify()) return 0;
    restore.Restore();

    if ((op & kOpProgram) && job.initial && job.initial->words && !args.buildRun && !InitialBlockDownload()) return 0;
    if (job.voice && (op & kOpVoice) && !VoiceSteps()) return 0;
    // Comes after the verification and the voice steps, so their read-backs are done before the
    // chip is locked.
    if ((op & kOpLock) && !LockChip()) return 0;
    if (args.firmwareKind == 1 && !FinalSupply()) return 0;
    // The bar full at the end: 100 of a range of 100, not of the last transfer's bytes.
    if (machine.progress) {
        machine.progress(kProgressRange, 100);
        machine.progress(kProgressPosition, 100);
    }
    Status((op & kOpLock) ? "Download OK and IC is locked!" : "Download all OK!");
    return 1;
}

// Compares the ID in the chip's option with the one expected for the part. With neither flag bit
// of 0x30 set there is nothing to compare and the chip is accepted.
bool Engine::Identify(const std::vector<uint8_t>& option) {
    const icpbody::IcpBody& b = *job.body;
    const uint32_t flags = b.propertyFlags;
    if (!(flags & 0x30)) return true;
    const uint16_t cls = ClassCode();
    uint32_t mask;
    if (cls == 12) mask = 0xFFFF;
    else {
        const unsigned n = (flags & 8) ? 11 : b.romWidth;
        // Keeps as many low bits as the word has: a width of 14 gives 0x3FFF. From 16 up the mask
        // is fixed at 0xFFFF.
        mask = n >= 16 ? 0xFFFF : (1u << n) - 1;
    }
    const uint32_t expected =
        (cls == 12 ? ((b.idWord2 & 0xFF) << 8 | (b.idWord1 & 0xFF)) : (b.idWord2 & 0xFFFF)) & mask;
    uint32_t chip;
    // Class 12 spreads its ID over the low bytes of two words: 0x12 in word 30 and 0x34 in word 29
    // give 0x1234. Class 11 has it in word 33 and the others in word 17.
    if (cls == 12) chip = uint32_t(Word(option, 30) & 0xFF) << 8 | (Word(option, 29) & 0xFF);
    else chip = Word(option, cls == 11 ? 33 : 17);
    chip &= mask;
    // An ID of zero passes unless flag 0x20 demands one. With that flag it passes only if zero is
    // also the expected value, else it is reported as missing.
    if (chip == 0 && !(flags & 0x20)) return true;
    if (chip == expected) return true;
    if (chip == 0) return Fail("Unable to identify this IC (No ID)");
    std::string text = icptext::IcpLocalizeText("The IC to be programmed does not match the MCU selected by the project!");
    char id[16], want[16];
    std::snprintf(id, sizeof id, "0x%04X", chip);
    std::snprintf(want, sizeof want, "0x%04X", expected);
    for (auto [insert, value] : {std::pair<const char*, const char*>{"%1", id}, {"%2", want}})
        if (size_t at = text.find(insert); at != std::string::npos) text.replace(at, 2, value);
    // Already in the reader's language: sent as it stands.
    const uintptr_t type = icptext::Messages().messageType;
    icptext::Messages().messageType = 1;
    Error(text.c_str());
    icptext::Messages().messageType = type;
    return false;
}

bool Engine::ExtendRom() {
    const ModuleState& s = State();
    // An end of 0 means that no extension is configured and the image stays as it is.
    if (s.romExtEnd == 0) return true;
    std::vector<uint8_t> option(job.option ? job.option->bytes.size() : 0);
    // Reads back the option for the copy sections that take words from it. A failed read does not
    // stop the run: the null passed below makes ExtendProgram skip those sections.
    const bool haveOption = machine.ReadArea(85, option.data(), uint32_t(option.size()),
                                             job.option ? job.option->address : job.body->optionAddress, false) == 0;
    if (haveOption && ClassCode() == 10) ApplyClass10OptionPattern(&option);
    if (!ExtendProgram(&job.program->bytes, s.romExtEnd, s.copySections, s.jump, haveOption ? &option : nullptr))
        return Fail("Rom Size mismatch(ROMEXT)");
    return true;
}

void ApplyClass10OptionPattern(std::vector<uint8_t>* option) {
    static constexpr uint16_t kPattern[16] = {0x0000, 0x1500, 0x2A00, 0x3F00, 0x0700, 0x1200, 0x2D00, 0x3800,
                                              0x3800, 0x2D00, 0x1200, 0x0700, 0x3F00, 0x2A00, 0x1500, 0x0000};
    // Replaces bits 8 to 13 of option words 16 to 31 and keeps the others: 0xFFFF in word 17
    // becomes 0xC0FF | 0x1500 = 0xD5FF. Words past the end of a short option are dropped by
    // PutWord.
    for (size_t i = 0; i < 16; ++i) PutWord(*option, 16 + i, uint16_t((Word(*option, 16 + i) & 0xC0FF) | kPattern[i]));
}

bool ExtendProgram(std::vector<uint8_t>* program, uint32_t endWord, const std::vector<CopySection>& sections,
                   uint16_t jump, const std::vector<uint8_t>* optionWords) {
    const size_t l = program->size();
    // endWord is the last word and counts as included: 0x0FFF gives 0x2000 bytes. An image already
    // that long or longer is refused and left unchanged. The 64-bit product cannot overflow.
    const uint64_t n = uint64_t(endWord) * 2 + 2;
    if (l >= n) return false;
    std::vector<uint8_t> image(n, 0x00);
    std::copy(program->begin(), program->end(), image.begin());
    const size_t imageWords = l / 2;
    bool placeJump = true;
    for (const CopySection& c : sections) {
        // Kind 0 copies from the program as passed in, not from the growing image, so a section
        // never picks up words placed by an earlier one. Other kinds copy from the option.
        const std::vector<uint8_t>* source = c.kind == 0 ? program : optionWords;
        if (!source || c.first < 0 || c.last < c.first || c.destination < 0) continue;
        // The jump belongs in the first word after the old image. A section that covers this word
        // keeps it: with 100 image words, 20 words copied to 90 reach word 109, so no jump is
        // placed.
        if (size_t(c.destination) <= imageWords && size_t(c.destination) + size_t(c.last - c.first) >= imageWords)
            placeJump = false;
        for (int32_t k = 0; k <= c.last - c.first; ++k) {
            const size_t from = size_t(c.first + k), to = size_t(c.destination + k);
            // A section that runs out of its source or past the new end is cut short there,
            // keeping the words already copied.
            if (2 * from + 1 >= source->size() || 2 * to + 1 >= image.size()) break;
            image[2 * to] = (*source)[2 * from];
            image[2 * to + 1] = (*source)[2 * from + 1];
        }
    }
    if (placeJump) PutWord(image, imageWords, jump);
    *program = std::move(image);
    return true;
}

bool Engine::WriteProgram() {
    const std::vector<uint8_t>& image = job.program->bytes;
    // The segments hold offsets and lengths in bytes. An image that yields none needs no write and
    // counts as a success.
    const std::vector<Segment> segments = ProgramSegments(image, job.pageFlag ? 256 : 64);
    int total = 0;
    for (const Segment& s : segments) total += int(s.length);
    if (segments.empty()) return true;
    machine.AnnounceRange(total);
    for (const Segment& s : segments)
        if (!Command(machine.WriteArea(84, image.data() + s.offset, s.length, job.program->address + s.offset / 2,
                                       false)))
            return false;
    return true;
}

bool Engine::Verify() {
    const icpbody::IcpBody& b = *job.body;
    const uint32_t op = args.operations;
    // The area data is sent again before the read-backs, using the block built at the start of the
    // run.
    if (!WriteChecked(81, areaData_)) return false;
    if ((op & kOpOption) && job.option) {
        std::vector<uint8_t> read(job.option->bytes.size());
        if (!ReadChecked(85, &read, job.option->address)) return false;
        if (args.firmwareKind == 0) AdjustOptionReadBack(ClassCode(), b.programmingIndex, &read);
        // The chip sets low bits of the first option byte by its initial block.
        if (job.initial && job.initial->words && !read.empty()) {
            // The mask grows with the block: 1024 words give 2048 / 1024 = 2, and (2 << 2) - 1 = 7
            // clears the low three bits. The cap of 7 clears the whole byte. Both sides get the
            // same mask, the expected one in a copy, so the job's option stays intact.
            const unsigned bits = unsigned(job.initial->words) * 2 / 1024;
            read[0] &= uint8_t(~((2u << std::min(bits, 7u)) - 1));
            std::vector<uint8_t> expected = job.option->bytes;
            expected[0] &= uint8_t(~((2u << std::min(bits, 7u)) - 1));
            OptionRules rules{ClassCode(), b.programmingIndex, areaData_.size() > 78 && (areaData_[78] & 1), &b};
            if (auto diff = CompareOption(rules, expected, read)) return Fail(diff->c_str());
        } else {
            // A block of 78 bytes or fewer has no byte 78, and the word 15 check is then off.
            OptionRules rules{ClassCode(), b.programmingIndex, areaData_.size() > 78 && (areaData_[78] & 1), &b};
            if (auto diff = CompareOption(rules, job.option->bytes, read)) return Fail(diff->c_str());
        }
    }
    if ((op & kOpProgram) && job.program) {
        std::optional<std::vector<uint8_t>> power = PowerOn();
        if (!power || !WriteChecked(80, *power)) return false;
        programReadBack.assign(job.program->bytes.size(), 0);
        // Reads the whole image in one piece, so the parts that WriteProgram had no segment for
        // are compared as well.
        if (!ReadChecked(84, &programReadBack, job.program->address)) return false;
        if (auto diff = CompareProgram(job.program->bytes, programReadBack)) return Fail(diff->c_str());
    }
    if (job.data && (op & kOpData)) {
        if (b.extraAddress != kSeparateData) {
            std::optional<std::vector<uint8_t>> clock = EeAddClk();
            if (!clock || !WriteChecked(82, *clock)) return false;
        }
        std::vector<uint8_t> read(job.data->bytes.size());
        if (!ReadChecked(b.extraAddress == kSeparateData ? 93 : 86, &read, job.data->address)) return false;
        std::function<bool(int)> skip;
        // Without a registered function skip stays empty and no byte is left out of the
        // comparison.
        if (int (*fn)(int) = State().eeSkip) skip = [fn](int i) { return fn(i) != 0; };
        if (auto diff = CompareData(job.data->bytes, read, skip)) return Fail(diff->c_str());
    }
    return true;
}

bool Engine::InitialBlockDownload() {
    InitialBlock& ib = *job.initial;
    Status("Downloading Initial Block Unit Data");
    // The check covers bytes 0 to 11 only and is stored behind them, so working it out again on a
    // later run gives the same value.
    const uint16_t check = BlockCheck(ib.header, 12);
    ib.header[12] = uint8_t(check);
    ib.header[13] = uint8_t(check >> 8);
    if (!WriteChecked(91, std::vector<uint8_t>(std::begin(ib.header), std::end(ib.header)))) return false;
    const std::vector<uint8_t> unit(std::begin(ib.unitData), std::end(ib.unitData));
    if (!WriteChecked(92, unit)) return false;
    std::vector<uint8_t> read(64);
    if (!ReadChecked(92, &read)) return false;
    // The unit is compared here because Verify, which ran earlier, does not cover it.
    if (auto diff = CompareInitialBlock(unit, read)) return Fail(diff->c_str());
    return true;
}

bool Engine::LockChip() {
    const icpbody::IcpBody& b = *job.body;
    const uint32_t lockWord = b.protection[0], lockMask = b.protection[1];
    const uint32_t dataLockWord = b.protection[2], dataLockMask = b.protection[3];
    // Starts from the low byte of the option's lock word, so its other bits keep their values:
    // 0x10 with mask 0x01 gives 0x11. Without an option it starts from 0.
    uint8_t v = uint8_t((job.option ? Word(job.option->bytes, lockWord) : 0) | lockMask);
    if (job.data && lockData) {
        // A single Lock call writes one word, so both locks can be set only when they share it.
        // Otherwise the step fails before anything is locked.
        if (lockWord != dataLockWord) {
            Status("Locking Chip Failed");
            return false;
        }
        v |= uint8_t(dataLockMask);
    }
    if (!machine.Lock(uint8_t(lockWord), v)) {
        Status("Locking Chip Failed");
        return false;
    }
    return true;
}

bool Engine::FinalSupply() {
    const uint32_t op = args.operations;
    // The adapter's supply takes precedence: when it is requested, the power-on flag is not looked
    // at.
    if (op & kOpAdapterSupply) {
        if (!machine.UseAdapterSupply()) return Fail("Failed to use Tager Power");
        return true;
    }
    if (!(op & kOpPowerOn)) return true;
    // Only 1 is success. The two negative results have texts of their own, and anything else is a
    // general power failure.
    switch (outside_.PowerOnForIcp(lowVoltage ? 3.0 : 5.0)) {
    case -1: return Fail("LoadLibrary iceport.dll failed");
    case -2: return Fail("Unable to get function 'PowerOnForICP' from 'iceport.dll'");
    case 1: return true;
    default: return Fail("Power on failed");
    }
}

// ---------------------------------------------------------------- voice

std::vector<Segment> VoiceSegments(const std::vector<uint8_t>& image, size_t length) {
    // Splits the image into 64-byte blocks, leaves out those that are all 0xFF and joins
    // neighbours. With 256 bytes and only the second block blank, the result is {0, 64} and {128,
    // 128}. A length beyond the image is cut to it, and the last block may be shorter than 64.
    length = std::min(length, image.size());
    std::vector<Segment> out;
    if (length <= 64) {
        if (length && !AllBytes(image, 0, length, 0xFF)) out.push_back({0, uint32_t(length)});
        return out;
    }
    for (size_t at = 0; at < length; at += 64) {
        const size_t n = std::min<size_t>(64, length - at);
        if (AllBytes(image, at, n, 0xFF)) continue;
        if (!out.empty() && out.back().offset + out.back().length == at)
            out.back().length += uint32_t(n);
        else
            out.push_back({uint32_t(at), uint32_t(n)});
    }
    return out;
}

size_t VoiceCompareLength(const std::vector<uint8_t>& image) {
    // The first 4096 bytes are always included, and the comparison then runs through the first
    // blank block: one at 8192 gives 8256. With no blank block, or a shorter image, the whole
    // image is compared.
    for (size_t at = 4096; at < image.size(); at += 64)
        if (AllBytes(image, at, 64, 0xFF)) return std::min(image.size(), at + 64);
    return image.size();
}

uint32_t VoiceFilesSum(const std::vector<std::string>& files) {
    // Adds up all bytes of every file, modulo 2^32, and counts 16 of them twice. For file 0 these
    // are bytes 16 to 31, for file 1 bytes 24 to 39. An unreadable file is skipped, while one too
    // short for its 16 bytes makes the result 0, which VoiceFilesMatch never accepts.
    uint32_t sum = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        std::optional<std::string> bytes = plat::ReadFileBytes(files[i]);
        if (!bytes) continue;
        for (unsigned char c : *bytes) sum += c;
        const size_t e = 32 + 8 * i;
        if (bytes->size() < e) return 0;
        for (size_t k = e - 16; k < e; ++k) sum += uint8_t((*bytes)[k]);
    }
    return sum;
}

std::optional<std::vector<uint8_t>> Engine::FlashIdBlock() {
    uint8_t answer[8] = {};
    if (burncmdlink::GetVoiceID(answer) != 0) return std::nullopt;
    const uint8_t maker = answer[1], type = answer[2], capacity = answer[3];
    // All ones or all zeros in both maker and type are taken as no flash answering.
    if ((maker == 0xFF && type == 0xFF) || (maker == 0 && type == 0)) return std::nullopt;
    std::vector<uint8_t> block(12, 0);
    block[0] = 12;
    const uint16_t kind = maker == 0xBF ? (capacity == 0x26 ? 2 : 1) : 0;
    block[2] = uint8_t(kind);
    block[3] = uint8_t(kind >> 8);
    block[4] = maker;
    block[5] = type;
    // Computed over all 12 bytes while bytes 6 and 7 are still zero; the check is then stored in
    // those two.
    const uint16_t check = BlockCheck(block.data(), 12);
    block[6] = uint8_t(check);
    block[7] = uint8_t(check >> 8);
    return block;
}

// Decides whether the voice data already in the flash can stay. True makes VoiceSteps erase and
// write only the start. Every doubt, such as a failed read, gives false and so a full erase and
// download.
bool Engine::VoiceFilesMatch() {
    std::vector<uint8_t> header(256);
    if (machine.ReadArea(87, header.data(), 256, 0, true) != 0) return false;
    const uint32_t limit = uint32_t(header[16] | header[17] << 8 | header[18] << 16 | uint32_t(header[19]) << 24);
    const uint32_t stored = uint32_t(header[56] | header[57] << 8 | header[58] << 16 | uint32_t(header[59]) << 24);
    // WriteVoice renews only the first 4096 bytes on a match, so a larger limit cannot count as
    // one. A stored sum of 0 is refused too, which also covers the sum of an empty file list.
    if (stored == 0 || limit >= 4097) return false;
    // The voice project's settings beside the image: its ".pnd" (any case) becomes ".ini"; the
    // rest of the path keeps its case, which names the file here.
    std::string ini = job.imagePath;
    if (size_t at = plat::ToLowerAscii(ini).rfind(".pnd"); at != std::string::npos) ini.replace(at, 4, ".ini");
    const std::string folder = plat::DirOf(job.imagePath);
    const std::string temp = plat::JoinPath(folder, "Temp Voice Files");
    // The temporary folder is preferred whenever it exists.
    const std::string voiceFolder = plat::DirectoryExists(temp) ? temp : plat::JoinPath(folder, "Voice Files");
    const int count = plat::ini::GetInt(ini, "Function4 WAV File Setting", "Number", 0);
    std::vector<std::string> files;
    for (int i = 1; i <= count; ++i) {
        char key[32];
        // The keys count from 1, so the first is File1_Name. The extension is then replaced: a.wav
        // is looked for as a.COD.
        std::snprintf(key, sizeof key, "File%d_Name", i);
        std::string name = plat::ini::GetString(ini, "Function4 WAV File Setting", key, "", 260);
        if (size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
        files.push_back(plat::JoinPath(voiceFolder, name + ".COD"));
    }
    return VoiceFilesSum(files) == stored;
}

bool Engine::WriteVoice(bool match) {
    const std::vector<uint8_t>& image = job.voice->bytes;
    // On a match only the first 4096 bytes are considered, in step with the page erase in
    // VoiceSteps.
    const std::vector<Segment> segments = VoiceSegments(image, match ? 4096 : image.size());
    int total = 0;
    for (const Segment& s : segments) total += int(s.length);
    if (segments.empty()) return true;
    machine.AnnounceRange(total);
    for (const Segment& s : segments)
        if (!Command(machine.WriteArea(87, image.data() + s.offset, s.length, job.voice->address + s.offset, true)))
            return false;
    return true;
}

bool Engine::VerifyVoice() {
    std::optional<std::vector<uint8_t>> id = FlashIdBlock();
    if (!id) return Fail("Unable to read flash ID");
    if (!WriteChecked(83, *id)) return false;
    const std::vector<uint8_t>& image = job.voice->bytes;
    // The length does not depend on whether the files matched, so voice data left in place from an
    // earlier download is compared too.
    const size_t c = VoiceCompareLength(image);
    std::vector<uint8_t> read(c);
    if (!ReadChecked(87, &read, 0, true)) return false;
    const std::vector<uint8_t> expected(image.begin(), image.begin() + long(c));
    if (auto diff = CompareVoice(expected, read)) return Fail(diff->c_str());
    return true;
}

bool Engine::VoiceSteps() {
    if (args.firmwareKind == 2) {
        if (machine.VoicePower(2, 0) != 0) return Fail("Power on failed");
        machine.CheckStatus(&abort_);
        if (abort_) return Fail("Power on failed");
    }
    std::optional<std::vector<uint8_t>> id = FlashIdBlock();
    if (!id) return Fail("Unable to read flash ID");
    machine.AnnounceRange(12);
    // The ID block goes to area 83 before any voice area is erased or written.
    if (!WriteChecked(83, *id)) return false;
    const ModuleState& s = State();
    std::string guid;
    if (!icptext::ReadWinUsbGuid(icptext::MakeIcpIniPath(s.folder), s.productId, &guid))
        return Fail("Failed to get WinUSB device GUID");
    if (!machine.EnumWinUsb(s.vendorId, s.productId, guid)) return Fail("Failed to enumerate WinUSB");
    // From here on failures only leave ok false and do not return, so that FreeWinUsb is reached
    // on every path once the device was found.
    bool ok = false;
    if (!abort_) {
        icptext::IcpSendVoiceErasePhase();
        Status("Erasing Voice data");
        // One answer drives both the erase and the write. They have to agree, or data would be
        // written over parts that were not erased.
        const bool match = VoiceFilesMatch();
        const int erased = match ? machine.PageEraseVoice(87, 0, 0) : machine.EraseArea(87);
        if (Command(erased)) {
            icptext::IcpSendVoiceDownloadPhase();
            Status("DownLoading Voice data");
            // The steps stop at the first failure. The volume is set only after a good
            // verification, and only when the module state asks for it.
            if (WriteVoice(match) && !abort_ && VerifyVoice())
                ok = !s.voiceVolume || (machine.SetVoiceVolume() == 0 && !abort_);
        }
    }
    machine.FreeWinUsb();
    return ok;
}

// ---------------------------------------------------------------- EEPROM jobs

int Engine::DownloadEeprom(const uint8_t* data, size_t length) {
    // Needs the body that SetUpEeprom put in the job. The caller's bytes are copied, so the buffer
    // need not outlive the call.
    job.data = AreaImage{job.body->extraAddress, std::vector<uint8_t>(data, data + length)};
    return Run();
}

int Engine::UploadEeprom(uint8_t* buffer, size_t length) {
    const icpbody::IcpBody& b = *job.body;
    // Makes its own preparations, since Run is not involved: the area data goes out first, then
    // the clock block, then the read.
    abort_ = false;
    bool valid = false;
    uint8_t hirc = 0;
    areaData_ = AreaDataBlock(&valid, &hirc);
    std::optional<std::vector<uint8_t>> clock = EeAddClk();
    std::vector<uint8_t> read(length);
    if (!b.timeTable || !WriteChecked(81, areaData_) || !clock || !WriteChecked(82, *clock) ||
        !ReadChecked(b.extraAddress == kSeparateData ? 93 : 86, &read, b.extraAddress)) {
        Error("Failed to upload EEData");
        return 0;
    }
    // The caller's buffer, which must hold length bytes, is written only after the whole read
    // succeeded. On a failure it stays untouched.
    std::copy(read.begin(), read.end(), buffer);
    return 1;
}

} // namespace icpengine
