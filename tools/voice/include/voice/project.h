// A voice project: the chip body and its settings, the sources and the sentences, kept in a .VTP
// file beside the folders Source, Code and Temp; and its build into the voice ROM image (.DAT)
// with the listing (.NUM) and the header (.HED).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "voice/chipdesc.h"
#include "voice/sentences.h"
#include "voice/sources.h"

namespace voice {

inline constexpr char kProjectMagic[] = "~VarnelVTPv1.0~";

// True when the file is longer than 2 bytes and ends in the two's complement of its byte sum.
bool ChecksumOk(std::string_view file);
// The 16-bit two's complement of the byte sum.
uint16_t ProjectChecksum(std::string_view bytes);

struct RomLayout {
    uint32_t firstTable = 256;
    std::vector<uint32_t> tables;  // each table's address
    uint32_t sentenceTable = 0;
    uint32_t sentenceData = 0;
    uint32_t voiceTable = 0;
    uint32_t voiceData = 0;
    uint32_t lastUsed = 0;
    std::vector<std::string> tableNames;
    std::vector<int> tableLengths;
};

class VoiceProject {
public:
    explicit VoiceProject(std::string toolDir);
    VoiceProject(const VoiceProject&) = delete;
    VoiceProject& operator=(const VoiceProject&) = delete;

    CVoiceMcuInfo info;
    VoiceSourceList sources;
    SentenceList sentences;
    SentenceEditor editor{sentences, sources};

    const VoiceBody* body = nullptr;
    bool commandLine = false;
    uint32_t commandLineFrequency = 0;
    uint32_t frequency = 0;
    uint32_t flashSize = 0;
    uint16_t encodeType = 0;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    std::string folder;
    std::string path;

    bool IsOpen() const { return !path.empty(); }
    const std::string& ToolDir() const { return info.ToolDir(); }
    // Makes `body` current: the sources take its encode types; a different body clears the
    // sources and sentences.
    void ChooseBody(const VoiceBody* chosen);
    SourceContext Context() const;

    // Makes folder/name (name ends in .VTP) an empty project for `chosen` (the current body when
    // null). False, with a message where there is one, on failure.
    bool Create(const std::string& projectFolder, const std::string& name, const VoiceBody* chosen = nullptr);
    bool Save(const std::string& file);
    bool Open(const std::string& file);
    // The project file's bytes as Save writes them.
    std::string Serialize() const;

    // The layout of the voice ROM; false without a body.
    bool Layout(RomLayout& out) const;
    // The ROM end: the body's fixed end, else the flash size.
    uint32_t RomEnd() const { return body ? body->RomEnd(flashSize) : flashSize; }
    // "Please new or open a project firstly" without a body, else the free space of the ROM.
    std::string FreeSpaceText() const;
    // Saves, lays out, checks the size and writes .DAT, .NUM and .HED beside the project.
    bool Build();
    // The command line of the download tool for this project's image.
    std::string DownloadArguments(uint32_t windowHandle, uint16_t connection) const;

private:
    bool ReadSentences(std::string_view file);
    bool WriteImage(const std::string& base, const RomLayout& layout);
    bool WriteListing(const std::string& base) const;
    bool WriteHeader(const std::string& base, const RomLayout& layout) const;
};

} // namespace voice
