/*
 * Holds the editor's colours in two forms that share keys in one profile section, and keeps a list
 * of usable fixed-pitch fonts. The category table carries foreground and background pairs that can
 * be loaded, saved and reset; g_colors is a flat array of 34 slots for lookup by number. Saving a
 * category doesn't touch g_colors, so LoadEditorColors must run afterwards for GetCategoryColor to
 * see the change. The font enumeration and lookup work on the list last built by CollectFonts.
 */
#include "editor/colors.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "editor/settingsstore.h"

namespace editor {

namespace {

constexpr const char* kColorSection = "EDIT\\COLOR";

bool SameText(std::string_view a, std::string_view b) {
    // The size test must come first, since std::equal with three iterators would read past the end
    // of a shorter b. The casts matter too: tolower is undefined for negative char values other
    // than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

uint32_t ReadColor(const std::string& key, uint32_t def) {
    return static_cast<uint32_t>(EditorProfile().GetInt(kColorSection, key, static_cast<int32_t>(def)));
}

} // namespace

SystemColors& SysColors() {
    static SystemColors colors;
    return colors;
}

CCATEGORY::CCATEGORY(std::string keyName, int stringId, std::string displayName, uint8_t kind,
                     uint32_t defaultForeground, uint32_t defaultBackground)
    : displayName_(std::move(displayName)),
      kind_(kind),
      defaultForeground_(defaultForeground),
      defaultBackground_(defaultBackground),
      foregroundKey_(keyName + "ForegroundColor"),
      backgroundKey_(keyName + "BackgroundColor"),
      keyTemplate_(keyName + "%s"),
      stringId_(stringId) {
    if (displayName_.size() > 19) displayName_.resize(19);
}

// Bit 0x1 of kind_ stands for a background and 0x2 for a foreground, so 3 reads both; a colour
// whose bit is clear keeps its current value.
void CCATEGORY::LoadColor() {
    if (kind_ & 0x1) background_ = ReadColor(backgroundKey_, defaultBackground_);
    if (kind_ & 0x2) foreground_ = ReadColor(foregroundKey_, defaultForeground_);
}

void CCATEGORY::SaveColor() const {
    EditorProfile().WriteInt(kColorSection, backgroundKey_, static_cast<int32_t>(background_));
    EditorProfile().WriteInt(kColorSection, foregroundKey_, static_cast<int32_t>(foreground_));
}

void CCATEGORY::ResetColor() {
    foreground_ = defaultForeground_;
    background_ = defaultBackground_;
}

namespace {

std::vector<CCATEGORY> BuildCategories() {
    const SystemColors& s = SysColors();
    std::vector<CCATEGORY> t = {
        {"Text", 38000, "Text", 3, s.windowText, s.window},
        {"TextSelection", 38001, "Text Selection", 3, 0xFFFFFF, 0x000000},
        {"CurrentLine", 38002, "Current Line", 3, 0x000000, 0x00FFFF},
        {"ErrorLine", 38003, "Error Line", 3, 0xFFFFFF, 0x8B0000},
        {"Breakpoint", 38004, "Breakpoint Line", 3, 0xFFFFFF, 0x00008B},
        {"Trace", 38005, "Trace Line", 3, 0xFFFFFF, 0x800080},
        {"Stack", 38006, "Stack Line", 3, 0xFF0000, 0xFFFFFF},
        {"SelectionMargin", 38007, "Selection Margin", 1, kNoColour, s.scrollBar},
        {"Keyword", 38008, "Keyword", 2, 0xFF0000, s.window},
        {"Comment", 38009, "Comment", 2, 0x808080, s.window},
        {"Number", 38010, "Number", 2, 0x0000FF, s.window},
        {"String", 38011, "String", 2, s.windowText, s.window},
        {"MacroName", 38085, "Macro", 2, 0x2A2AA5, s.window},
        {"CndComment", 38086, "Conditional Comment", 2, 0x808080, s.window},
    };
    for (size_t i = 0; i < t.size(); ++i) {
        CCATEGORY& c = t[i];
        // The initial colours are picked by position, so inserting or moving a table entry means
        // revising these numbers. Entries 1 to 6 start with both defaults; 0, 7 and 11, whose
        // defaults draw on the system colours, start with none; the others, such as Keyword at 8,
        // get just a foreground.
        if (i >= 1 && i <= 6)
            c.SetInitial(c.DefaultForeground(), c.DefaultBackground());
        else if (i == 0 || i == 7 || i == 11)
            c.SetInitial(kNoColour, kNoColour);
        else
            c.SetInitial(c.DefaultForeground(), kNoColour);
    }
    return t;
}

std::vector<CCATEGORY>& Table() {
    // Built on first use, so SysColors() must hold its values before then; later changes to it
    // need ResetCategoryTable.
    static std::vector<CCATEGORY> table = BuildCategories();
    return table;
}

std::array<uint32_t, 34> g_colors{};
bool g_colorsLoaded = false;

} // namespace

std::vector<CCATEGORY>& Categories() { return Table(); }
// Replaces the entries, so unsaved edits are lost and earlier references to entries become
// invalid.
void ResetCategoryTable() { Table() = BuildCategories(); }

void LoadEditorColors() {
    const SystemColors& s = SysColors();
    std::array<uint32_t, 34> c;
    // Slots not assigned below, namely 13, 21 and 22, keep this value, which GetCategoryColor also
    // returns for an index out of range.
    c.fill(0x0000FF);
    c[0] = c[1] = ReadColor("TextBackgroundColor", s.window);
    c[2] = ReadColor("TextForegroundColor", s.windowText);
    c[3] = ReadColor("SelectionMarginBackgroundColor", s.scrollBar);
    c[4] = ReadColor("TextSelectionBackgroundColor", 0x000000);
    c[5] = ReadColor("TextSelectionForegroundColor", 0xFFFFFF);
    c[6] = c[11] = c[29] = c[30] = c[31] = ReadColor("KeywordForegroundColor", 0xFF0000);
    c[7] = ReadColor("CommentForegroundColor", 0x808080);
    c[8] = ReadColor("NumberForegroundColor", 0x0000FF);
    c[9] = ReadColor("OperatorForegroundColor", s.windowText);
    c[10] = ReadColor("StringForegroundColor", s.windowText);
    c[12] = ReadColor("MacroNameForegroundColor", 0x2A2AA5);
    c[14] = 0xF0F044;
    c[15] = ReadColor("ErrorLineBackgroundColor", 0x8B0000);
    c[16] = ReadColor("CurrentLineForegroundColor", 0xFFFFFF);
    c[17] = ReadColor("CurrentLineBackgroundColor", 0x00FFFF);
    c[18] = ReadColor("CurrentLineForegroundColor", 0x000000);
    c[19] = ReadColor("BreakpointBackgroundColor", 0x00008B);
    c[20] = ReadColor("BreakpointForegroundColor", 0xFFFFFF);
    c[23] = ReadColor("ErrorLineBackgroundColor", 0xFF0000);
    c[24] = ReadColor("ErrorLineForegroundColor", 0xFFFFFF);
    c[25] = ReadColor("StackBackgroundColor", s.window);
    c[26] = ReadColor("StackForegroundColor", 0xFF0000);
    c[27] = ReadColor("TraceBackgroundColor", 0x800080);
    c[28] = ReadColor("TraceForegroundColor", 0xFFFFFF);
    c[32] = 0x0000FF;
    c[33] = ReadColor("CndCommentForegroundColor", 0x808080);
    g_colors = c;
    g_colorsLoaded = true;
}

// The index is a slot in g_colors, not a position in Categories(): Keyword is entry 8 there but
// slot 6 here. If nothing has loaded the colours yet, the first call does; after that they stay as
// they are until LoadEditorColors runs again.
uint32_t GetCategoryColor(int index) {
    if (!g_colorsLoaded) LoadEditorColors();
    if (index < 0 || index >= static_cast<int>(g_colors.size())) return 0x0000FF;
    return g_colors[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------- fonts

namespace {
std::vector<std::string> g_fonts;
// One cursor serves the whole walk, so two enumerations can't be interleaved. CollectFonts leaves
// it alone, so begin with EnumFontsFirst after rebuilding the list.
size_t g_fontWalk = 0;
} // namespace

void CollectFonts(const std::vector<FontFace>& screenFonts) {
    g_fonts.clear();
    for (const FontFace& f : screenFonts) {
        if (!f.fixedPitch || !f.screenCharset || f.name.empty() || f.name[0] == '@') continue;
        std::string name = f.name.substr(0, 31);
        g_fonts.push_back(name);
    }
}

bool EnumFontsFirst(std::string* name) {
    g_fontWalk = 0;
    return EnumFontsNext(name);
}

bool EnumFontsNext(std::string* name) {
    if (g_fontWalk >= g_fonts.size()) return false;
    *name = g_fonts[g_fontWalk++];
    return true;
}

bool FindCollectedFont(const std::string& name) { return std::find(g_fonts.begin(), g_fonts.end(), name) != g_fonts.end(); }
const std::vector<std::string>& CollectedFonts() { return g_fonts; }

// The match is exact, case included, unlike in SelectFace. "Fixedsys" is returned without checking
// that it was collected.
std::string EditorFaceFor(const std::string& configured) {
    return FindCollectedFont(configured) ? configured : "Fixedsys";
}

int SelectFace(const std::vector<std::string>& items, const std::string& name) {
    int fixedsys = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        if (fixedsys < 0 && SameText(items[i], "Fixedsys")) fixedsys = static_cast<int>(i);
        if (SameText(items[i], name)) return static_cast<int>(i);
    }
    return fixedsys;
}

// Sizes must be in ascending order, since the first and last are taken as the range. With 8, 10,
// 12 and 14, asking for 14 gives index 3; 11 gives -1 with "11" as the edit text; 20 gives index
// 2, the entry for 12, and an empty edit text.
int SelectSize(const std::vector<int>& sizes, int points, std::string* editText) {
    editText->clear();
    int twelve = -1;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i] == 12 && twelve < 0) twelve = static_cast<int>(i);
        if (sizes[i] == points) return static_cast<int>(i);
    }
    if (!sizes.empty() && points >= sizes.front() && points <= sizes.back()) {
        *editText = std::to_string(points);
        return -1;
    }
    return twelve;
}

} // namespace editor
