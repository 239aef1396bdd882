// panelpaint's drawing and its cut-outs: a two-colour drawing of a whole panel, the rectangles
// the user drags or the black areas he double-clicks, each saved as a two-colour pattern bitmap,
// and the list of them written as "additem.bth" for panelsim to import.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace panelpaint {

// In window coordinates: y counts down from the top of the drawing; right and bottom included.
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool operator==(const Rect&) const = default;
};

struct CPatternRegion {
    uint16_t com = 0, seg = 0, x = 0, y = 0;
    Rect rect;
    std::string file;
};

// What the Save pattern dialog proposes for a cut-out.
struct Proposal {
    Rect rect;
    int x = 0, y = 0;
};

class Drawing {
public:
    // The whole file: "" when it is a two-colour bitmap, else the message to show.
    std::string Load(std::string_view bytes, const std::string& path);
    std::string LoadFile(const std::string& path);
    bool empty() const { return width_ == 0; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Window pixel (x, y): true for black; false outside the drawing.
    bool Black(int x, int y) const;
    // The drawing's row of a bitmap row (counted from the bottom) and its bytes.
    const uint8_t* Row(int bitmapRow) const;
    size_t RowBytes() const { return rowBytes_; }

    // A drag from the press point to the release point; false when it ended where it started.
    bool ProposeDrag(int pressX, int pressY, int releaseX, int releaseY, Proposal* out) const;
    // The 8-connected black area around a point, marked; false on a white pixel.
    bool ProposeRegion(int x, int y, Proposal* out);
    bool Marked(int x, int y) const;

    // The pattern bitmap of a rectangle: whole bytes of the drawing, or only the marked pixels.
    std::string PatternBytes(const Rect& rect, bool regionOnly) const;

private:
    std::vector<uint8_t> bits_;  // the rows as stored, bottom-up
    std::vector<uint8_t> mark_;  // one byte per pixel, window order; 0xFF marks the found area
    int width_ = 0, height_ = 0;
    size_t rowBytes_ = 0;
};

// The proposed pattern file name: "C%dS%d.BMP" (opening, SEG edited) or "C%dS%d.bmp" (COM edited).
std::string PatternName(int com, int seg, bool upperExtension);
// The dialog takes a name only with a character before its first blank.
bool NameAccepted(const std::string& name);
// "additem.bth": "%s %d, %d, %d, %d\n" per record, in order.
std::string BatchText(const std::vector<CPatternRegion>& records);

// The editor's state: the drawing, the list of saved cut-outs and the last COM and SEG.
class Editor {
public:
    // "" when the drawing was taken (a new list begins), else the message; the open one stays.
    std::string Open(const std::string& path);
    // An empty document: no drawing, no cut-outs.
    void New();
    Drawing& drawing() { return drawing_; }
    const std::vector<CPatternRegion>& records() const { return records_; }
    int lastCom = 0, lastSeg = 0;
    // Saves the pattern file ("" or the message to show) and lists it whatever the result.
    std::string SavePattern(const Proposal& p, bool regionOnly, int com, int seg, const std::string& file);
    // Writes "additem.bth" into the folder; nothing without a drawing. False when it cannot be written.
    bool Save(const std::string& folder) const;

private:
    Drawing drawing_;
    std::vector<CPatternRegion> records_;
};

inline constexpr const char* kBatchName = "additem.bth";
// A list left by an earlier run is never imported: the program removes it at start.
void RemoveStaleBatch(const std::string& folder);

} // namespace panelpaint
