/*
 * Keeps one panel's pattern items and bit planes, draws them into a picture for the target window,
 * and reads and writes the panel record. An item is tied to its bits by its SEG/COM pair:
 * m_display says whether it is lit and m_focus whether it is drawn black. Changing items or
 * display bits draws nothing, so callers finish with Render; Focus and Unfocus do that themselves.
 * Loading also searches for the pattern files, and the folder and the answers found for one item
 * carry over to the next through Shared().
 */
#include "panel.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "files.h"
#include "platform/msgbox.h"
#include "state.h"

namespace panelsim {

namespace fs = std::filesystem;

void ShowMessage(const std::string& text) { plat::MessageBox(text, "panelsim", plat::MB_OK); }

std::string MaskMessage(int com, int seg) {
    char where[64];
    std::snprintf(where, sizeof where, " Com=%d, Seg=%d", com, seg);
    return std::string("Error 0003 : Incorrect mask option configuration for COM/SEG.") + where;
}

// Zero passes here, unlike in PictureSizeOk, because a matrix without rows is a valid panel.
bool PanelShapeOk(int64_t coms, int64_t segs, int64_t width, int64_t height) {
    return coms >= 0 && coms <= 64 && segs >= 0 && segs <= 128 && width >= 0 && width <= 8192 && height >= 0 &&
           height <= 8192;
}

CItem::CItem(std::string name, int seg, int com, int x, int y, std::unique_ptr<BMP_File> bitmap)
    : m_nSeg(seg), m_nCom(com), m_nX(x), m_nY(y), m_strName(std::move(name)), m_pBitmap(std::move(bitmap)) {}

CPanel::CPanel(int family, int width, int height, int segs, int coms, PanelTarget* target) {
    SetCounts(segs, coms);
    m_nWidth = width;
    m_nHeight = height;
    SetChipFamily(family);
    // Comes after the size is set, since the picture is created from m_nWidth and m_nHeight.
    CreateBuffers(target);
}

// Each COM takes 8 bytes, one bit per segment. Segments from 64 on live in a second block at byte
// 128, which leaves the first block room for 16 COMs. COM 2, SEG 13 is byte 17, bit 5; COM 1, SEG
// 70 is byte 136, bit 6. A pair outside the plane gives -1, which SetBit ignores and Bit reads as
// off.
int CPanel::ByteOf(int seg, int com) {
    if (seg < 0 || com < 0 || seg >= 128) return -1;
    int at = seg < 64 ? com * 8 + seg / 8 : 128 + com * 8 + (seg - 64) / 8;
    return at < kPlaneBytes ? at : -1;
}

void CPanel::RecomputeImageSize() {
    m_nRowWidth = 8;
    // 8 COMs with 40 segments need 64 bytes; 16 COMs with 80 segments need 128 + 128 = 256, before
    // the cap at the plane size.
    int64_t size = static_cast<int64_t>(std::max(m_nComCount, 0)) * 8 + (m_nSegCount > 64 ? 128 : 0);
    m_nImageSize = static_cast<int32_t>(std::min<int64_t>(size, kPlaneBytes));
}

int CPanel::PlaneBytes() const {
    // Load takes m_nImageSize from the file unchecked, so it is held to 0..kPlaneBytes here. The
    // doubling matches GetLevel, which reads two bytes per eight segments in this mode.
    int64_t n = std::max(m_nImageSize, 0);
    if (Shared().g_bEcbMode) n *= 2;
    return static_cast<int>(std::min<int64_t>(n, kPlaneBytes));
}

void CPanel::SetCounts(int segs, int coms) {
    const SharedState& s = Shared();
    m_nSegCount = segs;
    // With either quirk the panel has 16 COMs, whatever count the caller passes.
    m_nComCount = (s.ChipQuirk[QuirkA] || s.ChipQuirk[QuirkB]) ? 16 : coms;
    RecomputeImageSize();
    for (size_t i = 0; i < m_items.size();) {
        CItem& item = *m_items[i];
        if (item.m_nSeg >= segs || item.m_nCom >= coms) {
            // The bit is cleared before the erase destroys the item. The index stays put
            // afterwards, because the next item has moved into this place.
            SetBit(m_display, item.m_nSeg, item.m_nCom, 0);
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void CPanel::Resize(int width, int height, PanelGrid* grid) {
    int oldWidth = m_nWidth, oldHeight = m_nHeight;
    m_nWidth = width;
    m_nHeight = height;
    for (size_t i = 0; i < m_items.size();) {
        CItem& item = *m_items[i];
        int w = item.m_pBitmap ? item.m_pBitmap->Width() : 0;
        int h = item.m_pBitmap ? item.m_pBitmap->Height() : 0;
        // Items that would stick out are deleted, not moved: at x 90 and 16 wide, an item ends at
        // 106 and is lost on a panel 100 wide. The sum is 64-bit so that a huge position from a
        // file cannot overflow.
        if (int64_t{item.m_nX} + w > width || int64_t{item.m_nY} + h > height) {
            SetBit(m_display, item.m_nSeg, item.m_nCom, 0);
            if (grid) grid->ClearCell(item.m_nCom + 1, item.m_nSeg + 1);
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (width == 0 && height == 0) {
        m_picture = BMP16_File();  // a matrix without cells draws nothing
    } else if (!PictureSizeOk(width, height) || !m_picture.Resize16(width, height, oldWidth, oldHeight))
        ShowMessage("Error 0005 : Unable to adjust the LCD panel size.");
}

void CPanel::SetChipFamily(int family) {
    m_nChipFamily = family;
    RecomputeImageSize();
}

void CPanel::CreateBuffers(PanelTarget* target) {
    m_display.fill(0);
    m_focus.fill(0);
    m_fetch.fill(0);
    // A panel of no pixels (a matrix without rows) has no picture and needs none.
    if (m_nWidth != 0 || m_nHeight != 0) {
        if (!PictureSizeOk(m_nWidth, m_nHeight) || !m_picture.Create16(m_nWidth, m_nHeight))
            ShowMessage("Error 0006 : Unable to create the LCD panel.");
    }
    m_pTarget = target;
}

// The pointer stays owned by the panel and dangles once RemoveItem, SetCounts or Resize drops the
// item.
CItem* CPanel::FindItem(int seg, int com) {
    for (auto& item : m_items)
        if (item->m_nSeg == seg && item->m_nCom == com) return item.get();
    return nullptr;
}

void CPanel::AddItem(std::unique_ptr<CItem> item) {
    // A new item starts lit. The bit is set first, because item is null after the move.
    SetBit(m_display, item->m_nSeg, item->m_nCom, 1);
    m_items.push_back(std::move(item));
}

int CPanel::RemoveItem(int seg, int com) {
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if ((*it)->m_nSeg == seg && (*it)->m_nCom == com) {
            SetBit(m_display, seg, com, 0);
            m_items.erase(it);
            return 0;
        }
    }
    return -1;
}

void CPanel::SetBit(std::array<uint8_t, kPlaneBytes>& plane, int seg, int com, int value) {
    int at = ByteOf(seg, com);
    if (at < 0) return;
    uint8_t bit = static_cast<uint8_t>(1 << (seg & 7));
    plane[at] = value ? (plane[at] | bit) : (plane[at] & ~bit);
}

bool CPanel::Bit(const std::array<uint8_t, kPlaneBytes>& plane, int seg, int com) const {
    int at = ByteOf(seg, com);
    return at >= 0 && ((plane[at] >> (seg & 7)) & 1);
}

void CPanel::SetSegmentOn(int seg, int com) { SetBit(m_display, seg, com, 1); }
void CPanel::SetSegmentOff(int seg, int com) { SetBit(m_display, seg, com, 0); }
void CPanel::ToggleSegment(int seg, int com) { SetBit(m_display, seg, com, !Bit(m_display, seg, com)); }

// Bits of cells without an item are set as well, which does not show because Render goes by the
// items. In ECB mode both bits of a segment become 1, so GetLevel gives 3.
void CPanel::SetAllOn() { std::fill_n(m_display.begin(), PlaneBytes(), 0xFF); }
void CPanel::SetAllOff() { std::fill_n(m_display.begin(), PlaneBytes(), 0); }
void CPanel::InvertAll() {
    for (int i = 0; i < PlaneBytes(); ++i) m_display[i] = static_cast<uint8_t>(~m_display[i]);
}

int CPanel::GetLevel(int seg, int com) const {
    if (!Shared().g_bEcbMode) return Bit(m_display, seg, com) ? 1 : 0;
    if (seg < 0 || seg >= 64 || com < 0) return 0;
    // In ECB mode a segment's low bit is in byte 2i and its high bit in byte 2i + 1. COM 1, SEG 10
    // has i = 9, so bit 2 of bytes 18 and 19; with only byte 19 set the level is 2.
    int i = com * 8 + seg / 8;
    if (2 * i + 1 >= kPlaneBytes) return 0;
    int b = seg & 7;
    return 2 * ((m_display[2 * i + 1] >> b) & 1) + ((m_display[2 * i] >> b) & 1);
}

bool CPanel::IsFocused(int seg, int com) const { return Bit(m_focus, seg, com); }
void CPanel::Focus(int seg, int com) {
    SetBit(m_focus, seg, com, 1);
    Render();
}
void CPanel::Unfocus(int seg, int com) {
    SetBit(m_focus, seg, com, 0);
    Render();
}
// Uses the plain image size, not PlaneBytes, since focus has one bit per segment in either mode.
// Nothing is redrawn.
void CPanel::ClearFocus() { std::fill_n(m_focus.begin(), std::min(std::max(m_nImageSize, 0), kPlaneBytes), 0); }

void CPanel::Render() {
    const SharedState& s = Shared();
    m_picture.Clear16();
    for (const auto& item : m_items) {
        // Skips items that LoadItem blanked to -1 or left without a picture; they stay in the list
        // but cannot be drawn.
        if (item->m_nSeg < 0 || item->m_nCom < 0 || !item->m_pBitmap) continue;
        const BMP_File& pattern = *item->m_pBitmap;
        int level = GetLevel(item->m_nSeg, item->m_nCom);
        // Focus goes before the level, so a selected pattern shows black even when its segment is
        // off.
        if (IsFocused(item->m_nSeg, item->m_nCom)) {
            m_picture.DrawPatternBlack(item->m_nX, item->m_nY, pattern);
        } else if (s.LcdType == kLcdTypeVfd) {
            // The table holds 64 entries per COM: COM 3, SEG 5 uses entry 197. An entry past the
            // table gets 15, the value also used for a segment that is off.
            int entry = item->m_nCom * 64 + item->m_nSeg;
            int color = entry < 4096 ? s.g_VfdColorTableA[entry] : 15;
            m_picture.DrawPatternColor(item->m_nX, item->m_nY, pattern, level ? color : 15);
        } else {
            m_picture.DrawPatternLevel(item->m_nX, item->m_nY, pattern, level);
        }
    }
    Present();
}

void CPanel::Present() {
    if (m_pTarget) m_pTarget->Show(m_picture);
}

void CPanel::Store(Writer& w) const {
    w.I32(m_nSegCount);
    w.I32(m_nComCount);
    w.I32(m_nWidth);
    w.I32(m_nHeight);
    w.I32(m_nImageSize);
    // 0xFFFF announces a 32-bit count, so a list of exactly 65535 items must use the long form
    // too.
    if (m_items.size() < 0xFFFF) {
        w.U16(static_cast<uint16_t>(m_items.size()));
    } else {
        w.U16(0xFFFF);
        w.U32(static_cast<uint32_t>(m_items.size()));
    }
    bool first = true;
    for (const auto& item : m_items) {
        // The first item carries the class name and the later ones only the tag 0x8001; Load
        // insists on the same pattern.
        if (first) {
            w.U16(0xFFFF);
            w.U16(0);
            w.U16(5);
            w.Bytes("CItem");
            first = false;
        } else {
            w.U16(0x8001);
        }
        w.I32(item->m_nSeg);
        w.I32(item->m_nCom);
        w.I32(item->m_nX);
        w.I32(item->m_nY);
        w.String(item->m_strName);
        for (int32_t v : item->m_area) w.I32(v);
    }
}

// Reads the fields in the order Store writes them and appends to m_items without clearing it, so
// it expects an empty panel. The picture is not made here; CreateBuffers does that from the size.
// An exception leaves the items read so far in place.
void CPanel::Load(Reader& r, const std::string& panelFolder) {
    m_nSegCount = r.I32();
    m_nComCount = r.I32();
    m_nWidth = r.I32();
    m_nHeight = r.I32();
    m_nImageSize = r.I32();
    m_nRowWidth = 8;
    if (!PanelShapeOk(m_nComCount, m_nSegCount, m_nWidth, m_nHeight)) throw FileError("Unexpected file format.");
    uint32_t count = r.U16();
    if (count == 0xFFFF) count = r.U32();
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t tag = r.U16();
        if (i == 0) {
            // The tests also do the reading: || works from left to right, so their order is the
            // byte order in the file.
            if (tag != 0xFFFF || r.U16() != 0 || r.U16() != 5 || r.U8() != 'C' || r.U8() != 'I' ||
                r.U8() != 't' || r.U8() != 'e' || r.U8() != 'm')
                throw FileError("Unexpected file format.");
        } else if (tag != 0x8001) {
            throw FileError("Unexpected file format.");
        }
        auto item = LoadItem(r, panelFolder);
        // Bypasses AddItem, so loading lights no segment.
        m_items.push_back(std::move(item));
    }
}

std::unique_ptr<CItem> CPanel::LoadItem(Reader& r, const std::string& panelFolder) {
    SharedState& s = Shared();
    auto item = std::make_unique<CItem>();
    item->m_nSeg = r.I32();
    item->m_nCom = r.I32();
    item->m_nX = r.I32();
    item->m_nY = r.I32();
    item->m_strName = r.String();
    // Other file versions hold no area; reading one there would take the bytes of the next item.
    if (s.g_strLoadedVersion == kFileVersion)
        for (int32_t& v : item->m_area) v = r.I32();
    if (item->m_nSeg < 0 || item->m_nCom < 0) return item;

    if (!s.Permitted(item->m_nCom, item->m_nSeg)) {
        ShowMessage(MaskMessage(item->m_nCom, item->m_nSeg));
        // The forbidden item is blanked but kept, so the rest of the file still loads. If saved
        // like this, it comes back with -1 and returns above without a message.
        item->m_nSeg = item->m_nCom = -1;
        item->m_nX = item->m_nY = 0;
        item->m_strName.clear();
        return item;
    }
    // Must run before the path is built, as it may change both the item's name and the pattern
    // folder.
    FindPattern(*item, panelFolder);

    auto bitmap = std::make_unique<BMP_File>();
    std::string path = JoinPath(s.g_strPatternDir, item->m_strName);
    int read = IsFile(path) ? bitmap->ReadFile(path) : -1;
    if (read < 0) {
        if (s.substitutePattern.empty() || !IsFile(s.substitutePattern)) {
            ShowMessage("Error 0002 : Unable to process the internal bitmap file.");
            return item;
        }
        read = bitmap->ReadFile(s.substitutePattern);
    }
    // A missing file or a negative result has already been replaced by the substitute, so this
    // reports a picture that was opened but not usable.
    if (read != 1) {
        ShowMessage("Error 0004 : Unable to process the bitmap file : " + item->m_strName);
        return item;
    }
    const auto& a = item->m_area;
    // An area that does not fit is ignored and the whole picture is used: 0, 0, 24, 16 fails on a
    // substitute 16 wide. m_area itself is kept for the next save.
    if (!s.g_bDefaultMatrix && !item->AreaEmpty() && a[0] >= 0 && a[1] >= 0 && a[0] < a[2] &&
        a[1] < a[3] && a[2] <= bitmap->Width() && a[3] <= bitmap->Height()) {
        auto part = std::make_unique<BMP_File>();
        part->CreateMono(a[2] - a[0], a[3] - a[1]);
        part->CopyArea(0, 0, *bitmap, a[0], a[1], a[2], a[3]);
        bitmap = std::move(part);
    }
    item->m_pBitmap = std::move(bitmap);
    return item;
}

namespace {

// A pattern that could not be copied is still drawn from where it was found, but the folder the
// next load looks in lacks it: the user learns so now.
void CopyPatternOrSay(const std::string& from, const std::string& folder, const std::string& name) {
    std::string error = CopyPattern(from, folder, name);
    if (!error.empty()) ShowMessage("Unable to copy the pattern file : " + from + " to " + folder + " : " + error);
}

} // namespace

// Looks in the place the file names, then in the panel's own folder, then applies an earlier
// answer for all, and only then asks. Returning without a file is allowed: LoadItem then draws the
// substitute.
void CPanel::FindPattern(CItem& item, const std::string& panelFolder) {
    SharedState& s = Shared();
    std::string path;
    // With an empty version the stored name is a whole path, so it is split here and the file is
    // copied into the pattern folder if it lies elsewhere.
    if (s.g_strLoadedVersion.empty()) {
        path = item.m_strName;
        item.m_strName = BaseName(path);
    } else {
        path = JoinPath(s.g_strPatternDir, item.m_strName);
    }
    std::string wanted = JoinPath(s.g_strPatternDir, item.m_strName);
    if (IsFile(path)) {
        if (!SamePath(path, wanted)) CopyPatternOrSay(path, s.g_strPatternDir, item.m_strName);
        return;
    }
    std::string oldPath = path;
    // Stays in force for the items that follow, even when the file is not found here either.
    s.g_strPatternDir = panelFolder;
    path = JoinPath(panelFolder, item.m_strName);
    if (IsFile(path)) {
        if (!SamePath(path, JoinPath(s.m_szAppDataPath, item.m_strName)))
            CopyPatternOrSay(path, s.m_szAppDataPath, item.m_strName);
        return;
    }
    if (s.g_bAbortAllMissing) return;
    if (s.g_bReplaceAllMissing) {
        s.g_bModifiedAfterLoad = 1;
        if (!s.g_strReplaceAll.empty()) item.m_strName = BaseName(s.g_strReplaceAll);
        return;
    }
    MissingReply reply = s.askMissing ? s.askMissing(oldPath) : MissingReply{};
    switch (reply.answer) {
    case MissingAnswer::Cancel:
        // LoadCancelled is a FileError, so a handler that must tell the two apart has to catch it
        // first.
        throw LoadCancelled("The pattern " + oldPath + " is missing; loading was cancelled.");
    case MissingAnswer::Abort:
        return;
    case MissingAnswer::AbortAll:
        s.g_bAbortAllMissing = 1;
        return;
    case MissingAnswer::Replace:
        s.g_bModifiedAfterLoad = 1;
        if (!reply.newFile.empty()) {
            item.m_strName = BaseName(reply.newFile);
            CopyPatternOrSay(reply.newFile, s.g_strPatternDir, item.m_strName);
        } else if (!reply.newDir.empty()) {
            // The copy goes to the folder in use so far, so it has to come before the switch to
            // the new one.
            CopyPatternOrSay(JoinPath(reply.newDir, item.m_strName), s.g_strPatternDir, item.m_strName);
            s.g_strPatternDir = reply.newDir;
        }
        return;
    case MissingAnswer::ReplaceAll:
        s.g_bModifiedAfterLoad = 1;
        s.g_bReplaceAllMissing = 1;
        if (!reply.newFile.empty()) {
            s.g_strReplaceAll = reply.newFile;
            item.m_strName = BaseName(reply.newFile);
            CopyPatternOrSay(reply.newFile, s.g_strPatternDir, item.m_strName);
        } else if (!reply.newDir.empty()) {
            s.g_strReplaceAll.clear();
            // Later items are looked for in this folder first. With g_strReplaceAll empty, one
            // that is missing there too keeps its name.
            s.g_strPatternDir = reply.newDir;
        }
        return;
    }
}

} // namespace panelsim
