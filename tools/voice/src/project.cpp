#include "voice/project.h"

#include <cmath>
#include <filesystem>

#include "platform/fs.h"
#include "platform/le.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace voice {

namespace {

constexpr char kTitle[] = "voicebench";

void Note(std::string_view text, std::string_view caption = kTitle) { plat::MessageBox(text, caption); }

void PadTo(std::string& out, size_t k, char fill = '\0') {
    if (out.size() % k) out.append(k - out.size() % k, fill);
}

uint32_t Round16(uint64_t v) { return static_cast<uint32_t>((v + 15) / 16 * 16); }

void PutString16(std::string& out, std::string_view s) {
    plat::AppendU16LE(out, static_cast<uint16_t>(s.size()));
    out.append(s.substr(0, 0xFFFF));
}

// The words of a sentence's item list, without its end word.
std::vector<uint16_t> ItemWords(const Sentence& s) {
    std::vector<uint16_t> words;
    for (const SentenceItem& item : s.items) {
        if (item.kind == kItemSource) words.push_back(static_cast<uint16_t>(item.value & 0x3FFF));
        else if (item.kind == kItemCommand) words.push_back(static_cast<uint16_t>(0x8000 | std::min<uint16_t>(item.Silence(), 0x3FFF)));
    }
    return words;
}

std::string HeaderBlock(const VoiceProject& p, bool created) {
    std::string out(kProjectMagic, 15);
    out += '\0';
    std::string name = p.body ? p.body->m_strName.substr(0, 16) : "";
    name.resize(16, '\0');
    out += name;
    plat::AppendU32LE(out, created ? 0 : static_cast<uint32_t>(p.sources.Count()));
    plat::AppendU32LE(out, created ? 0 : 256);
    for (int i = 0; i < 3; ++i) plat::AppendU32LE(out, 0);
    plat::AppendU32LE(out, p.frequency);
    plat::AppendU32LE(out, p.flashSize);
    plat::AppendU32LE(out, p.encodeType);
    plat::AppendU32LE(out, p.reserved1);
    plat::AppendU32LE(out, p.reserved2);
    PadTo(out, 128);
    plat::AppendU32LE(out, 1);
    const std::string library = p.body ? p.body->GetLibraryName(p.encodeType).substr(0, 254) : "";
    plat::AppendU8(out, static_cast<uint8_t>(library.size() + 1));
    out += library;
    out += '\0';
    PadTo(out, 256);
    return out;
}

void AppendChecksum(std::string& out) { plat::AppendU16LE(out, ProjectChecksum(out)); }

// A name that a project file gives for a file in one of its folders: a plain file name only.
bool PlainName(std::string_view name) {
    return !name.empty() && name.find_first_of("/\\") == std::string_view::npos && name != "." && name != ".." &&
           name.find('\0') == std::string_view::npos;
}

std::string In(const std::string& folder, const char* sub, std::string_view name) {
    return plat::JoinPath(plat::JoinPath(folder, sub), name);
}

} // namespace

uint16_t ProjectChecksum(std::string_view bytes) {
    uint32_t sum = 0;
    for (unsigned char c : bytes) sum += c;
    return static_cast<uint16_t>(0x10000 - (sum & 0xFFFF));
}

bool ChecksumOk(std::string_view file) {
    if (file.size() <= 2) return false;
    return plat::U16At(file, file.size() - 2) == ProjectChecksum(file.substr(0, file.size() - 2));
}

VoiceProject::VoiceProject(std::string toolDir) : info(toolDir), sources(toolDir) {}

void VoiceProject::ChooseBody(const VoiceBody* chosen) {
    if (!chosen) return;
    sources.SetCompressionGroup(chosen->m_pCompressions);
    frequency = 0;
    if (chosen != body) {
        sources.RemoveAllSources();
        editor.ClearAll();
    }
    body = chosen;
}

SourceContext VoiceProject::Context() const {
    SourceContext c;
    c.projectFolder = folder;
    c.setting1 = reserved1;
    c.setting2 = reserved2;
    c.frequency = frequency;
    c.projectTypeOnly = body && !body->m_bNoEncodeTypeChoice;
    c.projectType = encodeType;
    return c;
}

bool VoiceProject::Create(const std::string& projectFolder, const std::string& name, const VoiceBody* chosen) {
    const VoiceBody* b = chosen ? chosen : body;
    if (!b) return false;
    const uint32_t freq = commandLine ? commandLineFrequency : b->GetDefaultFreq();
    if (!plat::MakeDirectories(projectFolder)) return false;
    // The saved sources, their codes and the working copies; folders already there serve.
    bool folders = true;
    for (const char* sub : {"Source", "Code", "Temp"})
        folders = plat::MakeDirectories(plat::JoinPath(projectFolder, sub)) && folders;
    if (!folders) return false;
    const VoiceBody* previous = body;
    const uint32_t f = frequency, fl = flashSize, r1 = reserved1, r2 = reserved2;
    const uint16_t e = encodeType;
    body = b;
    frequency = freq;
    flashSize = b->GetDefaultFlashSize();
    encodeType = b->GetDefaultEncodeType();
    reserved1 = reserved2 = 0;
    std::string bytes = HeaderBlock(*this, true);
    AppendChecksum(bytes);
    const std::string file = plat::JoinPath(projectFolder, name);
    if (!plat::WriteFileAtomic(file, bytes)) {
        body = previous;
        frequency = f, flashSize = fl, reserved1 = r1, reserved2 = r2, encodeType = e;
        Note("VMError 0015: Create project failed !");
        return false;
    }
    sources.SetCompressionGroup(b->m_pCompressions);
    folder = projectFolder;
    path = file;
    sources.RemoveAllSources();
    editor.ClearAll();
    return true;
}

std::string VoiceProject::Serialize() const {
    std::string out = HeaderBlock(*this, false);
    for (int i = 0; i < sources.Count(); ++i) {
        const VoiceSource* s = sources.At(i);
        PutString16(out, s->fileName);
        PutString16(out, FileNamePart(s->codePath));
        PutString16(out, s->nickname);
        plat::AppendU16LE(out, s->type);
        plat::AppendU16LE(out, s->mode);
        plat::AppendU16LE(out, s->reserved);
    }
    PadTo(out, 16);
    const uint32_t names = static_cast<uint32_t>(out.size());
    for (int i = 0; i < sentences.Count(); ++i) PutString16(out, sentences.At(i)->name);
    PadTo(out, 16);
    const uint32_t table = static_cast<uint32_t>(out.size());
    plat::PutU32LE(reinterpret_cast<unsigned char*>(out.data() + 40), static_cast<uint32_t>(sentences.Count()));
    plat::PutU32LE(reinterpret_cast<unsigned char*>(out.data() + 44), names);
    plat::PutU32LE(reinterpret_cast<unsigned char*>(out.data() + 48), table);
    out.append(size_t(sentences.Count()) * 2, '\0');
    for (int i = 0; i < sentences.Count(); ++i) {
        plat::PutU16LE(reinterpret_cast<unsigned char*>(out.data() + table + 2 * i), static_cast<uint16_t>(out.size()));
        for (uint16_t w : ItemWords(*sentences.At(i))) plat::AppendU16LE(out, w);
        plat::AppendU16LE(out, 0xFFFF);
    }
    PadTo(out, 16);
    AppendChecksum(out);
    return out;
}

bool VoiceProject::Save(const std::string& file) {
    const std::string f = FolderPart(file);
    for (int i = 0; i < sources.Count(); ++i) {
        const VoiceSource* s = sources.At(i);
        const std::string code = FileNamePart(s->codePath);
        if (!CopyReplacing(s->sourcePath, In(f, "Source", s->fileName)) || !CopyReplacing(s->codePath, In(f, "Code", code)))
            Note(plat::StrPrintf("Save Source or Code file Failed ! (%s,%s)", s->fileName.c_str(), code.c_str()));
    }
    if (!plat::WriteFileAtomic(file, Serialize())) {
        Note("VMError 0015: Save Project failed!");
        return false;
    }
    return true;
}

bool VoiceProject::Open(const std::string& file) {
    if (!plat::FileExists(file)) {
        Note("File is not Existed !", "Error");
        return false;
    }
    const auto read = plat::ReadFileBytes(file);
    if (!read) {
        Note("Unable to open project !");
        return false;
    }
    const std::string_view bytes = *read;
    if (!ChecksumOk(bytes)) {
        Note("Project file format error !");
        return false;
    }
    plat::ByteReader in(bytes);
    if (bytes.size() < 72 || !plat::IEquals(std::string(bytes.substr(0, 15)), kProjectMagic) || bytes[15] != '\0') {
        Note("Illegal project file format or project file version isn't correct!");
        return false;
    }
    std::string bodyName(bytes.substr(16, 16));
    bodyName.resize(std::min(bodyName.find('\0'), bodyName.size()));
    const VoiceBody* b = commandLine ? body : info.FindBody(bodyName);
    if (!b) {
        Note("Not supported MCU in file");
        return false;
    }
    sources.SetCompressionGroup(b->m_pCompressions);
    const uint32_t count = plat::U32At(bytes, 32);
    const uint32_t records = plat::U32At(bytes, 36);
    const uint32_t freq = plat::U32At(bytes, 52);
    const uint32_t flash = plat::U32At(bytes, 56);
    const uint32_t type = plat::U32At(bytes, 60);
    const uint32_t r1 = plat::U32At(bytes, 64);
    const uint32_t r2 = plat::U32At(bytes, 68);
    if (records > bytes.size()) {
        Note("File Format Error !");
        return false;
    }
    sources.RemoveAllSources();
    const std::string f = FolderPart(file);
    if (records != 0) {
        size_t at = records;
        auto text = [&](size_t limit, std::string* out) {
            const auto n = plat::U16If(bytes, at);
            if (!n || *n > limit || bytes.size() - at - 2 < *n) return false;
            *out = std::string(bytes.substr(at + 2, *n));
            at += 2 + *n;
            return true;
        };
        SourceContext context = Context();
        context.projectFolder = f;
        context.frequency = freq;
        context.setting1 = r1;
        context.setting2 = r2;
        context.projectType = static_cast<uint16_t>(type);
        for (uint32_t i = 0; i < count; ++i) {
            std::string name, code, nick;
            if (!text(260, &name) || !text(260, &code) || !text(30, &nick) || bytes.size() - at < 6 ||
                !PlainName(name) || !PlainName(code)) {
                Note("File Format Error !");
                return false;
            }
            const uint16_t stype = plat::U16At(bytes, at), mode = plat::U16At(bytes, at + 2),
                           reserved = plat::U16At(bytes, at + 4);
            at += 6;
            const std::string savedSource = In(f, "Source", name), savedCode = In(f, "Code", code);
            if (!plat::FileExists(savedSource)) {
                std::error_code ec;
                if (plat::FileExists(savedCode)) std::filesystem::remove(savedCode, ec);
                continue;
            }
            if (!plat::FileExists(savedCode)) {
                sources.AddSource(savedSource, mode, context, false, sources.Count());
                continue;
            }
            const std::string workSource = In(f, "Temp", name), workCode = In(f, "Temp", code);
            if (CopyReplacing(savedSource, workSource) && CopyReplacing(savedCode, workCode)) {
                std::error_code ec;
                const auto size = std::filesystem::file_size(workCode, ec);
                sources.AddLoadedSource(workSource, workCode, nick, stype, mode, reserved,
                                        ec ? 0 : static_cast<uint32_t>(size));
            }
        }
    }
    if (!ReadSentences(bytes)) {
        Note("Project file format error !");
        return false;
    }
    body = b;
    folder = f;
    path = file;
    flashSize = flash;
    frequency = freq;
    reserved1 = r1;
    reserved2 = r2;
    encodeType = static_cast<uint16_t>(type);
    return true;
}

bool VoiceProject::ReadSentences(std::string_view file) {
    const size_t length = file.size();
    if (length < 52) return false;
    const uint32_t count = plat::U32At(file, 40);
    const uint32_t names = plat::U32At(file, 44);
    const uint32_t table = plat::U32At(file, 48);
    if (names > length - 1 || table > length - 1) return false;
    editor.ClearAll();
    size_t at = names;
    for (uint32_t i = 0; i < count; ++i) {
        const auto n = plat::U16If(file, at);
        if (!n || length - at - 2 < *n) return false;
        sentences.Append(std::string(file.substr(at + 2, *n)));
        at += 2 + *n;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const auto entry = plat::U16If(file, table + 2 * size_t(i));
        if (!entry || *entry > length - 1) return false;
        for (size_t p = *entry;; p += 2) {
            const auto word = plat::U16If(file, p);
            if (!word) return false;
            if (*word == 0xFFFF) break;
            if (p + 2 > length - 1) return false;
            SentenceItem item;
            if ((*word & 0xC000) == 0x8000) item = SilenceItem(*word & 0x3FFF);
            else item = SentenceItem{kItemSource, static_cast<uint16_t>((*word & 0xC000) == 0 ? *word & 0x3FFF : 0), {}};
            sentences.AddItem(static_cast<int>(i), item);
        }
    }
    return true;
}

bool VoiceProject::Layout(RomLayout& out) const {
    if (!body) return false;
    out = RomLayout{};
    sources.CollectUsedTables(&out.tableNames, out.tableLengths);
    uint64_t at = 256;
    for (int length : out.tableLengths) {
        out.tables.push_back(static_cast<uint32_t>(at));
        at += static_cast<uint32_t>(length);
    }
    out.sentenceTable = Round16(at);
    out.sentenceData = out.sentenceTable + 2 * static_cast<uint32_t>(sentences.Count());
    uint64_t lists = 0;
    for (int i = 0; i < sentences.Count(); ++i) lists += 2 * ItemWords(*sentences.At(i)).size() + 2;
    out.voiceTable = Round16(out.sentenceData + lists);
    out.voiceData = Round16(out.voiceTable + 3ull * static_cast<uint32_t>(sources.Count()));
    uint64_t end = out.voiceData;
    for (int i = 0; i < sources.Count(); ++i) end = Round16(end + sources.At(i)->codeSize);
    out.lastUsed = static_cast<uint32_t>(end - 1);
    return true;
}

std::string VoiceProject::FreeSpaceText() const {
    RomLayout layout;
    if (!Layout(layout)) return "Please new or open a project firstly";
    const int64_t used = int64_t(layout.lastUsed) + 17;
    const int64_t size = RomEnd();
    const uint32_t free = static_cast<uint32_t>(size > used ? size - used : used - size);
    const double percent = size ? double(free) * 100.0 / double(size) : 0.0;
    if (size < used) return plat::StrPrintf("-%2.3f%% free : -%lu (-%Xh) bytes", percent, (unsigned long)free, free);
    return plat::StrPrintf("%2.3f%% free : %lu (%Xh) bytes", percent, (unsigned long)free, free);
}

bool VoiceProject::Build() {
    if (!IsOpen() || !Save(path)) return false;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) {
        Note("project file name error !");
        return false;
    }
    const std::string base = path.substr(0, dot);
    RomLayout layout;
    if (!Layout(layout)) return false;
    // The check block ends the ROM: everything must end 16 bytes before the ROM end.
    if (uint64_t(layout.lastUsed) + 17 > RomEnd()) {
        Note("Cannot build ! (Data size is larger than voice ROM size)", "Warning");
        return false;
    }
    uint32_t start = layout.voiceData;
    for (int i = 0; i < sources.Count(); ++i) {
        sources.At(i)->startAddress = start;
        start = Round16(uint64_t(start) + sources.At(i)->codeSize);
    }
    if (!WriteImage(base, layout) || !WriteListing(base) || !WriteHeader(base, layout)) return false;
    Note("Build OK !");
    return true;
}

bool VoiceProject::WriteImage(const std::string& base, const RomLayout& layout) {
    std::string out;
    uint32_t nonEmpty = 0;
    for (int i = 0; i < sentences.Count(); ++i) nonEmpty += sentences.At(i)->items.empty() ? 0 : 1;
    const uint32_t head[5] = {256, layout.sentenceTable, layout.sentenceData, layout.voiceTable, layout.voiceData};
    uint32_t sum = 0;
    for (uint32_t v : head) {
        plat::AppendU32LE(out, v);
        sum += v;
    }
    plat::AppendU32LE(out, sum);
    plat::AppendU32LE(out, body->RomSizeWord(flashSize));
    plat::AppendU32LE(out, body->m_dwPromSize);
    plat::AppendU32LE(out, static_cast<uint32_t>(sources.Count()));
    plat::AppendU32LE(out, nonEmpty);
    plat::AppendU32LE(out, static_cast<uint32_t>(sources.Count()) - 1);
    plat::AppendU32LE(out, nonEmpty - 1);
    plat::AppendU32LE(out, body->m_strName.find("ZA95Z") != std::string::npos ? 0x8000 : frequency);
    plat::AppendU32LE(out, static_cast<uint32_t>(layout.tables.size()));
    for (size_t i = 1; i < layout.tables.size(); ++i) plat::AppendU32LE(out, layout.tables[i]);
    PadTo(out, 256);
    const std::string tableDir = plat::JoinPath(ToolDir(), "CompressTable");
    for (size_t i = 0; i < layout.tableNames.size(); ++i) {
        const auto found = plat::FindNoCase(tableDir, layout.tableNames[i]);
        const auto bytes = found ? plat::ReadFileBytes(*found) : std::nullopt;
        if (!bytes) {
            Note(plat::StrPrintf("Failed to load compression talbe \"%s\"", layout.tableNames[i].c_str()));
            return false;
        }
        std::string table = bytes->substr(0, size_t(layout.tableLengths[i]));
        table.resize(size_t(layout.tableLengths[i]), '\0');
        out += table;
    }
    PadTo(out, 16);
    const size_t table = out.size();
    out.append(size_t(sentences.Count()) * 2, '\0');
    for (int i = 0; i < sentences.Count(); ++i) {
        plat::PutU16LE(reinterpret_cast<unsigned char*>(out.data() + table + 2 * size_t(i)),
                       static_cast<uint16_t>(out.size() - 256));
        for (uint16_t w : ItemWords(*sentences.At(i))) plat::AppendU16LE(out, w);
        plat::AppendU16LE(out, 0xFFFF);
    }
    PadTo(out, 16);
    for (int i = 0; i < sources.Count(); ++i) {
        const uint32_t a = sources.At(i)->startAddress;
        for (int k = 0; k < 3; ++k) plat::AppendU8(out, static_cast<uint8_t>(a >> (8 * k)));
    }
    PadTo(out, 16);
    for (int i = 0; i < sources.Count(); ++i) {
        const VoiceSource* s = sources.At(i);
        const auto code = plat::ReadFileBytes(s->codePath);
        if (!code) {
            Note("Failed to open internal code file !");
            return false;
        }
        std::string piece = code->substr(0, s->codeSize);
        piece.resize(s->codeSize, '\xFF');
        out += piece;
        PadTo(out, 16, '\xFF');
    }
    const uint32_t end = RomEnd();
    if (out.size() + 16 < end) out.append(end - 16 - out.size(), '\xFF');
    uint32_t words = 0;
    for (size_t i = 0; i < out.size(); i += 2)
        words += static_cast<uint8_t>(out[i]) | (i + 1 < out.size() ? static_cast<uint8_t>(out[i + 1]) << 8 : 0);
    const uint16_t w = static_cast<uint16_t>(words);
    plat::AppendU16LE(out, w);
    plat::AppendU16LE(out, static_cast<uint16_t>(0x10000 - w));
    out.append(12, '\0');
    uint32_t byteSum = 0;
    for (unsigned char c : out) byteSum += c;
    plat::AppendU16LE(out, static_cast<uint16_t>(byteSum));
    if (!plat::WriteFileAtomic(base + ".DAT", out, plat::Durability::kBuildProduct)) {
        Note("Failed to create .VOC file !");
        return false;
    }
    return true;
}

bool VoiceProject::WriteListing(const std::string& base) const {
    std::string out = "Num   StartAddress   SourceName        SourceType\r\n" + std::string(58, '=') + "\r\n";
    for (int i = 0; i < sources.Count(); ++i) {
        const VoiceSource* s = sources.At(i);
        out += plat::StrPrintf("%-3d   %08Xh      %-15s   ", i, s->startAddress, s->fileName.c_str());
        out += s->type == kWave ? "WAV/" + sources.ModeName(s->mode) : std::string("BIN");
        out += "\r\n";
    }
    if (!plat::WriteFileAtomic(base + ".NUM", out, plat::Durability::kBuildProduct)) {
        Note("Failed to create .NUM file !");
        return false;
    }
    return true;
}

bool VoiceProject::WriteHeader(const std::string& base, const RomLayout& layout) const {
    const uint32_t end = RomEnd();
    uint32_t nonEmpty = 0;
    for (int i = 0; i < sentences.Count(); ++i) nonEmpty += sentences.At(i)->items.empty() ? 0 : 1;
    const uint32_t units = body->m_dwPromSize / 256;
    const int prom = units ? static_cast<int>(std::floor(std::log2(double(units)))) : 0;
    std::string out;
    auto line = [&](const std::string& l) { out += l + "\r\n"; };
    line(plat::StrPrintf("#define SentenceAddress 0%XH", layout.sentenceTable));
    line(plat::StrPrintf("#define WaveAddress 0%XH", layout.voiceTable));
    line(plat::StrPrintf("#define SystemFrequency 0%d", int(frequency)));
    line(plat::StrPrintf("#define PROMSize %d", prom));
    line(plat::StrPrintf("#define VROMEndAddress 0%XH", end));
    line(plat::StrPrintf("#define FlashEndAddrHighByte 0%XH", ((end - 1) >> 16) & 0xFF));
    const uint32_t voices = static_cast<uint32_t>(sources.Count());
    line(plat::StrPrintf("#define _Total_Voice_Number 0%XH", voices & 0xFFFF));
    line(plat::StrPrintf("#define _Total_Sentence_Number 0%XH", nonEmpty & 0xFFFF));
    line(plat::StrPrintf("#define _Last_Voice_File_Num 0%XH", (voices - 1) & 0xFFFF));
    line(plat::StrPrintf("#define _Last_Sentence_File_Num 0%XH", (nonEmpty - 1) & 0xFFFF));
    line(plat::StrPrintf("#define _%s_", body->m_strName.c_str()));
    for (int i = 0; i < sentences.Count(); ++i) line(plat::StrPrintf("#define %s %d", sentences.At(i)->name.c_str(), i));
    const auto found = plat::FindNoCase(plat::JoinPath(ToolDir(), "HEDFile"), body->m_strHedFile);
    const auto templ = found && plat::FileExists(*found) ? plat::ReadFileBytes(*found) : std::nullopt;
    if (templ) out += *templ;
    if (!plat::WriteFileAtomic(base + ".HED", out, plat::Durability::kBuildProduct)) {
        Note("Failed to create .HED file !");
        return false;
    }
    if (!templ) {
        Note("Failed to read HED source file !");
        return false;
    }
    return true;
}

std::string VoiceProject::DownloadArguments(uint32_t windowHandle, uint16_t connection) const {
    const size_t dot = path.rfind('.');
    const std::string image = dot == std::string::npos ? std::string() : path.substr(0, dot) + ".DAT";
    return plat::StrPrintf("%s \"%s\" %d %X %d %d", body ? body->m_strName.c_str() : "", image.c_str(), 1, windowHandle,
                           int(connection), 1);
}

} // namespace voice
