// The hex editor's logic over a byte buffer it does not own: cells of one, two or four bytes,
// the caret and its nibble, selection, typing, the clipboard texts and the layout in character
// units. CHexEdit draws it and feeds it keys and clicks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace controls {

struct HexSpecial {
    int first = 0;
    int last = 0;
    uint32_t color = 0;  // 0x00BBGGRR
    int protect = 0;
};

enum HexArea { kAreaNone = 0, kAreaAddress = 1, kAreaHex = 2, kAreaChar = 3 };

// The layout of one client size (pixels), character width W and height H.
struct HexLayout {
    int textLeft = 0, textTop = 0, textWidth = 0, textHeight = 0;
    int fullRows = 0, rows = 0, lastRowHeight = 0;
    int cellsPerRow = 1;
    int addressX = 0, addressWidth = 0;
    int hexX = 0, hexTextWidth = 0, hexZone = 0;
    int charX = 0, charWidth = 0;
    int totalWidth = 0;
    int vMax = 0, hMax = 0;
    int captionX = 0;
};

// The bytes one keystroke changed: one byte for a hexadecimal digit or a character, the whole
// cell for a decimal digit or sign.
struct HexByteChange {
    int byteIndex;
    uint8_t value;  // the first changed byte
    int count = 1;
};

class HexEditModel {
public:
    // Owner settings.
    bool copyAsText = true;
    // The bytes cannot be read now (the target runs): every digit and character shows '@'.
    bool unavailable = false;
    char16_t placeholder = 0;
    std::vector<HexSpecial> specials;
    // The grid's rules: special ranges count bytes from the buffer's first byte (a cell belongs to
    // a range when one of its bytes lies in it), only protected ranges are masked, and the header
    // labels each column with its byte offset. Otherwise ranges and labels count cells.
    bool byteOffsets = false;
    int bytesPerCell = 1;
    int radix = 16;              // 16 or 10
    bool signedDisplay = false;  // decimal only: two's-complement values with a sign place
    int requestedCellsPerRow = 4;
    int addressDigits = 8;
    int addressBase = 0;
    bool autoCellsPerRow = false;
    bool showAddress = false;
    bool showChars = false;
    bool readOnly = false;
    bool fullEditor = true;  // the control style with inset, scroll bars and automatic rows
    int headerMargin = 0;
    std::string caption;

    bool typed = false;
    // The last decimal keystroke was refused (over the cell's limit or a bad sign).
    bool valueError = false;

    // Digits a cell shows: hexadecimal two per byte; decimal 3, 5, 10 (none for 8 bytes), one
    // more for the sign place.
    int Digits() const;
    // These keep the caret on the cell holding the byte it was on and put it on the first digit.
    void SetCellSize(int bytes);
    void SetRadix(int r);
    void SetSigned(bool on);

    void SetData(int base, int byteLength, uint8_t* buffer);
    uint8_t* Data() const { return buffer_; }
    int ByteLength() const { return byteLength_; }
    int CellCount() const { return cellCount_; }

    // Layout and scrolling state, pixels.
    HexLayout Layout(int clientWidth, int clientHeight, int W, int H);
    const HexLayout& Current() const { return layout_; }
    int firstRow = 0;
    int hOffset = 0;
    int charW = 8, charH = 16;

    // Caret and selection.
    int caret = 0;
    int nibble = 0;
    int area = kAreaHex;
    int anchor = -1;
    int selEnd = -1;
    bool HasSelection() const { return anchor >= 0 && selEnd >= 0; }
    // Stores a selection clamped to the last cell; false when nothing changed.
    bool SetSelection(int end, int anchorCell);
    void SelectAll() { SetSelection(cellCount_ - 1, 0); }
    void MoveCaret(int cellDelta, int nibbleDelta, bool shift);
    // Keys as the control sees them; true when the caret moved.
    enum class Key { PageUp, PageDown, Home, End, Left, Right, Up, Down };
    void OnKey(Key key, bool shift);

    // A typed character; the changed byte when it was accepted.
    std::optional<HexByteChange> OnCharInput(char32_t ch);

    // Clipboard.
    std::string CopyText() const;
    std::vector<uint8_t> SelectedBytes() const;
    // Cut: the selected bytes, which become 0; empty when nothing was cut.
    std::vector<uint8_t> Cut();
    // Paste raw bytes at the caret's first byte, bounded by the buffer; true when bytes were written.
    bool Paste(const std::vector<uint8_t>& bytes);

    int ComputeChecksum() const;
    const HexSpecial* FindSpecialRange(int cell) const;
    // The header's label over a column.
    std::string HeaderLabel(int column) const;
    // Characters from one cell to the next (the digits and a blank).
    int CellPitch() const { return Pitch(); }

    // Text of one cell as shown (digits, at signs or placeholders) and the character column of a row.
    std::string CellDigits(int cell) const;
    std::string CharText(int row) const;
    std::string AddressText(int row) const;
    uint32_t CellValue(int cell) const;
    uint64_t CellValue64(int cell) const;
    // The cell's value in the current radix and sign mode, as Copy writes it.
    std::string FormatCell(int cell, bool trailingBlank) const;

    // Area under a client point; fills cell and nibble.
    int HitTest(int x, int y, int& cell, int& nib) const;
    // Scrolls so that the cells first..last show; true when the position changed.
    bool EnsureVisible(int first, int last);
    // Caret box in client pixels; false when the caret is not on the page.
    bool CaretRect(int& x, int& y, int& w, int& h) const;

private:
    uint8_t* buffer_ = nullptr;
    int byteLength_ = 0;
    int cellCount_ = 0;
    HexLayout layout_;
    int Pitch() const { return Digits() + 1; }
    // The places of the caret within a cell: its digits, or in the grid's character column its bytes.
    int CaretUnit() const { return byteOffsets && area == kAreaChar ? bytesPerCell : Digits(); }
    std::optional<HexByteChange> TypeDecimal(char32_t ch);
};

}  // namespace controls
