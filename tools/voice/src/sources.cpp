/*
 * Keeps the ordered list of voice sources, each tying a source file to its encoded code file, and
 * carries out adding, modifying and deleting. AddSource collects the settings through RunDialog,
 * copies the file into the project's Temp folder, has Encode produce the code file and enters the
 * source in the list as its last step. Encode either pads a copy of a binary or calls an encoder
 * plug-in named by the chip description. Compression modes come from m_group, which may be null;
 * the mode lookups then give 0 or empty text. Names and nicknames are compared without regard to
 * case.
 */
#include "voice/sources.h"

#include <algorithm>
#include <array>
#include <optional>
#include <filesystem>

#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace voice {

namespace {

using EncoderEntry = int32_t (*)(const char*, const char*, const char*, const char*, uint32_t, uint32_t);

size_t LastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

// Best effort: the error code is dropped, so a file that cannot be removed stays on disk and the
// caller goes on.
void RemoveIfThere(const std::string& path) {
    std::error_code ec;
    if (plat::FileExists(path)) std::filesystem::remove(path, ec);
}

// A missing file and one whose size cannot be read both give nullopt, which keeps them apart from
// an empty file of length 0.
std::optional<uint32_t> FileLength(const std::string& path) {
    std::error_code ec;
    if (!plat::FileExists(path)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return static_cast<uint32_t>(size);
}

} // namespace

// Creates the target's missing parent folders first. An error from that step is not tested by
// itself, since copy_file sets ec anew and fails when the folder is not there; the result
// therefore speaks for the copy alone.
bool CopyReplacing(const std::string& from, const std::string& to) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(to).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

std::string FileNamePart(std::string_view path) {
    const size_t at = LastSeparator(path);
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

// The separator itself is dropped: "a/b/c.wav" gives "a/b", and a bare file name gives an empty
// text.
std::string FolderPart(std::string_view path) {
    const size_t at = LastSeparator(path);
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at));
}

// Cuts at the last dot, so "A.B.WAV" keeps "A.B"; text without a dot comes back whole.
std::string BeforeLastDot(std::string_view path) {
    const size_t dot = path.rfind('.');
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

// Goes by the extension alone and never opens the file. 0 means an unsupported type, which
// TypeName shows as empty text and Encode refuses. Without a dot the whole path is taken as the
// extension.
uint16_t TypeOfPath(std::string_view path) {
    const size_t dot = path.rfind('.');
    const std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
    if (plat::IEquals(ext, "WAV")) return kWave;
    if (plat::IEquals(ext, "BIN")) return kBinary;
    return 0;
}

std::string TypeName(uint16_t type) {
    return type == kWave ? "Wave" : type == kBinary ? "Binary" : "";
}

// The list owns its entries through unique_ptr, so a pointer from here stays valid while other
// entries are inserted or removed, and ends with its own entry.
VoiceSource* VoiceSourceList::At(int i) { return i >= 0 && i < Count() ? m_items[size_t(i)].get() : nullptr; }
const VoiceSource* VoiceSourceList::At(int i) const {
    return i >= 0 && i < Count() ? m_items[size_t(i)].get() : nullptr;
}

// The file name is derived from the source path here, which is why IsNameFree compares names
// without their folders.
std::unique_ptr<VoiceSource> VoiceSourceList::Make(const std::string& sourcePath, const std::string& codePath,
                                                   const std::string& nickname, uint16_t type, uint16_t mode,
                                                   uint16_t reserved, uint32_t codeSize) const {
    auto s = std::make_unique<VoiceSource>();
    s->fileName = FileNamePart(sourcePath);
    s->sourcePath = sourcePath;
    s->codePath = codePath;
    s->nickname = nickname;
    s->type = type;
    s->mode = mode;
    s->reserved = reserved;
    s->codeSize = codeSize;
    return s;
}

void VoiceSourceList::Append(const std::string& sourcePath, const std::string& codePath, const std::string& nickname,
                             uint16_t type, uint16_t mode, uint16_t reserved, uint32_t codeSize) {
    m_items.push_back(Make(sourcePath, codePath, nickname, type, mode, reserved, codeSize));
}

void VoiceSourceList::InsertAt(int i, const std::string& sourcePath, const std::string& codePath,
                               const std::string& nickname, uint16_t type, uint16_t mode, uint16_t reserved,
                               uint32_t codeSize) {
    const size_t at = static_cast<size_t>(std::clamp(i, 0, Count()));
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at),
                   Make(sourcePath, codePath, nickname, type, mode, reserved, codeSize));
}

// Drops the list entry and leaves both files on disk; DeleteSource removes those first.
void VoiceSourceList::RemoveAt(int i) {
    if (i >= 0 && i < Count()) m_items.erase(m_items.begin() + i);
}

// An id of 0 stands for no mode here: RunDialog takes it as a name the chip does not have, and
// AddSource takes it as no preset.
uint16_t VoiceSourceList::ModeId(std::string_view name) const { return m_group ? m_group->FindIdByName(name) : 0; }
std::string VoiceSourceList::ModeName(uint16_t id) const { return m_group ? m_group->FindNameById(id) : ""; }
int VoiceSourceList::ModeCount() const { return m_group ? m_group->Count() : 0; }
std::string VoiceSourceList::ModeNameAt(int i) const { return m_group ? m_group->GetName(i) : ""; }
std::string VoiceSourceList::NicknameAt(int i) const { return At(i) ? At(i)->nickname : ""; }

int VoiceSourceList::IndexOfNickname(std::string_view nickname) const {
    for (int i = 0; i < Count(); ++i)
        if (plat::IEquals(m_items[size_t(i)]->nickname, nickname)) return i;
    return -1;
}

bool VoiceSourceList::IsNameFree(std::string_view fileName) const {
    for (const auto& s : m_items)
        if (plat::IEquals(s->fileName, fileName)) return false;
    return true;
}

// The index in except is skipped so that a source being modified may keep its own nickname; -1
// skips none.
bool VoiceSourceList::IsNicknameFree(std::string_view nickname, int except) const {
    for (int i = 0; i < Count(); ++i)
        if (i != except && plat::IEquals(m_items[size_t(i)]->nickname, nickname)) return false;
    return true;
}

// Returns 0 on failure. A binary needs no chip group and ignores mode, settings and frequency,
// while a wave needs a group that knows the mode. The callers measure the code file afterwards, so
// a nonzero result alone does not complete an encoding.
int VoiceSourceList::Encode(const std::string& sourcePath, const std::string& codePath, uint16_t type, uint16_t mode,
                            uint16_t* reserved, uint32_t setting1, uint32_t setting2, uint32_t frequency) const {
    if (type == kBinary) {
        if (!CopyReplacing(sourcePath, codePath)) return 0;
        auto bytes = plat::ReadFileBytes(codePath);
        if (!bytes) return 0;
        // Fills the file with zero bytes up to a multiple of 16: 35 bytes leave 3 over, so 13 are
        // added to make 48. An exact multiple, an empty file included, is not rewritten.
        if (bytes->size() % 16) {
            bytes->append(16 - bytes->size() % 16, '\0');
            if (!plat::WriteFileAtomic(codePath, *bytes, plat::Durability::kBuildProduct)) return 0;
        }
        return 1;
    }
    if (type != kWave || !m_group) return 0;
    const VoiceCompression* c = m_group->FindById(mode);
    if (!c) return 0;
    // The entry bears the plug-in file's own name.
    const std::string file = FileNamePart(c->m_strEncoder);
    // The entry point is looked up by this name, so renaming a plug-in file without renaming its
    // export makes the lookup fail.
    const std::string entry = BeforeLastDot(file);
    plat::Module module;
    plat::LoadOptions options;
    options.ownDir = plat::JoinPath(m_toolDir, "Encode");
    options.plainNameOnly = true;  // the name comes from the chip description
    if (!module.Load(file, options)) return 0;
    auto fn = module.Symbol<EncoderEntry>(entry.c_str());
    if (!fn) return 0;
    // The plug-in takes the frequency as decimal text, written from its signed 32-bit value.
    const std::string freq = plat::StrPrintf("%ld", long(int32_t(frequency)));
    // The source path fills the first two arguments and codePath is not passed on, so whether a
    // code file exists at codePath shows when the caller measures it.
    const int32_t result = fn(sourcePath.c_str(), sourcePath.c_str(), freq.c_str(), "8", setting1, setting2);
    // fn points into the module, so the result has to be taken before unloading and fn not used
    // after it.
    module.Unload();
    if (reserved) *reserved = 0;
    (void)codePath;
    return result;
}

// Gathers the tables used by the modes of all listed sources into ten slots keyed by table index.
// The first table seen for an index keeps the slot, so a table shared by several sources appears
// once. The output follows slot order, not source order: tables 7 and 2 come out as 2, then 7.
// names may be null; otherwise both vectors are cleared and stay parallel.
void VoiceSourceList::CollectUsedTables(std::vector<std::string>* names, std::vector<int>& lengths) const {
    std::array<const VoiceCompressTable*, 10> slots{};
    for (const auto& s : m_items) {
        const VoiceCompression* c = m_group ? m_group->FindById(s->mode) : nullptr;
        if (!c) continue;
        for (const VoiceCompressTable* t : c->m_arrTables)
            if (t && t->m_nIndex >= 0 && t->m_nIndex < 10 && !slots[size_t(t->m_nIndex)]) slots[size_t(t->m_nIndex)] = t;
    }
    if (names) names->clear();
    lengths.clear();
    for (const VoiceCompressTable* t : slots) {
        if (!t) continue;
        if (names) names->push_back(t->m_strName);
        lengths.push_back(t->m_nLength);
    }
}

// Completes the settings, either through the installed dialog or, with none, by filling in
// defaults. False means cancelled or refused, and the callers then change nothing.
bool VoiceSourceList::RunDialog(SourceSetting& s) const {
    if (m_dialog) return m_dialog(s, *this);
    // Without a window: the dialog's proposals, as OK would take them.
    if (plat::IEquals(s.typeText, "WAVE")) {
        // A project bound to one type overrides the mode already chosen; otherwise a mode the chip
        // does not know gives way to the first in its group.
        if (s.projectTypeOnly) s.modeText = ModeName(s.projectType);
        else if (s.modeText.empty() || !ModeId(s.modeText)) s.modeText = ModeNameAt(0);
        if (s.modeText.empty()) return false;
    }
    if (s.nickname.empty()) s.nickname = FileNamePart(s.sourceText);
    std::string caption;
    const std::string problem = CheckNickname(s.nickname, s.ownNumber, &caption);
    if (!problem.empty()) {
        plat::MessageBox(problem, caption);
        return false;
    }
    return true;
}

// Empty text means the nickname is acceptable. The caption is written in every case, so the
// pointer must not be null. 30 bytes pass, 31 are refused.
std::string VoiceSourceList::CheckNickname(const std::string& nickname, int ownNumber, std::string* caption) const {
    *caption = "Warning";
    if (nickname.empty()) return "No Nickname is specified !";
    if (nickname.size() > 30) return "The nickname is too long: at most 30 characters !";
    if (!IsNicknameFree(nickname, ownNumber)) {
        *caption = "Waring";
        return "Specified Nickname is existed !";
    }
    return {};
}

// Returns true once the source is in the list. A failure on the way leaves the list as it was,
// though files already written to Temp stay there.
bool VoiceSourceList::AddSource(const std::string& path, uint16_t presetMode, const SourceContext& context,
                                bool insert, int position) {
    if (!plat::FileExists(path)) {
        plat::MessageBox("Specified source file is non-existed !", "voicebench");
        return false;
    }
    const uint16_t type = TypeOfPath(path);
    // A preset mode applies to waves only; clearing it also keeps modeLocked false for other
    // types.
    if (type != kWave) presetMode = 0;
    SourceSetting s;
    s.sourceText = path;
    s.typeText = TypeName(type);
    s.modeText = presetMode ? ModeName(presetMode) : "";
    s.modeLocked = presetMode != 0;
    s.projectTypeOnly = context.projectTypeOnly;
    s.projectType = context.projectType;
    if (!RunDialog(s)) return false;
    const uint16_t mode = ModeId(s.modeText);
    const std::string fileName = plat::ToUpperAscii(FileNamePart(path));
    const std::string destination = plat::JoinPath(plat::JoinPath(context.projectFolder, "Temp"), fileName);
    // Must come before the copy, which overwrites: a file of the same name in Temp may belong to a
    // source already listed.
    if (!IsNameFree(fileName)) {
        plat::MessageBox(plat::StrPrintf("Source Name \"%s\" has existed !", fileName.c_str()), "Warning");
        return false;
    }
    // Asked again because an installed dialog may return a nickname that did not go through
    // CheckNickname. No row exists yet, hence -1.
    if (!IsNicknameFree(s.nickname, -1)) {
        plat::MessageBox(plat::StrPrintf("Nickname \"%s\" has duplicated !", s.nickname.c_str()), "Warning");
        return false;
    }
    // A file picked from Temp itself is already in place and must not be copied onto itself.
    // Slashes are unified first so that both spellings of a path compare equal.
    if (!plat::IEquals(plat::ToSlashes(path), plat::ToSlashes(destination)) && !CopyReplacing(path, destination)) {
        plat::MessageBox("Copy source file error !", "voicebench");
        return false;
    }
    const std::string codePath = BeforeLastDot(destination) + ".COD";
    uint16_t reserved = 0;
    if (!Encode(destination, codePath, type, mode, &reserved, context.setting1, context.setting2, context.frequency)) {
        plat::MessageBox("Encode source error !", "voicebench");
        return false;
    }
    const auto length = FileLength(codePath);
    if (!length) {
        plat::MessageBox("Open encoded file error !", "voicebench");
        return false;
    }
    if (insert) InsertAt(position, destination, codePath, s.nickname, type, mode, 0, *length);
    else Append(destination, codePath, s.nickname, type, mode, 0, *length);
    return true;
}

int VoiceSourceList::AddSources(const std::vector<std::string>& paths, const SourceContext& context, bool insert,
                                int position) {
    // Settles the start once for the whole batch: when not inserting, or with a position outside
    // the list, it is the end.
    if (!insert || position < 0 || position > Count()) position = Count();
    int added = 0;
    for (const std::string& p : paths)
        if (AddSource(p, 0, context, insert, position)) {
            // Moves on after a success only, so the batch keeps its order without gaps: A, a
            // refused B and C from position 2 put A at 2 and C at 3.
            ++position;
            ++added;
        }
    return added;
}

// The entry is written after everything has succeeded, so a failed encoding leaves its fields
// alone. Cancelling the dialog returns true: false is kept for an empty list, no selection or an
// encoding error.
bool VoiceSourceList::ModifySource(int row, const SourceContext& context) {
    if (Count() == 0) return false;
    VoiceSource* src = At(row);
    if (!src) {
        plat::MessageBox("Please select a source first !", "Warning");
        return false;
    }
    SourceSetting s;
    s.sourceText = src->sourcePath;
    s.typeText = TypeName(src->type);
    s.modeText = ModeName(src->mode);
    s.nickname = src->nickname;
    s.ownNumber = row;
    s.projectTypeOnly = context.projectTypeOnly;
    s.projectType = context.projectType;
    if (!RunDialog(s)) return true;
    const uint16_t mode = ModeId(s.modeText);
    uint16_t reserved = src->reserved;
    uint32_t size = src->codeSize;
    // Encodes again only for a different mode. A new nickname alone keeps the code file and its
    // recorded size, and changed context settings do not trigger an encoding by themselves.
    if (mode != src->mode) {
        if (!Encode(src->sourcePath, src->codePath, src->type, mode, &reserved, context.setting1, context.setting2,
                    context.frequency)) {
            plat::MessageBox("Encode source error !", "voicebench");
            return false;
        }
        const auto length = FileLength(src->codePath);
        if (!length) {
            plat::MessageBox("Open encoded file error !", "voicebench");
            return false;
        }
        size = *length;
        reserved = 0;
    }
    src->nickname = s.nickname;
    src->mode = mode;
    src->reserved = reserved;
    src->codeSize = size;
    return true;
}

// The files go first because their paths live in the entry that RemoveAt destroys. Later sources
// move down by one, and indexes held elsewhere, such as those in sentence items, are not adjusted
// here.
bool VoiceSourceList::DeleteSource(int row) {
    if (Count() == 0) return false;
    if (!At(row)) {
        plat::MessageBox("Please select a source first !", "Warning");
        return false;
    }
    RemoveIfThere(At(row)->sourcePath);
    RemoveIfThere(At(row)->codePath);
    RemoveAt(row);
    return true;
}

void VoiceSourceList::RemoveAllSources() {
    for (const auto& s : m_items) {
        RemoveIfThere(s->sourcePath);
        RemoveIfThere(s->codePath);
    }
    m_items.clear();
}

// Enters a source whose files and code already exist: nothing is copied, encoded or looked up on
// disk, and size and reserved are taken as given. The uniqueness checks are the same as for a new
// source.
bool VoiceSourceList::AddLoadedSource(const std::string& sourcePath, const std::string& codePath,
                                      const std::string& nickname, uint16_t type, uint16_t mode, uint16_t reserved,
                                      uint32_t codeSize) {
    const std::string fileName = FileNamePart(sourcePath);
    if (!IsNameFree(fileName)) {
        plat::MessageBox(plat::StrPrintf("Source Name \"%s\" has existed !", fileName.c_str()), "Warning");
        return false;
    }
    if (!IsNicknameFree(nickname, -1)) {
        plat::MessageBox(plat::StrPrintf("Nickname \"%s\" has duplicated !", nickname.c_str()), "Warning");
        return false;
    }
    Append(sourcePath, codePath, nickname, type, mode, reserved, codeSize);
    return true;
}

} // namespace voice
