// One MTP image of a body: its memory areas, option object, programming parameters and the
// comment records an MTP file carries; made new from the body's configuration, loaded from an MTP
// record file, and saved as an MTP record file or as Intel HEX. A save writes a new file beside
// the old one and puts it in place only when it is complete, so a failed save keeps the old file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "progimage/body.h"
#include "progimage/imagebase.h"
#include "progimage/option.h"
#include "progimage/smart.h"

namespace progimage {

// Where a body and its configuration are found: the host's settings.
struct ImageSettings {
    std::string databasePath, configurationPath, table;
    int32_t checkSwitch = 0;
    bool plainConfiguration = false;  // the configuration is already decoded
};

struct Class18Entry {
    uint8_t chipCode = 0, byte1 = 0, byte2 = 0;
    uint16_t kept = 0;
    uint8_t low = 0;
};

struct MtpImage {
    BodyObject body;
    ImageAreas areas;
    std::unique_ptr<CBaseOption8> option;
    SmartState state;
    SmartItems items;
    // The parameters a new image of the body gets, read back from their texts.
    SmartState defaultState;
    std::vector<uint8_t> headItems;
    std::vector<uint8_t> firstBlock;
    std::optional<uint16_t> class2;
    std::optional<Class18Entry> class18;
    std::optional<std::array<uint32_t, 2>> class15;
    std::vector<uint8_t> class16;
    bool hasClass11 = false;
    std::vector<std::vector<uint8_t>> carried;  // whole records, as read
};

// Codes of the image operations.
constexpr uint32_t kEmptyFile = 0x11005, kBadRecordChecksum = 0x11006, kAddressBeforeHead = 0x11007;
constexpr uint32_t kHeadNotBuilt = 0x11008, kUnknownChipCode = 0x1100F, kClass20File = 0x11010;
constexpr uint32_t kNoOptionObject = 0x11015, kNoHead = 0x11019, kCannotOpen = 0x11025;
constexpr uint32_t kCannotCreate = 0x11026, kWriteFailed = 0x11027;

class CMTPBuffer {
public:
    CMTPBuffer(MtpImage& image, ImageSettings settings) : image_(image), settings_(std::move(settings)) {}

    uint32_t NewImage();
    uint32_t LoadImage(const std::string& path);
    uint32_t SaveImage(const std::string& path);
    uint32_t SaveHex(const std::string& path);
    // The MTP file's bytes (SaveImage writes them).
    uint32_t BuildFile(std::string& bytes);

private:
    uint32_t LoadBody(uint16_t productId, uint16_t optionId);
    uint32_t FixUpAndOption();
    void Place(uint32_t address, const uint8_t* data, size_t n, size_t& programLeft, size_t& fourthLeft);

    MtpImage& image_;
    ImageSettings settings_;
};

// The sum and CRC of a checksum type (1 program, 2 and option, 3 and data or fourth area), the
// option bytes from the option area or its copy; with `firstBlockInFront` an image's first block
// stands before its program bytes, which are shortened by the block's size.
void ImageChecksums(MtpImage& image, int type, bool fromCopy, uint16_t& sum, uint16_t& crc,
                    bool firstBlockInFront = false);
int DefaultChecksumType(const ImageAreas& areas);

}  // namespace progimage
