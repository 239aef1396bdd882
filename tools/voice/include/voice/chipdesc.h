// The voice chip descriptions: the bodies of "VMCUInfo.INI" in the tool folder and everything they
// refer to (compression tables, encode types, size and frequency lists, library names, header
// templates, body groups), read once at start.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace voice {

// The number rule of the voice tools: trimmed, upper case, base 16 when the text holds "0X", else
// base 10, unsigned 32-bit, up to the first character that is not part of the number.
uint32_t ReadNumber(std::string_view text);
// Cuts the first field off `rest` at `delimiter` (both trimmed as the description file's fields are).
std::string NextField(std::string& rest, std::string_view delimiter = ",");

struct VoiceCompressTable {
    int m_nIndex = 0;  // slot number, from 0
    std::string m_strName;
    int m_nLength = 0;
};

struct VoiceCompression {
    uint16_t m_wId = 0;
    std::string m_strName;
    std::string m_strEncoder;
    std::vector<const VoiceCompressTable*> m_arrTables;
    const VoiceCompressTable* GetTable(int i) const;
};

struct VoiceCompressionGroup {
    std::vector<const VoiceCompression*> members;
    int Count() const { return static_cast<int>(members.size()); }
    uint16_t GetId(int i) const;
    std::string GetName(int i) const;
    uint16_t FindIdByName(std::string_view name) const;
    std::string FindNameById(uint16_t id) const;
    const VoiceCompression* FindById(uint16_t id) const;
};

struct VoiceFlashList {
    std::vector<uint32_t> sizes;  // bytes
    uint32_t At(int i) const { return i >= 0 && i < int(sizes.size()) ? sizes[size_t(i)] : 0; }
};

struct VoiceFreqList {
    bool m_bSelectable = false;
    uint32_t m_dwFixed = 0;
    std::vector<uint32_t> m_arrFreqs;  // Hz
    uint32_t At(int i) const { return i >= 0 && i < int(m_arrFreqs.size()) ? m_arrFreqs[size_t(i)] : 0; }
};

using VoiceLibraryMap = std::map<uint16_t, std::string>;

struct VoiceBody {
    std::string m_strName;
    bool m_bDownload = false;
    int m_nIndex = 0;
    uint32_t m_dwPromSize = 0;
    uint32_t m_dwFlashSize = 0;
    uint32_t m_dwVromEnd = 0;
    bool m_bFixedFlash = false;
    const VoiceFlashList* m_pFlashList = nullptr;
    const VoiceFreqList* m_pFreqList = nullptr;
    const VoiceCompressionGroup* m_pCompressions = nullptr;
    const VoiceLibraryMap* m_pLibraries = nullptr;
    bool m_bNoEncodeTypeChoice = false;
    std::string m_strHedFile;
    const VoiceBody* m_pNextVariant = nullptr;
    bool m_bVariant = false;

    uint32_t GetDefaultFreq() const;
    uint32_t GetDefaultFlashSize() const;
    uint16_t GetDefaultEncodeType() const;
    std::string GetLibraryName(uint16_t id) const;
    std::string GetName() const { return m_strName; }
    std::string GetHedFile() const { return m_strHedFile; }
    // The voice ROM end and the size word of the image header, for a chosen flash size.
    uint32_t RomEnd(uint32_t flashSize) const { return m_bFixedFlash ? m_dwVromEnd : flashSize; }
    uint32_t RomSizeWord(uint32_t flashSize) const { return m_bFixedFlash ? m_dwFlashSize : flashSize; }
};

class CVoiceMcuInfo {
public:
    explicit CVoiceMcuInfo(std::string toolDir = {}) : m_toolDir(std::move(toolDir)) {}
    CVoiceMcuInfo(const CVoiceMcuInfo&) = delete;
    CVoiceMcuInfo& operator=(const CVoiceMcuInfo&) = delete;

    void SetToolDir(std::string dir) { m_toolDir = std::move(dir); }
    const std::string& ToolDir() const { return m_toolDir; }
    // Reads <tool folder>/VMCUInfo.INI; true when every section was read.
    bool Load();
    void Clear();
    const VoiceBody* FindBody(std::string_view name) const;
    const VoiceBody* GetBody(int i) const;
    int GetBodyCount() const { return static_cast<int>(m_arrBodies.size()); }
    int GetChoiceCount() const;
    // The texts of the body list: each body that heads an entry, with its group's names after "/".
    std::vector<std::string> BodyEntries() const;

    std::vector<std::unique_ptr<VoiceBody>> m_arrBodies;
    std::vector<std::unique_ptr<VoiceCompressionGroup>> m_arrGroups;
    std::vector<std::unique_ptr<VoiceCompression>> m_arrCompressions;
    std::vector<std::unique_ptr<VoiceCompressTable>> m_arrTables;
    std::vector<std::unique_ptr<VoiceFlashList>> m_arrFlashLists;
    std::vector<std::unique_ptr<VoiceFreqList>> m_arrFreqLists;
    std::vector<std::unique_ptr<VoiceLibraryMap>> m_arrLibraries;

private:
    std::string m_toolDir;
};

// The name of a body list entry: its text up to the first "/", trimmed.
std::string EntryHeadName(std::string_view entry);

} // namespace voice
