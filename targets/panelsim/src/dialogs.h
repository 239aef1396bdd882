// The data and checks of panelsim's dialogs, kept apart from their widgets: the Panel
// Configuration and Pattern Information dialogs, the bitmap list's entries and drawing sizes, the
// palette's colours and the VFD colour file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dib.h"

namespace panelsim {

// The 16 colours of every colour list, by index.
const std::array<const char*, 16>& ColorNames();
// The colour of an index as red, green, blue.
uint32_t ColorRgb(int index);

// The chip families of the Panel Configuration dialog's list, by index.
const std::array<const char*, 12>& ChipFamilyNames();

// The Panel Configuration dialog's fields.
struct ProjectConfig {
    ProjectConfig();  // counts and size from the values offered last
    int m_nCom, m_nSeg, m_nWidth, m_nHeight;
    std::string m_strPatternDir;
    int m_bDefaultMatrix = 0;
    int m_nMatrixChoice = 0;
    std::string m_strComLabel = "COM";
    int m_nChipFamily = 0;  // index into ChipFamilyNames()
    int m_nMaxCom = 64, m_nMaxSeg = 80;
    int m_bReconfigure = 0;
    void SetLimits(int maxCom, int maxSeg) { m_nMaxCom = maxCom, m_nMaxSeg = maxSeg; }
    // OK: "" when accepted (the values become the ones offered next), else the message to show.
    std::string Accept();
};

// A rectangle in whole pixels; right and bottom excluded.
struct IRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return width() == 0 || height() == 0; }
    IRect normalized() const;
    bool operator==(const IRect&) const = default;
};

// The Pattern Information dialog's fields and checks. The painted rectangle D is where the list
// box last painted the chosen bitmap (of w x h pixels) into the preview.
struct PatternSetup {
    int m_nPanelCx = 0, m_nPanelCy = 0;
    int m_nDocWidth = 0, m_nDocHeight = 0;
    int m_nPatternWidth = 0, m_nPatternHeight = 0;
    int m_nX = 0, m_nY = 0;
    IRect m_rcArea;  // bitmap pixels when opening and after OK; preview coordinates while open
    bool m_bDragging = false;
    // The area as the dialog opened with it, in bitmap pixels; kept by an OK that nothing changed,
    // so that the round trip through the preview never moves it.
    IRect m_rcOpened;
    bool m_bAreaChanged = false;

    int MaxX() const;
    int MaxY() const;
    // Preview <-> bitmap pixels through the painted rectangle.
    static IRect ToPreview(const IRect& bitmapArea, const IRect& drawn, int w, int h);
    static IRect ToBitmap(const IRect& previewArea, const IRect& drawn, int w, int h);
    static IRect Snap(const IRect& previewArea, const IRect& drawn, int w, int h);
    // While dragging, the X and Y fields follow the snapped area.
    void FollowDrag(const IRect& drawn, int w, int h);
    // OK with the typed X and Y: "" when accepted (area in bitmap pixels), else the message and
    // whether the dialog stays open; an odd X is made even first, with its message.
    struct Verdict {
        std::vector<std::string> messages;
        bool accepted = false;
    };
    Verdict Accept(const IRect& drawn, int w, int h, int typedX, int typedY);
};

// One entry of the bitmap list: its name and the bitmap it owns.
struct CBmpListBoxItem {
    std::string m_strName;
    std::unique_ptr<BMP_File> m_pDib;
};
class BmpList {
public:
    // The new entry's index, or `selection` when the name is already listed (the bitmap is dropped).
    int AddItem(std::unique_ptr<BMP_File> dib, const std::string& name, int selection);
    int size() const { return static_cast<int>(items_.size()); }
    const CBmpListBoxItem& at(int i) const { return items_[static_cast<size_t>(i)]; }
    int Find(const std::string& name) const;  // without regard to case; -1 when missing

private:
    std::vector<CBmpListBoxItem> items_;
};
// The text an entry shows: after the last backslash or slash, before the last dot (empty without one).
std::string ListText(const std::string& name);
// A bitmap scaled into a box keeping its proportions: the painted size.
void FitInto(int w, int h, int boxW, int boxH, int* outW, int* outH);

// The VFD colour file beside a panel file: its last character replaced by "c".
std::string VfdColorPath(const std::string& panelPath);
// Reads the 4096 pairs (missing ones zero); writes all of them. False when it cannot be written.
void ReadVfdColors(const std::string& path, std::array<int32_t, 4096>& a, std::array<int32_t, 4096>& b);
bool WriteVfdColors(const std::string& path, const std::array<int32_t, 4096>& a, const std::array<int32_t, 4096>& b);

} // namespace panelsim
