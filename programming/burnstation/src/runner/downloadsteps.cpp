// The download's settings for the writer: what the device image builder is told before the image
// is made and after it (property flags, HASRC, clock width, function map, boot loader, clock
// divider), the 3 V test, the LDO trim record, the security block and the reports of the voltages
// the writer will use.
#include <algorithm>
#include <cstdlib>

#include "burnstation/lotwise.h"
#include "burnstation/runner.h"
#include "burnstation/runsettings.h"
#include "chipdata/drvtext.h"
#include "ddfmaker/exports.h"
#include "platform/ini.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace burnstation {

namespace {

// Reads a word stored low byte first: the bytes 34 12 (hex) give 0x1234.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

// Replaces one bit field of a 16-bit option word and keeps the word's other bits; value is shifted
// right by shift first, so a long code can be spread over several words. With the word 0x1234,
// firstBit 8, width 6 and value 0x2B the mask is 0x3F00 and the word becomes 0x2B34.
void SetOptionBits(uint8_t* option, uint32_t optionBytes, int word, int firstBit, int width, uint32_t value,
                   int shift) {
    // Both bytes of the word must lie inside the area and the field inside 16 bits. A call that
    // breaks this changes nothing and reports nothing, so callers that need to know the size test
    // it themselves.
    if (!option || word < 0 || uint32_t(2 * word + 1) >= optionBytes || width <= 0 || firstBit < 0 ||
        firstBit + width > 16)
        return;
    // The mask is made in 32 bits, so a full width of 16 gives 0xFFFF.
    const uint32_t mask = ((1u << width) - 1) << firstBit;
    uint16_t w = U16(option + 2 * word);
    w = uint16_t((w & ~mask) | (((value >> shift) << firstBit) & mask));
    option[2 * word] = uint8_t(w);
    option[2 * word + 1] = uint8_t(w >> 8);
}

// Picks one of three layouts by the chip's class. The code must already be cut to three
// characters, as later ones are ignored here; absent ones are written as 0, so an empty code
// clears the fields.
void WriteIdentificationCode(uint8_t* option, uint32_t optionBytes, const drvtable::DriverBody& b,
                             const std::string& code) {
    const uint32_t words = optionBytes / 2;
    const uint8_t c = b.bodyClass;
    auto ch = [&](size_t i) { return i < code.size() ? uint8_t(code[i]) : uint8_t(0); };
    auto set = [&](int word, int first, int width, uint32_t value, int shift) {
        SetOptionBits(option, optionBytes, word, first, width, value, shift);
    };
    // These classes get no identification code, and the test comes before the group tests, as in
    // GroupOf.
    if ((c >= 15 && c <= 18) || c == 21) return;
    if (drvtable::IsBodyGroupA(&b) || c == 29) {
        if (words < 128) return;
        set(59, 0, 8, ch(0), 0);
        // With a ROM width other than 16, word 59 takes just six bits of the second character and
        // its top two go to word 60, bits 12 and 13. 0xC1 is split into 0x01 and 3.
        if (b.romWidth == 16) {
            set(59, 8, 8, ch(1), 0);
        } else {
            set(59, 8, 6, ch(1) & 0x3F, 0);
            set(60, 12, 2, ch(1), 6);
        }
        set(60, 0, 8, ch(2), 0);
        return;
    }
    if (drvtable::IsBodyGroupB(&b)) {
        if (words < 128) return;
        // One character goes into the low byte of each of words 9 to 11; the high bytes stay as
        // they were.
        for (int i = 0; i < 3; ++i) set(9 + i, 0, 8, ch(size_t(i)), 0);
        set(8, 4, 2, 0, 0);
        return;
    }
    if (words <= 63) return;
    // 8 bits a character, first character and highest bit first, 6 bits a word.
    uint32_t stream = 0;
    for (size_t i = 0; i < 3; ++i) stream = stream << 8 | ch(i);
    // "ABC" is the stream 0x414243, so words 26 to 29 get 0x10, 0x14, 0x09 and 0x03 in bits 8 to
    // 13. SetOptionBits masks off the higher bits that the shift leaves.
    for (int i = 0; i < 4; ++i) set(26 + i, 8, 6, stream >> (18 - 6 * i), 0);
}

namespace {

// The layouts of the scope and the two 16-bit codes in the option words; WriteCodes has one case
// for each.
enum class CodeGroup { kGeneral, kGroupA, kGroupB, kClass21, kGroupC };

// The first match wins, so the order of the tests matters: classes 15 to 18 are taken out before
// the group predicates are asked, and kGeneral is what remains.
CodeGroup GroupOf(const drvtable::DriverBody& b) {
    const uint8_t c = b.bodyClass;
    if (c >= 15 && c <= 18) return CodeGroup::kGroupC;
    if (drvtable::IsBodyGroupA(&b) || c == 29) return CodeGroup::kGroupA;
    if (drvtable::IsBodyGroupB(&b)) return CodeGroup::kGroupB;
    if (c == 21) return CodeGroup::kClass21;
    return CodeGroup::kGeneral;
}

// A null pointer means that this value's bits stay as they are, which lets a caller renew one code
// without touching the others. Layouts without a place for a value skip it.
void WriteCodes(uint8_t* option, uint32_t optionBytes, const drvtable::DriverBody& b, const int* scope,
                const uint16_t* verify, const uint16_t* second) {
    auto set = [&](int word, int first, int width, uint32_t value, int shift) {
        SetOptionBits(option, optionBytes, word, first, width, value, shift);
    };
    switch (GroupOf(b)) {
    case CodeGroup::kGeneral:
        if (scope) set(20, 10, 2, uint32_t(*scope), 0);
        // Second code 0xABCD goes out as 0xA in word 23, 0x2F in word 24 and 0x0D in word 25. Word
        // 23 is shared: bits 8 to 11 belong to this code, bits 12 and 13 to the verify code.
        if (second) {
            set(23, 8, 4, *second, 12);
            set(24, 8, 6, *second, 6);
            set(25, 8, 6, *second, 0);
        }
        // 0x1A2B is split from the top into 0, 0x1A, 0x0A and 3 over words 20 to 23. In word 20
        // the scope has the neighbouring bits 10 and 11, and WriteProtectionCodes sets bits 12 and
        // 13.
        if (verify) {
            set(20, 8, 2, *verify, 14);
            set(21, 8, 6, *verify, 8);
            set(22, 8, 6, *verify, 2);
            set(23, 12, 2, *verify, 0);
        }
        break;
    case CodeGroup::kGroupB:
        if (scope) set(8, 2, 2, uint32_t(*scope), 0);
        if (verify) {
            set(12, 0, 8, *verify, 0);
            set(13, 0, 8, *verify, 8);
        }
        if (second) {
            set(14, 0, 8, *second, 0);
            set(15, 0, 8, *second, 8);
        }
        break;
    case CodeGroup::kClass21:
        if (verify) {
            set(27, 0, 8, *verify, 0);
            set(28, 0, 8, *verify, 8);
        }
        break;
    case CodeGroup::kGroupA:
        if (optionBytes < 256) break;
        if (scope) set(56, 2, 2, uint32_t(*scope), 0);
        if (verify) {
            // A ROM width other than 16 leaves 14 bits in word 57, and the top two bits go to word
            // 59, bits 14 and 15, which the identification code leaves free in that layout. 0xC123
            // becomes 0x0123 and 3.
            if (b.romWidth == 16) {
                set(57, 0, 16, *verify, 0);
            } else {
                set(57, 0, 14, *verify, 0);
                set(59, 14, 2, *verify, 14);
            }
        }
        if (second) {
            set(58, 0, 8, *second, 0);
            set(58, 8, 8, *second, 8);
        }
        break;
    case CodeGroup::kGroupC:
        break;
    }
}

}  // namespace

// Writes the scope and both codes together, where the chip's layout has room for them;
// WriteProtectionCodes is the way to write them selectively.
void WriteVerifyCode(uint8_t* option, uint32_t optionBytes, const drvtable::DriverBody& b, int scope,
                     uint16_t verify, uint16_t second) {
    WriteCodes(option, optionBytes, b, &scope, &verify, &second);
}

// Only the general layout is refused here for its size. The other layouts pass at any size,
// because their writes are bounded in WriteCodes and SetOptionBits.
bool ProtectionCodesFit(const drvtable::DriverBody& b, uint32_t optionBytes) {
    return GroupOf(b) != CodeGroup::kGeneral || optionBytes / 2 > 63;
}

bool WriteProtectionCodes(uint8_t* option, uint32_t optionBytes, const drvtable::DriverBody& b,
                          ProtectionCodes& codes) {
    // An overlong code is refused before the option area is touched, and the caller's copy is
    // emptied.
    if (codes.idEnabled && codes.idCode.size() > 3) {
        codes.idCode.clear();
        return false;
    }
    // With the identification code switched off its fields are zeroed whatever applyId says; with
    // it switched on they change only when applyId asks for it.
    if (!codes.idEnabled) WriteIdentificationCode(option, optionBytes, b, "");
    else if (codes.applyId) WriteIdentificationCode(option, optionBytes, b, codes.idCode);
    if (GroupOf(b) == CodeGroup::kGeneral) {
        // In the general layout, bit 13 of word 20 tells whether an identification code is
        // enabled, and bit 12 is cleared in both cases.
        SetOptionBits(option, optionBytes, 20, 13, 1, codes.idEnabled ? 1 : 0, 0);
        SetOptionBits(option, optionBytes, 20, 12, 1, 0, 0);
    }
    WriteCodes(option, optionBytes, b, &codes.scope, codes.applyVerify ? &codes.verify : nullptr,
               codes.applySecond ? &codes.second : nullptr);
    return true;
}

// Splits the low 12 bits into three characters holding the raw values 0 to 15, not hex digits:
// 0x10F gives the bytes 1, 0 and 15. The string may therefore contain zero bytes and must be
// handled by its length.
std::string FirmwareIdentificationCode(int32_t firmware) {
    const uint32_t low = uint32_t(firmware) & 0xFFF;
    return {char(low >> 8), char((low >> 4) & 0xF), char(low & 0xF)};
}

// Puts the user's code, cut to three characters, into the image, or one made from the writer's
// firmware version when none is enabled. Class 27 is left out here, although
// WriteIdentificationCode would write it.
void COperationRunner::WriteDownloadIdentificationCode() {
    const drvtable::DriverBody* b = s_.body();
    if (!b || (b->bodyClass >= 15 && b->bodyClass <= 18) || b->bodyClass == 21 || b->bodyClass == 27) return;
    const std::string code = s_.idCodeEnabled ? s_.idCode.substr(0, 3) : FirmwareIdentificationCode(s_.block->firmwareVersion);
    WriteIdentificationCode(s_.image.area(Area::Option), s_.image.areaSize(Area::Option), *b, code);
}

// Writes the chosen codes into the session's option area, then, if asked, rebuilds the device
// image and starts the download. Run modes other than 0 and 1 count as success with nothing
// changed; false means an overlong code, a failed build or a failed download.
bool COperationRunner::ApplyProtectionCodes(bool applyId, bool applyVerify, bool applySecond, bool buildAfterwards,
                                          bool skipDownload) {
    if (s_.block && s_.block->runMode != 0 && s_.block->runMode != 1) return true;
    ProtectionCodes codes;
    codes.idEnabled = s_.idCodeEnabled != 0;
    codes.idCode = s_.idCode;
    // The scope the radio buttons give (1201-1203 as 1-3): the chip reports its checksum so.
    codes.scope = s_.ChosenScope() - kScopeProgram + 1;
    codes.applyId = applyId;
    // The codes as the checksum display shows them ("1A2BH").
    codes.applyVerify = applyVerify;
    codes.applySecond = applySecond;
    if (applyVerify) codes.verify = uint16_t(chipdata::ParseIniNumber(s_.texts[kCtlChecksum]));
    if (applySecond) codes.second = uint16_t(chipdata::ParseIniNumber(s_.texts[kCtlVerifyCode]));
    const drvtable::DriverBody* b = s_.body();
    const uint32_t bytes = s_.image.areaSize(Area::Option);
    const bool fits = b && ProtectionCodesFit(*b, bytes);
    // The same limit as in WriteProtectionCodes, tested earlier so that the session's own code is
    // cleared along with its length and the user is told.
    if (codes.idEnabled && codes.idCode.size() > 3) {
        s_.idCode.clear();
        s_.idCodeLength = 0;
        s_.app.ShowMessage("Error Identification Code!", {}, "Warning", false);
        return false;
    }
    // The option bytes have changed, so the displayed checksums must be computed again. Codes that
    // do not fit are skipped, and the build below still goes on.
    if (fits && WriteProtectionCodes(s_.image.area(Area::Option), bytes, *b, codes)) s_.RefreshChecksums();
    if (!buildAfterwards || !b) return true;
    if (s_.BuildDownloadImage() != 0) return false;
    // The writer takes the image with the codes at once; without one on line nothing is sent.
    if (skipDownload || !s_.writerInitialised || s_.connectionStatus != 0) return true;
    return StartDownload() != 0;
}

// Takes over the dialog's entries, then applies the identification code alone and rebuilds. A code
// over three characters is not cut here: ApplyProtectionCodes refuses it.
bool COperationRunner::ConfirmIdentificationCode(bool enabled, int mode, const std::string& text) {
    s_.idCodeEnabled = enabled ? 1 : 0;
    // Modes other than 1 and 2 become 0, which starts no countdown.
    s_.passwordMode = mode == 1 || mode == 2 ? mode : 0;
    if (s_.passwordMode) {
        s_.countdown = 20;
        s_.countdownRunning = true;
    }
    // The code ends at the first blank or line break: "AB C" becomes "AB". Without one, the whole
    // text is kept.
    s_.idCode = text.substr(0, text.find_first_of(" \t\r\n"));
    s_.idCodeLength = int32_t(s_.idCode.size());
    s_.RefreshChecksums();
    return ApplyProtectionCodes(true, false, false, true, false);
}

SnWrite COperationRunner::WriteSnInformation(const std::string& text1, const std::string& text2, int mode,
                                           const std::string& code) {
    const std::optional<std::string> folder = s_.browseForFolder ? s_.browseForFolder(kSnInformationTitle) : std::nullopt;
    // A missing folder chooser, a cancelled choice and an empty path all end here, before a file
    // is written.
    if (!folder || folder->empty()) return SnWrite::kFailed;
    const std::array<uint8_t, 4> serial{s_.writerSerial[0], s_.writerSerial[1], s_.writerSerial[2], s_.writerSerial[3]};
    return WriteSnInformationFile(*folder, serial,
                                  SnInformationValue(text1, text2, s_.app.currentFile, s_.packageName, mode, code));
}

RunSettings::RunSettings(CWriterSession& w, const programming::IcInfoRecord& ic)
    : settings(w.app, context, kTemplateWriter, ic.name, ic,
               RangeFunctions{w.link.Entry<ddfmaker::exports::MakeROMRangedFormatFn>("MakeROMRangedFormat"),
                              w.link.Entry<ddfmaker::exports::ParseROMRangedFormatFn>("ParseROMRangedFormat"),
                              w.link.Entry<ddfmaker::exports::GetROMIndexFn>("GetROMIndex")}) {
    // These values are set after settings has been constructed with context, and w.block must
    // exist by then.
    context.block = w.block;
    context.runMode = w.block->runMode;
    context.firmwareVersion = uint32_t(w.block->firmwareVersion);
    context.writerType = w.block->writerModel;
}

// Copies the blob, so the result outlives this object and its settings; a null blob gives an empty
// vector. The size is read from context after the call that builds the blob.
std::vector<uint8_t> RunSettings::Build() {
    const uint8_t* blob = settings.BuildOperationBlob();
    return blob ? std::vector<uint8_t>(blob, blob + context.operationBlockSize) : std::vector<uint8_t>{};
}

// Builds the operation list for an automatic run: blank check, program, verify, lock, less the
// steps the chip does not take. The state block gets a pointer into downloadAutoCommand_, so that
// vector must stay unchanged while the block is in use.
void COperationRunner::PrepareAutoCommand(bool processSettings) {
    s_.downloadAutoCommand_.clear();
    // The block's pointer is dropped before the early return and before the vector is replaced, so
    // it cannot be left on old storage.
    s_.block->autoCommand = {};
    const drvtable::DriverBody* b = s_.body();
    if (!b) return;
    RunSettings run(s_, IcInfoRecordOf(*b));
    CLotwiseDlg& settings = run.settings;
    settings.ApplyOperation("", false);
    // Chips of kind 4 and 5 are programmed without a blank check.
    if (b->kind != 4 && b->kind != 5) settings.ApplyOperation(kOperationNames[kBlankCheck], false);
    settings.ApplyOperation(kOperationNames[kProgram], false);
    settings.ApplyOperation(kOperationNames[kVerify], false);
    // "VOICE" is not locked in either case; kinds 4 and 5 and "VQ58" lose the lock step only when
    // processSettings is set.
    const bool noLock = plat::IEquals(b->name, "VOICE") ||
                        (processSettings && (b->kind == 4 || b->kind == 5 || plat::IEquals(b->name, "VQ58")));
    if (!noLock) settings.ApplyOperation(kOperationNames[kLock], false);
    s_.downloadAutoCommand_ = run.Build();
    if (!s_.downloadAutoCommand_.empty())
        s_.block->autoCommand = {s_.downloadAutoCommand_.data(), int32_t(s_.downloadAutoCommand_.size())};
}

// Hands the builder one "name=value" text. A builder without the ModifyInfo entry gives false, the
// same as a refused change.
bool COperationRunner::WriteParam(const std::string& text, int kind) {
    auto modify = reinterpret_cast<ddfmaker::exports::ModifyInfoFn>(s_.link.ddfEntries["ModifyInfo"]);
    return modify && modify(text.c_str(), kind) != 0;
}

// A chip whose HASRC is 0 passes. Otherwise at least one of the trimQ bits must be set in option
// word trimP; a missing parameter or an option area too short for that word fails.
bool COperationRunner::HasrcOptionPasses() {
    const drvtable::DriverBody* b = s_.body();
    int hasrc = 0;
    if (!b || !s_.FindParamValue("HASRC", &hasrc)) return false;
    if (hasrc == 0) return true;
    const uint8_t* o = s_.image.area(Area::Option);
    const uint32_t n = s_.image.areaSize(Area::Option);
    if (!o || n < 32 || 2u * b->trimP + 1 >= n) return false;
    return (U16(o + 2 * b->trimP) & b->trimQ) != 0;
}

// The writer test stands last on purpose of order: ReadDeviceVoltages still runs, with its side
// effect, when the writer is too old. Only the low 12 bits of the firmware version count, so
// 0x210E is compared as 0x10E and is too low.
bool COperationRunner::Allow3V() {
    const drvtable::DriverBody* b = s_.body();
    if (!b || !s_.block) return false;
    const int model = s_.block->writerModel;
    const bool writer = model == 5 || (s_.block->firmwareVersion & 0xFFF) >= 0x10F;
    // ReadDeviceVoltages also keeps the voltages the reports write back.
    return (b->powerFlags & 0x0F) != 0 && s_.ReadDeviceVoltages() == 1 && HasrcOptionPasses() && writer;
}

// Gives 0 for an index outside the table and for entries whose step is not 1.
int COperationRunner::SpeedStepValue() const {
    const auto& speeds = s_.app.driverTable().speeds();
    if (s_.speedIndex < 0 || size_t(s_.speedIndex) >= speeds.size() || speeds[size_t(s_.speedIndex)].step != 1) return 0;
    return speeds[size_t(s_.speedIndex)].speed;
}

// The change is relative, so a shift is undone by a call with the opposite sign: 10 shifted by 2
// is 12, and by -2 is 10 again.
void COperationRunner::ShiftClockWidth(int by) {
    int v = 0;
    if (by && s_.FindParamValue("ClockWidth", &v)) WriteParam(plat::StrPrintf("ClockWidth=%d", v + by), 1);
}

// Each flag word is read from the builder, changed in a few bits and written back, so the chip's
// other bits survive; a word the builder does not list is skipped.
bool COperationRunner::WritePropertyFlags() {
    const drvtable::DriverBody* b = s_.body();
    const int model = s_.block->writerModel;
    int v = 0;
    if (s_.FindParamValue("BodyPropertyFlag2", &v)) {
        v = s_.sipFlag ? v | 2 : v;
        v &= ~0x60;
        // Bits 5 and 6 carry the code's length, so 3 gives 0x60. The length must not exceed 3, as
        // 4 would spill into bit 7.
        if (s_.idCodeEnabled && s_.idCodeLength) v |= s_.idCodeLength << 5;
        WriteParam(plat::StrPrintf("BodyPropertyFlag2=%d", v), 1);
    }
    // Bit 7 works the other way round: it is set when VDD detection is off.
    if (s_.FindParamValue("BodyPropertyFlag3", &v))
        WriteParam(plat::StrPrintf("BodyPropertyFlag3=%d", s_.vddDetection ? v & ~0x80 : v | 0x80), 1);
    s_.writeProtectStep_ = false;
    if (s_.FindParamValue("BodyPropertyFlag", &v)) {
        v &= ~0x30;
        // The write protection of the image runs on writers that know it, in the window only and
        // for images without a voice area; a system-in-package chip never takes it.
        const bool newWriter = model == 5 || (s_.block->firmwareVersion & 0xFFF) >= 0x10D;
        // When this condition fails, bit 6 stays as the builder gave it. writeProtectStep_ becomes
        // true only together with setting that bit.
        if (s_.block->runMode != 2 && newWriter && s_.image.areaSize(Area::Voice) == 0) {
            if (s_.sipFlag) v &= ~0x40;
            else {
                v |= 0x40;
                s_.writeProtectStep_ = true;
            }
        }
        WriteParam(plat::StrPrintf("BodyPropertyFlag=%d", BodyPropertyFlagValue(v, s_.buzzer)), 1);
    }
    WriteParam(plat::StrPrintf("PROMwidth=%d", int(b->romWidth)), 1);
    return true;
}

// Returns 1 when there is no boot loader or the settings were taken, and 0 after showing the
// error. Bit 2 is added to the current BodyPropertyFlag, so bits written earlier are kept.
int COperationRunner::WriteBootLoaderSettings() {
    const int mode = s_.fileComments.BootLoaderMode();
    if (mode == 0) return 1;
    // Without a state block the model counts as 9, which avoids the case below where models 3 and
    // 5 in mode 1 get a size of 0.
    const int model = s_.block ? s_.block->writerModel : 9;
    int flag = 0;
    s_.FindParamValue("BodyPropertyFlag", &flag);
    // The one-byte field counts 256-byte pages, as the writer's header gives the size back (4 for
    // 1024 bytes, 8 for 2048).
    const uint32_t size = mode == 1 && (model == 3 || model == 5) ? 0 : s_.fileComments.BootLoaderBytes();
    // The lock address, lock mask and initial-block values are not sent: which of the boot-loader
    // settings give them is not known, and a wrong lock would lock another page of the chip.
    const bool ok = WriteParam(plat::StrPrintf("BodyPropertyFlag=%d", flag | 4), 1) &&
                    WriteParam(plat::StrPrintf("ISPBLSize=%u", unsigned(size / 256)), 1);
    if (!ok) {
        s_.app.ShowMessageById(129, "Error", true);
        return 0;
    }
    return 1;
}

// Model 3 qualifies with any firmware, model 5 only from 1 to 0xDFFF, compared as the full
// version. The divider is set to 1 only if the builder lists it.
void COperationRunner::WriteClockDivider() {
    const int model = s_.block->writerModel;
    const int32_t f = s_.block->firmwareVersion;
    int v = 0;
    if ((model == 3 || (model == 5 && f >= 1 && f <= 0xDFFF)) && s_.FindParamValue("RCOUNTDIVIDER", &v))
        WriteParam("RCOUNTDIVIDER=1", 1);
}

// Makes the data addresses relative to DataAddrInFlash0: with that at 0x200, an address of 0x1200
// is written as 0x1000. The size handed to ModifyINIValue is reduced by the same amount.
void COperationRunner::WriteSecurityModeSettings() {
    const drvtable::DriverBody* b = s_.body();
    int size = 0, flash0 = 0;
    s_.FindParamValue("DataSize1", &size);
    s_.FindParamValue("DataAddrInFlash0", &flash0);
    if (auto setIni = reinterpret_cast<ddfmaker::exports::ModifyINIValueFn>(s_.link.ddfEntries["ModifyINIValue"]))
        setIni(16, size - flash0, 0);
    WriteParam("DataAddrInFlash1=0X10000", 1);
    for (int k = 2; k <= 4; ++k) {
        const std::string key = "DataAddrInFlash" + std::to_string(k);
        int flash = 0;
        s_.FindParamValue(key, &flash);
        WriteParam(plat::StrPrintf("%s=%d", key.c_str(), flash - flash0), 1);
    }
    // The custom MCU name of the smart-programming setting, else the chip's own.
    WriteParam("DeviceName=" + (s_.securityDeviceName.empty() ? b->name : s_.securityDeviceName), 1);
}

// The settings must reach the builder before the image is built, or the image would be made
// without them.
void COperationRunner::PrepareSecuritySave() {
    if (!s_.body()) return;
    WriteSecurityModeSettings();
    s_.BuildDownloadImage();
}

void COperationRunner::BuildLdoRecord() {
    s_.ldoRecord_.clear();
    // Cleared first, so an old writer or a missing trim entry leaves the block without a record.
    s_.block->ldoCalibration = nullptr;
    const int model = s_.block->writerModel;
    std::string text;
    if (!(model == 5 || (s_.block->firmwareVersion & 0xFFF) >= 0x10D) || !s_.app.driverTable().ReadTrimLdo(&text)) return;
    // Length, twice the R-code, the entry's first ten numbers as words, the first 22 option bytes
    // and the complement of the sum before it.
    s_.ldoRecord_.assign(s_.kLdoRecordSize, 0);
    s_.ldoRecord_[0] = uint8_t(s_.kLdoRecordSize);
    const uint32_t r = uint32_t(2 * s_.ldoRCode);
    s_.ldoRecord_[1] = uint8_t(r);
    s_.ldoRecord_[2] = uint8_t(r >> 8);
    size_t at = 3;
    // Ten numbers fill bytes 3 to 22, low byte first: "1,0x20" starts them with 01 00 20 00. Base
    // 0 accepts decimal and 0x forms, and also reads a leading 0 as octal. Missing numbers stay 0.
    for (size_t from = 0; from <= text.size() && at < 23;) {
        const size_t comma = std::min(text.find(',', from), text.size());
        const unsigned long v = std::strtoul(plat::Trim(std::string_view(text).substr(from, comma - from)).c_str(), nullptr, 0);
        s_.ldoRecord_[at++] = uint8_t(v);
        s_.ldoRecord_[at++] = uint8_t(v >> 8);
        from = comma + 1;
    }
    // The option bytes take places 23 to 44, so with the closing sum the record needs at least 47
    // bytes. A shorter option area leaves zeros behind it.
    if (const uint8_t* o = s_.image.area(Area::Option))
        std::copy_n(o, std::min<size_t>(22, s_.image.areaSize(Area::Option)), s_.ldoRecord_.begin() + 23);
    uint32_t sum = 0;
    for (size_t i = 0; i + 2 < s_.kLdoRecordSize; ++i) sum += s_.ldoRecord_[i];
    // The sum and this word add up to zero in 16 bits: a sum of 0x0123 gives 0xFEDD, stored as DD
    // FE. It must be computed last, after the other bytes are in place.
    s_.ldoRecord_[s_.kLdoRecordSize - 2] = uint8_t(-sum);
    s_.ldoRecord_[s_.kLdoRecordSize - 1] = uint8_t(-sum >> 8);
    s_.block->ldoCalibration = s_.ldoRecord_.data();
}

// Sets bit 4 when lock detection is off; with detection on, the builder's map is left alone.
void COperationRunner::WriteFunctionMap() {
    int v = 0;
    if (!s_.icLockDetection && s_.FindParamValue("FuncMap", &v)) WriteParam(plat::StrPrintf("FuncMap=%d", v | 0x10), 1);
}

int COperationRunner::SendSecurityBlock(int send) {
    // The window keeps no security settings: a block asked for is not sent, and the cleared one
    // is all 0xFF.
    if (send) return 1;
    s_.securityBlock_.assign(34, 0xFF);
    // The general buffer is lent for this one transfer and put back before the result is examined,
    // so both outcomes restore it.
    const programming::DataArea kept = s_.block->generalBuffer;
    s_.block->generalBuffer = {s_.securityBlock_.data(), 34};
    const int r = s_.link.Run(seq::Download(seq::Data::Encrypt));
    s_.block->generalBuffer = kept;
    if (r == 0) return 1;
    s_.Post([this] { s_.app.ShowMessageById(195, "Error", true); });
    return 0;
}

void COperationRunner::ReportDownloadVoltages() {
    using namespace ddfmaker::exports;
    const drvtable::DriverBody* b = s_.body();
    auto info = reinterpret_cast<GetParamInfoFn>(s_.link.ddfEntries["GetParamInfo"]);
    if (!b || !info) return;
    // The programming voltage: the last "ProgramVDD" the builder lists.
    int index = -1;
    bool found = false;
    int volts = 0, tenths = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        char name[100] = {};
        int value = 0;
        const int before = index;
        // The walk ends when the builder reports no further entry or does not move the index; the
        // guard bounds it if neither happens.
        if (!info(name, int(sizeof name), &value, &index, 1) || index == before) break;
        // The loop does not stop at a match, so a later entry replaces an earlier one.
        if (!plat::IEquals(name, "ProgramVDD")) continue;
        found = true;
        // The high byte holds whole volts and the low byte the tenths: 0x0501 is 5.1 V. Chips with
        // timeTableKey 22 are reported as 1.5 V whatever the entry says.
        volts = (value >> 8) & 0xFF;
        tenths = value & 0xFF;
        if (b->timeTableKey == 22) volts = 1, tenths = 5;
    }
    if (found)
        StatusText(plat::StrPrintf(s_.SameConversions("Writer will use %d.%dV voltage to Programming").c_str(), volts, tenths),
                   false);
    auto rcData = reinterpret_cast<GetDdfRCDataFn>(s_.link.ddfEntries["GetDdfRCData"]);
    auto trimType = reinterpret_cast<GetTrimTypeFn>(s_.link.ddfEntries["GetTrimType"]);
    if (!rcData || !trimType) return;
    uint16_t voltage = 0;
    uint8_t mask = 0;
    if (!rcData(3, &voltage, 2)) return;
    trimType(&mask);
    const struct {
        uint8_t bit;
        const char* entry;
        const char* name;
    } trims[] = {{1, "GetIRCMessage", "(HIRC)"}, {4, "GetMIRCMessage", "(MIRC)"}, {2, "GetLIRCMessage", "(LIRC)"}};
    const std::string format = s_.SameConversions("Writer will use %sV voltage to trim %s %s");
    for (const auto& t : trims) {
        auto message = reinterpret_cast<GetIRCMessageFn>(s_.link.ddfEntries[t.entry]);
        uint8_t m = 0;
        float frequency = 0;
        int mhz = 0;
        // The builder is asked for a frequency only if the trim's bit is set and the entry exists;
        // a trim that fails any of these tests gets no line. The voltage is packed as above, so
        // 0x0303 prints as 3.3.
        if (!(mask & t.bit) || !message || !message(&m, &frequency, &mhz)) continue;
        const std::string v = plat::StrPrintf("%d.%d", voltage >> 8, voltage & 0xFF);
        const std::string f = plat::StrPrintf(mhz == 1 ? "%.4fMHz" : "%.4fKHz", double(frequency));
        StatusText(plat::StrPrintf(format.c_str(), v.c_str(), f.c_str(), t.name), false);
    }
}

// Bit 2 of FunMap1 carries the protection: 0x13 becomes 0x17 when it is on. A missing parameter
// and a refused write give the same failure text.
bool COperationRunner::ApplyIcProtection() {
    int v = 0;
    if (s_.FindParamValue("FunMap1", &v) &&
        WriteParam(plat::StrPrintf("FunMap1=%d", s_.icProtection ? v | 4 : v & ~4), 1))
        return true;
    StatusText("Modify IC Protection Failed!", false);
    return false;
}

CWriterSession::ConnectMethod COperationRunner::CurrentConnectMethod(bool voltageVariants) const {
    ConnectMethod m;
    m.buzzer = s_.buzzer;
    m.vddDetection = s_.vddDetection;
    m.lowVoltage = s_.lowVoltage;
    m.icSetup = s_.icSetup;
    m.prompt = s_.promptBeforeDownload;
    m.packageName = s_.packageName;
    m.voltageVariants = voltageVariants;
    return m;
}

// The buzzer value is limited to 0 to 3, so 7 is kept as 3.
void COperationRunner::TakeConnectMethod(const CWriterSession::ConnectMethod& m) {
    s_.buzzer = std::clamp(m.buzzer, 0, 3);
    s_.vddDetection = m.vddDetection ? 1 : 0;
    s_.packageName = m.packageName;
    s_.lowVoltage = m.lowVoltage;
    s_.icSetup = m.icSetup;
    s_.promptBeforeDownload = m.prompt;
}

bool COperationRunner::RunConnectMethodDialog(bool allow3V) {
    const int32_t keptBuzzer = s_.buzzer, keptVdd = s_.vddDetection;
    auto once = [&](bool threeVolt) {
        ConnectMethod m = CurrentConnectMethod(allow3V);
        m.threeVolt = threeVolt;
        bool ok = false;
        // The dialog's answer is written into the locals m and ok by reference, so this call has
        // to wait until it is finished.
        s_.PostAndWait([&] { ok = s_.connectMethodDialog(m); });
        if (!ok) return false;
        TakeConnectMethod(m);
        s_.app.WriteSetting("Setting", "Buzzer_Sound", std::to_string(s_.buzzer));
        s_.app.WriteSetting("Setting", "VDD Detection", s_.vddDetection ? "On" : "Off");
        return true;
    };
    // The second dialog, for 3 V, appears only after the first was accepted and when 3 V is both
    // requested and allowed. Cancelling either one restores the buzzer and VDD detection from
    // before.
    if (!once(false) || (s_.request3V && allow3V && !once(true))) {
        s_.buzzer = keptBuzzer;
        s_.vddDetection = keptVdd;
        return false;
    }
    // Set after the dialogs, because TakeConnectMethod overwrites lowVoltage with the dialog's
    // value.
    if (s_.request3V && allow3V) s_.lowVoltage = 1;
    s_.app.setupDone = 1;
    return true;
}

// The limit 270 is 0x10E, so the writer test equals that of Allow3V. Here it comes first, so older
// writers do not cause a voltage reading, and HASRC is not considered.
bool COperationRunner::TrimCheckApplies() {
    const drvtable::DriverBody* b = s_.body();
    if (!b || !s_.block) return false;
    const bool writer = s_.block->writerModel == 5 || (s_.block->firmwareVersion & 0xFFF) > 270;
    return writer && (b->powerFlags & 0x0F) != 0 && s_.ReadDeviceVoltages();
}

bool COperationRunner::OnSelectIcPackage() {
    // With setup mode on and no setup done yet, the download starts at once, without the dialog
    // here.
    if (s_.icSetup && !s_.app.setupDone) return StartDownload() != 0;
    if (!s_.connectMethodDialog) return false;
    ConnectMethod m = CurrentConnectMethod(TrimCheckApplies());
    if (!s_.connectMethodDialog(m)) return false;
    TakeConnectMethod(m);
    s_.packageChosen = 1;
    s_.app.setupDone = 1;
    // The connection was just chosen: the download does not ask it again.
    s_.suppressPrompt = 1;
    if (StartDownload()) return true;
    // A download that did not start must not silence the prompt of the next one.
    s_.suppressPrompt = 0;
    return false;
}

}  // namespace burnstation
