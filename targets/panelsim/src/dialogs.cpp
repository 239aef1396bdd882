/*
 * Holds the rules behind the dialogs: it validates typed values, converts rectangles between
 * preview and bitmap pixels, and reads and writes the VFD colour pairs. Panel defaults travel in a
 * circle through the shared state, where the ProjectConfig constructor picks them up and its
 * Accept puts them back. For patterns, a dragged rectangle is snapped to bitmap pixel edges,
 * converted to bitmap pixels and then used for the position limits. Those conversions need the
 * rectangle the bitmap was really painted into, and they return an empty one when a size they
 * divide by is not positive.
 */
#include "dialogs.h"

#include <algorithm>
#include <cstdio>

#include "archive.h"
#include "files.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "state.h"

namespace panelsim {

const std::array<const char*, 16>& ColorNames() {
    static const std::array<const char*, 16> names = {
        "Black", "Dark Red", "Dark Green", "Dark Yellow", "Dark Blue", "Dark Magenta", "Dark Cyan", "Light Gray",
        "Dark Gray", "Red", "Green", "Yellow", "Blue", "Magenta", "Cyan", "White"};
    return names;
}

const std::array<const char*, 12>& ChipFamilyNames() {
    static const std::array<const char*, 12> names = {"QX48R", "QX53R", "QX55R", "QX56R", "QX57R", "QX59C",
                                                      "QX7VF", "QX7VG", "QX83W", "QX84W", "QX85W", "QX86W"};
    return names;
}

uint32_t ColorRgb(int index) {
    static const uint32_t rgb[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                     0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    // The mask wraps an index instead of reading past the table: 16 gives black again and -1 gives
    // white. The order matches ColorNames.
    return rgb[index & 15];
}

ProjectConfig::ProjectConfig()
    : m_nCom(Shared().g_nDefaultCom), m_nSeg(Shared().g_nDefaultSeg), m_nWidth(Shared().g_nDefaultWidth),
      m_nHeight(Shared().g_nDefaultHeight) {}

// Tests run in sequence and the first failure decides the message, so a panel that is both too
// wide and has too many COMs reports the dimension. The COM and segment limits are those given to
// SetLimits, 64 and 80 by default.
std::string ProjectConfig::Accept() {
    if (m_nWidth > 800 || m_nHeight > 600)
        return plat::StrPrintf("Error 0015 : Panel dimension out of range : \nMaximum dimension : %d x %d", 800, 600);
    if (m_nCom > m_nMaxCom || m_nSeg > m_nMaxSeg)
        return plat::StrPrintf("Error 0016 : Panel size out of range : \nMaximum size : %d COM x %d Segment", m_nMaxCom,
                               m_nMaxSeg);
    SharedState& s = Shared();
    s.g_nDefaultWidth = m_nWidth;
    s.g_nDefaultHeight = m_nHeight;
    s.g_nDefaultCom = m_nCom;
    s.g_nDefaultSeg = m_nSeg;
    const std::array<std::pair<int, int>, 4> ranges = {{{m_nCom, 64}, {m_nSeg, 80}, {m_nWidth, 800}, {m_nHeight, 600}}};
    for (auto [value, most] : ranges)
        if (value < 1 || value > most) return plat::StrPrintf("Please enter an integer between 1 and %d.", most);
    return {};
}

// A drag up or to the left leaves right below left or bottom below top; this puts the edges in
// order so that width and height are not negative.
IRect IRect::normalized() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

int PatternSetup::MaxX() const { return std::max(0, m_nDocWidth - m_nPatternWidth); }
int PatternSetup::MaxY() const { return std::max(0, m_nDocHeight - m_nPatternHeight); }

IRect PatternSetup::ToPreview(const IRect& a, const IRect& d, int w, int h) {
    if (w <= 0 || h <= 0) return {};
    // The extra 1 makes up for the truncating division on the way back. With 32 pixels painted 100
    // wide from 0, pixel 5 maps to 15 + 1 = 16, and ToBitmap gives 16 * 32 / 100 = 5; from 15 it
    // would give 4.
    auto x = [&](int v) { return d.left + d.width() * v / w + 1; };
    auto y = [&](int v) { return d.top + d.height() * v / h + 1; };
    return {x(a.left), y(a.top), x(a.right), y(a.bottom)};
}

IRect PatternSetup::ToBitmap(const IRect& a, const IRect& d, int w, int h) {
    if (d.width() <= 0 || d.height() <= 0) return {};
    auto x = [&](int v) { return (v - d.left) * w / d.width(); };
    auto y = [&](int v) { return (v - d.top) * h / d.height(); };
    return {x(a.left), y(a.top), x(a.right), y(a.bottom)};
}

IRect PatternSetup::Snap(const IRect& a, const IRect& d, int w, int h) {
    if (w <= 0 || h <= 0 || d.width() <= 0 || d.height() <= 0) return {};
    // Preview pixels per bitmap pixel; adding half of it below turns truncation into rounding to
    // the nearest edge. With 8 pixels painted 80 wide from 0, v = 37 becomes 42, then edge 4, and
    // returns as 40 + 1 = 41. The 1 serves the same purpose as in ToPreview.
    const int k = d.width() / w;
    auto snapX = [&](int v) {
        v = std::clamp(v, d.left, d.right) + k / 2 - d.left;
        v = v * w / d.width();
        return v * d.width() / w + d.left + 1;
    };
    auto snapY = [&](int v) {
        v = std::clamp(v, d.top, d.bottom) + k / 2 - d.top;
        v = v * h / d.height();
        return v * d.height() / h + d.top + 1;
    };
    return {snapX(a.left), snapY(a.top), snapX(a.right), snapY(a.bottom)};
}

void PatternSetup::FollowDrag(const IRect& d, int w, int h) {
    const IRect px = ToBitmap(Snap(m_rcArea, d, w, h).normalized(), d, w, h);
    auto even = [](int v) { return v / 2 * 2; };
    m_nX = even(px.left);
    // The bitmap area counts y from the top but the position counts from the bottom, hence the
    // subtraction: height 32 with the area's bottom at 21 gives 11, made even as 10.
    m_nY = even(h - px.bottom);
    // Evened again because the limit itself can be odd: a panel of 100 less an area of 33 gives
    // 67, so X becomes 66.
    m_nX = even(std::min(m_nX, m_nPanelCx - px.width()));
    m_nY = even(std::min(m_nY, m_nPanelCy - px.height()));
}

PatternSetup::Verdict PatternSetup::Accept(const IRect& d, int w, int h, int typedX, int typedY) {
    Verdict v;
    // OK during an unfinished drag discards the area, and marking it changed stops m_rcOpened from
    // being used, so the whole bitmap is chosen.
    if (m_bDragging) {
        m_rcArea = {};
        m_bAreaChanged = true;
    }
    IRect area = m_rcArea.empty() ? IRect{} : Snap(m_rcArea, d, w, h);
    // An area with just one side zero becomes all zeros, the form that stands for the whole
    // bitmap.
    if (area.empty()) area = {};
    area = area.normalized();
    const IRect px = !m_bAreaChanged ? m_rcOpened : area.empty() ? IRect{} : ToBitmap(area, d, w, h);
    if (typedX < 0 || typedY < 0) {
        v.messages.push_back("Error 0019 : X-position out of range : " + plat::StrPrintf("(%d..%d)", 0, MaxX()));
        // Only one message is shown: X has precedence, and the text is replaced when Y alone is
        // negative.
        if (typedX >= 0)
            v.messages.back() = "Error 0020 : Y-position out of range : " + plat::StrPrintf("(%d..%d)", 0, MaxY());
        return v;
    }
    // An odd X does not reject the input: 7 becomes 6, the message is kept, and the checks go on.
    if (typedX % 2 != 0) {
        v.messages.push_back("Error 0017 : X position should be an even number.");
        typedX = typedX / 2 * 2;
    }
    m_nX = typedX;
    // A chosen area counts with its own size: 16 pixels out of a 64 pixel pattern may start as far
    // right as 84 in a document 100 wide.
    const int usedW = px.empty() ? m_nPatternWidth : px.width();
    const int usedH = px.empty() ? m_nPatternHeight : px.height();
    if (usedW > m_nDocWidth || usedH > m_nDocHeight) {
        v.messages.push_back("Error 0018 : Pattern exceeds panel dimension.");
        return v;
    }
    if (typedX > std::max(0, m_nDocWidth - usedW)) {
        v.messages.push_back("Error 0019 : X-position out of range : " +
                             plat::StrPrintf("(%d..%d)", 0, m_nDocWidth - m_nPatternWidth));
        return v;
    }
    if (typedY > std::max(0, m_nDocHeight - usedH)) {
        v.messages.push_back("Error 0020 : Y-position out of range : " +
                             plat::StrPrintf("(%d..%d)", 0, m_nDocHeight - m_nPatternHeight));
        return v;
    }
    m_nY = typedY;
    // The area changes here from preview coordinates to bitmap pixels. It is done last, so a
    // rejected OK leaves it in preview coordinates for the dialog that stays open.
    m_rcArea = px;
    v.accepted = true;
    return v;
}

int BmpList::Find(const std::string& name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (plat::IEquals(items_[i].m_strName, name)) return static_cast<int>(i);
    return -1;
}

int BmpList::AddItem(std::unique_ptr<BMP_File> dib, const std::string& name, int selection) {
    // Names differing only in case count as the same entry. The duplicate bitmap is destroyed with
    // the parameter, so the caller must not keep a pointer to it.
    if (Find(name) >= 0) return selection;
    items_.push_back({name, std::move(dib)});
    return size() - 1;
}

std::string ListText(const std::string& name) {
    const size_t slash = name.find_last_of("\\/");
    std::string text = slash == std::string::npos ? name : name.substr(slash + 1);
    // Searched after the folder is cut off, so a dot in a folder name has no effect; "a.b.bmp"
    // shows as "a.b".
    const size_t dot = text.rfind('.');
    return dot == std::string::npos ? std::string() : text.substr(0, dot);
}

void FitInto(int w, int h, int boxW, int boxH, int* outW, int* outH) {
    // The longer side fills the box: 32 x 16 in a 64 x 64 box gives 64 x 32. The 1 avoids dividing
    // by zero for an empty bitmap.
    const int m = std::max({w, h, 1});
    *outW = w * boxW / m;
    *outH = h * boxH / m;
}

std::string VfdColorPath(const std::string& panelPath) {
    std::string p = panelPath;
    if (!p.empty()) p.back() = 'c';
    return p;
}

void ReadVfdColors(const std::string& path, std::array<int32_t, 4096>& a, std::array<int32_t, 4096>& b) {
    // Cleared before the file is looked at, so a missing file leaves zeros and not the colours of
    // the panel opened before.
    a.fill(0);
    b.fill(0);
    std::string bytes;
    if (path.empty() || !IsFile(path) || !ReadWholeFile(path, bytes)) return;
    Reader r(bytes);
    // The tables are interleaved as a[0], b[0], a[1], b[1]. A file cut off after 12 bytes fills
    // both first entries and a[1]; the rest stay zero.
    for (size_t i = 0; i < 4096 && r.remaining() >= 4; ++i) {
        a[i] = r.I32();
        if (r.remaining() < 4) break;
        b[i] = r.I32();
    }
}

bool WriteVfdColors(const std::string& path, const std::array<int32_t, 4096>& a, const std::array<int32_t, 4096>& b) {
    Writer w;
    for (size_t i = 0; i < 4096; ++i) {
        w.I32(a[i]);
        w.I32(b[i]);
    }
    return WriteWholeFile(path, w.bytes());
}

} // namespace panelsim
