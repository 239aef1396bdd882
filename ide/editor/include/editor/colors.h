// The editor's colours and fonts: the fourteen colour categories the user edits, the colour table
// the views draw with (both kept under "EDIT\COLOR"), the colour-pair set of the binary project
// file, the collected fixed-pitch fonts and the choice rules of the font and size boxes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/colorset.h"

namespace editor {

// The system colours the defaults name, read when the program starts (the window layer sets them).
struct SystemColors {
    uint32_t window = 0xFFFFFF;
    uint32_t windowText = 0x000000;
    uint32_t scrollBar = 0xC8C8C8;
};
SystemColors& SysColors();

inline constexpr uint32_t kNoColour = 0xFFFFFFFFu;

class CCATEGORY {
public:
    CCATEGORY(std::string keyName, int stringId, std::string displayName, uint8_t kind, uint32_t defaultForeground,
              uint32_t defaultBackground);
    virtual ~CCATEGORY() = default;
    CCATEGORY(const CCATEGORY&) = default;
    CCATEGORY& operator=(const CCATEGORY&) = default;

    virtual uint32_t GetBackground() const { return background_; }
    virtual uint32_t GetForeground() const { return foreground_; }
    virtual void LoadColor();
    virtual void SaveColor() const;
    virtual void ResetColor();

    void SetForeground(uint32_t c) { foreground_ = c; }
    void SetBackground(uint32_t c) { background_ = c; }
    uint32_t DefaultForeground() const { return defaultForeground_; }
    uint32_t DefaultBackground() const { return defaultBackground_; }
    const std::string& ForegroundKey() const { return foregroundKey_; }
    const std::string& BackgroundKey() const { return backgroundKey_; }
    const std::string& DisplayName() const { return displayName_; }
    uint8_t Kind() const { return kind_; }
    int StringId() const { return stringId_; }
    // The values before the first load.
    void SetInitial(uint32_t foreground, uint32_t background) {
        foreground_ = foreground;
        background_ = background;
    }

private:
    std::string displayName_;  // at most 19 characters
    uint8_t kind_;
    uint32_t foreground_ = kNoColour;
    uint32_t background_ = kNoColour;
    uint32_t defaultForeground_;
    uint32_t defaultBackground_;
    std::string foregroundKey_;
    std::string backgroundKey_;
    std::string keyTemplate_;
    int stringId_;
};

// The category table in its order (built on first use with the system colours of that moment).
std::vector<CCATEGORY>& Categories();
// Rebuilds the table from its defaults (tests, and the start after the system colours are read).
void ResetCategoryTable();

// Reads the colour table from "EDIT\COLOR"; GetCategoryColor answers from it.
void LoadEditorColors();
uint32_t GetCategoryColor(int index);

// The colour set of the binary project file: a count and that many pairs of 16-bit values.
using store::COLORSET;

// The collected fixed-pitch fonts of the screen.
struct FontFace {
    std::string name;
    bool fixedPitch = false;
    bool screenCharset = true;  // the screen's text character set or the ANSI one
};
void CollectFonts(const std::vector<FontFace>& screenFonts);
bool EnumFontsFirst(std::string* name);
bool EnumFontsNext(std::string* name);
bool FindCollectedFont(const std::string& name);
const std::vector<std::string>& CollectedFonts();
// The face the editor uses for a configured one: "Fixedsys" when it was not collected.
std::string EditorFaceFor(const std::string& configured);

// The font box's choice of a face among its items: the index selected, -1 for none.
int SelectFace(const std::vector<std::string>& items, const std::string& name);
// The size box's choice of a size: the index selected, or -1 with the text for the edit field
// (empty when nothing at all is chosen).
int SelectSize(const std::vector<int>& sizes, int points, std::string* editText);

// Colours in Qt's order and back: 0x00BBGGRR to 0xRRGGBB.
inline uint32_t ColorRefToRgb(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline uint32_t RgbToColorRef(uint32_t rgb) { return ColorRefToRgb(rgb); }

} // namespace editor
