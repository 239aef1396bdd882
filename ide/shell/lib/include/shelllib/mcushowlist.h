// The chip display list: every chip with a chip configuration file, joined with the chips its
// options convert into both ways ("QX48C10/QX48C11"), cached in "MCUSL7.LT" and rebuilt only
// when the chip folder changed; and the voice chip tables read from the voice tools' settings.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace shell {

class CMCUShowInfo {
public:
    std::string m_strDisplayName;
    std::string m_strChipName;
    std::vector<std::string> m_listAlternatives;
    int32_t m_bNotOtpOnly = 1;
    int32_t m_bMajor = 0;
    int64_t m_tFileTime = 0;
    std::vector<std::pair<std::string, int64_t>> m_listAltRecords;
    int32_t m_nVersion = 3;

    // The display name split at its first "/".
    static std::string GetOwnName(const std::string& displayName);
    static std::vector<std::string> GetAlternatives(const std::string& displayName);
    bool operator==(const CMCUShowInfo&) const = default;
};

// What building the list asks of the program around it.
struct McuListHost {
    std::function<void(const std::string&)> progress;  // the splash screen's progress line
    std::function<void(const std::string&)> message;   // an information box
};

class CMCUShowList {
public:
    std::vector<std::unique_ptr<CMCUShowInfo>> m_list;
    bool m_bInvalid = false;
    std::string m_strFolder;       // the chip folder, ending in "/"
    std::string m_strSuffix = "CFG";  // the chip-file suffix

    void Clear();
    void ScanFolder(const McuListHost& host);
    void ReadConvertTargets(CMCUShowInfo& entry);
    void PairConvertibleChips(const McuListHost& host);
    void DropHiddenChips();
    void SortByDisplayName();
    int IsChipFileKnown(const std::string& name, int64_t time) const;
    // 1: the chip folder changed since the list was made.
    int IsMcuShowListStale(const McuListHost& host) const;

    // The list file: 1 when it existed and was read whole; the list is emptied first.
    int Load(const std::string& path);
    bool Save(const std::string& path) const;

    const CMCUShowInfo* FindMcuListEntry(const std::string& displayName) const;
    const CMCUShowInfo* FindMcuListEntryByChip(const std::string& chipName) const;
    std::string GetMcuListDisplayName(const std::string& chipName) const;

    // The chip files of the folder with their times, in the order the folder lists them.
    std::vector<std::pair<std::string, int64_t>> ChipFiles() const;
};

// The one list of the program.
CMCUShowList& McuShowList();

// Loads the cached list of the chip folder or builds it anew: 1 rebuilt, 0 cache kept.
int RefreshMcuShowList(CMCUShowList& list, const std::string& chipFolder, const std::string& listFile,
                       const McuListHost& host);

// The CONVERT line of a chip file (comment and blanks dropped), and the OTP-only mark of its
// [PROGRAM] section into the entry; "" when the file cannot be decoded or has none.
std::string ReadChipConvertLine(const std::string& chipFile, CMCUShowInfo& entry);

// The chips that have voice templates ("QX-VOICETEM.INI" in the current folder or a QXVOCBIN
// folder), upper-cased.
class CMCUInVocTempl {
public:
    int LoadVoiceTemplateChips();
    int HasVoiceTemplate(const std::string& chip) const;
    // The [BODY] line whose first word is the name, ignoring case; "" when none.
    std::string FindVoiceTemplateBodyLine(const std::string& name) const;
    std::map<std::string, std::string> m_map;
    std::string m_strFile;  // the settings file found
};

struct VoiceMcuBody {
    std::string name;
    std::array<uint32_t, 12> values{};
};
// "VMCUInfo.INI" in programDir: 1 when it exists and every counted line was read.
int LoadVMCUInfo(std::vector<VoiceMcuBody>& bodies, const std::string& programDir);

} // namespace shell
