// The digest's exported operations: the option dumps, the checksum lines and the MTP program.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "digest_internal.h"
#include "optfile/optfile.h"
#include "records/record.h"
#include "platform/handle.h"
#include "platform/le.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/sync.h"
#include "platform/text.h"

namespace optdigest {

namespace {

constexpr size_t kCodReport = 8192;
constexpr size_t kOtpReport = 16384;
constexpr size_t kSharedBytes = 64;
constexpr size_t kShortCopy = 32;
// The option file carries far fewer option bytes; more are not kept.
constexpr size_t kOptionFileBytes = 1024;
// Option modules read a mask block of up to 170 bytes; they get at least this much.
constexpr size_t kModuleBlock = 256;

using OtpToMaskFn = plat::HGLOBAL (*)(const unsigned char*);

std::string Str(const char* s) { return s ? std::string(s) : std::string(); }

} // namespace

Digest::Digest(DigestOptions options)
    : options_(std::move(options)), bodyDb_(options_.ownDir, options_.oem.drv) {}

Digest::~Digest() = default;

bool Digest::LoadBody(const std::string& name) {
    body_ = bodyDb_.LoadBodyByName(name);
    return body_ != nullptr;
}

const char* Digest::Keep(std::string report, size_t bufferSize) {
    // The callers' buffers are of a fixed size; a report never comes near it with the chip data of
    // the suite, and a longer one is cut.
    if (report.size() > bufferSize - 1) report.resize(bufferSize - 1);
    report_ = std::move(report);
    return report_.c_str();
}

void Digest::CopyToSharedBlock(size_t count) const {
    // The option printer creates the block before it asks; without it nothing is copied.
    plat::SharedMemory shm;
    if (!shm.Open(options_.sharedBlock, kSharedBlockSize)) return;
    if (shm.created()) {
        shm.Close();
        plat::SharedMemory::Remove(options_.sharedBlock);
        return;
    }
    count = std::min(count, kSharedBytes);
    auto* p = static_cast<unsigned char*>(shm.data());
    plat::PutU16LE(p, static_cast<uint16_t>(count));
    plat::PutU16LE(p + 2, static_cast<uint16_t>(summary_.optionStart));
    plat::PutU16LE(p + 4, static_cast<uint16_t>(summary_.optionEnd));
    std::memset(p + 6, 0, kSharedBytes);
    std::copy_n(summary_.optionBytes.begin(), std::min(count, summary_.optionBytes.size()), p + 6);
}

const char* Digest::DumpCodOption(const char* path) {
    remembered_ = Str(path);
    ResetSummary();
    model_ = ChipOptionModel();
    modes_ = Modes();
    if (!ReadCodFile(remembered_)) return nullptr;
    if (!ReadChipConfiguration(ConfigurationPath(summary_.chipName))) return nullptr;
    if (uint64_t(model_.codeOffset) + model_.codeSize != uint64_t(summary_.programEnd) + 1) return nullptr;
    ItemValues();
    std::string r = FullReportHead() + ChecksumLines() + OptionLines() + IoTables() + TextList();
    const char* out = Keep(std::move(r), kCodReport);
    CopyToSharedBlock(summary_.optionEnd >= summary_.optionStart ? summary_.optionEnd - summary_.optionStart + 1 : 0);
    return out;
}

const char* Digest::DumpOptOption(const char* chip, const char* path) {
    remembered_ = Str(path);
    ResetSummary();
    model_ = ChipOptionModel();
    modes_ = Modes();
    summary_.chipName = Str(chip);
    summary_.path = remembered_;
    if (!ReadChipConfiguration(ConfigurationPath(summary_.chipName))) return nullptr;

    std::string bytes;
    if (FILE* f = std::fopen(remembered_.c_str(), "rb")) {
        // The records are read without their sums; a short record, or one of type FFh, ends them.
        unsigned char type = 0, sum = 0;
        std::string payload;
        auto next = [&] {
            unsigned length = 0;
            unsigned char* p = ReadRecordPayload(f, &type, &length, &sum);
            payload.assign(p ? reinterpret_cast<const char*>(p) : "", p ? length : 0);
            FreeRecord(p);
            return type != RECORD_END_TYPE;
        };
        const bool header = next() && type == optfile::kRecHeader && payload.size() >= 8 &&
                            plat::IEquals(std::string_view(payload).substr(1, 7), "QCONFIG");
        // A file without its header (empty, cut, another file) reads as all zeros: said, so that its
        // checksums are not taken for the options'.
        if (!header) Message(8, {remembered_});
        while (header && next())
            if (type == optfile::kRecOptionBytes && payload.size() > optfile::kOptionBytesHead &&
                bytes.size() < kOptionFileBytes)
                bytes.append(payload.substr(optfile::kOptionBytesHead, kOptionFileBytes - bytes.size()));
        std::fclose(f);
    } else {
        Message(1, {remembered_});
    }
    // One byte per item, not a word.
    for (OptionItem& item : model_.items)
        item.current = item.byteIndex < bytes.size()
                           ? static_cast<uint16_t>(static_cast<uint8_t>(bytes[item.byteIndex]) & item.mask)
                           : 0;
    summary_.optionBytes = bytes;
    std::string r = FullReportHead() + ChecksumLines() + OptionLines() + IoTables() + TextList();
    return Keep(std::move(r), kCodReport);
}

const char* Digest::DumpOtpOption(const char* path, const char* chip) {
    remembered_ = Str(path);
    std::string name = plat::ToUpperAscii(Str(chip));
    if (!LoadBody(name)) return nullptr;
    ResetSummary();
    model_ = ChipOptionModel();
    bool bootFile = modes_.bootFile;
    modes_ = Modes();
    modes_.bootFile = bootFile;
    modes_.shortCopy = true;
    if (!ReadOtpFile(remembered_)) return nullptr;
    model_.otpDump = true;
    std::string cfg = ConfigurationPath(name);
    if (!ReadChipConfiguration(cfg)) return nullptr;

    std::string r;
    if (model_.noOptionModule) {
        modes_.io2 = true;
        ItemValues();
        r = FullReportHead() + ChecksumLines() + OptionLines() + IoTables() + TextList();
    } else {
        r = FullReportHead() + ChecksumLines();
        std::string modulePath = plat::JoinPath(options_.ownDir, name + ".DLL");
        plat::Module m;
        plat::LoadOptions opt;
        opt.ownDir = options_.ownDir;
        opt.plainNameOnly = true;
        if (!m.Load(name + ".DLL", opt)) {
            Message(10, {modulePath});
            return Keep(std::move(r), kOtpReport);
        }
        auto fn = m.Symbol<OtpToMaskFn>("OTPToMask");
        if (!fn) {
            Message(11, {modulePath});
            return Keep(std::move(r), kOtpReport);
        }
        std::string block = summary_.optionBytes;
        if (block.size() < kModuleBlock) block.resize(kModuleBlock, '\0');
        plat::HGLOBAL h = fn(reinterpret_cast<const unsigned char*>(block.data()));
        if (const char* text = static_cast<const char*>(plat::GlobalLock(h))) {
            r += std::string(text, strnlen(text, plat::GlobalSize(h)));
            plat::GlobalUnlock(h);
        }
        r += TextList();
    }
    const char* out = Keep(std::move(r), kOtpReport);
    CopyToSharedBlock(kShortCopy);
    return out;
}

const char* Digest::DumpOtpOptionBCL(const char* path, const char* chip) {
    modes_.bootFile = true;
    const char* r = DumpOtpOption(path, chip);
    modes_.bootFile = false;
    return r;
}

int Digest::GetCheckSum(int sectioned, const char* path, const char* chip, char* out) {
    remembered_ = Str(path);
    if (out) out[0] = '\0';
    ResetSummary();
    model_ = ChipOptionModel();
    const ProgramFileSummary& s = summary_;
    std::string text;
    if (sectioned) {
        if (!ReadCodFile(remembered_)) return 0;
        text = plat::StrPrintf("Program Checksum:[ %04XH ]    Program Verify Code:[ %04XH ]", s.programChecksum,
                               s.programVerify);
    } else {
        if (!LoadBody(Str(chip)) || !ReadOtpFile(remembered_)) return 0;
        unsigned po = (s.programChecksum + s.optionChecksum) & 0xFFFF;
        if (s.dataPresent)
            text = plat::StrPrintf(
                "Program Checksum            :[ %04XH ]    Program Verify Code            :[ %04XH ]\r\n"
                "Program+Option Checksum     :[ %04XH ]    Program+Option Verify Code     :[ %04XH ]\r\n"
                "Program+Option+Data Checksum:[ %04XH ]    Program+Option+Data Verify Code:[ %04XH ]",
                s.programChecksum, s.programVerify, po, s.optionVerify, (po + s.dataChecksum) & 0xFFFF,
                s.runningVerify);
        else
            text = plat::StrPrintf(
                "Program Checksum       :[ %04XH ]    Program Verify Code       :[ %04XH ]\r\n"
                "Program+Option Checksum:[ %04XH ]    Program+Option Verify Code:[ %04XH ]",
                s.programChecksum, s.programVerify, po, s.runningVerify);
    }
    if (out) std::snprintf(out, kCheckSumBuffer, "%s", text.c_str());
    return 1;
}

int Digest::GetCheckSum_CorvaneForTapbridge(const char* path, const char* chip, char* out) {
    remembered_ = Str(path);
    if (out) out[0] = '\0';
    ResetSummary();
    model_ = ChipOptionModel();
    if (!LoadBody(Str(chip)) || !ReadOtpFile(remembered_)) return 0;
    const ProgramFileSummary& s = summary_;
    unsigned po = (s.programChecksum + s.optionChecksum) & 0xFFFF;
    std::string text = s.dataPresent
                           ? plat::StrPrintf("Program+Option+Data Checksum:[ %04XH ]", (po + s.dataChecksum) & 0xFFFF)
                           : plat::StrPrintf("Program+Option Checksum:[ %04XH ]", po);
    if (out) std::snprintf(out, kCheckSumBuffer, "%s", text.c_str());
    return 1;
}

int Digest::ParseMtp(const char* path, uint32_t* size, uint16_t* checksum, char* chipName) {
    remembered_ = Str(path);
    ResetSummary();
    model_ = ChipOptionModel();
    body_.reset();
    kept_.clear();
    keep_ = true;
    bool ok = ReadOtpFile(remembered_);
    keep_ = false;
    if (!ok) {
        kept_.clear();
        return 0;
    }
    if (chipName && body_) {
        // The caller's buffer holds a body name: 15 characters and the NUL.
        std::snprintf(chipName, chipinfo::BODYRECORD::kMaxName + 1, "%s", body_->name.c_str());
    }
    if (size) *size = static_cast<uint32_t>(kept_.size());
    if (checksum) *checksum = summary_.programChecksum;
    return 1;
}

void Digest::GetMtpProgram(void* destination, uint32_t length) {
    if (!destination || kept_.empty()) return;
    std::memcpy(destination, kept_.data(), std::min<size_t>(length, kept_.size()));
}

} // namespace optdigest
