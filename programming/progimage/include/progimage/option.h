// The option model of each core family: where the checksum type, checksum, CRC, identification
// and the two flags lie in an image's option words. Words are 16-bit, little-endian, counted
// from the start of the option area; a word beyond the area's length reads 0 and is not written.
// Reads name their source (the option area or its copy); writes change the copy.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "progimage/imagebase.h"

namespace progimage {

enum class OptionSource { Area, Copy };

// The option facts an image hands its host. The first-block arrangement is the host's: set, the
// checksums take an image's first block in front of its program bytes.
struct OptionFacts {
    int32_t flag1 = 0, checksumType = 0;
    uint32_t checksum = 0;
    int32_t firstBlockArrangement = 0, hasCrc = 0;
    uint32_t crc = 0;
    int32_t hasIdentification = 0, identificationCode = 0;
    std::array<uint8_t, 3> identification{};
    int32_t flag2 = 0, guardBit = 0;
};

class CBaseOption8 {
public:
    CBaseOption8(ImageAreas& areas, int family, int subFamily) : areas_(areas), family_(family), subFamily_(subFamily) {}
    virtual ~CBaseOption8() = default;

    virtual int GetFlag1() { return 0; }
    virtual uint32_t GetChecksum(OptionSource) { return 0; }
    virtual uint32_t GetCrc(OptionSource) { return 0; }
    virtual int GetChecksumType() { return 1; }
    // False when the family keeps none.
    virtual bool GetIdentification(int& code, std::array<uint8_t, 3>& bytes) {
        (void)code;
        (void)bytes;
        return false;
    }
    virtual int GetFlag2(OptionSource) { return 0; }
    bool TestOptionBits(uint32_t word, uint16_t mask, OptionSource source);
    // Fills the default words and returns the index of the last one set.
    virtual int GetDefaultWords(std::array<uint16_t, 32>& words);
    virtual bool HasCrc() { return false; }
    virtual bool HasIdentification() { return false; }
    virtual int GetFamilyByte() { return 17; }
    bool HasPlainIdentification();
    virtual void SetFlag2(bool) {}
    void SetOptionBits(uint32_t word, uint16_t mask, bool on);
    // A code of -1 clears the code and stops.
    virtual void StoreIdentification(int code, const uint8_t* bytes, size_t count) {
        (void)code;
        (void)bytes;
        (void)count;
    }
    // A type of -1 writes nothing.
    virtual void SetChecksum(int type, uint32_t checksum) {
        (void)type;
        (void)checksum;
    }
    virtual void SetCrc(int type, uint32_t crc) {
        (void)type;
        (void)crc;
    }
    virtual void SetFlag1(bool) {}
    // On words of a buffer (count in words): the default bits out, and on the older families the
    // words 16 to 30 cleared.
    virtual void AdjustWords(uint16_t* words, size_t count, uint32_t wordIndex, uint16_t mask);
    void ClearDefaultBits(uint16_t* words, size_t count, uint32_t wordIndex, uint16_t mask);
    // On words of a buffer of `byteCount` bytes.
    virtual void ClearFlag2Bit(uint16_t* words, size_t byteCount) {
        (void)words;
        (void)byteCount;
    }
    virtual void ClearIdentificationBits(uint16_t* words, size_t byteCount) {
        (void)words;
        (void)byteCount;
    }
    virtual std::vector<std::pair<uint32_t, uint16_t>> GetMaskList() { return {}; }

protected:
    size_t Length() const { return areas_.option.size(); }
    uint16_t Word(OptionSource source, uint32_t w) const;
    // Bits a..a+n-1 of word w.
    uint32_t Bits(OptionSource source, uint32_t w, int a, int n) const { return Word(source, w) >> a & ((1u << n) - 1); }
    // Word w bits a..a+n-1 <- value bits c..c+n-1, in the copy.
    void Put(uint32_t w, int a, uint32_t value, int c, int n);

    ImageAreas& areas_;
    int family_, subFamily_;
};

// The option object of a body's family (its chip kind; the sub-family is body field 23), or null
// for a family of 33 and above.
std::unique_ptr<CBaseOption8> MakeOptionObject(ImageAreas& areas, int family, int subFamily);

// The facts from the option words into `facts` (without checksum fields: the guard bit alone),
// and back.
void ReadFacts(CBaseOption8& option, OptionFacts& facts, bool withChecksum, uint32_t guardWord, uint16_t guardMask);
void WriteFacts(CBaseOption8& option, const OptionFacts& facts, uint32_t guardWord, uint16_t guardMask);

}  // namespace progimage
