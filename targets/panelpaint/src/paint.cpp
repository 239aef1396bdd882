/*
 * Reads a one-bit bitmap into memory, turns mouse positions into cut-out rectangles, and builds
 * each pattern file and the batch list. Window rows count down from the top while stored rows
 * count up from the bottom, so most steps here flip y with height_ - 1 - y. ProposeRegion leaves
 * its result in mark_, and PatternBytes with regionOnly reads it, so the pattern must be built
 * before another area is searched. Editor ties this together: Open starts a list, SavePattern adds
 * to it and Save writes it out.
 */
#include "paint.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/fs.h"
#include "platform/le.h"
#include "platform/paths.h"

namespace panelpaint {

namespace {

constexpr const char* kFileError = "Bitmap file error! ";
// 14 bytes of file header, 40 of info header and two palette entries of 4 bytes.
constexpr size_t kHeader = 62;

void Put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

// The drawing is emptied first, so a refused file leaves it empty.
std::string Drawing::Load(std::string_view b, const std::string& path) {
    *this = Drawing();
    // 54 bytes cover both headers, so the fixed offsets read below stay inside the data.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return kFileError + path;
    const uint32_t offset = plat::U32At(b, 10);
    const int32_t w = static_cast<int32_t>(plat::U32At(b, 18)), h = static_cast<int32_t>(plat::U32At(b, 22));
    if (plat::U16At(b, 28) != 1) return "Supports 2-color bitmap files only.";
    // A negative height, which marks a top-down bitmap, is refused, as is compressed data. The
    // size limit also keeps cut-out positions within the 16-bit fields of CPatternRegion.
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF || plat::U32At(b, 30) != 0) return kFileError + path;
    // Rows are padded to 4 bytes: 33 pixels take (33 + 31) / 32 * 4 = 8 bytes.
    const size_t rowBytes = (static_cast<size_t>(w) + 31) / 32 * 4;
    // The offset is compared with the size first, because the unsigned subtraction would wrap. The
    // division then counts the whole rows present.
    if (offset < 54 || offset > b.size() || (b.size() - offset) / rowBytes < static_cast<size_t>(h)) return kFileError + path;
    bits_.assign(b.begin() + offset, b.begin() + offset + rowBytes * static_cast<size_t>(h));
    width_ = w;
    height_ = h;
    rowBytes_ = rowBytes;
    mark_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    return {};
}

std::string Drawing::LoadFile(const std::string& path) {
    std::optional<std::string> bytes = plat::ReadFileBytes(path);
    if (!bytes) {
        *this = Drawing();
        return kFileError;
    }
    return Load(*bytes, path);
}

// Null outside the drawing; PatternBytes relies on this to leave such rows white.
const uint8_t* Drawing::Row(int bitmapRow) const {
    if (bitmapRow < 0 || bitmapRow >= height_) return nullptr;
    return bits_.data() + rowBytes_ * static_cast<size_t>(bitmapRow);
}

bool Drawing::Black(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    // Bit 7 is the leftmost pixel and a clear bit is black: x = 10 reads byte 1, shifted right by
    // 5.
    return ((Row(height_ - 1 - y)[x / 8] >> (7 - (x & 7))) & 1) == 0;
}

bool Drawing::Marked(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    return mark_[static_cast<size_t>(y) * width_ + x] == 0xFF;
}

bool Drawing::ProposeDrag(int pressX, int pressY, int releaseX, int releaseY, Proposal* out) const {
    if (empty() || (pressX == releaseX && pressY == releaseY)) return false;
    // A drag up or to the left marks the same rectangle as one down and to the right.
    Rect r{std::min(pressX, releaseX), std::min(pressY, releaseY), std::max(pressX, releaseX), std::max(pressY, releaseY)};
    // A drag may end outside the drawing, so the corners are pulled back to its edge pixels.
    r.left = std::clamp(r.left, 0, width_ - 1);
    r.right = std::clamp(r.right, 0, width_ - 1);
    r.top = std::clamp(r.top, 0, height_ - 1);
    r.bottom = std::clamp(r.bottom, 0, height_ - 1);
    out->rect = r;
    // Only the position is rounded down to a byte column, 13 to 8; the rectangle keeps its own
    // left edge. y counts from the bottom: height 16 and bottom 9 give 6.
    out->x = r.left / 8 * 8;
    out->y = height_ - 1 - r.bottom;
    return true;
}

// Flood fill from the point. A white or outside point returns before the marks are cleared, so the
// previously found area survives.
bool Drawing::ProposeRegion(int x, int y, Proposal* out) {
    if (!Black(x, y)) return false;
    std::fill(mark_.begin(), mark_.end(), 0);
    int c0 = x, c1 = x, y0 = y, y1 = y;
    // An explicit stack: an area of any size is searched without deep calls.
    std::vector<std::pair<int, int>> stack{{x, y}};
    // Pixels are marked when pushed, not when popped, so none enters the stack twice.
    mark_[static_cast<size_t>(y) * width_ + x] = 0xFF;
    while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        c0 = std::min(c0, px), c1 = std::max(c1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = px + dx, ny = py + dy;
                // Black is false outside the drawing, so neighbours past the edge need no test of
                // their own.
                if ((dx || dy) && Black(nx, ny) && !Marked(nx, ny)) {
                    mark_[static_cast<size_t>(ny) * width_ + nx] = 0xFF;
                    stack.push_back({nx, ny});
                }
            }
    }
    const int r0 = height_ - 1 - y1, r1 = height_ - 1 - y0;  // lowest and highest bitmap rows
    // The columns widen to whole bytes: 4..11 becomes 0..15. The right edge can therefore pass the
    // drawing's width.
    out->rect = Rect{c0 / 8 * 8, height_ - 1 - r1, c1 / 8 * 8 + 7, height_ - 1 - r0};
    out->x = out->rect.left;
    out->y = r0;
    return true;
}

std::string Drawing::PatternBytes(const Rect& rect, bool regionOnly) const {
    const int w = rect.width(), h = rect.height();
    if (w <= 0 || h <= 0) return {};
    const size_t rowBytes = (static_cast<size_t>(w) + 31) / 32 * 4;
    const uint32_t image = static_cast<uint32_t>(rowBytes * static_cast<size_t>(h));
    // Header fields not set below, such as compression, stay zero.
    std::string b(kHeader + image, '\0');
    b[0] = 'B', b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(kHeader) + image);
    Put32(b, 10, kHeader);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(w));
    Put32(b, 22, static_cast<uint32_t>(h));
    b[26] = 1;
    b[28] = 1;
    Put32(b, 34, image);
    b[58] = b[59] = b[60] = '\xFF';  // palette: black, then white
    // Starting from white keeps row padding, skipped rows and unmarked pixels white.
    std::fill(b.begin() + kHeader, b.end(), '\xFF');
    const size_t first = static_cast<size_t>(rect.left) / 8;
    const size_t bytes = (static_cast<size_t>(w) + 7) / 8;
    for (int k = 0; k < h; ++k) {
        // k = 0 is the rectangle's bottom row, since the pattern is stored bottom-up too.
        const int bitmapRow = height_ - 1 - rect.bottom + k;
        const uint8_t* src = Row(bitmapRow);
        if (!src) continue;
        const int y = height_ - 1 - bitmapRow;
        char* dst = b.data() + kHeader + rowBytes * static_cast<size_t>(k);
        for (size_t i = 0; i < bytes && first + i < rowBytes_; ++i) {
            if (!regionOnly) {
                dst[i] = static_cast<char>(src[first + i]);
                continue;
            }
            uint8_t out = 0xFF;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = static_cast<int>((first + i) * 8) + bit;
                // Only marked pixels take the drawing's bit. With columns 4..7 marked and black,
                // the byte becomes 0xF0.
                if (Marked(x, y)) out = static_cast<uint8_t>((out & ~(0x80 >> bit)) | (src[first + i] & (0x80 >> bit)));
            }
            dst[i] = static_cast<char>(out);
        }
    }
    return b;
}

std::string PatternName(int com, int seg, bool upperExtension) {
    char name[64];
    std::snprintf(name, sizeof name, upperExtension ? "C%dS%d.BMP" : "C%dS%d.bmp", com, seg);
    return name;
}

bool NameAccepted(const std::string& name) { return !name.empty() && name[0] != ' '; }

std::string BatchText(const std::vector<CPatternRegion>& records) {
    std::string out;
    char line[64];
    for (const CPatternRegion& r : records) {
        // Four 16-bit numbers fit the buffer easily; the file name is appended apart from it, so
        // its length is not limited here.
        std::snprintf(line, sizeof line, " %d, %d, %d, %d\n", r.com, r.seg, r.x, r.y);
        out += r.file + line;
    }
    return out;
}

std::string Editor::Open(const std::string& path) {
    // A file that cannot be taken leaves the open drawing and its cut-outs as they were: the list
    // is not yet in "additem.bth".
    Drawing next;
    std::string message = next.LoadFile(path);
    if (!message.empty()) return message;
    // Reached only on success, so the list and the last numbers are reset together with the
    // drawing.
    drawing_ = std::move(next);
    records_.clear();
    lastCom = lastSeg = 0;
    return {};
}

void Editor::New() {
    drawing_ = Drawing();
    records_.clear();
    lastCom = lastSeg = 0;
}

std::string Editor::SavePattern(const Proposal& p, bool regionOnly, int com, int seg, const std::string& file) {
    const std::string bytes = drawing_.PatternBytes(p.rect, regionOnly);
    std::string message;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        message = kFileError;
    } else {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a late write error shows in the check that follows.
        out.close();
        if (!out) message = kFileError + file;
    }
    records_.push_back({static_cast<uint16_t>(com), static_cast<uint16_t>(seg), static_cast<uint16_t>(p.x),
                        static_cast<uint16_t>(p.y), p.rect, file});
    lastCom = com;
    lastSeg = seg;
    return message;
}

bool Editor::Save(const std::string& folder) const {
    // Without a drawing nothing is written and this counts as success; a drawing without cut-outs
    // writes an empty list.
    if (drawing_.empty()) return true;
    return plat::WriteFileAtomic(plat::JoinPath(folder, kBatchName), BatchText(records_));
}

void RemoveStaleBatch(const std::string& folder) {
    std::error_code ignored;
    // The error_code form does not throw, and a list that does not exist is no error.
    std::filesystem::remove(plat::JoinPath(folder, kBatchName), ignored);
}

} // namespace panelpaint
