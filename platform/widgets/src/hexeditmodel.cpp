/*
 * Treats a caller's byte buffer as a grid of cells and does the arithmetic of layout, caret,
 * selection, text and editing without drawing anything. Layout has to run before movement, hit
 * testing and row text, which use its stored result, and again after a change of digits or data. A
 * typed character is written to the buffer at the caret, then MoveCaret steps on and EnsureVisible
 * adjusts the scroll position. Values are stored lowest byte first, and -1 in anchor and selEnd
 * stands for no selection.
 */
#include "controls/hexeditmodel.h"

#include <algorithm>
#include <cstdio>

namespace controls {

namespace {

bool Printable(unsigned c) { return c >= 0x20 && c < 0x7F; }

// Encodes a single 16-bit unit in one to three bytes: 0x2022 becomes E2 80 A2. Surrogate pairs are
// not joined.
void AppendUtf8(std::string& out, char16_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void TrimSpaces(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
}

// A shift by 64 is undefined in C++, so cells of eight bytes or more get the full mask directly.
uint64_t CellMask(int bytes) { return bytes >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * bytes)) - 1; }

}  // namespace

int HexEditModel::Digits() const {
    if (radix != 10) return 2 * bytesPerCell;
    // Room for the largest unsigned values 255, 65535 and 4294967295. Other sizes have no decimal
    // form and give 0. Signed display adds one place for the sign.
    int digits = bytesPerCell == 1 ? 3 : bytesPerCell == 2 ? 5 : bytesPerCell == 4 ? 10 : 0;
    return digits && signedDisplay ? digits + 1 : digits;
}

void HexEditModel::SetCellSize(int bytes) {
    if (bytes <= 0) return;
    // Keeps the caret on the same bytes, so it needs the old cell size: cell 8 of single bytes
    // becomes cell 2 of 4-byte cells. A remainder too short for a cell is not counted, so 10 bytes
    // make two 4-byte cells.
    caret = caret * bytesPerCell / bytes;
    bytesPerCell = bytes;
    nibble = 0;
    cellCount_ = byteLength_ / bytes;
    if (caret >= cellCount_) caret = std::max(cellCount_ - 1, 0);
}

void HexEditModel::SetRadix(int r) {
    if (r == radix) return;
    radix = r;
    // A digit position means something else in the new radix, so the caret returns to the first
    // one.
    nibble = 0;
}

void HexEditModel::SetSigned(bool on) {
    if (radix != 10 || on == signedDisplay) return;
    signedDisplay = on;
    nibble = 0;
}

void HexEditModel::SetData(int base, int byteLength, uint8_t* buffer) {
    anchor = selEnd = -1;
    addressBase = base;
    int bpc = std::max(bytesPerCell, 1);
    // A negative length or a null buffer becomes an empty grid.
    if (byteLength < 0 || !buffer) byteLength = 0;
    // New data of the same length keeps the caret, so refreshing a block does not throw the user
    // back to the start.
    if (byteLength != byteLength_) {
        caret = 0;
        nibble = 0;
    }
    buffer_ = buffer;
    byteLength_ = byteLength;
    cellCount_ = byteLength / bpc;
}

// Besides returning the geometry it stores it, remembers the character size and pulls firstRow and
// hOffset back into range.
HexLayout HexEditModel::Layout(int clientWidth, int clientHeight, int W, int H) {
    HexLayout l;
    W = std::max(W, 1);
    H = std::max(H, 1);
    charW = W;
    charH = H;
    int left = 0, top = 0, right = clientWidth, bottom = clientHeight;
    if (fullEditor) {
        left += 3;
        right -= 3;
        bottom -= 3;
        // Leaves space above the rows for the caption and the column labels.
        top += 3 + 2 * headerMargin;
        // A window smaller than its margins gets an empty area instead of a negative one.
        right = std::max(right, left);
        bottom = std::max(bottom, top);
    }
    l.textLeft = left;
    l.textTop = top;
    l.textWidth = right - left;
    l.textHeight = bottom - top;
    l.fullRows = l.textHeight / H;
    int rem = l.textHeight % H;
    // A cut-off row at the bottom is drawn too: a height of 100 with rows of 16 gives 6 full rows,
    // 7 drawn and 4 pixels for the last.
    l.rows = l.fullRows + (rem ? 1 : 0);
    l.lastRowHeight = rem ? rem : H;
    l.addressWidth = showAddress ? (addressDigits + 1) * W + 2 : 0;
    l.addressX = 0;
    int bpc = bytesPerCell;
    if (autoCellsPerRow && fullEditor) {
        int free = l.textWidth - l.addressWidth - (showChars ? 10 : 0);
        int pitch = (Digits() + (showChars ? bpc : 0) + 1) * W;
        // The last cell needs no blank after it, so a remainder one character short of the pitch
        // still holds a cell. With 516 pixels free and a pitch of 32 (characters 8 wide) the
        // result is 16 with 4 left; 24 left would make it 17.
        int cells = free < 0 ? 1 : free / pitch + (free % pitch >= pitch - W ? 1 : 0);
        l.cellsPerRow = std::max(cells, 1);
        requestedCellsPerRow = l.cellsPerRow;
    } else {
        // A plain editor puts all its cells in one row, and at least one keeps the divisions below
        // valid.
        l.cellsPerRow = std::max(fullEditor ? requestedCellsPerRow : cellCount_, 1);
    }
    l.hexX = l.addressX + l.addressWidth;
    l.hexTextWidth = (l.cellsPerRow * Pitch() - 1) * W;
    // The gap before the character column belongs to the digits when a click is located.
    l.hexZone = l.hexTextWidth + 10;
    if (showChars) {
        l.charX = l.hexX + l.hexTextWidth + 10;
        l.charWidth = l.cellsPerRow * bpc * W;
        l.totalWidth = l.charX + l.charWidth;
    } else {
        l.totalWidth = l.hexX + l.hexTextWidth;
    }
    // Rounds up: 100 cells at 16 per row need 7 rows, and with 5 full rows on screen the top row
    // can go up to 2.
    int needed = cellCount_ / l.cellsPerRow + (cellCount_ % l.cellsPerRow ? 1 : 0);
    l.vMax = std::max(needed - l.fullRows, 0);
    firstRow = std::clamp(firstRow, 0, l.vMax);
    l.hMax = std::max(l.totalWidth - l.textWidth, 0);
    hOffset = std::clamp(hOffset, 0, l.hMax);
    l.captionX = (l.textWidth - static_cast<int>(caption.size()) * W) / 2;
    layout_ = l;
    return l;
}

// Cells past the end are lowered to the last one. A negative end clears the selection and leaves
// the caret alone; the result is false if nothing changed.
bool HexEditModel::SetSelection(int end, int anchorCell) {
    int last = cellCount_ - 1;
    end = std::min(end, last);
    anchorCell = std::min(anchorCell, last);
    if (end == selEnd && anchorCell == anchor) return false;
    selEnd = end;
    anchor = anchorCell;
    if (end >= 0) caret = end;
    return true;
}

void HexEditModel::MoveCaret(int cellDelta, int nibbleDelta, bool shift) {
    if (!buffer_ || cellCount_ <= 0) return;
    if (!shift) anchor = selEnd = -1;
    int per = std::max(CaretUnit(), 1);
    int n = nibble + nibbleDelta;
    // Divides rounding down, so steps to the left carry correctly: from digit 0 of a two-digit
    // cell, -1 gives a carry of -1 and digit 1, the last digit of the cell before.
    int carry = n >= 0 ? n / per : -((-n + per - 1) / per);
    n -= carry * per;
    long long cell = static_cast<long long>(caret) + cellDelta + carry;
    if (cell < 0) {
        cell = 0;
        // Stepping left off the first digit stays on it rather than wrapping inside the cell.
        if (cellDelta == 0) n = 0;
    }
    if (cell > cellCount_ - 1) {
        cell = cellCount_ - 1;
        // Stepping past the end stays on the last place of the last cell, also after typing there.
        n = per - 1;
    }
    caret = static_cast<int>(cell);
    nibble = n;
    EnsureVisible(caret, caret);
}

void HexEditModel::OnKey(Key key, bool shift) {
    int cpr = layout_.cellsPerRow;
    switch (key) {
    case Key::PageUp:
        // A page is one row less than is drawn, so one row stays in view as context. In the first
        // row the key does nothing.
        if (caret >= requestedCellsPerRow) MoveCaret(-(layout_.rows - 1) * cpr, 0, shift);
        break;
    case Key::PageDown: MoveCaret((layout_.rows - 1) * cpr, 0, shift); break;
    // End and Home use huge steps and rely on MoveCaret to stop at the last or first cell.
    case Key::End: MoveCaret(134217727, 0, shift); break;
    case Key::Home: MoveCaret(-134217728, 0, shift); break;
    case Key::Left:
    case Key::Right: {
        int d = key == Key::Left ? -1 : 1;
        // Among digits the arrows move by digit. In the character column they move by byte if
        // byteOffsets is set, otherwise by cell; in the address column they do nothing.
        if (area == kAreaHex) MoveCaret(0, d, shift);
        else if (area == kAreaChar && byteOffsets) MoveCaret(0, d, shift);
        else if (area == kAreaChar) MoveCaret(d, 0, shift);
        break;
    }
    case Key::Up: MoveCaret(-cpr, 0, shift); break;
    case Key::Down: MoveCaret(cpr, 0, shift); break;
    }
}

const HexSpecial* HexEditModel::FindSpecialRange(int cell) const {
    // Ranges count bytes if byteOffsets is set, otherwise cells. A 4-byte cell 2 covers bytes 8 to
    // 11, so a range from 10 to 20 matches it. The first match in the list wins.
    const int64_t first = byteOffsets ? int64_t{cell} * bytesPerCell : cell;
    const int64_t last = byteOffsets ? first + bytesPerCell - 1 : cell;
    for (auto& s : specials)
        if (s.first <= last && s.last >= first) return &s;
    return nullptr;
}

std::string HexEditModel::HeaderLabel(int column) const {
    char buf[16];
    // The label is the column's byte offset within the row: column 3 of 4-byte cells is "C".
    if (byteOffsets) std::snprintf(buf, sizeof buf, "%X", unsigned(column) * unsigned(bytesPerCell));
    else std::snprintf(buf, sizeof buf, "%x", unsigned(column));
    return buf;
}

std::optional<HexByteChange> HexEditModel::OnCharInput(char32_t ch) {
    // Set before the checks, so a refused character counts as typed as well.
    typed = true;
    if (ch >= 256 || !buffer_ || readOnly || cellCount_ <= 0) return std::nullopt;
    if (placeholder) {
        const HexSpecial* s = FindSpecialRange(caret);
        if (s && s->protect) return std::nullopt;
    }
    anchor = selEnd = -1;
    valueError = false;
    if (area == kAreaHex && radix == 10) return TypeDecimal(ch);
    if (area == kAreaHex) {
        int digit;
        if (ch >= '0' && ch <= '9') digit = static_cast<int>(ch - '0');
        else if (ch >= 'a' && ch <= 'f') digit = static_cast<int>(ch - 'a' + 10);
        else if (ch >= 'A' && ch <= 'F') digit = static_cast<int>(ch - 'A' + 10);
        else return std::nullopt;
        // The first digit shown is the high half of the cell's last byte. In 4-byte cell 1, digit
        // 0 lands in byte 7 and digit 7 in byte 4.
        int index = (caret + 1) * bytesPerCell - nibble / 2 - 1;
        uint8_t& b = buffer_[index];
        // Replaces one half of the byte and keeps the other.
        b = (nibble % 2 == 0) ? static_cast<uint8_t>((b & 0x0F) | (digit << 4))
                              : static_cast<uint8_t>((b & 0xF0) | digit);
        HexByteChange change{index, b};
        MoveCaret(0, 1, false);
        return change;
    }
    if (area == kAreaChar && Printable(ch)) {
        // The grid's character column has a place per byte of a cell: the byte under the caret.
        const int index = caret * bytesPerCell + (byteOffsets ? std::clamp(nibble, 0, bytesPerCell - 1) : 0);
        buffer_[index] = static_cast<uint8_t>(ch);
        HexByteChange change{index, buffer_[index]};
        if (byteOffsets) MoveCaret(0, 1, false);
        else MoveCaret(1, 0, false);
        return change;
    }
    return std::nullopt;
}

// Replaces one decimal place of the cell's value and writes the whole cell back. A result that
// does not fit sets valueError and leaves the buffer as it was.
std::optional<HexByteChange> HexEditModel::TypeDecimal(char32_t ch) {
    const int digits = Digits();
    if (digits == 0) return std::nullopt;
    const int bits = 8 * bytesPerCell;
    const uint64_t mask = CellMask(bytesPerCell);
    const uint64_t signBit = uint64_t{1} << (bits - 1);
    uint64_t v = CellValue64(caret);
    const bool negative = signedDisplay && (v & signBit);
    uint64_t result = 0;
    // The first place of a signed cell is its sign and takes only plus or minus.
    if (signedDisplay && nibble == 0) {
        if (ch != '+' && ch != '-') {
            valueError = true;
            return std::nullopt;
        }
        if (negative == (ch == '+')) {
            // Zero and the lowest value have no counterpart of the other sign: one byte holds -128
            // but not +128.
            if (v == 0 || v == signBit) {
                valueError = true;
                return std::nullopt;
            }
            result = (~v + 1) & mask;
        } else {
            result = v;
        }
    } else {
        if (ch < '0' || ch > '9') return std::nullopt;
        const uint64_t typed = static_cast<uint64_t>(ch - '0');
        int power = digits - 1 - nibble;
        uint64_t scale = 1;
        for (int i = 0; i < power; ++i) scale *= 10;
        const uint64_t magnitude = negative ? ((~v + 1) & mask) : v;
        // Takes the old digit out and puts the new one in. With 123 in one byte, a 9 on the middle
        // place gives 123 - 20 + 90 = 193; with 199, a 2 on the first place gives 299, above 255,
        // and is refused.
        uint64_t next = magnitude - (magnitude / scale % 10) * scale + typed * scale;
        // In a negative 4-byte value a first digit above 2 gives the lowest value, -2147483648,
        // instead of an error.
        if (bytesPerCell == 4 && negative && power == 9 && typed > 2) next = signBit;
        // For one byte the limit is 255 unsigned, 127 positive and 128 as the size of a negative
        // value.
        const uint64_t limit = !signedDisplay ? mask : negative ? signBit : signBit - 1;
        if (next > limit) {
            valueError = true;
            return std::nullopt;
        }
        // Turns the magnitude back into two's complement. A negative value whose last nonzero
        // digit becomes 0 turns into plain zero and shows a plus.
        result = negative ? ((~next + 1) & mask) : next;
    }
    const int first = caret * bytesPerCell;
    for (int i = 0; i < bytesPerCell; ++i) buffer_[first + i] = static_cast<uint8_t>(result >> (8 * i));
    HexByteChange change{first, buffer_[first], bytesPerCell};
    MoveCaret(0, 1, false);
    return change;
}

uint32_t HexEditModel::CellValue(int cell) const { return static_cast<uint32_t>(CellValue64(cell)); }

// Reads from the highest byte down, so bytes 34 12 give 0x1234. Cells over eight bytes use their
// first eight. There is no range check: the caller passes a valid cell and a buffer must be set.
uint64_t HexEditModel::CellValue64(int cell) const {
    const uint8_t* p = buffer_ + static_cast<size_t>(cell) * static_cast<size_t>(bytesPerCell);
    uint64_t v = 0;
    for (int i = std::min(bytesPerCell, 8) - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

std::string HexEditModel::FormatCell(int cell, bool trailingBlank) const {
    char buf[32];
    const char* blank = trailingBlank ? " " : "";
    const uint64_t v = CellValue64(cell);
    if (radix != 10) {
        std::snprintf(buf, sizeof buf, "%0*llX%s", 2 * bytesPerCell, static_cast<unsigned long long>(v), blank);
        return buf;
    }
    const int width = bytesPerCell == 1 ? 3 : bytesPerCell == 2 ? 5 : bytesPerCell == 4 ? 10 : 0;
    if (width == 0) return {};
    if (!signedDisplay) {
        std::snprintf(buf, sizeof buf, "%0*llu%s", width, static_cast<unsigned long long>(v), blank);
        return buf;
    }
    const uint64_t mask = CellMask(bytesPerCell);
    const bool negative = v & (uint64_t{1} << (8 * bytesPerCell - 1));
    const uint64_t magnitude = negative ? ((~v + 1) & mask) : v;
    // The sign is written even for positive values, which keeps the width constant and the sign on
    // the place where TypeDecimal expects it. The byte 0x80 shows as -128.
    std::snprintf(buf, sizeof buf, "%c%0*llu%s", negative ? '-' : '+', width,
                  static_cast<unsigned long long>(magnitude), blank);
    return buf;
}

std::string HexEditModel::CellDigits(int cell) const {
    int digits = Digits();
    if (unavailable) return std::string(static_cast<size_t>(digits), '@');
    if (placeholder) {
        const HexSpecial* s = FindSpecialRange(cell);
        // Protected ranges are hidden, and so are cells of several bytes in any special range when
        // positions count cells.
        if (s && (s->protect || (!byteOffsets && bytesPerCell > 1))) {
            std::string out;
            for (int i = 0; i < digits; ++i) AppendUtf8(out, placeholder);
            return out;
        }
    }
    return FormatCell(cell, false);
}

std::string HexEditModel::CharText(int row) const {
    std::string out;
    int cpr = layout_.cellsPerRow;
    // The last row stops at the last cell and may be shorter than the others.
    for (int c = row * cpr; c < (row + 1) * cpr && c < cellCount_; ++c)
        for (int b = 0; b < bytesPerCell; ++b) {
            uint8_t v = buffer_[c * bytesPerCell + b];
            out += unavailable ? '@' : Printable(v) ? static_cast<char>(v) : '.';
        }
    return out;
}

std::string HexEditModel::AddressText(int row) const {
    char buf[40];
    // The grid names a row by the address of its first byte; the plain editor counts cells.
    const int64_t first = int64_t{row} * layout_.cellsPerRow * (byteOffsets ? bytesPerCell : 1) + addressBase;
    // The address is cut to 32 bits, and the digit count is a minimum width. Row 2 of sixteen
    // 4-byte cells at base 0 is 2 * 16 * 4 = 128, shown as "00000080:" with eight digits.
    std::snprintf(buf, sizeof buf, "%0*X:", std::clamp(addressDigits, 1, 16), static_cast<unsigned>(first));
    return buf;
}

std::string HexEditModel::CopyText() const {
    if (!HasSelection() || !buffer_) return {};
    int a = std::min(anchor, selEnd), b = std::min(std::max(anchor, selEnd), cellCount_ - 1);
    std::string out;
    int per = std::max(requestedCellsPerRow, 1);
    for (int c = a; c <= b; ++c) {
        // Lines break where the grid's rows do, not after a fixed count from the start: cells 14
        // to 17 at 16 per row give two lines of two cells.
        if (c != a && c % per == 0) {
            TrimSpaces(out);
            out += "\r\n";
        }
        out += FormatCell(c, true);
    }
    TrimSpaces(out);
    return out;
}

std::vector<uint8_t> HexEditModel::SelectedBytes() const {
    if (!HasSelection() || !buffer_) return {};
    int a = std::min(anchor, selEnd), b = std::min(std::max(anchor, selEnd), cellCount_ - 1);
    // The end is exclusive, hence the + 1: cells 1 to 2 of two bytes give bytes 2 to 5.
    return {buffer_ + a * bytesPerCell, buffer_ + (b + 1) * bytesPerCell};
}

std::vector<uint8_t> HexEditModel::Cut() {
    if (readOnly) return {};
    std::vector<uint8_t> bytes = SelectedBytes();
    if (bytes.empty()) return bytes;
    int a = std::min(anchor, selEnd);
    // The buffer has a fixed length, so cut cells are filled with zeros and nothing moves up. The
    // copy was taken before.
    std::fill(buffer_ + a * bytesPerCell, buffer_ + a * bytesPerCell + bytes.size(), 0);
    return bytes;
}

bool HexEditModel::Paste(const std::vector<uint8_t>& bytes) {
    if (readOnly || !buffer_ || bytes.empty()) return false;
    // Overwrites from the start of the caret's cell and drops what does not fit: in 16 bytes with
    // the caret on 4-byte cell 3, only 4 bytes are written. Caret and selection stay.
    int at = caret * bytesPerCell;
    int room = byteLength_ - at;
    if (room <= 0) return false;
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), static_cast<size_t>(room)), buffer_ + at);
    return true;
}

int HexEditModel::ComputeChecksum() const {
    // Sums the bytes at even and odd positions separately; each sum wraps at 16 bits, but their
    // total does not. A last unpaired byte is added at the end: 01 02 03 gives 1 + 2 + 3 = 6.
    uint16_t even = 0, odd = 0;
    int i = 0;
    for (; i + 1 < byteLength_; i += 2) {
        even = static_cast<uint16_t>(even + buffer_[i]);
        odd = static_cast<uint16_t>(odd + buffer_[i + 1]);
    }
    int sum = even + odd;
    if (byteLength_ % 2) sum += buffer_[byteLength_ - 1];
    return sum;
}

int HexEditModel::HitTest(int x, int y, int& cell, int& nib) const {
    const HexLayout& l = layout_;
    int W = charW, H = charH;
    int xs = x - l.textLeft + hOffset;
    int ys = std::clamp(y - l.textTop, 0, l.rows * H);
    int row = ys / H + firstRow;
    // Stays 0 for points in the address column or outside all columns, so the returned area tells
    // whether the cell was really hit.
    cell = 0;
    nib = 0;
    int result = kAreaNone;
    if (showAddress && xs > l.addressX && xs < l.addressX + l.addressWidth) {
        result = kAreaAddress;
    } else if (xs > l.hexX && xs < l.hexX + l.hexZone) {
        int c = (xs - l.hexX) / W;
        // With characters 8 wide and 1-byte hexadecimal cells, 44 pixels into the column is
        // character 5: 5 / 3 is cell 1 of the row, and the remainder of 2 is its blank.
        cell = c / Pitch() + row * l.cellsPerRow;
        // The separating space counts as the cell's last digit.
        nib = std::max(std::min(c % Pitch(), Digits() - 1), 0);
        result = kAreaHex;
    } else if (showChars && xs > l.charX && xs < l.charX + l.charWidth) {
        const int c = (xs - l.charX) / W;
        if (byteOffsets) {
            cell = c / bytesPerCell + row * l.cellsPerRow;
            nib = c % bytesPerCell;
        } else {
            cell = c + row * l.cellsPerRow;
        }
        result = kAreaChar;
    }
    // A click past the last cell goes to that cell's first digit.
    if (cell >= cellCount_) {
        cell = std::max(cellCount_ - 1, 0);
        nib = 0;
    }
    return result;
}

bool HexEditModel::EnsureVisible(int first, int last) {
    const HexLayout& l = layout_;
    int cpr = std::max(l.cellsPerRow, 1);
    int oldRow = firstRow, oldOff = hOffset;
    int pageCells = l.fullRows * cpr;
    int firstCell = firstRow * cpr;
    // If the first cell is above the view, or the range is larger than a page and runs past its
    // end, the first cell's row goes to the top.
    if (first < firstCell || (last >= firstCell + pageCells && last - first + 1 > pageCells)) {
        if (fullEditor) firstRow = std::clamp(first / cpr, 0, l.vMax);
    } else if (last >= firstCell + pageCells) {
        // Scrolls just far enough to make the last cell's row the bottom full one. With 16 per
        // row, 5 full rows and cell 100: (16 + 100 - 80) / 16 = 2, so rows 2 to 6 show, and the
        // cell is in row 6.
        firstRow = std::clamp((cpr + last - pageCells) / cpr, 0, l.vMax);
    }
    int start = l.hexX + (first % cpr) * Pitch() * charW - hOffset;
    int end = l.hexX + (last % cpr) * Pitch() * charW + Digits() * charW - hOffset;
    // Scrolls sideways only if the span from first to last cell fits; a wider one would just push
    // one end out to show the other.
    if (end - start <= l.textWidth) {
        if (start < 0) hOffset = std::clamp(hOffset + start, 0, l.hMax);
        else if (end >= l.textWidth) hOffset = std::clamp(hOffset + end - l.textWidth, 0, l.hMax);
    }
    return oldRow != firstRow || oldOff != hOffset;
}

bool HexEditModel::CaretRect(int& x, int& y, int& w, int& h) const {
    const HexLayout& l = layout_;
    int cpr = l.cellsPerRow;
    if (!buffer_ || cellCount_ <= 0) return false;
    // A partly visible last row counts as visible.
    if (caret < firstRow * cpr || caret >= (firstRow + l.rows) * cpr) return false;
    int col = caret % cpr;
    int pageRow = caret / cpr - firstRow;
    if (area == kAreaHex) x = l.textLeft + l.hexX - hOffset + charW * (col * Pitch() + nibble);
    else if (area == kAreaChar && byteOffsets)
        x = l.textLeft + l.charX - hOffset + charW * (col * bytesPerCell + std::clamp(nibble, 0, bytesPerCell - 1));
    else if (area == kAreaChar) x = l.textLeft + l.charX - hOffset + col * charW;
    else return false;
    y = l.textTop + pageRow * charH + 1;
    w = charW;
    // In the cut-off last row the caret gets only the height that is left, so it does not reach
    // below the rows' area.
    h = (pageRow == l.rows - 1 ? l.lastRowHeight : charH) - 1;
    return true;
}

}  // namespace controls
