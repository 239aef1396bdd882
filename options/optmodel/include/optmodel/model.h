// The option model of one chip: its configuration options and their selections with their
// conditions, the misc items, the EV chips, the program facts, the ICE types and the option bytes
// image; read from the chip configuration file and the project's option file, kept consistent
// while selections change, and written back as the option file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chipcfg/lexer.h"

namespace optmodel {

// Library error codes (ReportLibraryError shows their messages).
enum LibError : int32_t {
    kErrSuccess = 0,
    kErrOutOfMemory = 1,
    kErrInternal = 2,
    kErrOpenCfg = 4,
    kErrOpenOpt = 5,
    kErrInvalidCfg = 7,
    kErrWriteOpt = 8,
    kErrEvCode = 9,
    kErrInvalidOpt = 11,
    kErrChipMismatch = 13,
    kErrDecodeCfg = 14,
};

// Item types and misc modes (the keyword numbers of the chip configuration file).
enum ItemType : int32_t {
    kNonIoItem = 1,
    kIoItem = 2,
    kIo2Item = 3,
    kTypeinMode = 4,
    kNonTypeinMode = 5,
    kMultipleMode = 6,
    kInternalItem = 7,
    kNonDisplay = 8,
};

inline constexpr size_t kImageBytes = 8192;
inline constexpr size_t kOutputBytes = 1048576;
inline constexpr size_t kValueTokensMax = 64;
inline constexpr size_t kConditionTokensMax = 64;
inline constexpr size_t kMiscConditionTokensMax = 20;
inline constexpr size_t kEvCodeBytes = 256;

// Where the option editor's model and the option converter's model differ.
struct Policy {
    size_t textMax = 511;            // names, descriptions, units and selection texts
    bool conditionMarkers = true;    // ";{{SHOWCONDITION" blocks are recognised
    bool editorSections = true;      // [ev_modify], [program] and [ICE_TYPE] are read
    bool sysFreqFromFile = true;     // the option file's "sysfreq=" sets the clock source
    bool ldoVoltage = true;          // "LDO output voltage selection" sets up the system voltage
    // The converter's option file: an EV field of either kind of I/O item applies a pair when the
    // pair's key and the option's value are both zero or both not, the clock goes into the core's
    // EV code after the fields (so it wins over a field on its bytes), no EV modification record
    // is written (the converter reads no [ev_modify]), and a typed-in misc value is written as it
    // stands (no "SysFreq=External" or "=Low").
    bool converterFile = false;
    bool numberByPosition = false;   // numbered I/O copies named by first number plus bit position
};

struct CondToken {
    int32_t kind = 0;
    std::string text;
    int32_t value = 0;
};

struct OptSel {
    uint16_t value = 0;
    std::string description;
    int32_t computed = 0;
    int32_t visible = 1;
    std::vector<CondToken> valueTokens;
    std::vector<CondToken> conditionTokens;
};

struct Option {
    std::string name;         // a % pattern for I/O items before expansion
    std::string description;  // for internal_item: the reference (an option name or a number)
    uint16_t mask = 0;
    int16_t offset = 0;
    int32_t type = 0;
    int32_t current = -1;
    int32_t baseIndex = 0;
    int32_t bitCount = 0;
    int32_t fixedValue = 0;
    std::vector<OptSel> selections;
};

struct MiscSel {
    int32_t minimum = 0, maximum = 0;
    std::string text;
    int32_t visible = 1;
    bool chosen = false;  // one of the values a program file names for a multiple-choice entry
    std::vector<CondToken> conditionTokens;
};

struct MiscItem {
    int32_t mode = 0;
    std::string name, description, unit;
    int32_t current = 0, defaultValue = 0;
    int32_t currentSel = 0;
    std::vector<MiscSel> selections;
};

struct EvValuePair {
    uint16_t evValue = 0, chipValue = 0;
};

struct EvOption {
    std::string name;
    int32_t offset = 0;
    uint16_t mask = 0;
    int32_t type = 0;
    int32_t baseIndex = 0, bitCount = 0;
    std::vector<EvValuePair> pairs;
};

struct EvChip {
    std::string name;
    uint8_t socketHigh = 0, socketLow = 0, id = 0, version = 0;
    uint16_t type = 0;
    std::vector<uint8_t> code;  // at most kEvCodeBytes
    std::vector<EvOption> options;
};

struct IdVer {
    uint8_t id = 0xFF, version = 0xFF;
};

struct IceType {
    uint8_t type = 0xFF, subType = 0xFF;
    std::vector<IdVer> ids;
};

struct Hirc {
    uint8_t b[4] = {};
    uint16_t word = 0;
};

struct EvPatch {
    int32_t first = 0, second = 0;
    std::string text;
};

struct Warning {
    int32_t key = 0;
    std::vector<std::string> texts, companions;
};

struct BankRange {
    int32_t number = 0, start = 0, end = 0;
};

struct RegisterEntry {
    std::string name;  // at most 19 characters
    int32_t address = 0;
    std::string description;
};

struct ProgramInfo {
    int32_t romStart = -1, romEnd = -1, romWidth = -1, stackDepth = -1;
    int32_t otpOnly = 0;
    std::string fpgaName;
    int32_t fpgaValue = 0;
    int32_t lcd[3] = {};
    int32_t cdrom = 0;
    std::vector<BankRange> banks;
    std::vector<RegisterEntry> registers;
};

struct DisplayEntry {
    std::string name, description;
    int32_t type = 0;
    bool misc = false;
    size_t index = 0;  // into the option list or the misc list
};

class SiteList;

// One chip's model. Messages go through the message sink; the line number of chip-file messages
// is that of the line read last.
class Model {
public:
    explicit Model(Policy policy = {});

    // --- chip configuration file
    // Finds, decodes and reads "<chip>.<suffix>": along QXCFG, then `ownDir` (and its chips/
    // folder, where the suite's bundled chips lie). Sets lastError on failure.
    bool LoadChipConfig(const std::string& chip, const std::string& ownDir);
    // Reads a decoded chip configuration text.
    void ReadChipText(std::string_view text);

    // --- option file
    bool ReadOptionFile(const std::string& chip, const std::string& path);
    bool WriteOptionFile(const std::string& path);
    // The bytes WriteOptionFile writes (empty when they would not fit the output buffer).
    std::string BuildOptionFile();

    // --- upkeep
    void ExpandIoItems();
    void ApplyOptionFile();
    void RefreshSelections(int mode);
    void ApplyOptionsToImage();
    // After the chip is loaded: I/O items expanded, selections taken from the option file read
    // (or the chip's defaults and clock divider when none was), and the option bytes made from them.
    void Settle(bool optionFileRead);
    void SelectAndStore(Option& o, int index);
    void SyncSelectionFromImage(Option& o);
    void SyncAllSelections();
    void SyncAtOffset(int16_t offset);
    int32_t GetInternalTarget(const Option& o);
    void SetSysVolt(int32_t value);

    // --- conditions and values
    int32_t EvaluateCondition(const std::vector<CondToken>& tokens);
    int32_t EvaluateValue(const std::vector<CondToken>& tokens);

    // --- ICE clock and EV code
    void UpdateSysFreqDivider();
    void TranslateToEvCode();
    uint8_t IdentifyIceType(const uint8_t identity[12], int connectionKind) const;

    // --- checks: the reports that have findings, in the order they are shown
    std::vector<std::string> RunOptionChecks() const;
    bool CheckSelectionConditions(const OptSel& s, std::string& text) const;

    // --- access
    Option* FindOption(std::string_view name);
    const Option* FindOption(std::string_view name) const;
    MiscItem* FindMisc(std::string_view name);
    uint16_t GetBodyBits(int32_t offset, uint16_t mask) const;
    uint16_t GetOptionBits(int32_t offset, uint16_t mask) const;
    void SetOptionBits(int32_t offset, uint16_t mask, uint16_t value);
    OptSel* GetSelection(Option& o, int index, bool visibleOnly);
    OptSel* GetVisibleSelection(Option& o, int n);
    MiscSel* GetMiscVisibleSelection(MiscItem& m, int n);
    MiscSel* GetMiscSelection(MiscItem& m, int index);
    bool IsSelectable(const Option& o, const OptSel& s) const;

    // A text dump of the whole model, for tests and diagnosis.
    std::string Dump() const;

    // --- state
    Policy policy;
    int32_t lastError = 0;
    bool internalSite = false;
    int partialInfo = 0, partialSize = 0;
    // The library's adapter model check (1 when the attached adapter is a model of the flags);
    // empty where the export binds no adapter.
    std::function<int(int flags)> checkAdapterModel;
    // The connected ICE's 12-byte identity record and its connection kind; empty where the export
    // reaches no ICE.
    std::function<bool(uint8_t identity[12], int* connectionKind)> readIceIdentity;
    // The type byte of the connected ICE by the [ICE_TYPE] table, FFh without an ICE or a match.
    uint8_t ConnectedIceType() const;
    SiteList* notOpen = nullptr;  // the library-wide site lists; none means empty lists
    SiteList* open = nullptr;
    std::string cfgSuffix = "CFG";
    bool brandDefault = true;     // no customisation module: messages keep "CFG"

    int64_t cfgTime = 0;
    int32_t evFlag = 0;
    int32_t fileVersion[2] = {}, fileOptVersion[2] = {};
    std::vector<uint8_t> bodyCodes;  // the option file's 0x50 bytes
    int32_t releaseState = 0, versionMajor = 0, versionMinor = 0, optVersionMajor = 0, optVersionMinor = 0;
    std::vector<uint8_t> image;      // kImageBytes
    uint16_t imageCount = 0;
    bool hasMiscText = false;
    std::string miscText;
    std::map<int32_t, Warning> warnings;
    std::string bodyName;
    int32_t programOffset = 0, programSize = 0, optionOffset = 0;
    int32_t voiceOffset = 0, voiceSize = 0, remoteOffset = 0, remoteSize = 0, voiceFlag = 0, remoteFlag = 0;
    int32_t ldo = 0, dataMemory = 0;
    uint32_t dataMemoryKind = 0;
    int32_t dataMemorySize = 0;
    int32_t mxic[2] = {};
    std::vector<Option> options;
    std::vector<MiscItem> misc;
    std::vector<DisplayEntry> display;
    ProgramInfo program;
    std::vector<EvChip> evChips;
    std::vector<Hirc> hirc;
    std::vector<IceType> iceTypes;
    std::vector<EvPatch> evPatches;
    int32_t modified = 0;
    uint16_t iceDivider = 0;
    uint8_t baseClock = 0, clockSource = 2, sysFreqMode = 2;
    int32_t lineNo = 0;  // the line of the chip configuration file read last

    // Messages of the chip configuration readers, with the line number, and the others of
    // reading and upkeep; each one counts as a fault of the model.
    void ReportLineError(std::string_view message);
    void Box(std::string_view message);
    int32_t faults = 0;
    // A library string with the customisation module's chip-file suffix put in.
    std::string CfgText(std::string text) const;

private:
    friend class SectionReader;
    bool ReadVerifyToken(const chipcfg::Token& t);
};

// The message of a library error code; empty for codes without one.
std::string LibraryErrorText(int32_t code, const Model* model);
// Shows it in a message box (nothing for codes without one).
void ReportLibraryError(int32_t code, const Model* model);

// Frequencies in hertz. A frequency below 1 is rejected: 0, and the clock is not set.
struct IceClock {
    uint8_t base = 0, source = 0;
    uint16_t divider = 0;
};
int32_t ComputeIceDivider(int32_t f, IceClock* out);

// Digits at the end of an expanded I/O name.
int32_t GetBitIndexFromName(std::string_view name);

// "4194.304" from 4194304.
std::string FormatThousandths(int32_t v);

} // namespace optmodel
