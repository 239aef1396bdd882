/*
 * Holds the state and decisions of the dialogs for choosing a chip, entering an identification
 * code or password and setting the writer display, and builds the user-data preview text. The chip
 * and code dialogs follow one pattern: Start fills the public fields, the event methods change
 * them, and Ok checks the input and reports the outcome. The preview functions keep no state and
 * compute their text from the settings passed in.
 */
#include "burnstation/icdialogs.h"

#include <algorithm>

#include "burnstation/app.h"
#include "burnstation/uiservices.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace burnstation {

// ---- IC selection ----

CIcSelectDlg::CIcSelectDlg(CProgrammerApp& app, std::vector<Ic> table, std::string* recentText, bool showAll)
    : app_(app), table_(std::move(table)), recentText_(recentText), showAll_(showAll) {}

void CIcSelectDlg::Start() {
    all.clear();
    recent.clear();
    for (const Ic& ic : table_) {
        // Bit 2 hides a chip in every case; bits 0 and 1 set together hide it unless the dialog
        // was opened to show all.
        if (ic.flags & 4) continue;
        if (!showAll_ && (ic.flags & 3) == 3) continue;
        all.push_back(ic.name);
    }
    allSelection = all.empty() ? -1 : 0;
    const std::string text = recentText_ ? *recentText_ : std::string();
    size_t at = 0;
    // Splits at commas and drops empty pieces, so "A,,B," gives A and B. The position may equal
    // the length after a trailing comma, which yields one last empty piece.
    while (at <= text.size() && !text.empty()) {
        const size_t comma = text.find(',', at);
        const std::string name = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (!name.empty() && !plat::IEquals(name, "VOICE")) recent.push_back(name);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    recentSelection = recent.empty() ? -1 : 0;
    const bool any = !text.empty();
    recentEnabled = clearEnabled = any;
    mode = any ? kRecent : kAll;
}

// A switch to the recent list is ignored once that list has been disabled.
void CIcSelectDlg::SetMode(Mode m) {
    if (m == kRecent && !recentEnabled) return;
    mode = m;
}

void CIcSelectDlg::Clear() {
    if (recentSelection < 0 || size_t(recentSelection) >= recent.size()) return;
    recent.erase(recent.begin() + recentSelection);
    if (recent.empty()) {
        ClearAll();
        return;
    }
    recentSelection = 0;
}

// Changes just the dialog's own list; the caller's stored text is rewritten only by Ok when a chip
// is chosen.
void CIcSelectDlg::ClearAll() {
    recent.clear();
    recentSelection = -1;
    recentEnabled = clearEnabled = false;
    mode = kAll;
}

CIcSelectDlg::Result CIcSelectDlg::Ok() {
    const std::vector<std::string>& list = mode == kRecent ? recent : all;
    const int sel = mode == kRecent ? recentSelection : allSelection;
    const std::string name = sel >= 0 && size_t(sel) < list.size() ? list[size_t(sel)] : std::string();
    if (name.empty()) return kCancelled;
    // Recent names come from saved text and may be missing from the table, whereas the full list
    // is built from it. The check covers the whole table, so a recent chip that the list hides can
    // still be chosen.
    if (mode == kRecent &&
        std::none_of(table_.begin(), table_.end(), [&](const Ic& ic) { return ic.name == name; })) {
        app_.ShowMessageById(101, app_.TranslateText("Error"), true);
        return kStay;
    }
    // The chosen name moves to the front without being duplicated: choosing B from "A,B,C" stores
    // "B,A,C".
    std::vector<std::string> next{name};
    for (const std::string& r : recent)
        if (r != name) next.push_back(r);
    recent = next;
    std::string joined;
    for (const std::string& r : recent) joined += (joined.empty() ? "" : ",") + r;
    if (recentText_) *recentText_ = joined;
    chosen = name;
    return kChosen;
}

// ---- identification code ----

void CIdCodeDlg::Start() {
    passwordBoxesShown = passwordAllowed;
    // Where passwords are allowed, the dialog keeps an existing entry only for an identification
    // code; any other kind starts blank and switched off.
    if (passwordAllowed && kind != kIdCode) {
        code.clear();
        enabled = false;
    }
    SetControls();
    // With a countdown running, OK stays disabled and shows the seconds left until Tick brings it
    // to zero.
    okEnabled = countdown <= 0;
    okText = countdown > 0 ? plat::StrPrintf("%ds", countdown) : app_.TranslateText("OK");
}

// Derives the boxes and the edit state from enabled and kind, so both must be set before the call.
// The code is shown in clear unless a password kind offers the "show password" box, which then
// starts unticked.
void CIdCodeDlg::SetControls() {
    checked[0] = checked[1] = checked[2] = false;
    if (enabled) {
        checked[kind == kPasswordDisable ? 2 : kind == kPasswordEnable ? 1 : 0] = true;
        showPasswordShown = passwordBoxesShown && (kind == kPasswordEnable || kind == kPasswordDisable);
        showPassword = !showPasswordShown;
        codeEnabled = true;
    } else {
        code.clear();
        codeEnabled = false;
        showPasswordShown = false;
        showPassword = true;
    }
}

// The boxes exclude one another, and unticking the current one leaves kNone, which disables the
// entry. The typed code is dropped on each click, as the kinds have different length rules.
void CIdCodeDlg::ClickBox(int index, bool on) {
    if (index < 0 || index > 2 || (index > 0 && !passwordBoxesShown)) return;
    checked[0] = checked[1] = checked[2] = false;
    checked[index] = on;
    kind = checked[2] ? kPasswordDisable : checked[1] ? kPasswordEnable : checked[0] ? kIdCode : kNone;
    enabled = kind != kNone;
    code.clear();
    SetControls();
}

// Backspace always passes. Other input must be printable ASCII without the space, and length
// counts the characters already there, so a fourth is refused.
bool CIdCodeDlg::Accepts(char32_t ch, size_t length) {
    if (ch == 8) return true;
    return ch >= U'!' && ch <= U'~' && length < 3;
}

// Returns true while the countdown still runs. A call that finds 1 brings it to 0, enables OK and
// returns false.
bool CIdCodeDlg::Tick() {
    if (countdown > 0) --countdown;
    if (countdown > 0) {
        okText = plat::StrPrintf("%ds", countdown);
        return true;
    }
    okText = app_.TranslateText("OK");
    okEnabled = true;
    return false;
}

// An identification code needs at least one character, a password exactly three; with no box
// ticked there is nothing to check.
bool CIdCodeDlg::Ok() {
    if (checked[0] && code.empty()) {
        plat::MessageBox(app_.TranslateText("Recognition code function must contain 1 to 3 characters"), "", plat::MB_OK);
        return false;
    }
    if ((checked[1] || checked[2]) && code.size() != 3) {
        plat::MessageBox(app_.TranslateText("Password function must contain 3 characters"), "", plat::MB_OK);
        return false;
    }
    return true;
}

// ---- writer display ----

WriterDisplayChoices WriterDisplayChoices::FromFlags(uint8_t flags, const std::string& name) {
    WriterDisplayChoices c;
    c.logo = flags & 0x02;
    c.smartLine = flags & 0x04;
    c.checksum = flags & 0x08;
    c.verifyCode = flags & 0x10;
    c.productName = name.substr(0, 15);
    return c;
}

// Writes back the four bits FromFlags reads. Other bits are lost on the way, so FFH comes back as
// 1EH.
uint8_t WriterDisplayChoices::Flags() const {
    return uint8_t((logo ? 0x02 : 0) | (smartLine ? 0x04 : 0) | (checksum ? 0x08 : 0) | (verifyCode ? 0x10 : 0));
}

// ---- user-data preview ----

namespace {

bool WordPacking(uint8_t packing) { return packing == kPackBinaryWord || packing == kPackBcdWord; }
bool BcdPacking(uint8_t packing) { return packing == kPackBcdByte || packing == kPackBcdWord; }

// Packs one decimal digit into four bits, so 1234 becomes 1234H. Eight digits fit, and those above
// them are dropped: 4294967295 becomes 94967295H.
uint32_t ToBcd(uint32_t v) {
    uint32_t out = 0;
    for (int digit = 0; digit < 8 && v; ++digit, v /= 10) out |= (v % 10) << (4 * digit);
    return out;
}

std::string Ordinal(uint32_t n) {
    switch (n) {
    case 1: return "1st IC:";
    case 2: return "2nd IC:";
    case 3: return "3rd IC:";
    default: return plat::StrPrintf("%uth IC:", n);
    }
}

}  // namespace

// n counts chips from 1. Stored values are taken from the field's list, kUdPlusOne computes its
// value, and other types give 0; BCD packing is applied last.
uint32_t UserDataPreviewValue(const UserDataSettings& s, size_t field, uint32_t n) {
    const auto& d = s.descriptors[field];
    // The descriptor gives the width in bits: 16 means 2 bytes. Widths below 8 still count as one
    // byte and widths above 32 as four.
    const size_t bytes = std::clamp<size_t>(d[5] / 8, 1, 4);
    uint32_t v = 0;
    if (d[0] == kUdPreload || d[0] == kUdExpression) {
        const std::vector<uint8_t>& values = s.values[field];
        const size_t at = size_t(n - 1) * bytes;
        // Values lie one after another with the low byte first; with 2 bytes each, chip 3 starts
        // at byte 4. A chip beyond the end of the list keeps the value 0.
        if (n >= 1 && at + bytes <= values.size())
            for (size_t b = 0; b < bytes; ++b) v |= uint32_t(values[at + b]) << (8 * b);
    } else if (d[0] == kUdPlusOne) {
        // The first chip already gets the start value plus one: a start of 100 gives 101.
        v = uint32_t(d[8] | d[9] << 8 | d[10] << 16 | uint32_t(d[11]) << 24) + n;
    }
    return BcdPacking(d[7]) ? ToBcd(v) : v;
}

std::string UserDataPreviewText(const UserDataSettings& s) {
    uint32_t last = 0;
    bool counted = false;
    for (size_t i = 0; i < kUserDataFields; ++i) {
        const auto& d = s.descriptors[i];
        if (d[0] == kUdPreload || d[0] == kUdExpression) {
            counted = true;
            // The listing runs to the largest count among the stored-value fields, so a shorter
            // field shows zeros for the chips it no longer covers.
            last = std::max<uint32_t>(last, uint32_t(d[8] | d[9] << 8));
        }
    }
    // Without such a field there is no natural end, so 1000 chips are listed and a line of dots
    // follows.
    if (!counted) last = 1000;
    std::string out;
    for (uint32_t n = 1; n <= last; ++n) {
        out += Ordinal(n) + "\r\n";
        out += "On Program ROM\r\n";
        for (size_t i = 0; i < kUserDataFields; ++i) {
            const auto& d = s.descriptors[i];
            if (!d[0]) continue;
            const size_t bytes = std::clamp<size_t>(d[5] / 8, 1, 4);
            const bool word = WordPacking(d[7]);
            // An odd byte count rounds up to whole words: 3 bytes make two words, the second with
            // a zero high byte.
            const size_t units = word ? (bytes + 1) / 2 : bytes;
            const uint32_t v = UserDataPreviewValue(s, i, n);
            const uint32_t offset = uint32_t(d[2] | d[3] << 8 | d[4] << 16);
            // The address advances by one per unit, low unit first. With word packing, 12345678H
            // at offset 10H prints 0010H:5678H and then 0011H:1234H.
            for (size_t u = 0; u < units; ++u) {
                const uint32_t unit = word ? (v >> (16 * u)) & 0xFFFF : (v >> (8 * u)) & 0xFF;
                out += word ? plat::StrPrintf("%04XH:%04XH\r\n", unsigned(offset + u), unsigned(unit))
                            : plat::StrPrintf("%04XH:%02XH\r\n", unsigned(offset + u), unsigned(unit));
            }
        }
        out += "\r\n";
    }
    if (!counted) out += "......\r\n";
    return out;
}

}  // namespace burnstation
