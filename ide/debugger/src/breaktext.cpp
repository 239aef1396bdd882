// The text forms of the break model and the resolution of a break into its hardware record.
#include <algorithm>
#include <cctype>

#include "debugger/breakmodel.h"
#include "debugger/debuginfo.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "shelllib/valuehelpers.h"

namespace debugger {

namespace {

int IsBinaryDigit(int c) { return c == '0' || c == '1'; }

// Empty text never counts as a number, so a caller that accepts an empty digit part has to test
// for it separately. Bases other than 2 and 10 use the hexadecimal character set.
bool IsDigits(std::string_view s, int base) {
    if (s.empty()) return false;
    return shell::AllCharsMatch(s, base == 2 ? IsBinaryDigit : base == 10 ? shell::IsDecimalDigit : shell::IsHexDigit);
}

// Text made of zeros alone comes back empty, which DigitsValue reads as 0. A caller that measures
// the result therefore limits the significant digits, not the typed ones.
std::string_view DropLeadingZeros(std::string_view s) {
    while (!s.empty() && s.front() == '0') s.remove_prefix(1);
    return s;
}

// Reading stops at the first character that is no digit in the base, so "1fh" in base 16 gives
// 0x1f: the "h" works out as 17 and ends the loop. There is no overflow check; the value wraps at
// 32 bits, so callers must bound the length or test the result.
uint32_t DigitsValue(std::string_view s, int base) {
    uint32_t v = 0;
    for (char c : s) {
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        if (d < 0 || d >= base) break;
        v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    }
    return v;
}

std::string ValueToBinaryText(uint32_t v) { return shell::ValueToBinaryText(static_cast<uint16_t>(v)); }

// Tokens separated by runs of "-", empty tokens skipped.
std::vector<std::string_view> SplitDash(std::string_view s) {
    // The views point into the caller's text and must not outlive it. In "10--20" the second dash
    // is found right where the search starts, so nothing is pushed for it and the result is "10"
    // and "20".
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at < s.size()) {
        size_t next = s.find('-', at);
        if (next == std::string_view::npos) next = s.size();
        if (next > at) out.push_back(s.substr(at, next - at));
        at = next + 1;
    }
    return out;
}

// Accepts 1 to 247 characters that start with a letter or underscore. A leading digit is refused,
// which is what keeps "0x1f" and "10h" out of the symbol branches of the location parser.
bool IsIdentifierText(std::string_view s) {
    if (s.empty() || s.size() >= 248) return false;
    if (!std::isalpha(static_cast<unsigned char>(s[0])) && s[0] != '_') return false;
    return shell::AllCharsMatch(s, shell::IsIdentifierChar);
}

// Gives the number of bits the low 16 bits of the value need: 5 (101b) gives 3 and 0 gives 0.
// Higher bits are cut off first.
int HighestBit(uint32_t v) {
    v &= 0xFFFF;
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// An address pattern: "0", "1" and at least one "x", at most 16 of them.
bool IsAddressPattern(std::string_view s) {
    return !s.empty() && s.size() <= 16 && s.find('x') != std::string_view::npos &&
           s.find_first_not_of("01x") == std::string_view::npos;
}

// Pattern characters from the last (bit 0) upwards: "1" sets the value bit, "x" clears the mask bit.
void ApplyPattern(std::string_view pattern, uint16_t& value, uint16_t& mask) {
    // Both outputs are only modified, so the caller must set them up first. With value 0 and mask
    // 0xFFFF the pattern "1x0" gives value 4 and mask 0xFFFD. Bits above a short pattern keep
    // their mask bit and so must still match 0.
    int bit = 0;
    for (auto it = pattern.rbegin(); it != pattern.rend() && bit < 16; ++it, ++bit) {
        if (*it == '1') value = static_cast<uint16_t>(value | 1u << bit);
        if (*it == 'x') mask = static_cast<uint16_t>(mask & ~(1u << bit));
    }
}

} // namespace

// ---- LOCATION -------------------------------------------------------------------------------

bool LOCATION::Parse(std::string_view input) {
    // The context file and the old type are copied before anything is parsed because Set, which
    // also runs on failure, replaces the contents of the location.
    std::string context = m_sContextFile;
    const uint16_t previousType = m_type;
    auto fail = [this] {
        Set(0, "", "", 0, -1);
        return false;
    };
    while (!input.empty() && (input.front() == ' ' || input.front() == '\t')) input.remove_prefix(1);
    // Everything after this works on lower-case text, so prefixes, suffixes and "x" need one
    // spelling only. File and symbol names taken from the input are stored in lower case too; the
    // context file keeps its own spelling.
    const std::string text = plat::ToLowerAscii(input);
    std::string_view t = text;
    auto lineForm = [&](const std::string& file, std::string_view rest, bool inContext) {
        std::vector<std::string_view> tok = SplitDash(rest);
        std::string_view head = rest.substr(0, rest.find('-'));
        // Plain decimal digits are a line number, with an optional last line after the dash:
        // ".10-20" in a context file becomes type 1 with the values 10 and 20. Without a second
        // token the end is -1, which means no range.
        if (!tok.empty() && IsDigits(tok[0], 10)) {
            int32_t n = static_cast<int32_t>(DigitsValue(tok[0], 10));
            // Line numbers start at 1. A number of 2^31 or more turns negative in the cast and is
            // refused by the same test.
            if (n <= 0 || file.empty()) return fail();
            int32_t m = tok.size() > 1 ? static_cast<int32_t>(ParseNumberText(tok[1])) : -1;
            Set(1, file, "", n, m);
            return true;
        }
        // A "0x" prefix marks a hexadecimal line in both forms. Otherwise, after an explicit file
        // the "h" must be the last character, while in the context form one anywhere in the head
        // is enough, since identifiers are taken out first there.
        bool hex = head.substr(0, 2) == "0x" || (inContext ? head.find('h') != std::string_view::npos
                                                           : (!head.empty() && head.back() == 'h'));
        if (inContext && IsIdentifierText(head) && !file.empty()) {
            Set(2, file, std::string(head), 0, -1);
            return true;
        }
        if (hex) {
            std::string_view digits = head.substr(0, 2) == "0x" ? head.substr(2) : head;
            int32_t v = static_cast<int32_t>(DigitsValue(digits, 16));
            if (v <= 0 || file.empty()) return fail();
            Set(1, file, "", v, -1);
            return true;
        }
        if (!inContext && IsIdentifierText(head)) {
            Set(2, file, std::string(head), 0, -1);
            return true;
        }
        return fail();
    };
    if (!t.empty() && t[0] == '.') return lineForm(context, t.substr(1), true);
    // The file part in front of "!." must have 1 to 259 characters.
    if (size_t bang = t.find("!."); bang != std::string_view::npos) {
        if (bang < 1 || bang > 259) return fail();
        return lineForm(std::string(t.substr(0, bang)), t.substr(bang + 2), false);
    }
    // A "0b" prefix reads the binary digits after it, as the number syntax of the lookups does.
    if (t.size() > 2 && t.substr(0, 2) == "0b" && IsDigits(t.substr(2), 2)) {
        // This form has to be handled before the suffix search below, which would find the "b" of
        // "0b101" at position 1 and take the "0" before it as the whole number. The limit of 16
        // digits applies after leading zeros are dropped, so padding is allowed.
        std::string_view digits = DropLeadingZeros(t.substr(2));
        if (digits.size() > 16) return fail();
        Set(5, "", "", shell::BinaryTextToValue(digits), -1);
        return true;
    }
    // Text with a "0x" prefix skips the suffix tests, because "b" is also a hexadecimal digit and
    // "0x1b" would otherwise be treated as binary. For the same reason "h" is looked for before
    // "b": "1bh" is hexadecimal.
    bool numeric = t.substr(0, 2) == "0x";
    if (!numeric) {
        if (size_t h = t.rfind('h'); h != std::string_view::npos) {
            if (h == 0) return fail();
            numeric = true;
        } else if (size_t b = t.rfind('b'); b != std::string_view::npos) {
            if (b == 0) return fail();
            std::string_view digits = t.substr(0, b);
            if (!IsDigits(digits, 2) && !digits.empty()) return fail();
            digits = DropLeadingZeros(digits);
            if (digits.size() > 16) return fail();
            Set(5, "", "", shell::BinaryTextToValue(digits), -1);
            return true;
        }
    }
    std::vector<std::string_view> tok = SplitDash(t);
    if (tok.empty()) return fail();
    // The type held before the call stays in force when the text matches none of the tests below.
    uint16_t form = previousType;
    // Hexadecimal is tested before the pattern because "0x11" consists of pattern characters as
    // well. "0x1x" fails the digit test and becomes a pattern in which bits 2 and 0 may be
    // anything.
    if (IsDigits(tok[0], 10))
        form = 6;
    else if ((tok[0].substr(0, 2) == "0x" && IsDigits(tok[0].substr(2), 16)) ||
             (tok[0].size() > 1 && tok[0].back() == 'h' && IsDigits(tok[0].substr(0, tok[0].size() - 1), 16)))
        form = 4;
    else if (IsAddressPattern(t))
        // "x" marks a bit that may be anything: the dialogs fill an empty location with such a
        // pattern, which must match every address, whatever the location held before.
        form = 3;
    // The first token is kept as text for the sake of type 3, whose pattern is used later by
    // Format, GetBitCount and GetAddress. A pattern contains no dash, so its first token is the
    // whole text.
    Set(form, std::string(tok[0]), "", static_cast<int32_t>(ParseNumberText(tok[0])),
        tok.size() > 1 ? static_cast<int32_t>(ParseNumberText(tok[1])) : -1);
    return true;
}

// Lines are written in decimal whatever notation was typed, so "f!.1ah" comes back as "f!.26". A
// location of type 0 gives empty text.
std::string LOCATION::Format() const {
    switch (m_type) {
    case 1:
        return m_wValue2 == -1 ? plat::StrPrintf("%s!.%d", m_sString1.c_str(), m_wValue)
                               : plat::StrPrintf("%s!.%d-%d", m_sString1.c_str(), m_wValue, m_wValue2);
    case 2: return plat::StrPrintf("%s!.%s", m_sString1.c_str(), m_sString2.c_str());
    case 3: return m_sString1;
    case 4: return plat::StrPrintf("%xh", static_cast<unsigned>(m_wValue));
    case 5: return ValueToBinaryText(static_cast<uint32_t>(m_wValue)) + "b";
    case 6: return m_wValue2 == -1 ? plat::StrPrintf("%d", m_wValue) : plat::StrPrintf("%d-%d", m_wValue, m_wValue2);
    default: return std::string();
    }
}

// Patterns count every character, leading zeros included, while numbers count only the bits up to
// the highest one set. The result is -1 for types that have no bits of their own: nothing set, a
// line or a symbol.
int LOCATION::GetBitCount() const {
    if (m_type == 3) return static_cast<int>(m_sString1.size());
    if (m_type >= 4 && m_type <= 6) return HighestBit(static_cast<uint32_t>(m_wValue));
    return -1;
}

bool LOCATION::GetAddress(const CDebugInfo* info, bool code, uint16_t& address, uint16_t& mask,
                          uint16_t* rangeEnd) const {
    // Full comparison is the default; only an unset location and the "x" bits of a pattern relax
    // it. The outputs may already be changed when the method returns false, so callers must not
    // use them then.
    mask = 0xFFFF;
    switch (m_type) {
    case 0:
        address = 0;
        mask = 0;
        return false;
    case 1: {
        if (!info || m_wValue <= 0) return false;
        const uint32_t kind = code ? 1 : 0;
        if (!info->GetLineAddress(m_sString1, static_cast<uint32_t>(m_wValue - 1), kind, address)) return false;
        if (rangeEnd) {
            *rangeEnd = address;
            // The end starts out equal to the start, which makes a single line a range of one
            // address. If an end line was given but has no address, the whole resolution fails
            // instead of falling back to the single line.
            if (m_wValue2 != -1 &&
                (m_wValue2 <= 0 || !info->GetLineAddress(m_sString1, static_cast<uint32_t>(m_wValue2 - 1), kind, *rangeEnd)))
                return false;
        }
        return true;
    }
    case 2: {
        if (!info) return false;
        int file = info->FindFile(m_sString1);
        uint16_t type = 0;
        if (file < 0 || !info->FindSymbol(file, m_sString2, code ? 1 : 0, address, type)) return false;
        if (rangeEnd) *rangeEnd = address;
        return true;
    }
    case 3:
        address = 0;
        ApplyPattern(m_sString1, address, mask);
        if (rangeEnd) *rangeEnd = address;
        return true;
    case 4:
    case 5:
    case 6:
        // Numeric locations keep only their low 16 bits. Without a second value the range ends
        // where it starts.
        address = static_cast<uint16_t>(m_wValue);
        if (rangeEnd) *rangeEnd = m_wValue2 == -1 ? address : static_cast<uint16_t>(m_wValue2);
        return true;
    default: return false;
    }
}

// ---- QFORM ----------------------------------------------------------------------------------

bool QFORM::Parse(std::string_view input) {
    auto fail = [this] {
        m_type = 0;
        m_wValue = 0;
        m_xValue.clear();
        return false;
    };
    while (!input.empty() && (input.front() == ' ' || input.front() == '\t')) input.remove_prefix(1);
    // Blanks are skipped only at the front; one inside or after the value refuses the text.
    if (input.empty() || input.find_first_of(" \t\n") != std::string_view::npos) return fail();
    const std::string text = plat::ToLowerAscii(input);
    std::string_view t = text;
    // The value is cut to 16 bits here, so each branch limits its digits or its value before
    // calling this.
    auto set = [this](uint16_t type, uint32_t value, std::string pattern = {}) {
        m_type = type;
        m_wValue = static_cast<uint16_t>(value);
        m_xValue = std::move(pattern);
        return true;
    };
    // "h" is searched for before "b" because "b" is a hexadecimal digit: "1bh" must give 0x1b.
    // Four significant digits fit the 16-bit value exactly.
    if (size_t h = t.rfind('h'); h != std::string_view::npos) {
        if (h == 0) return fail();
        std::string_view d = t.substr(0, h);
        if (!IsDigits(d, 16)) return fail();
        d = DropLeadingZeros(d);
        if (d.size() > 4) return fail();
        return set(2, DigitsValue(d, 16));
    }
    if (t.substr(0, 2) == "0x") {
        std::string_view d = t.substr(2);
        // The empty digit part is let through, so a bare "0x" reads as hexadecimal 0 and not as a
        // two-character pattern.
        if ((!d.empty() && !IsDigits(d, 16)) || d.size() > 4) return fail();
        return set(2, DigitsValue(d, 16));
    }
    if (t.size() > 2 && t.substr(0, 2) == "0b" && IsDigits(t.substr(2), 2)) {
        // As for locations, the prefix has to be recognised before the suffix search, which would
        // stop at the "b" of "0b".
        std::string_view d = DropLeadingZeros(t.substr(2));
        if (d.size() > 16) return fail();
        return set(3, shell::BinaryTextToValue(d));
    }
    if (size_t b = t.rfind('b'); b != std::string_view::npos) {
        if (b == 0) return fail();
        std::string_view d = t.substr(0, b);
        if (!IsDigits(d, 2)) return fail();
        d = DropLeadingZeros(d);
        if (d.size() > 16) return fail();
        return set(3, shell::BinaryTextToValue(d));
    }
    if (t.find('x') != std::string_view::npos) {
        if (t.find_first_not_of("01x") != std::string_view::npos) return fail();
        // Dropping the leading zeros loses nothing: GetValueMask starts from a mask for the full
        // width, so "00x1", stored as "x1", still requires the upper bits to be 0. It also lets
        // padded patterns pass the width check.
        std::string_view d = DropLeadingZeros(t);
        if (d.size() > 16) return fail();
        return set(1, 0, std::string(d));
    }
    // Leading zeros do not count toward the limit.
    if (!IsDigits(t, 10) || DropLeadingZeros(t).size() > 5) return fail();
    // With at most five significant digits the result cannot exceed 99999, so DigitsValue does not
    // wrap and the range test sees the real number.
    uint32_t v = DigitsValue(DropLeadingZeros(t), 10);
    if (v > 65535) return fail();
    return set(4, v);
}

std::string QFORM::Format() const {
    switch (m_type) {
    case 1: return m_xValue;
    case 2: return plat::StrPrintf("%xh", static_cast<unsigned>(m_wValue));
    case 3: return ValueToBinaryText(m_wValue) + "b";
    case 4: return plat::StrPrintf("%d", static_cast<int>(m_wValue));
    default: return std::string();
    }
}

int QFORM::GetBitCount() const {
    if (m_type == 1) return static_cast<int>(m_xValue.size());
    if (m_type >= 2 && m_type <= 4) return HighestBit(m_wValue);
    return -1;
}

bool QFORM::GetValueMask(int width, uint16_t& value, uint16_t& mask) const {
    // Values that need more bits than the field has are refused, not cut: 256 needs 9 bits and
    // fails for width 8. An unset value has the bit count -1 and passes.
    if (width < 1 || width > 16 || GetBitCount() > width) return false;
    // Compares the low bits of the field only; width 8 gives 0xFFFF >> 8 = 0xFF.
    mask = static_cast<uint16_t>(0xFFFFu >> (16 - width));
    switch (m_type) {
    // An unset value clears the mask, so no bit is compared and everything matches.
    case 0:
        value = 0;
        mask = 0;
        return true;
    case 1:
        value = 0;
        ApplyPattern(m_xValue, value, mask);
        return true;
    case 2:
    case 3:
    case 4: value = m_wValue; return true;
    default: return false;
    }
}

// ---- CSymbolicBreak -------------------------------------------------------------------------

std::string CSymbolicBreak::Format() const {
    // Writes the form that ParseText reads, for example "+ {D/RW,100h,5h,}" for an enabled data
    // break on read and write with no external condition. Unset members leave their field empty,
    // but the commas stay, since the fields are told apart by position.
    std::string out = m_bEnable ? "+ {" : "- {";
    if (m_space == 0) {
        out += 'C';
    } else {
        out += "D/";
        if (m_bRead) out += 'R';
        if (m_bWrite) out += 'W';
    }
    out += ',';
    out += m_location.Format();
    out += ',';
    out += m_content.Format();
    out += ',';
    out += m_external.Format();
    out += '}';
    return out;
}

bool CSymbolicBreak::ParseText(std::string_view text) {
    if (text.empty() || (text[0] != '+' && text[0] != '-')) return false;
    // Members are filled while the text is still being checked, so a failed call can leave the
    // object partly changed. LoadStrings throws such an object away.
    m_bEnable = text[0] == '+' ? 1 : 0;
    size_t brace = text.find('{');
    if (brace == std::string_view::npos) return false;
    size_t at = brace + 1;
    std::string fields[4];
    for (std::string& field : fields) {
        // A field ends at the next comma or, when no comma is left, at the closing brace. With
        // fewer than four fields the brace is used up early and the next search finds no end,
        // which refuses the text.
        size_t end = text.find(',', at);
        if (end == std::string_view::npos) end = text.find('}', at);
        if (end == std::string_view::npos || end - at > 255) return false;
        field.assign(text.substr(at, end - at));
        at = end + 1;
    }
    if (plat::IEquals(fields[0], "C")) {
        m_space = 0;
        m_bRead = m_bWrite = 0;
    } else if (fields[0] == "D/R" || fields[0] == "D/W" || fields[0] == "D/RW") {
        m_space = 1;
        m_bRead = fields[0].find('R') != std::string::npos ? 1 : 0;
        m_bWrite = fields[0].find('W') != std::string::npos ? 1 : 0;
    } else {
        return false;
    }
    // The location is mandatory; empty text fails in its Parse. Content and external value may be
    // empty: their Parse returns false as well but leaves type 0, which matches everything, so
    // only a failure on non-empty text counts.
    if (!m_location.Parse(fields[1])) return false;
    if (!m_content.Parse(fields[2]) && !fields[2].empty()) return false;
    if (!m_external.Parse(fields[3]) && !fields[3].empty()) return false;
    return true;
}

int CSymbolicBreak::GetTypeCode() const {
    if (m_space == 0) return 0;
    // Read gives 1, write 2 and both 3; space 2 adds 3 to that, so a read and write break there
    // gives 6.
    int access = m_bRead && m_bWrite ? 3 : m_bRead ? 1 : 2;
    return m_space == 2 ? access + 3 : access;
}

bool CSymbolicBreak::ToHardware(const CDebugInfo* info, int connectionKind, BreakHardwareRecord& out) const {
    uint16_t address = 0, mask = 0, end = 0, cv = 0, cm = 0, ev = 0, em = 0;
    if (!m_location.GetAddress(info, m_space == 0, address, mask, &end)) return false;
    // Content is limited to 8 bits and the external value to 4. Both are checked for every
    // connection kind, even though kind 5 does not put the external value in the record.
    if (!m_content.GetValueMask(8, cv, cm) || !m_external.GetValueMask(4, ev, em)) return false;
    // Exchanges the lowest and the highest four bits and keeps the middle ones. An external value
    // of 0x0005 becomes 0x5000, so its bits end up in the upper half of byte 8 and those of its
    // mask in the upper half of byte 9.
    auto swapNibbles = [](uint16_t w) {
        return static_cast<uint16_t>((w & 0x0FF0) | (w >> 12) | (w << 12));
    };
    ev = swapNibbles(ev);
    em = swapNibbles(em);
    const bool ocd = connectionKind == 5;
    // Connection kind 5 gets the last address of a range in the bytes that hold the address mask
    // for the other kinds.
    uint16_t second = ocd ? end : mask;
    // Address and second word are interleaved byte by byte, low bytes first: address 0x1234 with
    // mask 0xFFFF starts the record with 34 FF 12 FF. Content value and mask follow.
    out = {static_cast<uint8_t>(address), static_cast<uint8_t>(second), static_cast<uint8_t>(address >> 8),
           static_cast<uint8_t>(second >> 8), static_cast<uint8_t>(cv), static_cast<uint8_t>(cm), 0, 0, 0, 0};
    if (ocd) {
        // Kind 5 repeats the content here in place of the external condition. Bytes 8 and 9 come
        // out as 0 because the content was limited to 8 bits.
        out[6] = static_cast<uint8_t>(cv);
        out[7] = static_cast<uint8_t>(cm);
        out[8] = static_cast<uint8_t>(cv >> 8);
        out[9] = static_cast<uint8_t>(cm >> 8);
    } else {
        out[6] = static_cast<uint8_t>(ev);
        out[7] = static_cast<uint8_t>(em);
        out[8] = static_cast<uint8_t>(ev >> 8);
        out[9] = static_cast<uint8_t>(em >> 8);
    }
    return true;
}

// ---- CBreakpoint ----------------------------------------------------------------------------

void CBreakpoint::SaveStrings(std::vector<std::string>& out) const {
    out.clear();
    for (const auto& b : m_list) out.push_back(b->Format());
}

bool CBreakpoint::LoadStrings(const std::vector<std::string>& texts) {
    // Loading is all or nothing. The old breaks are deleted first, and one text that cannot be
    // parsed empties the list again, so a failed load does not bring the former breaks back.
    DeleteAll();
    for (const std::string& t : texts) {
        auto b = std::make_unique<CSymbolicBreak>();
        if (!b->ParseText(t)) {
            DeleteAll();
            return false;
        }
        m_list.push_back(std::move(b));
    }
    return true;
}

} // namespace debugger
