/*
 * Turns option bytes into report text, hands that text out in one shared memory block, and writes
 * database text to an INI file. StartModule has to succeed first, because it alone allocates the
 * block that FillReport fills. ReportText walks a module's items and calls their value functions,
 * which can build on OnOff, Choice, Pins and Power; FillReport then copies the result.
 * CarrierField and CarrierText are two halves of one coding and must change together.
 */
#include "optpack/optpack.h"

#include <algorithm>
#include <cstring>

#include "platform/fs.h"
#include "platform/strings.h"

namespace optpack {

namespace {

// One block per module and process: allocated at load, freed at unload.
class ReportBlock {
public:
    ~ReportBlock() {
        if (h_) plat::GlobalFree(h_);
    }
    bool Allocate() {
        if (!h_) h_ = plat::GlobalAlloc(plat::GMEM_SHARE | plat::GHND, kReportBlockSize);
        return h_ != nullptr;
    }
    plat::HGLOBAL handle() const { return h_; }

private:
    plat::HGLOBAL h_ = nullptr;
};

ReportBlock& Block() {
    static ReportBlock block;
    return block;
}

} // namespace

std::string ReportText(std::span<const Item> items, Breaks breaks, const uint8_t* otp) {
    std::string out;
    bool first = true;
    for (const Item& it : items) {
        // This style puts breaks before labels, so the first item is skipped here and the last one
        // gets its break after the loop.
        if (breaks == Breaks::BetweenAndEnd && !first) out += "\r\n";
        if (it.blankLineBefore) out += "\r\n";
        out += it.label;
        if (it.value) out += it.value(otp);
        if (breaks == Breaks::AfterEach) out += "\r\n";
        first = false;
    }
    if (breaks == Breaks::BetweenAndEnd) out += "\r\n";
    return out;
}

bool StartModule() {
    return Block().Allocate();
}

plat::HGLOBAL FillReport(const std::string& text) {
    plat::HGLOBAL h = Block().handle();
    auto* p = static_cast<char*>(plat::GlobalLock(h));
    if (!p) return nullptr;
    size_t n = std::min(text.size(), kReportBlockSize - 1);
    std::memcpy(p, text.data(), n);
    // Clearing the rest ends the text with a null and removes what a longer earlier report left
    // behind.
    std::memset(p + n, 0, kReportBlockSize - n);
    plat::GlobalUnlock(h);
    return h;
}

int WriteIniFile(const char* path, std::string_view databaseText) {
    if (!path || !*path) return -1;
    // The cut counts bytes before line feeds grow to CR LF, so 2048 bytes with 40 line feeds make
    // a file of 2088.
    std::string_view head = databaseText.substr(0, kIniFileBytes);
    std::string out;
    out.reserve(head.size() + head.size() / 16);
    for (char c : head) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return plat::WriteFileAtomic(path, out) ? 1 : -1;
}

std::string OnOff(const uint8_t* otp, int byte, int bit, const char* set, const char* clear) {
    return Bit(otp, byte, bit) ? set : clear;
}

std::string Choice(const uint8_t* otp, int byte, int shift, int width,
                   std::initializer_list<const char*> texts) {
    size_t v = static_cast<size_t>(Bits(otp, byte, shift, width));
    if (v >= texts.size()) return "";
    const char* t = texts.begin()[v];
    return t ? t : "";
}

std::string Pins(const uint8_t* otp, std::initializer_list<PinRun> runs, const char* set, const char* clear) {
    std::string out;
    // Bits run from high to low, so 0x81 over bits 7 to 0 with "1" and "0" gives 10000001.
    for (const PinRun& r : runs)
        for (int b = r.high; b >= r.low; --b)
            out += Bit(otp, r.byte, b) ? set : clear;
    return out;
}

std::string Power(const char* base, int exponent) {
    return plat::StrPrintf("%s/2**%d", base, exponent);
}

int CarrierField(uint8_t maskByte) {
    // Bits 0 and 7 are ignored, so 0x23 counts as 0x22 and gives 8. Unlisted codes give 0, for
    // which CarrierText returns an empty text.
    switch (maskByte & 0x7E) {
    case 0x22:
        return 8;
    case 0x24:
        return 9;
    case 0x28:
        return 10;
    case 0x30:
        return 11;
    case 0x44:
        return 5;
    case 0x48:
        return 6;
    case 0x50:
        return 7;
    case 0x62:
        return 12;
    case 0x64:
        return 13;
    case 0x68:
        return 14;
    case 0x70:
        return 15;
    default:
        return 0;
    }
}

const char* CarrierText(int field) {
    static const char* const kTexts[] = {"1/2 duty T1/6", "1/2 duty T1/12", "1/2 duty T1/24", "1/2 duty T1/2",
                                         "1/2 duty T1/4", "1/2 duty T1/8",  "1/2 duty T1/16", "1/3 duty T1/3",
                                         "1/3 duty T1/6", "1/3 duty T1/12", "1/3 duty T1/24"};
    if (field < 5 || field > 15) return "";
    return kTexts[field - 5];
}

} // namespace optpack
