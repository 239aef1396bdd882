#include "image.h"

#include "bodylist.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "progrecords/records.h"

namespace targetflash {

namespace {

using ParseMtpFn = int (*)(const char*, uint32_t*, uint16_t*, char*);
using GetMtpProgramFn = void (*)(void*, uint32_t);

plat::Module& Optdigest() {
    static plat::Module module;
    return module;
}
ParseMtpFn g_parse = nullptr;
GetMtpProgramFn g_program = nullptr;

constexpr uint8_t kHeadRecord = 0xC0;

} // namespace

ProgramImage& LoadedImage() {
    static ProgramImage image;
    return image;
}

bool BindOptdigest(const std::string& folder) {
    plat::LoadOptions options;
    options.ownDir = folder;
    if (!Optdigest().Load("optdigest.dll", options)) return false;
    g_parse = Optdigest().Symbol<ParseMtpFn>("ParseMtp");
    g_program = Optdigest().Symbol<GetMtpProgramFn>("GetMtpProgram");
    return g_parse && g_program;
}

bool LoadProgramImage(const std::string& path) {
    ProgramImage& image = LoadedImage();
    image = {};
    if (!g_parse || !g_program) return false;
    uint32_t length = 0;
    uint16_t checksum = 0;
    char name[52] = {};
    if (!g_parse(path.c_str(), &length, &checksum, name)) return false;
    name[sizeof name - 1] = 0;
    image.checksum = checksum;
    image.chipName = name;
    image.bytes.resize(length);
    if (length) g_program(image.bytes.data(), length);
    std::string chip;
    if (!ReadFileChip(path, chip)) return false;
    image.chipName = chip;
    return true;
}

bool ReadFileChip(const std::string& path, std::string& chip) {
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) return false;
    std::string ext = plat::ToLowerAscii(plat::ExtensionOf(path));
    if (ext == ".cod") {
        chip.clear();
        return true;
    }
    if (ext != ".mtp" && ext != ".otp" && ext != ".pnd" && ext != ".btp") return false;
    return ReadHeadChip(*bytes, chip);
}

bool ReadHeadChip(std::string_view bytes, std::string& chip) {
    if (bytes.empty()) return false;
    progrec::MemoryArchive archive(bytes);
    for (;;) {
        size_t start = archive.position();
        if (start >= bytes.size()) return false;
        progrec::CMemRecord record;
        if (!record.Serialize(archive)) return false;
        if (archive.position() - start != size_t(record.GetLength()) + 3) return false;  // cut short
        if (!record.TestChecksum()) return false;
        if (record.GetType() != kHeadRecord) continue;
        const unsigned char* p = record.GetPayload();
        size_t n = record.GetPayloadSize();
        if (n <= 4) return false;
        uint16_t product = 0, option = 0;
        for (size_t at = 4; at + 8 <= n; at += 8) {
            uint16_t value = static_cast<uint16_t>(p[at + 6] | p[at + 7] << 8);
            if (p[at] == 16) product = value;
            if (p[at] == 17) option = value;
        }
        return FindBodyName(product, option, chip);
    }
}

} // namespace targetflash
