// The programming image: the program, option, data and voice areas of the opened file with the
// pieces of file information a save keeps, the file kinds known by extension, and the checksum
// and verify code shown for the image.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "drvtable/drvtable.h"
#include "programming/stateblock.h"

namespace burnstation {

enum class Area { Program, Option, Voice, Data };

// File kinds by extension.
enum FileKind : int {
    kKindOtp = 0,
    kKindMtp = 1,
    kKindBtp = 2,
    kKindVoc = 3,
    kKindDat = 4,
    kKindV58 = 5,
    kKindPnd = 7,
    kKindUnknown = 255,
};

// The extension after the last "." in any case: OTP 0, MTP 1, BTP 2, VOC 3, DAT 4, V58 5, PND 7;
// 255 for anything else and for a name without a "." (only the last path component counts).
int GetFileKind(const std::string& path);
// ".OTP", ".MTP", ".BTP", ".VOC", ".DAT", ".PND" for kinds 0-4 and 7; "" otherwise.
std::string KindExtension(int kind);
// The extension of a new file for a chip-entry kind of the driver table: 1 ".OTP" (".PND" when
// pnd), 2 and 3 ".MTP" (".PND" when pnd), 4 and 5 ".MEM", 6 ".ROP", 7 ".OPN", else "".
std::string DefaultSaveExtension(int chipKind, bool pnd);

// A comment of the file kept for the next save: its bytes, shared by copies of the image.
using SharedComment = std::shared_ptr<const std::vector<uint8_t>>;
// The comment record's length field for a kept comment: its bytes plus 3 (0 without one).
uint32_t CommentLength(const SharedComment& comment);

// Each area and the head entries are owned by the image, and a buffer is null exactly when its
// size is 0, whatever operation ran last.
class CBurnData {
public:
    CBurnData() = default;
    virtual ~CBurnData();
    CBurnData(const CBurnData&) = delete;
    CBurnData& operator=(const CBurnData&) = delete;

    // Frees the areas and the head entries; forgets the file word, the data-record mark and the
    // comments (their bytes live on in whoever else holds them).
    void Clear();
    // Becomes a copy: areas and head entries copied, comments shared. Copying onto itself keeps all.
    void CopyFrom(const CBurnData& other);

    // Makes the area `size` bytes, every one `fill` (size 0 frees it).
    void SetArea(Area area, uint32_t size, uint8_t fill = 0);
    uint8_t* area(Area a) { return Slot(a).bytes.get(); }
    const uint8_t* area(Area a) const { return const_cast<CBurnData*>(this)->Slot(a).bytes.get(); }
    uint32_t areaSize(Area a) const { return const_cast<CBurnData*>(this)->Slot(a).size; }

    // The head-entry area of the file, kept for the next save (a copy of the bytes).
    void SetHeadEntries(const uint8_t* bytes, uint32_t size);
    uint8_t* headEntries() { return head_.bytes.get(); }
    const uint8_t* headEntries() const { return head_.bytes.get(); }
    uint32_t headEntriesSize() const { return head_.size; }

    // Copy the bytes to byte 2 x wordAddress of the program (voice) area; false, nothing copied,
    // when they would end past it.
    bool WriteProgram(uint32_t wordAddress, const uint8_t* bytes, uint32_t count);
    bool WriteVoice(uint32_t wordAddress, const uint8_t* bytes, uint32_t count);

    // The state block's image view: the four area pointers and sizes.
    void ToStateBlock(programming::ProgrammerStateBlock& block);

    uint16_t fileWord = 0;       // class-2 comment
    uint32_t dataRecordSeen = 0; // 1 when the file carried a data-area record
    // The data-area bytes the file gave (its data record, companion .MEM or raw data file); 0 when
    // it gave none or the area came from elsewhere (a chip chosen, a read-back).
    uint32_t fileDataBytes = 0;
    SharedComment comment11, comment9, comment10;

private:
    struct Buffer {
        std::unique_ptr<uint8_t[]> bytes;
        uint32_t size = 0;
        void Set(const uint8_t* from, uint32_t n);
    };
    Buffer& Slot(Area a);
    static bool Write(Buffer& to, uint32_t wordAddress, const uint8_t* bytes, uint32_t count);

    Buffer program_, option_, voice_, data_, head_;
};

// ---- checksum and verify code ----

// Checksum scopes: program; program and option; program, option and data or voice.
inline constexpr int kScopeProgram = 1201;
inline constexpr int kScopeProgramOption = 1202;
inline constexpr int kScopeAll = 1203;

// What the sums read: the state block's areas, and the boot-loader block that stands in front of
// the program when the window's "Bootloader" box is checked (empty otherwise).
struct ImageView {
    std::span<const uint8_t> program, option, data, voice, bootLoader;
    static ImageView Of(const programming::ProgrammerStateBlock& block);
};

// What the sums take from the current chip's body record.
struct ChecksumRules {
    uint8_t bodyClass = 0;
    bool groupA = false; // body classes 19, 20, 28, 30-32
    std::vector<drvtable::PartialLockRange> partialLock;
    std::vector<drvtable::IgnoreMask> ignore;
    int trimWord = -1; // the RC-trim option word index, -1 without one
    uint16_t trimMask = 0;
    static ChecksumRules Of(const drvtable::DriverBody* body, int trimWord = -1, uint16_t trimMask = 0);
};

// The byte sum of the program bytes (the boot-loader block first when there is one), with the
// words of every partially locked range whose option bit is set cleared when clearLocked; the
// CRC goes on over the same bytes.
uint32_t ProgramSum(const ImageView& image, const ChecksumRules& rules, bool clearLocked, uint16_t& crc);
// The byte sum of the option words, at least 64 bytes (zero-padded), with the ignored bits, the
// chip's mask bits and, for body classes below 21, words 16-30 cleared; the CRC goes on over it.
uint32_t OptionSum(const ImageView& image, const ChecksumRules& rules, bool applyMasks, uint16_t& crc);
// The checksum of a scope (0 for another value), modulo 0x10000.
uint16_t Checksum(const ImageView& image, const ChecksumRules& rules, int scope);
// The verify code: CRC-16 (0x1021, start 0) over the summed program and option bytes, and for
// kScopeAll plus the CRC continued over the data area (or the voice area without one).
uint16_t VerifyCode(const ImageView& image, const ChecksumRules& rules, int scope);

} // namespace burnstation
