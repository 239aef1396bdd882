/*
 * Puts plain functions in front of modules that may be absent, such as the chip encoders and the
 * verifier, and turns a missing module or symbol into a false or zero result. It also creates and
 * resizes memory image files, which hold the data followed by a 16-bit sum. The remaining helpers
 * answer questions about the chip and connection, and pass output lines to the main window or,
 * failing that, to the host.
 */
#include "builddriver/chipservices.h"

#include <algorithm>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

#include "builddriver/buildhost.h"
#include "builddriver/vendor.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/module.h"
#include "platform/text.h"
#include "platform/window.h"
#include "chipinfo/bodyinfo.h"
#include "chipinfo/chipinfo.h"
#include "project/projecthost.h"

namespace build {

namespace {

std::string EncoderName(const std::string& chip) { return chip + "_Encode.dll"; }

// The chip's encoder module, or false when the chip name cannot name a file.
bool LoadEncoder(const std::string& chip, plat::Module& m) {
    if (!plat::IsPlainModuleName(chip)) return false;
    return m.Load(EncoderName(chip));
}

// Takes the image by value and appends the sum of its bytes, modulo 65536, low byte first. For 256
// bytes of 0xFF the sum is 0xFF00, so 00 FF is added and the result is 258 bytes long.
std::string SumBlock(std::string image) {
    uint16_t sum = 0;
    for (unsigned char c : image) sum = static_cast<uint16_t>(sum + c);
    plat::AppendU16LE(image, sum);
    return image;
}

} // namespace

// Only looks for the file and loads nothing, so a true result does not promise that the module
// will load or has the needed functions.
bool EncodeDllExists(const std::string& chip) {
    if (!plat::IsPlainModuleName(chip)) return false;
    return !SearchAlongQxbin(plat::ModuleFileName(EncoderName(chip))).empty();
}

// The task file has a 32-byte header with the code length in bytes at offset 12, and the code
// follows the header. The words are encoded in a separate buffer, and the file is replaced only
// after the encoder reports success, so a failure leaves it unchanged.
bool EncodeTaskFileCode(const std::string& chip, const std::string& taskFile) {
    plat::Module m;
    if (!LoadEncoder(chip, m)) return false;
    auto encode = m.Symbol<int (*)(uint16_t*, int32_t)>("Encode_ProgramCode");
    if (!encode) return false;
    auto bytes = plat::ReadFileBytes(taskFile);
    if (!bytes || bytes->size() < 16) return false;
    uint32_t size = plat::GetU32LE(reinterpret_cast<const unsigned char*>(bytes->data() + 12));
    // The first test keeps the subtraction from wrapping below zero; the second rejects a length
    // that runs past the end of the file.
    if (bytes->size() < 32 || bytes->size() - 32 < size) return false;
    // With an odd length the last byte belongs to no word and is written back as it was: 7 bytes
    // give 3 words.
    std::vector<uint16_t> words(size / 2);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = plat::GetU16LE(reinterpret_cast<const unsigned char*>(bytes->data() + 32 + 2 * i));
    if (!encode(words.data(), static_cast<int32_t>(words.size()))) return false;
    std::string out = *bytes;
    for (size_t i = 0; i < words.size(); ++i)
        plat::PutU16LE(reinterpret_cast<unsigned char*>(out.data() + 32 + 2 * i), words[i]);
    return plat::WriteFileAtomic(taskFile, out, plat::Durability::kBuildProduct);
}

// Works in place on the caller's buffer. A 0 return also covers a missing module or function.
int32_t DecodeProgramCode(const std::string& chip, uint16_t* words, int32_t count) {
    plat::Module m;
    if (!LoadEncoder(chip, m)) return 0;
    auto decode = m.Symbol<int32_t (*)(uint16_t*, int32_t)>("Decode_ProgramCode");
    return decode ? decode(words, count) : 0;
}

std::function<void(uint16_t*, int)> ProgramCodeDecoder(const std::string& chip) {
    // Asked at each use: the module is looked for when words are read, not when the chip is chosen.
    return [chip](uint16_t* words, int count) {
        if (EncodeDllExists(chip)) DecodeProgramCode(chip, words, count);
    };
}

// The first directory entry whose name ends in "_Encode.so" decides the result, even when it fails
// to load; later matches are not tried. The title is written only on success.
bool LoadEncodeDllInfo(const std::string& folder, std::string* title) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        if (!plat::IEndsWith(name, "_Encode.so")) continue;
        // Loaded once and kept, as the IDE keeps it for the rest of its run.
        static plat::Module encoder;
        plat::LoadOptions where;
        where.ownDir = folder;
        if (!encoder.Load(name, where)) return false;
        auto get = encoder.Symbol<void (*)(char*)>("GetSpecialTitle");
        if (!get) return false;
        char buf[256] = {};
        get(buf);
        buf[sizeof buf - 1] = '\0';
        *title = buf;
        return true;
    }
    return false;
}

int32_t CallExternalDomainVerify(const std::string& toolsFolder) {
    plat::Module verify;
    plat::LoadOptions where;
    where.ownDir = toolsFolder;
    if (!verify.Load("QConfigVerify.dll", where)) return 0;
    auto entry = verify.Symbol<int32_t (*)(const char*, int32_t)>("QConfigVerify");
    return entry ? entry(verify.path().c_str(), 0) : 0;
}

// A nonzero m_nEepromWord2 is the size in bytes, filled with the chip's blank value. Otherwise the
// size is twice m_nEmulatedEeprom, filled with zeros. SumBlock makes the file two bytes longer
// than that.
bool CreateBlankMemoryFile(const chipinfo::CChipInfo& chip, const std::string& path) {
    size_t n = chip.m_nEepromWord2;
    uint8_t fill = 0;
    if (n == 0)
        n = 2 * static_cast<size_t>(chip.m_nEmulatedEeprom);
    else
        fill = chipinfo::TheBodyInfo().GetMcuEepromBlankValue(chip.m_sMcuName);
    return plat::WriteFileAtomic(path, SumBlock(std::string(n, static_cast<char>(fill))));
}

// Lengths exclude the two sum bytes. Growing from 4 to 8 reads all 6 bytes, cuts back to 4 to drop
// the old sum, fills up to 8 and appends a new sum. A missing file counts as success, an empty one
// as failure.
bool ResizeMemoryFile(const std::string& path, uint32_t newLength, uint32_t oldLength, uint8_t fill) {
    if (newLength == oldLength || !plat::FileExists(path)) return true;
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes || bytes->empty()) return false;
    std::string image = bytes->substr(0, newLength);
    if (newLength > oldLength) {
        image.resize(oldLength, '\0');  // drops the old sum when it was read
        image.resize(newLength, static_cast<char>(fill));
    }
    // Has an effect only when shrinking a file that holds fewer than newLength bytes; the gap is
    // filled with zeros.
    image.resize(newLength, '\0');
    return plat::WriteFileAtomic(path, SumBlock(std::move(image)));
}

bool IsIceMaskMcu(BuildHost& h, const chipinfo::CChipInfo& chip) {
    return h.IceConnectionKind() == 4 && h.EmulationMode() && !chip.m_bOtpOnly && chip.ReadCfgOptionCode() == 1;
}

// The message data includes the terminating zero. Without a main window, or when the message is
// not delivered, the host prints the text, so the line is not lost.
void SendBuildOutputLine(BuildHost& host, const std::string& text) {
    uint32_t wnd = host.MainWindow();
    bool delivered = false;
    if (wnd) {
        std::string bytes = text;
        bytes.push_back('\0');
        plat::SendCopyData(wnd, 0, 0x00020010, bytes, &delivered);
    }
    if (!delivered) host.AppendOutputText(text);
}

// A chip table replaces the fixed list entirely; an empty table therefore matches nothing.
bool IsSpecialRegType(int32_t type, const std::vector<int32_t>* chipTable) {
    if (chipTable) return std::find(chipTable->begin(), chipTable->end(), type) != chipTable->end();
    return type == 8 || type == 12 || type == 13 || type == 15 || type == 16;
}

} // namespace build
