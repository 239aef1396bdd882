// The generator's inputs: task file, option file, data files, CDB file, area-code settings.
#include <cinttypes>

#include "optfile/optfile.h"
#include "imagegen.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "taskfile/taskfile.h"

namespace imagegen {

namespace {

std::string UpToZero(std::string_view s) {
    return std::string(s.substr(0, s.find('\0')));
}

uint16_t Sum16(std::string_view bytes) {
    uint32_t sum = 0;
    for (unsigned char c : bytes)
        sum += c;
    return static_cast<uint16_t>(sum);
}

const unsigned char* U(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

} // namespace

int ReadTaskImage(Run& run, const std::string& path, TaskImage* out) {
    *out = TaskImage{};
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) return run.Fail(3, {path});
    auto field = [&](int nameId) { return run.Fail(7, {run.Text(nameId), path}); };
    taskfile::Task task;
    using F = taskfile::Field;
    const F stop = taskfile::Parse(*bytes, &task);
    if (stop == F::Mark) return field(20);
    if (stop == F::Version) return field(21);
    if (stop == F::Offset) return field(22);
    if (stop == F::Size) return field(23);
    // An empty image is refused before the rest of the header is looked at.
    if (static_cast<int32_t>(task.size) <= 0) return run.Fail(17, {});
    if (stop == F::Chip) return field(24);
    if (stop == F::Image) return field(25);
    TaskImage t;
    t.version = task.version;
    t.start = task.offset;
    t.codeSize = static_cast<int32_t>(task.size);
    t.chip = task.chip;
    t.code = std::string(task.image);
    // The trailer is optional: nothing after the image means no tool name.
    t.hasToolName = task.hasTrailer;
    if (task.hasTrailer) t.toolName = UpToZero(task.trailer);
    *out = std::move(t);
    return 0;
}

int ReadOptInfo(Run& run, const std::string& path, OptInfo* out) {
    *out = OptInfo{};
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) return run.Fail(3, {path});
    OptInfo o;
    bool first = true;
    // The list ends at the first record that cannot be read or does not sum to 0.
    optfile::Reader reader(*bytes, optfile::Sums::Check);
    for (optfile::Record rec; reader.Next(&rec);) {
        std::string_view p = rec.payload;
        if (first && rec.type != optfile::kRecHeader) break;
        first = false;
        const unsigned char* b = U(p);
        switch (rec.type) {
        case optfile::kRecComent: {
            if (p.size() < 2 || p[0] != 0) break;
            switch (static_cast<uint8_t>(p[1])) {
            case optfile::kComentChip:
                if (auto name = optfile::ComentChipName(rec, optfile::Count::CutAtEnd)) o.bodyName = std::string(*name);
                break;
            case optfile::kComentVersion:
                if (auto version = optfile::ComentVersion(rec)) o.cfgVersion = version->Field();
                break;
            case optfile::kComentOptionVersion:
                if (auto version = optfile::ComentVersion(rec, optfile::kComentOptionVersion)) o.opnVersion = version->Field();
                break;
            case 3:
                if (p.size() >= 8)
                    o.codOffsetBinary = plat::GetU32LE(b + 2), o.binarySize = plat::GetU16LE(b + 6);
                break;
            case 6:
                if (p.size() >= 10)
                    o.codOffsetBinary = plat::GetU32LE(b + 2), o.binarySize = plat::GetU32LE(b + 6);
                break;
            case 5:
                if (p.size() >= 10)
                    o.codOffsetVoice = plat::GetU32LE(b + 2), o.voiceSize = plat::GetU32LE(b + 6);
                break;
            case 9:
                if (p.size() >= 10)
                    o.memoryAddress = plat::GetU32LE(b + 2), o.memorySize = plat::GetU32LE(b + 6);
                break;
            case 28:
                if (p.size() >= 10)
                    o.extraAddress = plat::GetU32LE(b + 2), o.extraSize = plat::GetU32LE(b + 6);
                break;
            default:
                break;
            }
            break;
        }
        case optfile::kRecOptionBytes:
            if (p.size() >= optfile::kOptionBytesHead) {
                o.codOffsetOption = plat::GetU32LE(b);
                // The option bytes are those the record holds: a size past its end is not believed.
                o.optionBytes = std::string(p.substr(optfile::kOptionBytesHead, plat::GetU16LE(b + 4)));
            }
            break;
        case optfile::kRecMisc:
            o.misc = std::string(p);
            break;
        case optfile::kRecClock:
            if (p.size() >= 11) {
                std::string ev;
                ev += static_cast<char>(p[0] & 0x0F);
                ev += p[1];
                ev += p[2];
                ev += p.substr(11, plat::GetU16LE(b + 9));
                o.evItems.push_back(std::move(ev));
            }
            break;
        default:
            break;
        }
    }
    if (first) return run.Fail(8, {path});
    *out = std::move(o);
    return 0;
}

int ReadDataFile(Run& run, const std::string& path, uint32_t expectedSize, DataKind kind, bool sendOpenError,
                 std::string* data) {
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) {
        int r = run.Fail(3, {path});
        if (sendOpenError) run.Send(run.error);
        return r;
    }
    // A file shorter than its check word cannot carry one: it fails the check.
    if (bytes->size() < 2) return run.Fail(15, {path});
    std::string_view d(bytes->data(), bytes->size() - 2);
    if (plat::GetU16LE(U(*bytes) + bytes->size() - 2) != Sum16(d)) return run.Fail(15, {path});
    if (d.size() != expectedSize) {
        if (kind == DataKind::Voice)
            return run.Fail(16, {path, static_cast<uint32_t>(d.size()), "!=", expectedSize});
        return run.FailText(
            plat::StrPrintf("Error(C0099) : The length of a memory file %s is invalid.", path.c_str()), 99);
    }
    *data = std::string(d);
    return 0;
}

uint16_t ProgramChecksum(std::string_view code) {
    uint32_t sum = 0;
    for (size_t i = 0; i < code.size(); i += 2) {
        uint32_t w = static_cast<unsigned char>(code[i]);
        if (i + 1 < code.size()) w += 256u * static_cast<unsigned char>(code[i + 1]);
        sum += w;
    }
    return static_cast<uint16_t>(sum);
}

std::string AreaCodeBlock(const std::string& appDataDir) {
    int32_t area = -1, id = 0;
    std::string company;
    if (!appDataDir.empty())
        if (auto path = plat::FindNoCase(appDataDir, "Benchline.ini")) {
            plat::IniFile ini;
            ini.Load(*path);
            area = ini.GetInt("Area Code", "Area", -1);
            company = ini.GetString("Area Code", "Company", "").substr(0, 32);
            id = ini.GetInt("Area Code", "ID", 0);
        }
    static const uint16_t kAreaWords[8] = {0x00FF, 0x40BF, 0x807F, 0xB04F, 0xC03F, 0xD02F, 0xE01F, 0xF00F};
    std::string b;
    plat::AppendU16LE(b, area >= 0 && area <= 7 ? kAreaWords[area] : 0);
    std::string name(32, '\0');
    name.replace(0, company.size(), company);
    b += name;
    for (char c : name)
        b += static_cast<char>(~c);
    std::string owner;
    plat::AppendU32LE(owner, static_cast<uint32_t>(id) | 0x80000000u);
    b += owner;
    for (char c : owner)
        b += static_cast<char>(~c);
    return b;
}

int ReadCdbData(Run& run, const TaskImage& task, std::string* data) {
    const Params& p = run.params;
    auto bytes = plat::ReadFileBytes(p.cdbFile);
    if (!bytes) return run.Fail(34, {p.cdbFile});
    if (bytes->size() < 32) return run.Fail(5, {p.cdbFile});
    const unsigned char* b = U(*bytes);
    uint16_t sum = static_cast<uint16_t>(Sum16(*bytes) - b[16] - b[17]);
    if (plat::GetU16LE(b + 16) != sum) return run.Fail(36, {p.cdbFile});
    std::string chip = UpToZero(std::string_view(*bytes).substr(0, 16));
    if (!plat::IEquals(chip, task.chip)) return run.Fail(44, {"tsk file", "BCD file"});
    uint64_t size = 0;
    for (int i = 7; i >= 0; --i)
        size = (size << 8) | b[21 + i];
    uint64_t want = 2ull * static_cast<uint32_t>(p.cdbWords);
    if (size != want)
        return run.Fail(45, {"cfg file", plat::StrPrintf("%" PRIx64, want), "BCD file",
                             plat::StrPrintf("%" PRIx64, size)});
    if (bytes->size() - 32 < want) return run.Fail(5, {p.cdbFile});
    *data = bytes->substr(32, static_cast<size_t>(want));
    return 0;
}

} // namespace imagegen
