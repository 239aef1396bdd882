// The programming parameters of an image: which areas are erased, programmed, verified or locked
// in which ranges, and up to three blocks of extra data. CSmartHandler turns the block an MTP file
// carries (its class-19 comment) into its state and back, and makes the defaults of a new image.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "progimage/body.h"
#include "progimage/imagebase.h"

namespace progimage {

// Area codes of a range: 0 program, 1 data, 2 fourth, 3 option. Start in area units (2 bytes for
// program and option, 1 for data and fourth), length in bytes.
struct SmartRange {
    int32_t area = 0, start = 0, length = 0;
};

constexpr size_t kSmartStateBytes = 117;
// Bytes 53 on: the 32 option words whose set bits select the lock ranges of operation 16.
constexpr size_t kLockWordsAt = 53, kLockWords = 32;
struct SmartState {
    std::array<uint8_t, kSmartStateBytes> bytes{};
    std::vector<SmartRange> first, second;  // operation 2; operations 8, 1 and 4
    uint8_t operations() const { return bytes[23]; }
    uint16_t headLength() const { return uint16_t(bytes[21] | bytes[22] << 8); }
};

struct SmartItemEntry {
    std::array<uint8_t, 16> head{};
    std::vector<uint8_t> data;
    uint16_t dataSize = 0;
    std::array<uint8_t, 200> description{};
};
struct SmartItems {
    std::array<uint8_t, 16> head{};
    std::vector<SmartItemEntry> entries;
};

// One extra data item as the host holds it, in 16920 bytes: the item entry (its type first, 0 for
// no item; its last byte the entry's checksum), the 200-byte description, the 16-bit data size and
// the data (for type 1 the count of bytes 8-10 times the bit width of byte 5 in whole bytes).
constexpr size_t kParamItemBytes = 16920;
constexpr size_t kParamItemDescriptionAt = 16, kParamItemSizeAt = 216, kParamItemDataAt = 218;
constexpr size_t kParamItemDataRoom = kParamItemBytes - kParamItemDataAt;
struct ProgParamItem {
    std::array<uint8_t, kParamItemBytes> bytes{};
    uint8_t type() const { return bytes[0]; }
};

// The host's form of the parameters (texts of ranges and page sizes) and the extra data items.
struct ProgParamRecord {
    std::string operation2, operation8, operation4, operation1, operation16, pageSizes;
    std::array<ProgParamItem, 3> items{};
    int32_t lockChoice = 0, furtherValue = 0;
};

class CSmartHandler {
public:
    CSmartHandler(const BodyRecord& body, SmartState& state, SmartItems& items)
        : body_(body), state_(state), items_(items) {}

    void ResetState();
    // The class-19 data into the state and items (codes 0x10101 to 0x10119).
    uint32_t ParseBlock(const uint8_t* block, size_t length);
    uint32_t BuildBlock(std::vector<uint8_t>& block);
    void DefaultParams(ProgParamRecord& record) const;
    // The state into the host's texts: the page sizes, the range lists of operations 2, 8, 1 and 4
    // (codes 0x10107, 0x10108), the lock list of operation 16 from the state's lock words (the
    // whole data, voice and program areas by the body's own lock bits, else the partial-lock
    // pages counted from `lockBase`; code 0x10109), and with an item block the items.
    uint32_t WriteParams(ProgParamRecord& record, const ImageAreas& areas, uint32_t lockBase = 0) const;
    // The host's texts back into the state: page sizes, then the lists of operations 2, 1, 8, 4
    // and 16, each setting its operation (codes 0x1010A to 0x1010C, 0x10110), then the record's
    // items (those of a type not 0) as the item block: a type other than 1 and 4 to 7 gives
    // 0x1010D, type-1 data beyond the item part's room 0x10115; last, a whole program, data or
    // option area that the body lacks, in any list, gives 0x10118.
    uint32_t ReadParams(const ProgParamRecord& record, const ImageAreas& areas, uint32_t lockBase = 0);
    void FixLockBit();

private:
    void RecomputeOffsets();
    // The item part's head (marker, count, data offsets, size-field offset, checksum) and each
    // entry's checksum from the entries; false when the data would end beyond the part's room.
    bool RecomputeItemOffsets();
    struct PageSizes {
        uint32_t erase = 0, program = 0, check = 255;
    };
    PageSizes ReadPageSizes(const std::string& text) const;
    const BodyRecord& body_;
    SmartState& state_;
    SmartItems& items_;
};

// The page size of a body for its parameters: its chip kind's, raised to 64, 128 or 256.
uint32_t ParamPageSize(const BodyRecord& body);

}  // namespace progimage
