/*
 * Fills shared state at start-up: the COM/SEG mask, the LCD type, the chip quirks and the path of
 * the substitute picture. ReadStartUp takes the chip name from the map file or the command line
 * and hands it to ClassifyChip. PrepareSubstitute reads the application-data folder from the
 * shared state, and WindowTitle depends on the LCD type, so both need those values set beforehand.
 */
#include "mapfile.h"

#include <algorithm>

#include "archive.h"
#include "dib.h"
#include "panel.h"
#include "files.h"
#include "state.h"

namespace panelsim {

namespace {

// The chip families by LCD layout, searched in row order anywhere in the chip name.
struct TypeRow {
    const char* pattern;
    int type;
};
// The first hit wins, so the short QX5 has to stay last: QX57R gives 7, while QX51 falls through
// to 1.
constexpr TypeRow kTypeRows[] = {
    {"QX7VF", 12}, {"QX7VG", 12}, {"QX83W", 240}, {"QX84W", 240}, {"QX85W", 241},
    {"QX86W", 241}, {"QX48R", 1}, {"QX57R", 7},  {"QX56R", 6},   {"QX59C", 9},
    {"QX53R", 3},  {"QX55R", 5},  {"QX5", 1},
};
struct QuirkRow {
    const char* pattern;
    Quirk group;
};
constexpr QuirkRow kQuirkRows[] = {
    {"QX61Q", QuirkA}, {"QX62Q", QuirkB}, {"QX63A", QuirkC}, {"QX63B", QuirkC}, {"QX63C", QuirkC},
    {"QX63D", QuirkC}, {"QX63E", QuirkC}, {"QX63F", QuirkC}, {"QX64D", QuirkD}, {"QX64E", QuirkD},
    {"QX65D", QuirkE}, {"QX65E", QuirkE}, {"QX66L", QuirkF}, {"QX67G", QuirkG}, {"QX67H", QuirkG},
    {"QX67J", QuirkG},  {"QX67K", QuirkG},
};

} // namespace

void ClassifyChip(const std::string& chipName) {
    SharedState& s = Shared();
    s.LcdType = 2;
    for (const TypeRow& row : kTypeRows)
        if (chipName.find(row.pattern) != std::string::npos) {
            s.LcdType = row.type;
            break;
        }
    // Cleared first so that no quirk of an earlier chip stays set. Unlike the type search, the
    // loop goes on after a hit.
    s.ChipQuirk.fill(false);
    for (const QuirkRow& row : kQuirkRows)
        if (chipName.find(row.pattern) != std::string::npos) s.ChipQuirk[row.group] = true;
}

StartUp ReadStartUp(const std::string& mapPath, const std::string& commandLineChip) {
    StartUp out;
    SharedState& s = Shared();
    std::string bytes;
    if (IsFile(mapPath) && ReadWholeFile(mapPath, bytes)) {
        out.mapPresent = true;
        // A short file leaves what it does not hold as it was.
        size_t maskBytes = std::min<size_t>(bytes.size(), s.ComSegMask.size());
        std::copy_n(bytes.begin(), maskBytes, s.ComSegMask.begin());
        Reader r(bytes);
        try {
            r.Skip(1024);
            uint32_t n = r.U32();
            // A length beyond the end of the file is cut to what remains; take then differs from n
            // and the area is not read.
            size_t take = std::min<size_t>(n, r.remaining());
            std::string name(std::string_view(bytes).substr(r.position(), take));
            out.chipName = name.substr(0, kMaxChipName);
            r.Skip(take);
            if (take == n && r.remaining() >= 1) {
                uint8_t channel = static_cast<uint8_t>(r.remaining() >= 2 ? r.U16() : r.U8());
                uint16_t start = r.U16();
                uint16_t end = r.U16();
                // The end is inclusive and only the low bytes count: start 0x0110 and end 0x011F
                // give length 16. Assigned after all the reads, so a record cut short leaves the
                // area zero.
                out.area = {channel, start, static_cast<uint8_t>((end & 0xFF) - (start & 0xFF) + 1)};
            }
        } catch (const FileError&) {
            // Only the fields the file holds are taken; the area record stays zero.
        }
    } else {
        out.chipName = commandLineChip;
    }
    ClassifyChip(out.chipName);
    return out;
}

void PrepareSubstitute(const std::string& programDir) {
    SharedState& s = Shared();
    std::string beside = JoinPath(programDir, "_X_.BMP");
    if (IsFile(beside)) {
        s.substitutePattern = beside;
        return;
    }
    std::string written = JoinPath(s.m_szAppDataPath, "_X_.BMP");
    // With an empty folder JoinPath returns the bare name, and the picture would land in the
    // current folder.
    if (s.m_szAppDataPath.empty() || !WriteWholeFile(written, SubstituteBitmap())) {
        ShowMessage("Error 0002 : Unable to process the internal bitmap file.");
        return;
    }
    s.substitutePattern = written;
}

std::string WindowTitle() { return Shared().LcdType == kLcdTypeVfd ? "glowsim" : "panelsim"; }

} // namespace panelsim
