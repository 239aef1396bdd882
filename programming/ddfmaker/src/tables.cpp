/*
 * Keeps up to two device images and their RC data areas as tables of named byte fields, and reads,
 * changes, dumps and checksums them. The constant lists give names, lengths and order;
 * createFieldTable and createRcTable make zeroed tables from them, and getters and setters then
 * find an entry by name, ignoring case. Numbers are stored low byte first. Numeric and text
 * parameters sit beside the entries and are reached through numberSlot and textSlot. Image 0
 * exists from construction on, image 1 after addSecondImage; updateChecksums belongs after the
 * last change to a field.
 */
#include <algorithm>
#include <cstring>

#include "ddfmaker/image.h"
#include "ddfmaker/text.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace ddfmaker {
namespace {

// The order matters as much as the lengths: fieldOffset adds up the lengths before a name, and
// imageChecksum takes the last entry to be CheckSum. Inserting a field moves all those behind it.
struct FieldSpec {
    const char* name;
    int length;
    // Lets modifyInfo change the field and nextParameter list it.
    bool parameter;
    // When set, setFieldBytes shrinks or grows the field within its declared length; otherwise the
    // length is fixed.
    bool variable;
};

// The device image in field order; the image is these fields concatenated.
constexpr FieldSpec kFields[kFieldCount] = {
    {"DDSize", 2, false, false}, {"DeviceName", 12, true, false}, {"Version", 1, true, false},
    {"PID", 1, true, false}, {"DataSize", 3, true, false}, {"DataStartAddr", 3, true, false},
    {"DataType0", 1, true, false}, {"DataSize0", 3, true, false}, {"DataAddrInFlash0", 3, true, false},
    {"DataAddrInChip0", 3, true, false}, {"AddrShift0", 1, true, false},
    {"DataType1", 1, true, false}, {"DataSize1", 3, true, false}, {"DataAddrInFlash1", 3, true, false},
    {"DataAddrInChip1", 3, true, false}, {"AddrShift1", 1, true, false},
    {"DataType2", 1, true, false}, {"DataSize2", 3, true, false}, {"DataAddrInFlash2", 3, true, false},
    {"DataAddrInChip2", 3, true, false}, {"AddrShift2", 1, true, false},
    {"DataType3", 1, true, false}, {"DataSize3", 3, true, false}, {"DataAddrInFlash3", 3, true, false},
    {"DataAddrInChip3", 3, true, false}, {"AddrShift3", 1, true, false},
    {"DataType4", 1, true, false}, {"DataSize4", 3, true, false}, {"DataAddrInFlash4", 3, true, false},
    {"DataAddrInChip4", 3, true, false}, {"AddrShift4", 1, true, false},
    {"VDD1", 1, true, false}, {"VDD2", 1, true, false}, {"VPP1", 1, true, false}, {"VPP2", 1, true, false},
    {"PowerReadyTime", 1, true, false}, {"PowerTolerance", 1, true, false}, {"CSChange", 1, true, false},
    {"RWChange", 1, true, false}, {"FunMap1", 1, true, false}, {"ClockWidth", 1, true, false},
    {"WriteSetup", 1, true, false}, {"WriteHold", 1, true, false}, {"ReadValid", 1, true, false},
    {"WriteWait", 1, true, false}, {"WriteWaitCount", 1, true, false}, {"FuncMap", 1, true, false},
    {"DataCLK", 1, true, false}, {"AddrCLK", 1, true, false}, {"EEADDClk", 1, true, false},
    {"RetryCount", 1, true, false}, {"DummyClkCount", 2, true, false}, {"DummyTime", 1, true, false},
    {"VoiceWriteWait", 1, true, false}, {"HandlerStart", 1, true, false}, {"EraseWait", 1, true, false},
    {"OID", 2, true, false}, {"OID_Offset", 1, true, false}, {"MatchLen", 1, false, false},
    {"MatchPattern", 4, false, false}, {"PCP_Offset", 3, true, false}, {"PCP_Mask", 1, true, false},
    {"DCP_Offset", 3, true, false}, {"DCP_Mask", 1, true, false}, {"PowerOnCmdPtr", 2, false, false},
    {"LockMapSize", 1, false, false}, {"LockMapType", 1, false, false}, {"LockMapData", 1000, false, true},
    {"IgnoreMapSize", 1, false, false}, {"IgnoreMapData", 128, false, true},
    {"CheckMapSize", 1, false, false}, {"CheckMapData", 128, false, true},
    {"CommandSize", 1, false, false}, {"CommandOP", 63, false, false}, {"ProgramVDD", 2, true, false},
    {"ProgramVPP", 2, true, false}, {"VerifyVDD", 2, true, false}, {"EncodeOptionSize", 1, false, false},
    {"EncodeOptionTable", 64, false, true}, {"VerifyVPP", 2, true, false}, {"Reserved", 38, false, false},
    {"BodyPropertyFlag", 1, true, false}, {"ISPBLSize", 1, true, false}, {"BLLockAddr", 1, true, false},
    {"BLLockMask", 1, true, false}, {"InitialBlockValue", 1, true, false},
    {"InitialBlockValueH", 1, true, false}, {"PROMwidth", 1, true, false},
    {"ProtectionBitAddress", 1, true, false}, {"ProtectionBitMask", 1, true, false},
    {"DataPagebufferSize", 1, false, false}, {"FuncMap2", 1, true, false},
    {"BodyPropertyFlag2", 1, true, false}, {"PromIndx", 1, false, false},
    {"BodyPropertyFlag3", 1, true, false}, {"RealROMSize", 3, false, false},
    {"Reserved2", 32, false, false}, {"CheckSum", 2, false, false},
};

// The RC calibration addresses many entries by prefix plus suffix, so a renamed entry is no longer
// found, and setRcBytes then just returns 0.
struct RcSpec {
    const char* name;
    int length;
    // Marks the entries that modifyInfo may change by name.
    bool flag;
};

// One oscillator group of the RC data area: the names differ by prefix, the layout does not.
constexpr RcSpec kRcFields[kRcFieldCount] = {
    {"CalibrationFlag", 1, 1}, {"CalibrationProtectAddr", 3, 1}, {"CalibrationMask", 1, 1},
    {"FreqReadyTime", 1, 1}, {"FreqReadyTime2", 1, 1}, {"R_Count", 2, 0}, {"R_Tolerance", 2, 0},
    {"R_CalibrationAddr", 3, 1}, {"R_CalibrationSize", 1, 1}, {"R_CalibrationShift", 1, 1},
    {"R_ProgramAddr", 3, 1}, {"R_ProgramSize", 1, 1}, {"R_ProgramShift", 1, 1}, {"C_Count", 2, 0},
    {"C_Tolerance", 2, 0}, {"C_CalibrationAddr", 3, 1}, {"C_CalibrationSize", 1, 1},
    {"C_CalibrationShift", 1, 1}, {"C_ProgramAddr", 3, 1}, {"C_ProgramSize", 1, 1},
    {"C_ProgramShift", 1, 1}, {"RCFreqAddr", 3, 1}, {"RCFreqMask", 1, 1}, {"RCFreqValue", 1, 0},
    {"OSCAddr", 3, 1}, {"OSCMask", 1, 1}, {"OSCValue", 1, 0}, {"UnUsed", 1, 1}, {"TrimRCVDD", 2, 1},
    {"R_EXT_Tolerance", 2, 0}, {"R_EXT_CalibrationAddr", 3, 0}, {"R_EXT_CalibrationSize", 1, 0},
    {"R_EXT_CalibrationShift", 1, 0}, {"R_EXT_ProgramAddr", 3, 0}, {"R_EXT_ProgramSize", 1, 0},
    {"R_EXT_ProgramShift", 1, 0}, {"C_EXT_Tolerance", 2, 0}, {"C_EXT_CalibrationAddr", 3, 0},
    {"C_EXT_CalibrationSize", 1, 0}, {"C_EXT_CalibrationShift", 1, 0}, {"C_EXT_ProgramAddr", 3, 0},
    {"C_EXT_ProgramSize", 1, 0}, {"C_EXT_ProgramShift", 1, 0}, {"HIRCModeAddress", 3, 0},
    {"HIRCModeMask", 1, 0}, {"FreqDividerFlag", 1, 0}, {"HIRCDividerSelectValue", 1, 0},
    {"LCalibrationFlag", 1, 1}, {"LCalibrationProtectAddr", 3, 1}, {"LCalibrationMask", 1, 1},
    {"LFreqReadyTime", 1, 1}, {"LFreqReadyTime2", 1, 1}, {"LR_Count", 2, 0}, {"LR_Tolerance", 2, 0},
    {"LR_CalibrationAddr", 3, 1}, {"LR_CalibrationSize", 1, 1}, {"LR_CalibrationShift", 1, 1},
    {"LR_ProgramAddr", 3, 1}, {"LR_ProgramSize", 1, 1}, {"LR_ProgramShift", 1, 1}, {"LC_Count", 2, 0},
    {"LC_Tolerance", 2, 0}, {"LC_CalibrationAddr", 3, 1}, {"LC_CalibrationSize", 1, 1},
    {"LC_CalibrationShift", 1, 1}, {"LC_ProgramAddr", 3, 1}, {"LC_ProgramSize", 1, 1},
    {"LC_ProgramShift", 1, 1}, {"LRCFreqAddr", 3, 1}, {"LRCFreqMask", 1, 1}, {"LRCFreqValue", 1, 0},
    {"LOSCAddr", 3, 1}, {"LOSCMask", 1, 1}, {"LOSCValue", 1, 0}, {"LUnUsed", 1, 1},
    {"LTrimRCVDD", 2, 1}, {"LR_EXT_Tolerance", 2, 0}, {"LR_EXT_CalibrationAddr", 3, 0},
    {"LR_EXT_CalibrationSize", 1, 0}, {"LR_EXT_CalibrationShift", 1, 0}, {"LR_EXT_ProgramAddr", 3, 0},
    {"LR_EXT_ProgramSize", 1, 0}, {"LR_EXT_ProgramShift", 1, 0}, {"LC_EXT_Tolerance", 2, 0},
    {"LC_EXT_CalibrationAddr", 3, 0}, {"LC_EXT_CalibrationSize", 1, 0}, {"LC_EXT_CalibrationShift", 1, 0},
    {"LC_EXT_ProgramAddr", 3, 0}, {"LC_EXT_ProgramSize", 1, 0}, {"LC_EXT_ProgramShift", 1, 0},
    {"LIRCModeAddress", 3, 0}, {"LIRCModeMask", 1, 0}, {"L_FreqDividerFlag", 1, 0},
    {"LIRCDividerSelectValue", 1, 0}, {"MCalibrationFlag", 1, 1}, {"MIRCCalibrationProtectAddr", 3, 1},
    {"MIRCCalibrationMask", 1, 1}, {"MIRCFreqReadyTime", 1, 1}, {"MIRCFreqReadyTime2", 1, 1},
    {"MIRC_R_Count", 2, 0}, {"MIRC_R_Tolerance", 2, 0}, {"MIRC_R_CalibrationAddr", 3, 1},
    {"MIRC_R_CalibrationSize", 1, 1}, {"MIRC_R_CalibrationShift", 1, 1}, {"MIRC_R_ProgramAddr", 3, 1},
    {"MIRC_R_ProgramSize", 1, 1}, {"MIRC_R_ProgramShift", 1, 1}, {"MIRC_C_Count", 2, 0},
    {"MIRC_C_Tolerance", 2, 0}, {"MIRC_C_CalibrationAddr", 3, 1}, {"MIRC_C_CalibrationSize", 1, 1},
    {"MIRC_C_CalibrationShift", 1, 1}, {"MIRC_C_ProgramAddr", 3, 1}, {"MIRC_C_ProgramSize", 1, 1},
    {"MIRC_C_ProgramShift", 1, 1}, {"MIRCFreqAddr", 3, 1}, {"MIRCFreqMask", 1, 1},
    {"MIRCFreqValue", 1, 0}, {"MIRCOSCAddr", 3, 1}, {"MIRCOSCMask", 1, 1}, {"MIRCOSCValue", 1, 0},
    {"MUnUsed", 1, 1}, {"MIRCTrimRCVDD", 2, 1}, {"MR_EXT_Tolerance", 2, 0},
    {"MR_EXT_CalibrationAddr", 3, 0}, {"MR_EXT_CalibrationSize", 1, 0}, {"MR_EXT_CalibrationShift", 1, 0},
    {"MR_EXT_ProgramAddr", 3, 0}, {"MR_EXT_ProgramSize", 1, 0}, {"MR_EXT_ProgramShift", 1, 0},
    {"MC_EXT_Tolerance", 2, 0}, {"MC_EXT_CalibrationAddr", 3, 0}, {"MC_EXT_CalibrationSize", 1, 0},
    {"MC_EXT_CalibrationShift", 1, 0}, {"MC_EXT_ProgramAddr", 3, 0}, {"MC_EXT_ProgramSize", 1, 0},
    {"MC_EXT_ProgramShift", 1, 0}, {"MIRCModeAddr", 3, 0}, {"MIRCModeMask", 1, 0},
    {"M_FreqDividerFlag", 1, 0}, {"MIRCDividerSelectValue", 1, 0}, {"1_TrimVDDAddr", 1, 0},
    {"2_TrimVDDAddr", 1, 0}, {"1_TrimVDDMask", 2, 0}, {"2_TrimVDDMask", 2, 0}, {"Driver_flag", 2, 0},
    {"NewHIRCFormat", 2, 0},
};

// Indexed by result code, which is one more than the number in the text: code 18 is ERR_0017. Code
// 12 has no text.
constexpr const char* kMessages[23] = {
    "",
    "Success !",
    "ddfmaker_ERR_0001: Find no Driver Files",
    "ddfmaker_ERR_0002: Load Driver Files Fail",
    "ddfmaker_ERR_0003: Body count mismatch in INI",
    "ddfmaker_ERR_0004: This IC isn't support in INI",
    "ddfmaker_ERR_0005: Part of Partial Lock in INI is incorrect",
    "ddfmaker_ERR_0006: Part of Match Pattern in INI is incorrect",
    "ddfmaker_ERR_0007: Part of Programming in INI is incorrect",
    "ddfmaker_ERR_0008: Part of Poweron in INI is incorrect",
    "ddfmaker_ERR_0009: Lens of Command OP in Poweron Section is larger than its maximum value",
    "ddfmaker_ERR_0010: Part of Timetable in INI is incorrect",
    "",
    "ddfmaker_ERR_0012: Part of Ignore in INI is incorrect",
    "ddfmaker_ERR_0013: Part of ConditionalCheck in INI is incorrect",
    "ddfmaker_ERR_0014: Buffer is not enough",
    "ddfmaker_ERR_0015: Not supported MCU type",
    "ddfmaker_ERR_0016: Not supported EEData type",
    "ddfmaker_ERR_0017: Part of Trim_RC is incorrect",
    "ddfmaker_ERR_0018: Not supported IRC value in Trim_RC section",
    "ddfmaker_ERR_0019: Part of BodyPinConfig in INI is incorrect",
    "ddfmaker_ERR_0020: Part of PinConfigTable in INI is incorrect",
    "ddfmaker_ERR_0021: Part of OptionTable in INI is invalid (Table Size Overflow)",
};

struct Keyword {
    const char* name;
    int selector;
};
// None of these five selectors is in fieldTableSelector, so their numbers are kept with the RC
// table.
constexpr Keyword kCalibrationKeywords[] = {
    {"HASRC", 4}, {"HASRCDATA", 5}, {"FIXEDOSCSELECTVALUE", 20}, {"TRIMICSWITCH", 21}, {"RCOUNTDIVIDER", 22},
};

int keywordSelector(std::string_view name) {
    for (const Keyword& k : kCalibrationKeywords)
        if (plat::IEquals(name, k.name)) return k.selector;
    return -1;
}

// Negative numbers, 26 to 31 and anything above 44 have no slot.
bool validSelector(int selector) { return (selector >= 0 && selector <= 25) || (selector >= 32 && selector <= 44); }
// Decides which table holds a selector's number: 16 is kept with the fields, 14 with the RC
// entries. Setter and getter both ask through numberSlot and so agree.
bool fieldTableSelector(int selector) {
    switch (selector) {
    case 0: case 1: case 6: case 15: case 16: case 17: case 18: case 19: case 24: case 25: case 44:
        return true;
    default:
        return false;
    }
}

// The bytes 34 12 give 0x1234. From a longer field just the first four bytes count, and a length
// of 0 gives 0.
uint32_t littleEndian(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = std::min(n, 4) - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// p must have room for four bytes, however small the value.
void putLittleEndian(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// What the field and RC tables share: entries found by name (case ignored), measured, and copied
// out into a zero-filled buffer.
template <class Table>
auto* entryNamed(Table* table, std::string_view name) {
    // A typed null lets both returns deduce the same pointer type, const or not; it is also the
    // result for a missing table.
    decltype(&table->fields[0]) found = nullptr;
    if (table)
        for (auto& f : table->fields)
            if (plat::IEquals(f.name, name)) return &f;
    return found;
}

template <class Table>
int entriesLength(const Table* table) {
    // Adds the current lengths, so a shortened variable field counts with what it holds now.
    int n = 0;
    if (table)
        for (const auto& f : table->fields) n += f.length;
    return n;
}

template <class Entry>
int copyEntry(const Entry* f, uint8_t* destination, int size) {
    // The result tells whether the entry exists, even with size 0, when nothing is copied.
    if (!f) return 0;
    if (size > 0) {
        // Zeroing first lets a one-byte entry be read as a four-byte number, as RcWriter does.
        std::memset(destination, 0, size_t(size));
        std::memcpy(destination, f->data.data(), size_t(std::min(f->length, size)));
    }
    return 1;
}

}  // namespace

// 0 and codes outside the table give an empty string, never null.
const char* resultMessage(int code) { return code >= 1 && code <= 22 ? kMessages[code] : ""; }

// The name is printed with an explicit length, since a string_view need not end in a zero byte.
std::string errorText(int code, std::string_view name) {
    std::string text = resultMessage(code);
    if (!name.empty()) text += plat::StrPrintf("(Body: %.*s)", int(name.size()), name.data());
    return text;
}

std::string appendError(int code, std::string_view text) {
    std::string line = resultMessage(code);
    line += text.empty() ? std::string("\n") : plat::StrPrintf("(%.*s)\n", int(text.size()), text.data());
    return line;
}

DeviceImageBuilder::DeviceImageBuilder() { resetBuilder(); }

// Calling it again replaces the table, so pointers from findField or numberSlot into the old one
// are dead afterwards.
void DeviceImageBuilder::createFieldTable(int image) {
    if (image < 0 || image > 1) return;
    auto t = std::make_unique<ImageFieldTable>();
    for (int i = 0; i < kFieldCount; ++i) {
        ImageField& f = t->fields[i];
        f.kind = kFields[i].variable ? 1 : 0;
        f.parameter = kFields[i].parameter ? 1 : 0;
        // Variable fields start at full length too and shrink on the first setFieldBytes with
        // fewer bytes.
        f.length = f.declaredLength = kFields[i].length;
        f.name = kFields[i].name;
        // setFieldBytes does not resize the data, so it keeps the declared size and a shortened
        // field can grow again.
        f.data.assign(f.declaredLength, 0);
    }
    fields_[image] = std::move(t);
}

void DeviceImageBuilder::createRcTable(int image) {
    if (image < 0 || image > 1) return;
    auto t = std::make_unique<RcAreaTable>();
    for (int i = 0; i < kRcFieldCount; ++i) {
        RcField& f = t->fields[i];
        f.flag = kRcFields[i].flag ? 1 : 0;
        f.length = kRcFields[i].length;
        f.name = kRcFields[i].name;
        f.data.assign(f.length, 0);
    }
    rc_[image] = std::move(t);
}

// Goes back to the state after construction: one zeroed image with its RC area, no second one, and
// no trims.
void DeviceImageBuilder::resetBuilder() {
    fields_[0].reset();
    fields_[1].reset();
    rc_[0].reset();
    rc_[1].reset();
    createFieldTable(0);
    createRcTable(0);
    asic.create();
    trims.clear();
}

// The second image starts zeroed; nothing is copied from the first.
void DeviceImageBuilder::addSecondImage() {
    createFieldTable(1);
    createRcTable(1);
}

// Looks at the field table alone, so the RC methods test rc_ themselves.
bool DeviceImageBuilder::hasImage(int image) const { return image >= 0 && image <= 1 && fields_[image]; }

ImageField* DeviceImageBuilder::findField(std::string_view name, int image) {
    return hasImage(image) ? entryNamed(fields_[image].get(), name) : nullptr;
}

// Borrows the search of findField, which changes nothing; the result is const again.
const ImageField* DeviceImageBuilder::field(std::string_view name, int image) const {
    return const_cast<DeviceImageBuilder*>(this)->findField(name, image);
}

const ImageField* DeviceImageBuilder::fieldAt(int index, int image) const {
    return hasImage(image) && index >= 0 && index < kFieldCount ? &fields_[image]->fields[size_t(index)] : nullptr;
}

const RcField* DeviceImageBuilder::rcFieldAt(int index, int image) const {
    return image >= 0 && image <= 1 && rc_[image] && index >= 0 && index < kRcFieldCount
               ? &rc_[image]->fields[size_t(index)]
               : nullptr;
}

// Takes at most the declared length. A count of -1 means the field's current length, and other
// negative counts become 0. bytes must hold as many as are copied. Returns 0 for an unknown name.
int DeviceImageBuilder::setFieldBytes(std::string_view name, const uint8_t* bytes, int count, int image) {
    ImageField* f = findField(name, image);
    if (!f) return 0;
    if (count == -1) count = f->length;
    count = std::clamp(count, 0, f->declaredLength);
    if (f->kind == 1) {
        // Bytes past the new length stay in data but no longer belong to the image.
        f->length = count;
    } else {
        // A fixed field given fewer bytes loses its old tail, so nothing of a longer earlier value
        // shows through.
        std::fill(f->data.begin() + count, f->data.end(), 0);
    }
    if (count) std::memmove(f->data.data(), bytes, size_t(count));
    return 1;
}

int DeviceImageBuilder::getFieldBytes(std::string_view name, uint8_t* destination, int size, int image) const {
    return copyEntry(field(name, image), destination, size);
}

// A missing field reads as 0 and cannot be told from a field holding 0.
uint32_t DeviceImageBuilder::fieldValue(std::string_view name, int image) const {
    const ImageField* f = field(name, image);
    return f ? littleEndian(f->data.data(), f->length) : 0;
}

int DeviceImageBuilder::setFieldValue(std::string_view name, uint32_t value, int image) {
    uint8_t b[4];
    putLittleEndian(b, value);
    const ImageField* f = field(name, image);
    // A three-byte field takes the low three bytes: 0x01234567 is stored as 67 45 23. A variable
    // field ends up four bytes long.
    return f ? setFieldBytes(name, b, std::min(4, f->declaredLength), image) : 0;
}

int DeviceImageBuilder::isParameterField(std::string_view name, int image) const {
    const ImageField* f = field(name, image);
    return f && f->parameter ? 1 : 0;
}

// Version is at 2 + 12 = 14. Offsets behind a variable field move with its length, so they have to
// be asked for again after a change. The first field and an unknown name both give 0.
int DeviceImageBuilder::fieldOffset(std::string_view name, int image) const {
    if (!hasImage(image)) return 0;
    int offset = 0;
    for (const ImageField& f : fields_[image]->fields) {
        if (plat::IEquals(f.name, name)) return offset;
        offset += f.length;
    }
    return 0;
}

int DeviceImageBuilder::imageLength(int image) const {
    return hasImage(image) ? entriesLength(fields_[image].get()) : 0;
}

// Chosen so that the image bytes before CheckSum plus this value add up to 0 modulo 65536: a sum
// of 0x12345 gives 0xDCBB.
uint16_t DeviceImageBuilder::imageChecksum(int image) const {
    if (!hasImage(image)) return 0;
    uint32_t sum = 0;
    // Leaves out the last field, CheckSum, so that a checksum already stored does not affect the
    // new one.
    for (int i = 0; i < kFieldCount - 1; ++i) {
        const ImageField& f = fields_[image]->fields[i];
        for (int j = 0; j < f.length; ++j) sum += f.data[size_t(j)];
    }
    return static_cast<uint16_t>(0u - sum);
}

void DeviceImageBuilder::updateChecksums() {
    asic.updateChecksum();
    for (int image = 0; image < 2; ++image) {
        if (!hasImage(image)) continue;
        uint16_t sum = imageChecksum(image);
        uint8_t b[2] = {static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8)};
        setFieldBytes("CheckSum", b, 2, image);
    }
}

// Null for an unknown selector, an image other than 0 or 1, or a table not created yet.
// setNumericParam writes through the pointer, although this method is const.
int32_t* DeviceImageBuilder::numberSlot(int selector, int image) const {
    if (!validSelector(selector) || image < 0 || image > 1) return nullptr;
    if (fieldTableSelector(selector)) return fields_[image] ? &fields_[image]->numbers[size_t(selector)] : nullptr;
    return rc_[image] ? &rc_[image]->numbers[size_t(selector)] : nullptr;
}

int DeviceImageBuilder::setNumericParam(int selector, int32_t value, int image) {
    // Just the low byte selects: 0x105 is the same as 5.
    selector &= 0xFF;
    int32_t* slot = numberSlot(selector, image);
    if (!slot) return 0;
    *slot = (selector == 23 || selector == 25) ? (value & 0xFF) : value;
    return 1;
}

// kUnknownSelector stands for a bad selector and for a missing table alike.
uint32_t DeviceImageBuilder::getNumericParam(int selector, int image) const {
    int32_t* slot = numberSlot(selector & 0xFF, image);
    return slot ? static_cast<uint32_t>(*slot) : kUnknownSelector;
}

std::string* DeviceImageBuilder::textSlot(int selector, int image) const {
    if (image < 0 || image > 1) return nullptr;
    // Texts 0 to 3 belong to the field table, 4 to 7, 9 and 10 to the RC table; 8 has no slot.
    if (selector >= 0 && selector <= 3) return fields_[image] ? &fields_[image]->texts[size_t(selector)] : nullptr;
    if ((selector >= 4 && selector <= 7) || selector == 9 || selector == 10)
        return rc_[image] ? &rc_[image]->texts[size_t(selector)] : nullptr;
    return nullptr;
}

int DeviceImageBuilder::setHolderText(int selector, std::string_view text, int image) {
    std::string* slot = textSlot(selector, image);
    if (!slot) return 0;
    *slot = text;
    return 1;
}

std::string DeviceImageBuilder::getHolderText(int selector, int image) const {
    std::string* slot = textSlot(selector, image);
    return slot ? *slot : std::string();
}

// Mode 0 looks up one keyword: *value has to bring its selector, such as 4 for HASRC, and takes
// back the number. Other modes walk the parameter fields of image 0; start with *index at -1 and
// call again until 0 comes back.
int DeviceImageBuilder::nextParameter(char* name, int nameSize, int32_t* value, int* index, int mode) const {
    if (!hasImage(0)) return 0;
    if (mode == 0) {
        // name may fill its buffer without a zero byte, so the length is bounded; a negative
        // nameSize counts as 0.
        int selector = keywordSelector(std::string_view(name, strnlen(name, size_t(std::max(nameSize, 0)))));
        if (selector < 0 || *value != selector) return 0;
        *value = static_cast<int32_t>(getNumericParam(selector, 0));
        return 1;
    }
    for (int i = std::max(*index + 1, 0); i < kFieldCount; ++i) {
        const ImageField& f = fields_[0]->fields[size_t(i)];
        if (!f.parameter) continue;
        // A buffer too small for the name and its zero byte also gives 0, with *index unmoved.
        if (int(f.name.size()) + 1 > nameSize) return 0;
        std::memcpy(name, f.name.c_str(), f.name.size() + 1);
        *value = plat::IEquals(f.name, "DeviceName") ? 0 : static_cast<int32_t>(littleEndian(f.data.data(), f.length));
        *index = i;
        return 1;
    }
    return 0;
}

// Applies one name=value text to image 0. A kind other than 0 changes a parameter field; kind 0
// changes a flagged RC entry or a keyword's number. Names outside those sets are refused with 0.
int DeviceImageBuilder::modifyInfo(std::string_view text, int kind) {
    size_t eq = text.find('=');
    std::string name = plat::Trim(text.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string() : plat::Trim(text.substr(eq + 1));
    // Further equals signs are removed, so VDD1==5 sets 5.
    std::erase(value, '=');
    int selector = -1;
    if (kind != 0) {
        if (!isParameterField(name, 0)) return 0;
    } else if (!isFlaggedRcField(name, 0)) {
        // Keywords are tried after the RC entries, and selector stays -1 when an entry is meant.
        selector = keywordSelector(name);
        if (selector < 0) return 0;
    }
    // The one field taken as text: cut or zero-padded to 12 bytes, so a name of full length has no
    // zero byte at its end.
    if (kind != 0 && plat::IEquals(name, "DeviceName")) {
        uint8_t b[12] = {};
        std::memcpy(b, value.data(), std::min<size_t>(value.size(), 12));
        return setFieldBytes(name, b, 12, 0);
    }
    uint32_t number = parseNumber(value);
    if (kind != 0) return setFieldValue(name, number, 0);
    if (selector >= 0) return setNumericParam(selector, static_cast<int32_t>(number), 0);
    uint8_t b[4];
    putLittleEndian(b, number);
    // setRcBytes cuts the four bytes to the entry's length, dropping the high ones.
    return setRcBytes(name, b, 4, 0);
}

// destination needs room for the field's current length.
int DeviceImageBuilder::copyFieldBytes(std::string_view name, uint8_t* destination) const {
    const ImageField* f = field(name, 0);
    if (!f) return 0;
    std::memcpy(destination, f->data.data(), size_t(f->length));
    return 1;
}

// Gives the first 64 bytes of image 0's IgnoreMapData, padded with zeros. When both images
// together exceed 1792 bytes it fails and leaves block unchanged.
bool DeviceImageBuilder::ignoreMapBlock(std::vector<uint8_t>* block) const {
    if (imageLength(0) + imageLength(1) > 1792) return false;
    block->assign(64, 0);
    if (const ImageField* f = field("IgnoreMapData", 0))
        std::copy_n(f->data.begin(), std::min(64, f->length), block->begin());
    return true;
}

namespace {

// One entry of the dump: "name(length):" and its bytes, " @ " before every eighth byte.
std::string dumpEntry(const std::string& name, const std::vector<uint8_t>& data, int length) {
    std::string line = plat::StrPrintf("%s(%d):", name.c_str(), length);
    for (int i = 0; i < length; ++i) {
        if (i && i % 8 == 0) line += " @ ";
        line += plat::StrPrintf("%X ", data[size_t(i)]);
    }
    return line + "\n";
}

}  // namespace

// Makes three texts for an image, cut after the fields ClockWidth and Reserved, and one for each
// RC table if parameter 5 of image 0 is not 0.
std::vector<std::string> DeviceImageBuilder::dumpImages() const {
    std::vector<std::string> boxes;
    for (int image = 0; image < 2; ++image) {
        if (!hasImage(image)) continue;
        const char* tag = image == 0 ? "DDF" : "DDF2";
        std::string text = plat::StrPrintf("==== %s ====\n\n", tag);
        for (int i = 0; i < kFieldCount; ++i) {
            const ImageField& f = fields_[image]->fields[size_t(i)];
            text += dumpEntry(f.name, f.data, f.length);
            if (i == 40 || i == 80) {
                boxes.push_back(text);
                text = plat::StrPrintf("==== %s (continue) ====\n\n", tag);
            }
        }
        boxes.push_back(text);
    }
    if (getNumericParam(5, 0) != 0) {
        for (int image = 0; image < 2; ++image) {
            if (!rc_[image]) continue;
            std::string text = image == 0 ? "==== RC Data Area ====\n\n" : "==== RC Data Area 2 ====\n\n";
            for (const RcField& f : rc_[image]->fields) text += dumpEntry(f.name, f.data, f.length);
            boxes.push_back(text);
        }
    }
    return boxes;
}

RcField* DeviceImageBuilder::findRc(std::string_view name, int image) {
    return image >= 0 && image <= 1 ? entryNamed(rc_[image].get(), name) : nullptr;
}

const RcField* DeviceImageBuilder::rcField(std::string_view name, int image) const {
    return const_cast<DeviceImageBuilder*>(this)->findRc(name, image);
}

int DeviceImageBuilder::setRcBytes(std::string_view name, const uint8_t* bytes, int count, int image) {
    RcField* f = findRc(name, image);
    if (!f) return 0;
    // The entry is wiped before the copy, so bytes must not point into the entry itself; a shorter
    // value leaves zeros above it.
    std::fill(f->data.begin(), f->data.end(), 0);
    int n = std::clamp(count, 0, f->length);
    if (n) std::memmove(f->data.data(), bytes, size_t(n));
    return 1;
}

int DeviceImageBuilder::getRcBytes(std::string_view name, uint8_t* destination, int size, int image) const {
    return copyEntry(rcField(name, image), destination, size);
}

int DeviceImageBuilder::isFlaggedRcField(std::string_view name, int image) const {
    const RcField* f = rcField(name, image);
    return f && f->flag ? 1 : 0;
}

int DeviceImageBuilder::rcAreaLength(int image) const {
    return image >= 0 && image <= 1 ? entriesLength(rc_[image].get()) : 0;
}

// Answers for image 0. Queries 2 and 3 write four and two bytes, so out must have that much room;
// an unknown query returns 0.
int DeviceImageBuilder::rcDataQuery(int query, void* out, int size) const {
    auto* o = static_cast<uint8_t*>(out);
    switch (query) {
    case 0:
        if (size < 4) return 0;
        // This is the frequency in Hz that buildHircData stores in parameter 14.
        putLittleEndian(o, getNumericParam(14, 0));
        return 1;
    case 1: {
        const RcField* f = rcField("CalibrationFlag", 0);
        if (!f || size == 0) return 0;
        // buildHircData sets bit 7 when the trim-VDD option bit is set, and takes it back when
        // parameter 44 is 22.
        o[0] = (f->data[0] >> 7) & 1;
        return 1;
    }
    case 2:
        // The trim voltage replaces the low half of the trim area's flash offset.
        putLittleEndian(o, getNumericParam(16, 0));
        // Has to come after the four bytes are written. With parameter 16 at 0x12000 and a voltage
        // entry of 0x0500 the bytes are 00 05 01 00.
        if (const RcField* f = rcField("TrimRCVDD", 0)) std::memcpy(o, f->data.data(), 2);
        return 1;
    case 3:
        if (const RcField* f = rcField("TrimRCVDD", 0)) {
            std::memcpy(o, f->data.data(), 2);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

// While parameter 5 of image 0 is 0 the block has its full length but holds just zeros, and the
// 256-byte limit does not apply. buildHircData sets the parameter when it succeeds.
bool DeviceImageBuilder::rcBlock(std::vector<uint8_t>* block) const {
    block->clear();
    bool withData = getNumericParam(5, 0) != 0;
    for (int image = 0; image < 2; ++image) {
        // The RC area of image 1 counts only along with its field table.
        if (!rc_[image] || (image == 1 && !hasImage(1))) continue;
        for (const RcField& f : rc_[image]->fields) {
            if (withData)
                block->insert(block->end(), f.data.begin(), f.data.end());
            else
                block->insert(block->end(), size_t(f.length), 0);
        }
    }
    // Too long a block is emptied rather than cut, so no partial data gets out.
    if (withData && block->size() > 256) {
        block->clear();
        return false;
    }
    return true;
}

}  // namespace ddfmaker
