// optdigest, the option digest: turns a compiled program file or an option file into readable
// text (the option report of a chip, the checksum and verify-code lines) and hands the program
// bytes of an MTP file to the target updater.
//
// The library keeps one Digest per process (optdigest_module.cpp); tests make their own with a
// folder, a settings store and a chip database of their choosing. A Digest is used by one thread
// at a time: every call resets the state it uses first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chipdb/chipdb.h"
#include "chipinfo/bodyinfo.h"
#include "platform/crc16.h"

namespace optdigest {

// Runs the suite's CRC-16 (platform/crc16.h) on from `crc` over the bytes.
inline uint16_t Crc16(uint16_t crc, std::string_view bytes) {
    return plat::Crc16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), crc);
}

// The 16-bit sum of the bytes.
uint16_t ByteSum(std::string_view bytes);

// ---- the OEM customisation (brandkit) ----

struct Oem {
    bool present = false;        // brandkit was found: the text substitution is on
    std::string prefix = "QX";   // product prefix of the "%s-IDE" texts
    std::string company = "Varnel";
    std::string cfg = "CFG", drv = "DRV", enc = "ENC";
};
// What brandkit ("brandkit.dll" in `dir`) says; the defaults without it.
Oem LoadOem(const std::string& dir);
// While brandkit is present: the first of "CFG" and "cfg" that occurs is replaced everywhere by
// the configuration suffix; likewise "DRV", "Drv", "drv" by the driver suffix and "enc" by the
// database suffix. Without brandkit the text stays as it is.
std::string OemText(const Oem& oem, std::string text);

// ---- what a program file holds ----

struct ProgramFileSummary {
    std::string path;  // upper case
    std::string chipName;
    uint16_t toolVersion = 0;
    uint16_t fileChecksum = 0;
    uint16_t cfgVersion = 0xFFFF;
    uint16_t programChecksum = 0;  // P
    uint32_t programStart = 0, programEnd = 0;
    uint32_t voiceStart = 0, voiceEnd = 0;
    uint16_t dataChecksum = 0;  // D
    bool dataPresent = false;
    uint32_t optionStart = 0, optionEnd = 0;
    uint16_t optionChecksum = 0;  // O
    uint16_t voiceChecksum = 0;   // V
    bool voicePresent = false;
    std::string optionBytes;
    std::string voiceBytes;
    std::vector<std::string> texts;
    std::string compilerVersion, linkerVersion;
    std::string idCode;  // at most 11 characters
    uint32_t bootKind = 0;       // 0 none, 1 starts in ISP mode, 2 starts in user mode
    uint16_t bootSize = 0;       // program words
    uint16_t bootId = 0;
    uint16_t bootChecksum = 0;   // B
    uint16_t programVerify = 0, runningVerify = 0, optionVerify = 0;
    uint16_t customBootChecksum = 0;
    std::string customBootFile;  // at most 259 characters
    bool bootInfoPresent = false;
    std::string mergedBootName, mergedAppName;  // at most 259 characters each
    bool makerUsbIds = true;
    uint16_t usbVendor = 0, usbProduct = 0;
    bool bootAreaLocked = false;
    // The reader's working state: the program image, the data-area copy, whether the boot loader
    // was merged into the image.
    std::string image;
    std::string dataCopy;
    bool bootMerged = false;
};

// ---- the chip's option layout (its configuration file) ----

struct OptionValue {
    uint16_t value = 0;
    std::string text;       // at most 79 characters
    std::string shortText;  // at most 79 characters
    std::string condition;  // at most 199 characters; empty: always
};

struct OptionItem {
    std::string name;
    std::string kind;  // NON_IO_ITEM, IO_ITEM, IO2_ITEM, INTERNAL_ITEM or another word
    uint32_t byteIndex = 0;
    uint16_t mask = 0;
    uint16_t current = 0;
    std::vector<OptionValue> values;
};

struct ChipOptionModel {
    std::string name;
    uint32_t codeOffset = 0, codeSize = 0;
    uint32_t optionValue = 0, optionValue2 = 0;
    uint32_t voiceValue = 0, voiceValue2 = 0;
    bool otpDump = false;
    std::vector<OptionItem> items;
    uint16_t version = 0;  // minor in the high byte, major in the low byte
    uint32_t versionType = 2;
    bool noOptionModule = false;
};

struct UnOpenOption {
    std::string name;
    std::vector<std::string> texts;
};

// ---- the digest ----

// The two chip-database queries the digest asks.
struct ChipDbLink {
    std::function<uint32_t(uint32_t oid, const void* infoStruct, int32_t size)> queryOid;
    std::function<bool(uint32_t oidValue, OIDINFO* info)> getOidInfo;
};

struct DigestOptions {
    std::string ownDir;        // the library's folder: PROGSPEC.ini, driver files, modules, CFG files
    std::string settingsPath;  // the settings store in place of the registry; "" the user's
    ChipDbLink db;
    Oem oem;
    // The option printer's shared block (tests use a name of their own).
    std::string sharedBlock = "2FA02419-02C7-26f4-CA44-4512A2961444";
};

class Digest {
public:
    static constexpr size_t kCheckSumBuffer = 256;
    static constexpr size_t kSharedBlockSize = 70;

    explicit Digest(DigestOptions options);
    ~Digest();

    // The exports. A report stays valid until the next call; null on failure.
    const char* DumpCodOption(const char* path);
    const char* DumpOptOption(const char* chip, const char* path);
    const char* DumpOtpOption(const char* path, const char* chip);
    const char* DumpOtpOptionBCL(const char* path, const char* chip);
    // out holds at least kCheckSumBuffer bytes; it is an empty string on failure.
    int GetCheckSum(int sectioned, const char* path, const char* chip, char* out);
    int GetCheckSum_CorvaneForTapbridge(const char* path, const char* chip, char* out);
    // chipName receives the body name (16 bytes with its NUL).
    int ParseMtp(const char* path, uint32_t* size, uint16_t* checksum, char* chipName);
    void GetMtpProgram(void* destination, uint32_t length);

    // The steps, for the exports and their tests.
    bool ReadCodFile(const std::string& path);
    bool ReadOtpFile(const std::string& path);
    bool ReadChipConfiguration(const std::string& cfgPath);
    bool EvaluateCondition(std::string_view condition) const;
    bool IsItemHidden(const OptionItem& item) const;
    // "<chip>.<suffix>": the current folder, then the QXCFG folders, else the library's folder
    // (or the chip data folder "chips" in it).
    std::string ConfigurationPath(const std::string& chip) const;
    bool LoadBody(const std::string& name);
    void ResetSummary();

    ProgramFileSummary& summary() { return summary_; }
    ChipOptionModel& model() { return model_; }
    const std::vector<UnOpenOption>& hiddenList() const { return unopen_; }
    const chipinfo::BODYRECORD* body() const { return body_.get(); }
    const Oem& oem() const { return options_.oem; }

private:
    struct Modes {
        bool bootFile = false;   // DumpOtpOptionBCL
        bool io2 = false;        // OTP dumps of chips without an option module
        bool shortCopy = false;  // OTP dumps: 32 bytes to the shared block
    };

    void Message(int id, std::initializer_list<std::string_view> args = {}) const;
    void MessageText(const std::string& text) const;
    // The record-form checksums after reading (program, options, data, boot loader).
    bool CompleteChecksums(const OIDINFO& info);
    bool BootLoaderFileChecksum(const OIDINFO& info);
    std::string FindBootLoaderFile();
    bool ParseBody(const std::vector<std::string_view>& lines, size_t* at);
    void ReadVerifySection(const std::vector<std::string_view>& lines);
    void ItemValues();
    std::string FullReportHead() const;
    std::string ChecksumLines() const;
    std::string OptionLines() const;
    std::string IoTables() const;
    std::string TextList() const;
    std::string FileKind() const;
    void CopyToSharedBlock(size_t count) const;
    const char* Keep(std::string report, size_t bufferSize);

    DigestOptions options_;
    PROGSPEC::CBodyInfo bodyDb_;
    std::unique_ptr<chipinfo::BODYRECORD> body_;
    ProgramFileSummary summary_;
    ChipOptionModel model_;
    std::vector<UnOpenOption> unopen_;
    Modes modes_;
    std::string remembered_;
    std::string report_;
    bool keep_ = false;
    std::string kept_;
};

} // namespace optdigest
