// The sources of a voice project: WAV voices and binary data, each with its working copy in the
// project's Temp folder and its encoded file, and the encoding of one source (a WAV source through
// the encoder plug-in of its encode type, a binary source by padding a copy).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "voice/chipdesc.h"

namespace voice {

inline constexpr uint16_t kWave = 1;
inline constexpr uint16_t kBinary = 5;

// Copies a file over any file of the destination's name.
bool CopyReplacing(const std::string& from, const std::string& to);
// The text after the last '\' or '/'.
std::string FileNamePart(std::string_view path);
// The text before the last '\' or '/' ("" without one).
std::string FolderPart(std::string_view path);
// The path up to, not including, its last '.' (the whole path without one).
std::string BeforeLastDot(std::string_view path);
// 1 for ".wav", 5 for ".bin" (any case), else 0.
uint16_t TypeOfPath(std::string_view path);
// "Wave", "Binary" or "".
std::string TypeName(uint16_t type);

struct VoiceSource {
    std::string fileName;
    std::string sourcePath;  // the working copy
    std::string codePath;
    std::string nickname;
    uint16_t type = 0;
    uint16_t mode = 0;
    uint16_t reserved = 0;
    uint32_t startAddress = 0;
    uint32_t codeSize = 0;
};

// What the Source Setting dialog shows and gives back.
struct SourceSetting {
    std::string sourceText;
    std::string typeText;
    std::string modeText;  // in: the current encode type name; out: the chosen one
    std::string nickname;
    bool modeLocked = false;
    int ownNumber = -1;
    bool projectTypeOnly = false;
    uint16_t projectType = 0;
};

// The arguments every add, insert and change takes from the main window.
struct SourceContext {
    std::string projectFolder;
    uint32_t setting1 = 0;
    uint32_t setting2 = 0;
    uint32_t frequency = 0;
    bool projectTypeOnly = false;
    uint16_t projectType = 0;
};

class VoiceSourceList {
public:
    // The dialog that settles a source: true for OK. Without one, the proposals are taken.
    using SettingDialog = std::function<bool(SourceSetting&, const VoiceSourceList&)>;

    explicit VoiceSourceList(std::string toolDir = {}) : m_toolDir(std::move(toolDir)) {}
    void SetToolDir(std::string dir) { m_toolDir = std::move(dir); }
    void SetSettingDialog(SettingDialog dialog) { m_dialog = std::move(dialog); }

    int Count() const { return static_cast<int>(m_items.size()); }
    VoiceSource* At(int i);
    const VoiceSource* At(int i) const;
    void Append(const std::string& sourcePath, const std::string& codePath, const std::string& nickname,
                uint16_t type, uint16_t mode, uint16_t reserved, uint32_t codeSize);
    void InsertAt(int i, const std::string& sourcePath, const std::string& codePath, const std::string& nickname,
                  uint16_t type, uint16_t mode, uint16_t reserved, uint32_t codeSize);
    void RemoveAt(int i);
    void RemoveAll() { m_items.clear(); }

    void SetCompressionGroup(const VoiceCompressionGroup* group) { m_group = group; }
    const VoiceCompressionGroup* Group() const { return m_group; }
    uint16_t ModeId(std::string_view name) const;
    std::string ModeName(uint16_t id) const;
    int ModeCount() const;
    std::string ModeNameAt(int i) const;
    std::string NicknameAt(int i) const;
    int IndexOfNickname(std::string_view nickname) const;
    bool IsNameFree(std::string_view fileName) const;
    bool IsNicknameFree(std::string_view nickname, int except) const;

    // Nonzero on success; *reserved is set to 0 when a plug-in was called.
    int Encode(const std::string& sourcePath, const std::string& codePath, uint16_t type, uint16_t mode,
               uint16_t* reserved, uint32_t setting1, uint32_t setting2, uint32_t frequency) const;
    // The compression tables the sources need, in slot order: their names (when asked) and lengths.
    void CollectUsedTables(std::vector<std::string>* names, std::vector<int>& lengths) const;

    // One file through the dialog: true when it was added (at `position` when inserting).
    bool AddSource(const std::string& path, uint16_t presetMode, const SourceContext& context, bool insert,
                   int position);
    // Adds files in order from `position` (the end for an add); returns how many were added.
    int AddSources(const std::vector<std::string>& paths, const SourceContext& context, bool insert, int position);
    // Changes the source of row `row` through the dialog; false when nothing could be done or the
    // new encoding failed.
    bool ModifySource(int row, const SourceContext& context);
    // Removes source `row` with its working copy and code file; false (with a message when the
    // list is not empty) without a row.
    bool DeleteSource(int row);
    // Removes every source with its working copy and code file.
    void RemoveAllSources();
    // A source read from a project, without dialog or encoding; false when its name or nickname is taken.
    bool AddLoadedSource(const std::string& sourcePath, const std::string& codePath, const std::string& nickname,
                         uint16_t type, uint16_t mode, uint16_t reserved, uint32_t codeSize);

    // The checks of the Source Setting dialog's OK: "" when the nickname is accepted, else the
    // message (and in *caption its caption).
    std::string CheckNickname(const std::string& nickname, int ownNumber, std::string* caption) const;

private:
    bool RunDialog(SourceSetting& s) const;
    std::unique_ptr<VoiceSource> Make(const std::string& sourcePath, const std::string& codePath,
                                      const std::string& nickname, uint16_t type, uint16_t mode, uint16_t reserved,
                                      uint32_t codeSize) const;

    std::string m_toolDir;
    const VoiceCompressionGroup* m_group = nullptr;
    std::vector<std::unique_ptr<VoiceSource>> m_items;
    SettingDialog m_dialog;
};

} // namespace voice
