// The range setting of one memory of the current IC without its window: which address ranges an
// operation (partial erase, program or lock) applies to. Two views of one list: a map of equal
// units chosen with the mouse and an editable list of start and end addresses; the unit and the
// page size with their rescaling; the checks of the list; and the range list the caller gets back
// (a count byte and 24-bit inclusive start and end cells, little-endian).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace burnstation {

class CProgrammerApp;

struct CellRange {
    uint32_t start = 0, end = 0;  // inclusive
    bool operator==(const CellRange&) const = default;
};

// Ordered ranges without overlaps, at most 64.
class SelectionList {
public:
    static constexpr size_t kMaxRanges = 64;
    // Merges [a, b] with every range it overlaps or touches; false (nothing added) when 64 ranges
    // are held and nothing merges.
    bool Add(uint32_t a, uint32_t b);
    // Takes [a, b] out, cutting or splitting the ranges it meets; false when a split would make a
    // 65th range (that range is then only cut at a).
    bool Remove(uint32_t a, uint32_t b);
    void Clear() { ranges_.clear(); }
    const std::vector<CellRange>& ranges() const { return ranges_; }

private:
    std::vector<CellRange> ranges_;
};

// The range list form: n, then n pairs of 24-bit start and end.
std::vector<uint8_t> RangeListBytes(const std::vector<CellRange>& ranges);
std::vector<CellRange> RangesOfList(const std::vector<uint8_t>& list);

// The largest page of an IC by its ROM type code: 32, 64, 128 or 256 words.
uint32_t PageCapOf(uint8_t romTypeCode);

// Controls of dialog 1010.
enum RangeControl : int {
    kRcMap = 1279,
    kRcList = 1280,
    kRcPage = 1204,
    kRc1K = 1205,
    kRc2K = 1206,
    kRc4K = 1207,
    kRc8K = 1208,
    kRc64K = 1209,
    kRcWord = 1210,
    kRcByte = 1211,
    kRcAddSelect = 1032,
    kRcDeleteSelect = 1030,
    kRcSelectAll = 264,
    kRcDeleteAll = 1063,
    kRcAdd = 1033,
    kRcDelete = 1031,
    kRcClearAll = 1064,
    kRcScroll = 1035,
    kRcListControl = 1282,
    kRcPageBox = 1283,
};

class CRangeSettingDlg {
public:
    explicit CRangeSettingDlg(CProgrammerApp& app) : app_(app) {}
    CProgrammerApp& app() const { return app_; }

    // ---- what the caller sets, and reads back after OK ----
    std::string operation;   // translated operation name
    std::string memoryName;  // "PROM", "DROM" or "VROM"
    uint8_t memoryKind = 1;  // 1 words, 3 bytes, 4 kilobytes
    uint32_t size = 0;       // cells of the memory
    uint32_t unitSize = 256;
    bool use64K = false, mapOnly = false, readOnly = false;
    std::vector<uint8_t> ranges;  // empty: none
    int32_t pageIndex = 0;
    bool pageAligned = false;
    // From the IC record: the ROM type code and the two sector-size values.
    uint8_t romTypeCode = 0;
    uint32_t sectorSize1 = 0, sectorSize2 = 0;

    // ---- the dialog ----
    enum class View { kMap, kList };
    void Start();
    std::string Title() const;
    View view() const { return view_; }
    uint32_t PageCap() const { return PageCapOf(romTypeCode); }
    // The page-size box: shown for a program ROM while programming or erasing; its entries in
    // words, and the chosen one.
    bool pageBox() const { return pageBox_; }
    std::vector<uint32_t> PageSizes() const;
    std::vector<std::string> PageSizeTexts() const;
    int pageChoice() const { return pageIndex; }
    // False (the message shown, the choice kept) when a range does not fit the new page.
    bool ChoosePageSize(int index);
    // The unit radios: which are shown, enabled and checked; choosing one rescales (message 140
    // when a range was not on the new unit's boundaries).
    bool UnitShown(int id) const;
    bool UnitEnabled(int id) const;
    int checkedUnit() const { return checkedUnit_; }
    void ChooseUnit(int id);
    // Map and List; false when the list cannot be read (the list view is kept).
    bool SwitchView(View to);
    // OK: false while the list does not pass its checks; else `ranges`, `unitSize`, `pageIndex`
    // and `pageAligned` are the dialog's.
    bool Ok();

    // ---- the map view: ranges in units ----
    uint32_t Units() const;
    const SelectionList& selection() const { return selection_; }
    bool addSelect() const { return addSelect_; }
    void SetAddSelect(bool add);
    // A click on the cell of unit `unit`: the first sets the anchor, the second adds or removes
    // the range between them.
    void ClickCell(uint32_t unit);
    int64_t anchor() const { return anchor_; }
    void SelectAll();
    void DeleteAll();
    bool UnitSelected(uint32_t unit) const;
    // The texts the map draws: the legend, a row's first address and the address after it.
    std::string Legend() const;
    std::string RowLabel(uint32_t row) const;
    std::string RowTail(uint32_t row) const;
    uint32_t firstRow = 0;

    // ---- the list view: rows of hexadecimal texts in cells ----
    struct Row {
        std::string start, end;
    };
    const std::vector<Row>& rows() const { return rows_; }
    std::string RowName(size_t index) const;
    bool AddRow();
    // index -1: no row selected (message 121).
    bool DeleteRow(int index);
    void ClearRows() { rows_.clear(); }
    // The text leaving the in-place edit: upper-cased, "H" appended when not empty.
    void SetCell(size_t row, int column, const std::string& text);
    // The text the in-place edit opens with: the cell's text without its "H".
    std::string CellEditText(size_t row, int column) const;

private:
    bool ReadList(bool alignmentCheck);
    void WriteRows();
    bool CellsToUnits();
    void UnitsToCells();
    void ChoosePageFromRanges();
    void Rescale(uint32_t from, uint32_t to);
    uint32_t UnitOf(int id) const;
    bool IsProgramOrErase() const;
    void Message(int id, const std::string& caption, const std::string& suffix = {});
    void Warn(const std::string& text);

    CProgrammerApp& app_;
    View view_ = View::kList;
    bool pageBox_ = false;
    int checkedUnit_ = 0;
    SelectionList selection_;
    std::vector<Row> rows_;
    bool addSelect_ = true;
    int64_t anchor_ = -1;
};

}  // namespace burnstation
