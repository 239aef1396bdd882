// panelsim's process-wide state: one instance, alive for the whole run, used on the UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace panelsim {

inline constexpr const char* kFileVersion = "2.10";

// The LCD type code of a VFD panel (drawn in per-segment colours).
inline constexpr int kLcdTypeVfd = 12;

// The answers of the missing-pattern dialog.
enum class MissingAnswer { Cancel, Abort, AbortAll, Replace, ReplaceAll };
struct MissingReply {
    MissingAnswer answer = MissingAnswer::Abort;
    std::string newFile;  // a replacement file (full path), or empty
    std::string newDir;   // a folder that holds the pattern, used when newFile is empty
};
// Asked with the old full path of a pattern that cannot be found.
using MissingPatternAsk = std::function<MissingReply(const std::string& oldPath)>;

struct SharedState {
    std::string g_strPatternDir;
    int g_bDefaultMatrix = 0;
    std::array<uint8_t, 1024> ComSegMask{};
    int g_nChipFamily = 1;
    int g_nBackColor = 7;
    int g_bEcbMode = 0;
    std::array<int, 4> g_nLevelColor{15, 0, 15, 15};
    std::array<uint8_t, 4> g_LevelColorHigh{};
    std::array<uint8_t, 4> g_LevelColorLow{};
    int g_bLcdDocked = 1;
    std::string g_strFileVersion = kFileVersion;
    std::string g_strLoadedVersion;
    int g_bAbortAllMissing = 0;
    int g_bReplaceAllMissing = 0;
    std::string g_strReplaceAll;
    int g_bModifiedAfterLoad = 0;
    std::array<int32_t, 4096> g_VfdColorTableA{};
    std::array<int32_t, 4096> g_VfdColorTableB{};
    int g_nDefaultCom = 4, g_nDefaultSeg = 20, g_nDefaultWidth = 400, g_nDefaultHeight = 300;
    std::string m_szAppDataPath;
    std::string g_szDocFolder;

    // From the LCD map file or the command line.
    int LcdType = 2;
    std::array<bool, 7> ChipQuirk{};  // groups A to G
    std::string commandLine;          // as start-up parsing left it
    std::string substitutePattern;    // "_X_.BMP", shown for a pattern that cannot be read
    MissingPatternAsk askMissing;     // none: every missing pattern is skipped (Abort)
    // The Pattern Directory dialog, offering a folder; none: the offered folder is taken.
    std::function<std::string(const std::string& offered)> askPatternDir;

    SharedState();
    // The level colours split into the two nibbles the 16-colour picture uses.
    void DeriveLevelColors();
    // Whether the chip can drive (COM, SEG).
    bool Permitted(int com, int seg) const;
};

SharedState& Shared();
// Back to the start-up values (tests, and a fresh start of the headless core).
void ResetShared();

enum Quirk { QuirkA, QuirkB, QuirkC, QuirkD, QuirkE, QuirkF, QuirkG };

} // namespace panelsim
