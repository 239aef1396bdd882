// The device image model of ddfmaker: the 98 named fields of a chip body's device image and its 147
// RC data area entries, the numeric parameters and holder texts of each image, the trim
// descriptors, and the operations the programmer reads and changes them with. A chip with two
// bodies has two images: image 0 ("DDF") and image 1 ("DDF2").
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
class IniFile;
}

namespace ddfmaker {

// Result codes of every reader; code N names message N of resultMessage.
enum ResultCode : int {
    kSuccess = 1,
    kNoDriverFiles = 2,
    kLoadDriverFailed = 3,
    kBodyCountMismatch = 4,
    kChipNotSupported = 5,
    kPartialLockIncorrect = 6,
    kMatchPatternIncorrect = 7,
    kProgrammingIncorrect = 8,
    kPoweronIncorrect = 9,
    kCommandOpTooLong = 10,
    kTimetableIncorrect = 11,
    kIgnoreIncorrect = 13,
    kConditionalCheckIncorrect = 14,
    kBufferNotEnough = 15,
    kMcuTypeNotSupported = 16,
    kEeDataTypeNotSupported = 17,
    kTrimRcIncorrect = 18,
    kIrcValueNotSupported = 19,
    kBodyPinConfigIncorrect = 20,
    kPinConfigTableIncorrect = 21,
    kOptionTableOverflow = 22,
};

// The message of a code; "" for 12 and for codes outside 1-22.
const char* resultMessage(int code);
// What an error box shows: the message, then "(Body: <name>)" when the name is not empty.
std::string errorText(int code, std::string_view name);
// A line of the description check's report: the message, then "(<text>)\n", or "\n" alone.
std::string appendError(int code, std::string_view text);

inline constexpr int kFieldCount = 98;
inline constexpr int kRcFieldCount = 147;
inline constexpr int kImageFullLength = 1607;  // every field at its declared length
inline constexpr int kRcAreaLength = 244;
inline constexpr uint32_t kUnknownSelector = 0xFFFF;  // what reading a selector that does not exist gives

struct ImageField {
    uint8_t kind = 0;    // 0 fixed length, 1 variable length
    int parameter = 0;   // 1: listed by nextParameter and changed by modifyInfo with kind not 0
    int length = 0;
    int declaredLength = 0;
    std::string name;
    std::vector<uint8_t> data;  // declaredLength bytes
};

struct RcField {
    uint32_t flag = 0;  // 1: modifyInfo with kind 0 may change it
    int length = 0;
    std::string name;
    std::vector<uint8_t> data;
};

// The fields of one image and the holder values that belong to them (texts 0-3; numeric selectors
// 0, 1, 6, 15-19, 24, 25, 44).
struct ImageFieldTable {
    std::array<ImageField, kFieldCount> fields;
    std::array<std::string, 4> texts;
    std::array<int32_t, 45> numbers{};
};

// The RC data area of one image and its holder values (texts 4-7, 9, 10; the other selectors).
struct RcAreaTable {
    std::array<RcField, kRcFieldCount> fields;
    std::array<std::string, 11> texts;
    std::array<int32_t, 45> numbers{};
};

struct TrimDescriptor {
    uint16_t wordIndex = 0;
    uint16_t mask = 0;
    uint16_t expected = 0;
    uint8_t kind = 0;
    std::string addresses;  // four or five numbers, comma-separated
    std::string pairs;      // "address.value" items, comma-separated
    std::string tail;       // "number,major.minor"
};

// One entry of the ASIC and socket block: header entries by name, package entries by "<n>_" and
// the name (package n from 1).
struct AsicEntry {
    int length = 0;
    std::string name;
    std::vector<uint8_t> data;
};

struct PackageLine;

// The ASIC and socket block: the five header entries (ASICSize, PackageNum, SelectedPackOffset,
// Reserved, CheckSum), the eleven entries of every 256-byte package record, filled from the pin
// configuration tables, and the block GetAreaData sends of it.
class AsicBlock {
public:
    std::vector<AsicEntry> header;
    std::vector<AsicEntry> packages;
    int packageCount = 0;
    int recordLength = 0;

    void create();
    void createPackageEntries(int count);
    int setBytes(std::string_view prefix, std::string_view name, const uint8_t* bytes, int count);
    int setValue(std::string_view prefix, std::string_view name, uint32_t value);
    // A copy of the entry's bytes; false when there is no such entry.
    bool getBytes(std::string_view prefix, std::string_view name, std::vector<uint8_t>* bytes) const;
    int selectedPackOffset(int index) const;
    void setSelectedPackOffset(int index);
    void setFlagBit(int package, uint8_t mask, bool set);
    void updateChecksum();
    // The third block of GetAreaData: the first four header entries, the records, CheckSum.
    std::vector<uint8_t> blockBytes() const;
    // Pin configuration tables of the decoded description into package records: 1, 20 or 21.
    int readPinConfigTables(std::string_view packageList, const plat::IniFile& ini, bool multiIc, bool ldo,
                            bool noCountFile);
    // The slave IC's tables from the SIP driver below the host program's folder: 1, 20 or 21.
    int readSlavePinConfigTables(std::string_view chip, const std::string& hostFolder, bool noCountFile);

private:
    AsicEntry* find(std::string_view prefix, std::string_view name);
    int writePackage(int package, const PackageLine& line, bool noCountFile);
    int readPackages(uint32_t count, bool noCountFile, const std::function<std::string(uint32_t)>& lineOf);
};

inline constexpr int kAsicHeaderLength = 16;  // the first four header entries
inline constexpr int kPackageRecordLength = 256;
inline constexpr int kMaxPackages = 255;      // PackageNum is one byte
inline constexpr int kMaxPinWords = 49;

// One package line of a pin configuration table, read.
struct PackageLine {
    std::string name;
    uint32_t socketId = 0;
    uint32_t lifeCount = 0;
    std::vector<uint16_t> words;  // pin definition words: 0x40 | pin, role code in the high byte
};

// Reads "unused,name,socket id,life count,pin tokens...". *newFb00Pin is the reader's flag that
// lives across the packages of one table. 1, or 21 for a pin above 48 or more than 49 pin words.
int parsePackageLine(std::string_view line, bool* newFb00Pin, PackageLine* out);

// The "ConvertToDIP" text "n,index...,value...": a 48-entry pin map (an empty value gives 255).
std::array<uint8_t, 48> parseConvertToDipList(std::string_view text);

// The option words a caller hands over; null when it gives none.
using OptionWords = const std::vector<uint16_t>*;

enum class MapKind { Check, Ignore };

class DeviceImageBuilder {
public:
    DeviceImageBuilder();

    int messagesOn = 0;
    std::vector<TrimDescriptor> trims;

    // Tables. Image 0 exists after resetBuilder; image 1 after addSecondImage.
    void createFieldTable(int image);
    void createRcTable(int image);
    void resetBuilder();
    void addSecondImage();
    bool hasImage(int image) const;

    int setFieldBytes(std::string_view name, const uint8_t* bytes, int count, int image);
    int getFieldBytes(std::string_view name, uint8_t* destination, int size, int image) const;
    // The field's current bytes read as a little-endian number (at most 4 bytes); 0 when unknown.
    uint32_t fieldValue(std::string_view name, int image) const;
    // Stores the number as 4 little-endian bytes, cut to the field's declared length.
    int setFieldValue(std::string_view name, uint32_t value, int image);
    const ImageField* field(std::string_view name, int image) const;
    const ImageField* fieldAt(int index, int image) const;  // null outside 0-97 or for an absent image
    int isParameterField(std::string_view name, int image) const;
    int fieldOffset(std::string_view name, int image) const;
    int imageLength(int image) const;
    uint16_t imageChecksum(int image) const;
    void updateChecksums();

    int setNumericParam(int selector, int32_t value, int image);
    uint32_t getNumericParam(int selector, int image) const;
    int setHolderText(int selector, std::string_view text, int image);
    std::string getHolderText(int selector, int image) const;

    // GetParamInfo: mode not 0 lists the parameter fields of image 0 after *index (-1 starts);
    // mode 0 reads a calibration keyword whose selector the caller passes in *value.
    int nextParameter(char* name, int nameSize, int32_t* value, int* index, int mode) const;
    // ModifyInfo: "name=value"; kind not 0 a parameter field, kind 0 an RC entry or keyword.
    int modifyInfo(std::string_view text, int kind);
    // GetEEADDClk: the named field's current bytes of image 0; the buffer holds its length.
    int copyFieldBytes(std::string_view name, uint8_t* destination) const;
    // The first block of GetAreaData: 64 bytes of image 0's ignore map; false when the two images
    // together exceed 1792 bytes.
    bool ignoreMapBlock(std::vector<uint8_t>* block) const;
    // The message box texts of the dump, in order.
    std::vector<std::string> dumpImages() const;

    int setRcBytes(std::string_view name, const uint8_t* bytes, int count, int image);
    int getRcBytes(std::string_view name, uint8_t* destination, int size, int image) const;
    const RcField* rcField(std::string_view name, int image) const;
    const RcField* rcFieldAt(int index, int image) const;
    int isFlaggedRcField(std::string_view name, int image) const;
    int rcAreaLength(int image) const;
    // GetDdfRCData on image 0.
    int rcDataQuery(int query, void* out, int size) const;
    // The second block of GetAreaData; false when the RC data exceeds 256 bytes.
    bool rcBlock(std::vector<uint8_t>* block) const;

    // ROM areas and the ranged ROM format.
    int romIndexOfType(uint8_t romType) const;
    int romTypeOfIndex(uint8_t area) const;
    int makeRangedFormat(uint8_t romType, int enable, uint8_t* buffer, uint16_t size) const;
    int parseRangedFormat(uint8_t count, uint8_t* romType, uint8_t* buffer, uint16_t size) const;
    int encodeOptionTable(std::string_view list, int image);

    // Trim descriptors and the trim data block; the base is numeric parameter 6 of image 0.
    int needTrim(uint8_t kind, const uint16_t* words, int lengthBytes, int* flag) const;
    int buildTrimData(const uint16_t* words, int lengthBytes, std::vector<uint8_t>* block) const;

    // The description's timing table and maps.
    int readTimingTable(std::string_view line, int image);
    int compileLockMap(std::string_view line, int image);
    int compileMap(std::string_view line, MapKind kind, uint16_t optionBytes, int image, OptionWords words);
    int compileConditionalCheck(std::string_view line, OptionWords words, uint16_t optionBytes, int image);

    // The power-on command language (mode 1 clears, 2 sets bit 0 of a serial pattern's first
    // byte) into CommandSize and CommandOP; both stay as they were on failure.
    int compilePowerOn(std::string_view line, int serialMode, int image);

    // The ASIC and socket block.
    AsicBlock asic;

private:
    ImageField* findField(std::string_view name, int image);
    RcField* findRc(std::string_view name, int image);
    int32_t* numberSlot(int selector, int image) const;
    std::string* textSlot(int selector, int image) const;
    void cleanMap(std::vector<uint8_t>& map, OptionWords words) const;

    std::unique_ptr<ImageFieldTable> fields_[2];
    std::unique_ptr<RcAreaTable> rc_[2];
};

// The ROM type of a data area's DataType byte: 1 gives 1, 65 and 73 give 4, 128 gives 2, others 3.
uint8_t romTypeOf(uint8_t dataType);

// The path that description work copies and the fixed work files use: a fresh unique file with
// the prefix "~TEMPINI" for an empty name, else the private temporary folder's "<name>.ini";
// "" when the name is no plain file name.
std::string makeTempIniName(std::string_view name);

// readHircModeMask: key of section "HIRCModeMask" of "icpengine.ini" in the folder; *value is 2
// unless the key is there.
int readHircModeMask(const std::string& folder, std::string_view key, uint32_t* value);

}  // namespace ddfmaker
