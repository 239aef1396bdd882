// The programmer's record files (OTP, MTP, BTP, PND) read into and written from the programming
// image: the head that names the chip, the area records, and the comments a save gives back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "burnstation/burndata.h"
#include "drvtable/drvtable.h"

namespace burnstation {

// ReadRecordFile results.
enum RecordFileResult : int {
    kReadOk = 0,
    kReadNoChip = 1,      // no head before the first data record, or no chip with its identities
    kReadChecksum = 2,    // a record whose bytes do not sum to 0, or one cut short
    kReadOutside = 3,     // a data record outside the chip's areas
    kReadUnknownType = 4, // a record type the files do not use
    kReadNoData = 5,      // the file cannot be read, is empty or holds no data record
};

// Where a record of the opened file stood. A save writes its records back in the file's order, and
// a comment of a class the programmer does not read goes back whole in its place.
struct RecordPlace {
    enum Kind : uint8_t { Head, Program, Option, Data, Voice, Comment } kind = Head;
    uint8_t commentClass = 0;
    std::string record;  // the whole record, for a comment the programmer does not read
};

// What a load into the window keeps from the comments besides the image.
struct FileComments {
    bool bootSettings = false;  // class 18
    uint8_t bootBytes[3] = {};
    uint16_t bootHigh = 0;
    uint8_t bootLow = 0;
    bool bootBlock = false;  // class 20
    uint8_t bootKind = 0;
    uint32_t bootSize = 0;  // bytes
    bool partialLock = false;  // class 15
    uint32_t partialLock1 = 0, partialLock2 = 0;
    bool identity = false;  // class 16: the count byte's bytes
    std::vector<uint8_t> identityBytes;
    bool identityTaken = false;
    bool class11 = false;
    std::string attachedPath;  // where a class-19 comment's bytes were put
    std::vector<RecordPlace> places;  // the file's records in order
    // The RC-trim option bit of the chip in the file's options: 1 set, 2 clear (0 no option
    // record); trimItems when the chip lists trim items for that state.
    int32_t trimState = 0;
    bool trimItems = false;
    // A class-18 file's boot loader, split off the front of the program (1024 bytes for kinds 'e'
    // and 'f', 2048 for 'q' and 'r'); the program moved down, its tail zero.
    std::vector<uint8_t> bootLoader;
    // 2 with a boot-loader block of a kind and size, or class-18 settings without one; 1 for a
    // block without them; 0 without either.
    int BootLoaderMode() const {
        if (bootBlock) return bootKind && bootSize ? 2 : 1;
        return bootSettings ? 2 : 0;
    }
    // The bytes the boot loader takes at the front of the program.
    uint32_t BootLoaderBytes() const {
        if (bootBlock) return bootSize;
        return uint32_t(bootLoader.size());
    }
    // The bytes the writer keeps at the end of the program ROM: the boot-loader block's size, or
    // for settings of kind 'e' or 'f' 1024 and of 'q' or 'r' 2048 when the file sets no size.
    uint32_t ReservedTailBytes() const {
        if (bootBlock && bootSize) return bootSize;
        if (!bootSettings) return 0;
        const char k = char(bootBytes[0]);
        return k == 'e' || k == 'f' ? 1024 : k == 'q' || k == 'r' ? 2048 : 0;
    }
};

// A raw file into the image: VOC and DAT files are voice bytes followed by their 16-bit sum (not
// checked), V58 files a voice chip's program, whole. The other areas are emptied.
enum RawFileResult : int {
    kRawOk = 0,
    kRawShort = 1,    // a voice file without its two-byte sum
    kRawTooLong = 2,  // more voice bytes than the chip holds
    kRawNotRaw = 3,   // another kind
};
int ReadRawFile(int kind, std::string_view bytes, uint32_t voiceRoom, CBurnData& image);

// The names of the first group of a trim list ("state,count,name,...,state,count,...") whose
// state matches (1 set, 0 clear), joined by ","; "" when none matches.
std::string TrimItemsForOptionState(const std::string& list, bool bitSet);
// The chip VQ117's program fix: a word 0FxxH followed (not across an 8K-word page) by 008EH gets
// 0AH in its low four bits. Other chips are left as they are.
void PatchProgramForChip(const std::string& chip, uint8_t* program, uint32_t words);

// The chip of a head's identities (null when none).
using FindChipFn = std::function<std::unique_ptr<drvtable::DriverBody>(uint16_t identityA, uint16_t identityB)>;

// Reads the record file at `path` into `image` (sized from the chip the head names, which goes to
// `body`). With `comments` the comments are taken in as a load into the window does; a class-19
// comment's bytes go to `attachedPath` (the program's private temporary folder), never to a path
// the file names. Every length is checked against the record that holds it.
int ReadRecordFile(const std::string& path, const FindChipFn& findChip, std::unique_ptr<drvtable::DriverBody>& body,
                   CBurnData& image, FileComments* comments, const std::string& attachedPath = {});
int ReadRecordBytes(const std::string& bytes, const FindChipFn& findChip, std::unique_ptr<drvtable::DriverBody>& body,
                    CBurnData& image, FileComments* comments, const std::string& attachedPath = {});

// The head entries a file of `body` gets when its image keeps none of its own (the chip's
// identities, program words, option words and option address); empty when they cannot be built.
std::vector<uint8_t> ChipHeadEntries(const drvtable::DriverBody& body);

// The record file's bytes for the image of `body`: head, comments 9 to 11 (unless dropComments),
// program, option, identity, file word and boot-loader comments in the order of the kind, data,
// voice. A file's kept head entries go back as they were read; with the places of a file read
// before, its records keep their order and its other comments come back in their place (what the
// file did not hold follows the record the kind's order puts it after). False when the head or a
// record cannot be built.
bool WriteRecordBytes(std::string& out, const drvtable::DriverBody& body, const CBurnData& image,
                      const FileComments& comments, bool isOtp, bool dropComments);

}  // namespace burnstation
