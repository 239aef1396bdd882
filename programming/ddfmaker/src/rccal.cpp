/*
 * Works out the RC data area entries used to trim an oscillator: program and calibration
 * positions, counts, tolerances, ready times and flags. A builder picks the oscillator option from
 * the option words, looks up a table row by the frequency option's key, turns the row's frequency
 * into a count and stores the results through RcWriter. buildHircData runs buildLircData on its
 * way. buildMircData has to come after buildHircData for the same image, because buildHircData
 * zeroes Driver_flag and can assign trimType outright, which would drop the bits buildMircData
 * adds.
 */
#include <algorithm>

#include "chipdata/drvtext.h"
#include "ddfmaker/app.h"
#include "ddfmaker/text.h"
#include "rcwriter.h"
#include "platform/text.h"

namespace ddfmaker {
namespace {

constexpr uint32_t kNoFrequencyOption = 255;

// Option words, their byte count and the rule that turns an option address into a word index.
struct Options {
    OptionWords words;
    uint32_t half;  // option byte count / 2
    // The word index of an address; -1 when it is not below half or beyond the words handed over.
    int64_t index(uint32_t address) const {
        // Masking with half - 1 wraps the address like a remainder when half is a power of two:
        // with 16 words, 0x8005 becomes 5. With half 0 the mask is all ones, and the i < half test
        // then rejects the address.
        uint32_t i = address & (half - 1);
        return i < half && i < words->size() ? int64_t(i) : -1;
    }
    uint16_t word(int64_t i) const { return (*words)[size_t(i)]; }
    // Whether word i ANDed with the mask is not 0; -1 when i is not one of the option words.
    int bit(uint32_t i, uint32_t mask) const {
        if (i >= half || i >= words->size()) return -1;
        return (word(i) & mask) != 0 ? 1 : 0;
    }
};

// Rounds the quotient up, so ceilDiv(7, 2) is 4 and a small tolerance does not vanish; a divisor
// of 0 gives 0.
uint64_t ceilDiv(uint64_t a, uint64_t b) { return b ? (a + b - 1) / b : 0; }

// A table row of eight items; the fifth and seventh end at ".".
std::array<uint32_t, 8> takeRow(std::string& table) {
    // Items in order: key, frequency, R tolerance, C tolerance, then offset.mask for R and
    // offset.mask for C, which is why items 4 and 6 end at the point.
    std::array<uint32_t, 8> v{};
    for (size_t i = 0; i < v.size(); ++i) v[i] = parseNumber(takeToken(table, i == 4 || i == 6 ? "." : ","));
    return v;
}

// The row whose key matches (16 bits), or the first row when first is set.
bool findRow(std::string table, uint32_t key, bool first, std::array<uint32_t, 8>* row) {
    // The table is a copy, so consuming it row by row leaves the caller's text alone. After a miss
    // *row holds the last row read, if there was one, so it means something only when the result
    // is true.
    table = plat::Trim(table);
    while (!table.empty()) {
        *row = takeRow(table);
        if (first || uint16_t((*row)[0]) == uint16_t(key)) return true;
    }
    return false;
}

bool listHolds(std::string list, uint32_t v) {
    while (!plat::Trim(list).empty())
        if (uint16_t(parseNumber(takeToken(list, ","))) == uint16_t(v)) return true;
    return false;
}

// X: the count the writer measures the oscillator with.
uint64_t countOf(uint64_t m, uint64_t k, uint64_t f, int trimArgument) {
    // f must not be 0 here; the callers turn such rows away first. With m 100 and f 4000000 this
    // gives 1200, and k plays no part.
    if (trimArgument == 1 || trimArgument == 3 || trimArgument == 5) return m * 48000000 / f;
    // Integer division makes k grow in whole steps: 6000000 leaves it alone, 8000000 doubles it.
    // With m 1, k 5 and f 8000000 the count is 10 * 8000000 / 1000000 = 80.
    if (f > 4000000) k = (f / 4000000) * k;
    return m == 1 ? ceilDiv(k * f, 1000000) : ceilDiv(k * m * 3000000, f);
}

// Counts of 0xC000 or more are divided by 4 (scale 1), or by 12 when a quarter is still too big.
int scaleOf(uint64_t x) { return x < 0xC000 ? 0 : x / 4 < 0xC000 ? 1 : 2; }
// A count and its tolerances must go through with the same scale, or they no longer fit each
// other. 200000 has scale 2, as its quarter 50000 is not below 49152, and becomes 16666.
uint64_t scaled(uint64_t v, int scale) { return scale == 0 ? v : v / (scale == 1 ? 4 : 12); }

// State 1 means the value is in MHz, 0 that it is in kHz: 8000000 gives 8.0 and 1, 32768 gives
// 32.768 and 0.
void reportFrequency(uint64_t f, float* value, int* state) {
    *state = f >= 1000000 ? 1 : 0;
    *value = f >= 1000000 ? float(f) / 1e6f : float(f) / 1e3f;
}

// The program and calibration fields of one oscillator part ("R_", "C_EXT_", "LR_", ...).
void writePart(const RcWriter& rc, const std::string& prefix, uint32_t offset, uint32_t mask, uint32_t trimAddress,
               uint32_t base) {
    uint32_t width = 0, position = 0;
    chipdata::MaskBitRun(mask, &width, &position);
    // With offset 0x105, trimAddress 0x8000 and base 0x40 the program address is 0x8105 and the
    // calibration address 0x45, as the latter takes just the low byte of the offset.
    rc.set(prefix + "ProgramAddr", offset + trimAddress);
    rc.set(prefix + "ProgramSize", width);
    rc.set(prefix + "CalibrationSize", width);
    rc.set(prefix + "ProgramShift", position);
    rc.set(prefix + "CalibrationShift", position);
    rc.set(prefix + "CalibrationAddr", base + (offset & 0xFF));
}

// The RC entries that name an oscillator's options.
struct OscillatorNames {
    const char *osc, *oscMask, *freq, *freqMask;
};

// What the option words choose: the oscillator option's value, whether it is one to trim, and the
// frequency option's key (none when its address is 255 after the word index rule).
struct Choice {
    int code = kSuccess;
    int64_t index = 0;
    uint32_t value = 0;
    bool needed = false;
    bool noFrequency = false;
    uint32_t key = 0;
};

Choice chooseOscillator(const Options& o, const RcWriter& rc, const OscillatorNames& n, const std::string& selectList) {
    Choice c;
    // An option byte count of 1 passes the callers' zero test but gives half 0, and ends here as
    // kTrimRcIncorrect.
    c.index = o.half ? o.index(rc.get(n.osc)) : -1;
    if (c.index < 0) {
        c.code = kTrimRcIncorrect;
        return c;
    }
    c.value = o.word(c.index) & rc.get(n.oscMask);
    c.needed = listHolds(selectList, c.value);
    if (!c.needed) return c;
    uint32_t frequency = rc.get(n.freq) & (o.half - 1);
    c.noFrequency = frequency == kNoFrequencyOption;
    if (!c.noFrequency) {
        int64_t j = o.index(frequency);
        if (j < 0) {
            c.code = kTrimRcIncorrect;
            return c;
        }
        c.key = o.word(j) & rc.get(n.freqMask);
    }
    return c;
}

bool isWideCountChip(const std::string& name) {
    for (const char* n : {"VA68Z001", "RE68V0012", "VA68R0016", "DA68R0017"})
        if (plat::IEquals(name, n)) return true;
    return false;
}

}  // namespace

// Entries written before a failing return stay written, but parameter 5 is set to 1 at the very
// end and so marks a run that got through. Without option words the call succeeds and changes
// nothing.
int DeviceImageApp::buildHircData(OptionWords words, uint16_t optionBytes, int trimArgument, int image) {
    if (!words || optionBytes == 0) return kSuccess;
    DeviceImageBuilder& b = builder;
    RcWriter rc{b, image};
    Options o{words, uint32_t(optionBytes) / 2};
    Choice c = chooseOscillator(o, rc, {"OSCAddr", "OSCMask", "RCFreqAddr", "RCFreqMask"}, b.getHolderText(4, image));
    if (c.code != kSuccess) return c.code;
    reports.hircTrimNeeded = c.needed ? 1 : 0;
    if (!c.needed) return kSuccess;
    uint32_t v = c.value, key = c.key;
    bool noFrequency = c.noFrequency;
    std::string device = b.getHolderText(3, 0);
    // c.needed was decided from the unchanged value; just the stored one is altered. For such a
    // device 0x0A has 0x08 under the mask 0x18 and is stored as 0.
    if (((plat::IEquals(device, "QX46R065") && c.index == 1) || (plat::IEquals(device, "QX46R066D") && c.index == 8)) &&
        (v & 0x18) == 0x08)
        v = 0;
    rc.set("OSCValue", v);
    rc.set("LOSCValue", v);
    // Has to be cleared before buildLircData, which replaces the entry; this method and
    // buildMircData later OR their own bits in.
    rc.set("Driver_flag", 0);
    if (!plat::Trim(b.getHolderText(7, image)).empty()) buildLircData(words, optionBytes, trimArgument, image);

    std::array<uint32_t, 8> row{}, high{};
    if (!findRow(b.getHolderText(5, image), key, noFrequency, &row)) return kIrcValueNotSupported;
    uint64_t f = row[1];
    // A frequency of 0 gives no count to trim to.
    if (f == 0) return kIrcValueNotSupported;
    uint32_t rTolerance = descriptionVersion == 0 ? toleranceAdjust[0] : row[2];
    bool extended = findRow(b.getHolderText(6, image), key, noFrequency, &high);
    uint32_t reTolerance = descriptionVersion == 0 ? toleranceAdjust[1] : high[2];

    rc.set("RCFreqValue", key);
    b.setNumericParam(14, int32_t(f), image);
    uint32_t a6 = b.getNumericParam(6, image), h = b.getNumericParam(7, image);
    writePart(rc, "R_", row[4], row[5], a6, h);
    if (row[7]) writePart(rc, "C_", row[6], row[7], a6, h);
    if (extended) {
        writePart(rc, "R_EXT_", high[4], high[5], a6, h);
        if (high[7]) writePart(rc, "C_EXT_", high[6], high[7], a6, h);
    }

    uint64_t x = countOf(b.getNumericParam(2, image), b.getNumericParam(3, image), f, trimArgument);
    uint32_t property = b.fieldValue("BodyPropertyFlag", image);
    // Tested on the unscaled count. 0x12000 is wide for the listed chips but not for others,
    // because its bit 15 is clear.
    bool wide = isWideCountChip(device) ? x >= 0x8000 : (x & 0x8000) != 0;
    property = wide ? (property | 0x02) : (property & ~0x02u);
    // Tolerances are thousandths of the count, those of the extended row hundred-thousandths,
    // rounded up: 5 with a count of 1200 gives 6. They must be taken before x is scaled, or they
    // would shrink twice.
    uint64_t rt = ceilDiv((rTolerance & 0xFFFF) * x, 1000), ct = ceilDiv((row[3] & 0xFFFF) * x, 1000);
    uint64_t ret = extended ? ceilDiv((reTolerance & 0xFFFF) * x, 100000) : 0;
    uint64_t cet = extended ? ceilDiv((high[3] & 0xFFFF) * x, 100000) : 0;
    int scale = scaleOf(x);
    x = scaled(x, scale);
    rt = scaled(rt, scale);
    ct = scaled(ct, scale);
    ret = scaled(ret, scale);
    cet = scaled(cet, scale);
    b.setFieldValue("BodyPropertyFlag", property & ~0x80u, image);
    rc.set("Driver_flag", rc.get("Driver_flag") | uint32_t(2 * scale));
    rc.set("R_Count", x);
    rc.set("C_Count", x);
    rc.set("R_Tolerance", rt);
    rc.set("C_Tolerance", ct);
    rc.set("R_EXT_Tolerance", ret);
    rc.set("C_EXT_Tolerance", cet);

    int trimVdd = o.bit(b.getNumericParam(12, image), b.getNumericParam(13, image));
    if (trimVdd < 0) return kTrimRcIncorrect;
    // Ready times 10 and 11 with the trim-VDD bit, else 8 and 9.
    uint32_t ready = b.getNumericParam(trimVdd ? 10 : 8, image), ready2 = b.getNumericParam(trimVdd ? 11 : 9, image);
    rc.set("FreqReadyTime", ready);
    rc.set("LFreqReadyTime", ready);
    rc.set("FreqReadyTime2", ready2);
    rc.set("LFreqReadyTime2", ready2);
    // buildLircData may have set LCalibrationFlag to 1, so it is read back and just bit 7 is
    // changed: 1 becomes 0x81 with the trim-VDD bit.
    uint32_t flag = rc.get("CalibrationFlag"), lflag = rc.get("LCalibrationFlag");
    flag = trimVdd ? (flag | 0x80) : (flag & ~0x80u);
    lflag = trimVdd ? (lflag | 0x80) : (lflag & ~0x80u);
    if (b.getNumericParam(44, image) == 22) flag = (flag & ~0xC0u) | 0x40;
    rc.set("CalibrationFlag", flag);
    rc.set("LCalibrationFlag", lflag);

    // When both low bits of trimType are set already, the result goes to the kHirc slot whatever
    // the frequency. Otherwise a frequency below 1 MHz is reported in the kLirc slot, over what
    // buildLircData put there.
    if (f >= 1000000) {
        if ((trimType & 3) != 3) trimType = 1;
        reportFrequency(f, &reports.value[kHirc], &reports.state[kHirc]);
    } else if ((trimType & 3) == 3) {
        reports.state[kHirc] = 0;
        reports.value[kHirc] = float(f) / 1e3f;
    } else {
        trimType = 2;
        reports.state[kLirc] = 0;
        reports.value[kLirc] = float(f) / 1e3f;
    }
    reports.message[0] = b.getNumericParam(24, image) == 15 || trimVdd ? 3 : 5;
    // A trim voltage already in the entry wins, and then LTrimRCVDD is left alone as well.
    if (rc.get("TrimRCVDD") == 0) {
        rc.set("TrimRCVDD", trimVdd ? 0x0300 : 0x0500);
        rc.set("LTrimRCVDD", trimVdd ? 0x0300 : 0x0500);
    }
    // For image 0 this makes rcBlock and dumpImages give out the RC entries.
    b.setNumericParam(5, 1, image);
    return kSuccess;
}

// Reads text 7, laid out as address.mask{rows},mode address,mode mask,divider flag, and fills the
// L entries from the first row that fits. buildHircData has made sure that words is not null and
// half is not 0.
int DeviceImageApp::buildLircData(OptionWords words, uint16_t optionBytes, int trimArgument, int image) {
    DeviceImageBuilder& b = builder;
    RcWriter rc{b, image};
    Options o{words, uint32_t(optionBytes) / 2};
    std::string rest = plat::Trim(b.getHolderText(7, image));
    uint32_t address = parseNumber(takeToken(rest, "."));
    uint32_t mask = parseNumber(takeToken(rest, "{"));
    // takeToken has used up the opening brace that takeBraced looks for, so it is put back.
    // Matching braces matter because a row can hold a braced divider item of its own.
    rest = "{" + rest;
    std::string table = takeBraced(rest);
    takeToken(rest, ",");
    rc.set("LIRCModeAddress", parseNumber(takeToken(rest, ",")) & 0xFFFF);
    rc.set("LIRCModeMask", parseNumber(takeToken(rest, ",")));
    rc.set("L_FreqDividerFlag", parseNumber(takeToken(rest, ",")) & 1);

    bool noFrequency = (address & (o.half - 1)) == kNoFrequencyOption;
    uint32_t key = 0;
    if (!noFrequency) {
        int64_t j = o.index(address);
        if (j < 0) return kTrimRcIncorrect;
        key = o.word(j) & mask;
    }
    // Rows: key, a tolerance, the divider item, F, LR offset "." mask, LC offset "." mask.
    table = plat::Trim(table);
    while (!table.empty()) {
        // The whole row is read before its key is compared, so that continue lands on the start of
        // the next row.
        uint32_t rowKey = parseNumber(takeToken(table, ","));
        uint32_t tolerance = parseNumber(takeToken(table, ","));
        DividerItem divider = takeDividerItem(table);
        uint64_t f = parseNumber(takeToken(table, ","));
        uint32_t lrOffset = parseNumber(takeToken(table, ".")), lrMask = parseNumber(takeToken(table, ","));
        uint32_t lcOffset = parseNumber(takeToken(table, ".")), lcMask = parseNumber(takeToken(table, ","));
        if (!noFrequency && uint16_t(rowKey) != uint16_t(key)) continue;
        if (f == 0) return kIrcValueNotSupported;
        rc.set("LRCFreqAddr", address);
        rc.set("LRCFreqMask", mask);
        rc.set("LRCFreqValue", key);
        if (divider.braced) rc.set("LIRCDividerSelectValue", divider.select);
        uint32_t a6 = b.getNumericParam(6, image), h = b.getNumericParam(7, image);
        writePart(rc, "LR_", lrOffset, lrMask, a6, h);
        if (lcMask) writePart(rc, "LC_", lcOffset, lcMask, a6, h);
        // The divider item's value takes the place of parameter 2 as m. The tolerance is in
        // ten-thousandths, so 100 with a count of 1200 gives 12.
        uint64_t x = countOf(divider.value, b.getNumericParam(3, image), f, trimArgument);
        uint64_t t = ceilDiv((tolerance & 0xFFFF) * x, 10000);
        int scale = scaleOf(x);
        x = scaled(x, scale);
        t = scaled(t, scale);
        // Bits 3 and 4 are cleared first, so that the scale of an earlier run does not linger.
        uint32_t flag2 = b.fieldValue("BodyPropertyFlag2", image) & ~0x18u;
        if (scale) flag2 |= scale == 1 ? 0x08 : 0x10;
        b.setFieldValue("BodyPropertyFlag2", flag2, image);
        if (scale) rc.set("Driver_flag", uint32_t(8 * scale));
        rc.set("LR_Count", x);
        rc.set("LR_Tolerance", t);
        if (lcMask) {
            rc.set("LC_Count", x);
            rc.set("LC_Tolerance", t);
        }
        rc.set("LCalibrationFlag", 1);
        reportFrequency(f, &reports.value[kLirc], &reports.state[kLirc]);
        return kSuccess;
    }
    return kIrcValueNotSupported;
}

int DeviceImageApp::buildMircData(OptionWords words, uint16_t optionBytes, int /*trimArgument*/, int image) {
    if (!words || optionBytes == 0) return kSuccess;
    DeviceImageBuilder& b = builder;
    RcWriter rc{b, image};
    Options o{words, uint32_t(optionBytes) / 2};
    Choice c = chooseOscillator(o, rc, {"MIRCOSCAddr", "MIRCOSCMask", "MIRCFreqAddr", "MIRCFreqMask"},
                                b.getHolderText(9, image));
    if (c.code != kSuccess) return c.code;
    reports.mircTrimPending = c.needed ? 1 : 0;
    if (!c.needed) return kSuccess;
    rc.set("MIRCOSCValue", c.value);
    uint32_t key = c.key;
    bool noFrequency = c.noFrequency;
    std::array<uint32_t, 8> row{};
    if (!findRow(b.getHolderText(10, image), key, noFrequency, &row)) return kIrcValueNotSupported;
    uint64_t f = row[1];
    if (f == 0) return kIrcValueNotSupported;
    rc.set("MIRCFreqValue", key);
    uint32_t a6 = b.getNumericParam(6, image), h = b.getNumericParam(7, image);
    writePart(rc, "MIRC_R_", row[4], row[5], a6, h);
    if (row[7]) writePart(rc, "MIRC_C_", row[6], row[7], a6, h);

    uint64_t x = uint64_t(b.getNumericParam(33, image)) * 48000000 / f;
    // A tolerance of 50 on a count of 600 gives 30 with bit 1 set and 3 without it.
    uint64_t divisor = (b.getNumericParam(42, image) & 0x02) ? 1000 : 10000;
    uint64_t rt = ceilDiv((row[2] & 0xFFFF) * x, divisor), ct = ceilDiv((row[3] & 0xFFFF) * x, divisor);
    b.setFieldValue("BodyPropertyFlag3", b.fieldValue("BodyPropertyFlag3", image) & ~0x0Cu, image);
    if (b.fieldValue("DataPagebufferSize", image) != 0) {
        int scale = scaleOf(x);
        x = scaled(x, scale);
        rt = scaled(rt, scale);
        ct = scaled(ct, scale);
        rc.set("Driver_flag", rc.get("Driver_flag") | uint32_t(32 * scale));
    }
    rc.set("MIRC_R_Count", x);
    rc.set("MIRC_C_Count", x);
    rc.set("MIRC_R_Tolerance", rt);
    rc.set("MIRC_C_Tolerance", ct);

    int bit = o.bit(b.getNumericParam(39, image), b.getNumericParam(40, image));
    if (bit < 0) return kTrimRcIncorrect;
    rc.set("MIRCFreqReadyTime", b.getNumericParam(bit ? 37 : 35, image));
    rc.set("MIRCFreqReadyTime2", b.getNumericParam(bit ? 38 : 36, image));
    uint32_t flag = rc.get("MCalibrationFlag");
    rc.set("MCalibrationFlag", bit ? (flag | 0x80) : (flag & ~0x80u));
    reportFrequency(f, &reports.value[kMirc], &reports.state[kMirc]);
    reports.message[1] = b.getNumericParam(24, image) == 15 || bit ? 3 : 5;
    // ORed in, so that the low two bits chosen by buildHircData survive.
    trimType |= 4;
    b.setNumericParam(43, 1, image);
    return kSuccess;
}

}  // namespace ddfmaker
