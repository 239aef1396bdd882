#include "burnstation/rangesetting.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "burnstation/app.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace burnstation {

namespace {

bool Multiple(uint64_t v, uint64_t of) { return of == 0 || v % of == 0; }

// A hexadecimal address of a list row: digits up to an "H" or the end; false for an empty or
// foreign text.
bool ParseHexCell(const std::string& text, uint32_t* out) {
    std::string digits;
    for (char c : text) {
        if (c == 'H' || c == 'h') break;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        digits += c;
    }
    if (digits.empty() || digits.size() > 7) return false;
    *out = uint32_t(std::strtoul(digits.c_str(), nullptr, 16));
    return true;
}

}  // namespace

// ---- SelectionList ----

bool SelectionList::Add(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    CellRange merged{a, b};
    bool merges = false;
    std::vector<CellRange> kept;
    for (const CellRange& r : ranges_) {
        if (uint64_t(r.end) + 1 >= a && uint64_t(b) + 1 >= r.start) {
            merged.start = std::min(merged.start, r.start);
            merged.end = std::max(merged.end, r.end);
            merges = true;
        } else {
            kept.push_back(r);
        }
    }
    if (!merges && ranges_.size() >= kMaxRanges) return false;
    auto at = std::find_if(kept.begin(), kept.end(), [&](const CellRange& r) { return r.start > merged.end; });
    kept.insert(at, merged);
    ranges_ = std::move(kept);
    return true;
}

bool SelectionList::Remove(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    bool ok = true;
    std::vector<CellRange> kept;
    for (const CellRange& r : ranges_) {
        if (r.end < a || r.start > b) {
            kept.push_back(r);
        } else if (r.start < a && r.end > b) {
            kept.push_back({r.start, a - 1});
            if (ranges_.size() + 1 > kMaxRanges) ok = false;
            else kept.push_back({b + 1, r.end});
        } else if (r.start < a) {
            kept.push_back({r.start, a - 1});
        } else if (r.end > b) {
            kept.push_back({b + 1, r.end});
        }
    }
    ranges_ = std::move(kept);
    return ok;
}

std::vector<uint8_t> RangeListBytes(const std::vector<CellRange>& ranges) {
    const size_t n = std::min<size_t>(ranges.size(), 255);
    std::vector<uint8_t> out(1 + 6 * n, 0);
    out[0] = uint8_t(n);
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            out[1 + 6 * i + size_t(k)] = uint8_t(ranges[i].start >> (8 * k));
            out[4 + 6 * i + size_t(k)] = uint8_t(ranges[i].end >> (8 * k));
        }
    return out;
}

std::vector<CellRange> RangesOfList(const std::vector<uint8_t>& list) {
    std::vector<CellRange> out;
    if (list.empty()) return out;
    const size_t n = std::min<size_t>(list[0], (list.size() - 1) / 6);
    auto get = [&](size_t at) { return uint32_t(list[at] | list[at + 1] << 8 | list[at + 2] << 16); };
    for (size_t i = 0; i < n; ++i) out.push_back({get(1 + 6 * i), get(4 + 6 * i)});
    return out;
}

uint32_t PageCapOf(uint8_t code) {
    switch (code) {
    case 11: case 19: return 32;
    case 12: case 20: return 64;
    case 13: case 15: case 16: case 17: case 18: return 128;
    default: return 256;
    }
}

// ---- CRangeSettingDlg ----

void CRangeSettingDlg::Message(int id, const std::string& caption, const std::string& suffix) {
    app_.ShowMessageById(id, app_.TranslateText(caption), true, suffix);
}

void CRangeSettingDlg::Warn(const std::string& text) {
    app_.ShowMessage(text, 0, app_.TranslateText("Warning"), true);
}

bool CRangeSettingDlg::IsProgramOrErase() const {
    return operation == app_.TranslateText("Program") || operation == app_.TranslateText("Erase") ||
           operation == "Program" || operation == "Erase";
}

std::string CRangeSettingDlg::Title() const {
    std::string t = app_.TranslateText("Range Setting");
    if (!memoryName.empty() && !operation.empty()) t += " (" + memoryName + ", " + operation + ")";
    return t;
}

std::vector<uint32_t> CRangeSettingDlg::PageSizes() const {
    std::vector<uint32_t> out{256};
    if (PageCap() <= 128) out.push_back(128);
    if (PageCap() <= 64) out.push_back(64);
    return out;
}

std::vector<std::string> CRangeSettingDlg::PageSizeTexts() const {
    std::vector<std::string> out;
    for (uint32_t p : PageSizes()) out.push_back(app_.TranslateText(plat::StrPrintf(": Page(%u-Words)", p)));
    return out;
}

void CRangeSettingDlg::ChoosePageFromRanges() {
    const std::vector<uint32_t> pages = PageSizes();
    int index = std::clamp(pageIndex, 0, int(pages.size()) - 1);
    auto fits = [&](uint32_t page) {
        for (const CellRange& r : selection_.ranges())
            if (!Multiple(r.start, page) || !Multiple(uint64_t(r.end) + 1, page)) return false;
        return true;
    };
    while (index + 1 < int(pages.size()) && !fits(pages[size_t(index)])) ++index;
    pageIndex = index;
    unitSize = pages[size_t(index)];
}

uint32_t CRangeSettingDlg::UnitOf(int id) const {
    switch (id) {
    case kRcPage: return memoryKind == 3 ? unitSize : 256;
    case kRc1K: return 1024;
    case kRc2K: return 2048;
    case kRc4K: return 4096;
    case kRc8K: return 8192;
    case kRc64K: return 65536;
    case kRcWord: return 1;
    case kRcByte: return memoryKind == 3 ? unitSize : 1;
    default: return unitSize;
    }
}

void CRangeSettingDlg::Start() {
    selection_.Clear();
    for (const CellRange& r : RangesOfList(ranges)) selection_.Add(r.start, r.end);
    pageBox_ = memoryKind == 1 && IsProgramOrErase();
    if (mapOnly) {
        view_ = View::kMap;
        if (pageBox_) ChoosePageFromRanges();
        CellsToUnits();
        checkedUnit_ = memoryKind == 1 || memoryKind == 3 ? kRcPage : use64K ? kRc64K : kRc1K;
    } else {
        view_ = View::kList;
        if (pageBox_) ChoosePageFromRanges();
        WriteRows();
        checkedUnit_ = memoryKind == 1 ? kRcWord : kRcByte;
    }
    if (!pageBox_) unitSize = UnitOf(checkedUnit_);
    firstRow = 0;
    addSelect_ = true;
    anchor_ = -1;
}

bool CRangeSettingDlg::UnitShown(int id) const {
    if (view_ == View::kMap) return id >= kRcPage && id <= kRc64K;
    return id == kRcWord || id == kRcByte;
}

bool CRangeSettingDlg::UnitEnabled(int id) const {
    if (readOnly && id != kRcPage) return false;
    switch (id) {
    case kRcPage: return memoryKind == 1 || memoryKind == 3;
    case kRc1K: case kRc2K: case kRc4K: case kRc8K: return memoryKind == 4 && !use64K;
    case kRc64K: return memoryKind == 4 && use64K;
    case kRcWord: return memoryKind == 1;
    case kRcByte: return memoryKind != 1;
    default: return false;
    }
}

void CRangeSettingDlg::Rescale(uint32_t from, uint32_t to) {
    if (from == 0 || to == 0) return;
    bool exact = true;
    SelectionList out;
    for (const CellRange& r : selection_.ranges()) {
        const uint64_t s = uint64_t(from) * r.start, e = uint64_t(from) * (uint64_t(r.end) + 1);
        if (s % to || e % to) exact = false;
        const uint64_t start = s / to, end = (e + to - 1) / to - 1;
        out.Add(uint32_t(start), uint32_t(std::max(start, end)));
    }
    selection_ = out;
    if (!exact) Message(140, "Warning");
}

void CRangeSettingDlg::ChooseUnit(int id) {
    if (!UnitEnabled(id)) return;
    const uint32_t to = UnitOf(id);
    checkedUnit_ = id;
    if (view_ == View::kMap) Rescale(unitSize, to);
    unitSize = to;
    firstRow = 0;
    addSelect_ = true;
    anchor_ = -1;
}

bool CRangeSettingDlg::ChoosePageSize(int index) {
    const std::vector<uint32_t> pages = PageSizes();
    if (!pageBox_ || index < 0 || index >= int(pages.size())) return false;
    const uint32_t a = pages[size_t(index)], b = unitSize;
    if (view_ == View::kMap) {
        // The map holds units of b: every range must land on the new page's boundaries.
        for (const CellRange& r : selection_.ranges())
            if (!Multiple(uint64_t(b) * r.start, a)) {
                Warn("The start address does not fit the new setting.");
                return false;
            }
        for (const CellRange& r : selection_.ranges())
            if (!Multiple(uint64_t(b) * (uint64_t(r.end) + 1), a)) {
                Warn("The end address does not fit the new setting.");
                return false;
            }
        SelectionList out;
        for (const CellRange& r : selection_.ranges())
            out.Add(uint32_t(uint64_t(b) * r.start / a), uint32_t(uint64_t(b) * (uint64_t(r.end) + 1) / a - 1));
        selection_ = out;
    }
    unitSize = a;
    pageIndex = index;
    firstRow = 0;
    addSelect_ = true;
    anchor_ = -1;
    return true;
}

bool CRangeSettingDlg::CellsToUnits() {
    uint32_t unit = unitSize;
    if (memoryKind == 4) unit = use64K ? 65536 : 1024;
    if (unit == 0) unit = 1;
    unitSize = unit;
    bool aligned = true;
    SelectionList out;
    for (const CellRange& r : selection_.ranges()) {
        if (!Multiple(r.start, unit) || !Multiple(uint64_t(r.end) + 1, unit)) aligned = false;
        out.Add(r.start / unit, r.end / unit);
    }
    selection_ = out;
    return aligned;
}

void CRangeSettingDlg::UnitsToCells() {
    SelectionList out;
    for (const CellRange& r : selection_.ranges()) {
        const uint64_t start = uint64_t(r.start) * unitSize, end = uint64_t(unitSize) * (uint64_t(r.end) + 1) - 1;
        out.Add(uint32_t(std::min<uint64_t>(start, 0xFFFFFF)), uint32_t(std::min<uint64_t>(end, 0xFFFFFF)));
    }
    selection_ = out;
}

std::string CRangeSettingDlg::RowName(size_t index) const {
    return app_.TranslateText("Section") + " " + std::to_string(index);
}

void CRangeSettingDlg::WriteRows() {
    rows_.clear();
    for (const CellRange& r : selection_.ranges())
        rows_.push_back({plat::StrPrintf("%XH", r.start), plat::StrPrintf("%XH", r.end)});
}

bool CRangeSettingDlg::AddRow() {
    if (rows_.size() >= SelectionList::kMaxRanges) {
        Message(122, "Warning", " 64");
        return false;
    }
    rows_.push_back({});
    return true;
}

bool CRangeSettingDlg::DeleteRow(int index) {
    if (index < 0 || size_t(index) >= rows_.size()) {
        Message(121, "Warning");
        return false;
    }
    rows_.erase(rows_.begin() + index);
    return true;
}

void CRangeSettingDlg::SetCell(size_t row, int column, const std::string& text) {
    if (row >= rows_.size()) return;
    std::string v = plat::ToUpperAscii(text);
    if (!v.empty()) v += "H";
    (column == 1 ? rows_[row].start : rows_[row].end) = v;
}

std::string CRangeSettingDlg::CellEditText(size_t row, int column) const {
    if (row >= rows_.size()) return {};
    std::string v = column == 1 ? rows_[row].start : rows_[row].end;
    if (!v.empty() && (v.back() == 'H' || v.back() == 'h')) v.pop_back();
    return v;
}

bool CRangeSettingDlg::ReadList(bool alignmentCheck) {
    selection_.Clear();
    uint32_t n = 0;
    if (memoryKind == 1) n = std::max<uint32_t>(PageCap(), 64);
    if (alignmentCheck) {
        if (memoryKind == 4 && use64K) n = 65536;
        else if (memoryKind == 3) n = unitSize;
        else if (memoryKind != 1) n = sectorSize1 ? sectorSize1 / 4 : sectorSize2 * 8;
    }
    std::vector<CellRange> valid;
    for (size_t i = 0; i < rows_.size(); ++i) {
        uint32_t start = 0, end = 0;
        if (!ParseHexCell(rows_[i].start, &start) || !ParseHexCell(rows_[i].end, &end) || start > end || size == 0 ||
            end > size - 1) {
            Message(123, "Error", plat::StrPrintf(" %d : 0 ~ %Xh)", int(i), size ? size - 1 : 0));
            return false;
        }
        if (n && (!Multiple(start, n) || !Multiple(uint64_t(end) - start + 1, n))) {
            Message(128, "Error", plat::StrPrintf(" %Xh)", n));
            return false;
        }
        valid.push_back({start, end});
    }
    for (const CellRange& r : valid)
        if (!selection_.Add(r.start, r.end)) {
            Message(122, "Warning", " 64");
            return false;
        }
    return true;
}

bool CRangeSettingDlg::SwitchView(View to) {
    if (to == view_) return true;
    if (to == View::kList) {
        if (mapOnly) return false;
        UnitsToCells();
        WriteRows();
        view_ = View::kList;
        checkedUnit_ = memoryKind == 1 ? kRcWord : kRcByte;
        if (!pageBox_) unitSize = UnitOf(checkedUnit_);
        return true;
    }
    if (!ReadList(false)) return false;
    checkedUnit_ = memoryKind == 1 || memoryKind == 3 ? kRcPage : use64K ? kRc64K : kRc1K;
    if (pageBox_) ChoosePageFromRanges();
    else if (memoryKind == 1) unitSize = 256;
    view_ = View::kMap;
    if (!CellsToUnits()) Message(125, "Warning");
    firstRow = 0;
    addSelect_ = true;
    anchor_ = -1;
    return true;
}

bool CRangeSettingDlg::Ok() {
    if (view_ == View::kList) {
        if (!ReadList(true)) return false;
    } else {
        UnitsToCells();
    }
    ranges = RangeListBytes(selection_.ranges());
    pageAligned = std::all_of(selection_.ranges().begin(), selection_.ranges().end(), [](const CellRange& r) {
        return r.start % 256 == 0 && (uint64_t(r.end) + 1) % 256 == 0;
    });
    return true;
}

// ---- the map ----

uint32_t CRangeSettingDlg::Units() const {
    return unitSize ? uint32_t((uint64_t(size) + unitSize - 1) / unitSize) : 0;
}

void CRangeSettingDlg::SetAddSelect(bool add) {
    addSelect_ = add;
    anchor_ = -1;
}

void CRangeSettingDlg::ClickCell(uint32_t unit) {
    if (readOnly || unit >= Units()) return;
    if (anchor_ < 0) {
        anchor_ = unit;
        return;
    }
    const uint32_t a = std::min(uint32_t(anchor_), unit), b = std::max(uint32_t(anchor_), unit);
    anchor_ = -1;
    if (addSelect_) {
        if (!selection_.Add(a, b)) Message(122, "Warning", " 64");
    } else if (!selection_.Remove(a, b)) {
        Message(122, "Warning", " 64");
    }
}

void CRangeSettingDlg::SelectAll() {
    if (readOnly || Units() == 0) return;
    selection_.Clear();
    selection_.Add(0, Units() - 1);
    SetAddSelect(false);
}

void CRangeSettingDlg::DeleteAll() {
    if (readOnly) return;
    selection_.Clear();
    SetAddSelect(true);
}

bool CRangeSettingDlg::UnitSelected(uint32_t unit) const {
    for (const CellRange& r : selection_.ranges())
        if (unit >= r.start && unit <= r.end) return true;
    return false;
}

std::string CRangeSettingDlg::Legend() const {
    if (pageBox_) return {};
    if (unitSize == 256 && memoryKind == 1) return app_.TranslateText(": Page(256-Words)");
    if (memoryKind == 3) return app_.TranslateText(plat::StrPrintf(": %u Byte", unitSize));
    return app_.TranslateText(plat::StrPrintf(": %uK-Bytes", unitSize / 1024));
}

std::string CRangeSettingDlg::RowLabel(uint32_t row) const {
    return plat::StrPrintf(" %06Xh:", unsigned(uint64_t(unitSize) * row * 8));
}

std::string CRangeSettingDlg::RowTail(uint32_t row) const {
    const uint64_t next = uint64_t(unitSize) * (uint64_t(row) + 1) * 8;
    if (memoryKind == 3) return plat::StrPrintf(" %4u", unsigned(next));
    if (next && next % 1024 == 0) return plat::StrPrintf(" %4uK", unsigned(next / 1024));
    return {};
}

}  // namespace burnstation
