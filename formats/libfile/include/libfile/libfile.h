// The library file: a header record, the object modules one after another (each a run of object
// records from THEADR to MODEND), the module-name record and the dictionary of public names.
//
// Everything here works on whole files in memory: a library is read from its bytes, and every
// edit produces the bytes of the new file, which the caller puts in place in one step. Records
// use the suite's record frame (type, 16-bit length counting payload and checksum, payload,
// checksum byte); every record read is checked for its length and its sum.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objfile/objfile.h"

namespace libfile {

// Library records.
inline constexpr uint8_t kRecLibHeaderProtected = 0xA3;
inline constexpr uint8_t kRecLibHeader = 0xA4;    // LIBHED, a normal library
inline constexpr uint8_t kRecLibNames16 = 0xA6;   // LIBNAM with 16-bit fields: read, never written
inline constexpr uint8_t kRecLibNames = 0xA7;     // LIBNAM with 32-bit positions and ROM sizes
inline constexpr uint8_t kRecLibDictionary = 0xAA;

// The object records a module holds (objfile/objfile.h).
using namespace objfile;

// The creator text of every header we write.
inline constexpr std::string_view kCreatorText = "Varnel Cross Library Utility V5.0";

struct ModuleEntry {
    std::string name;       // the object file's name as added (1 to 255 bytes)
    uint32_t position = 0;  // file offset of the module's THEADR record
    uint32_t minRom = 0;
    uint32_t maxRom = 0;
    uint16_t minRam = 0;
    uint16_t maxRam = 0;
    std::vector<std::string> publics;  // from the dictionary, in order
};

struct Library {
    uint8_t headerType = kRecLibHeader;
    std::string name;  // the library name stored in the header
    uint16_t moduleCount = 0;
    uint32_t namesPosition = 0;
    uint32_t dictionaryPosition = 0;
    uint8_t namesType = kRecLibNames;
    uint32_t headerSize = 0;  // stored size of the header record: the modules follow it
    std::vector<ModuleEntry> modules;

    bool isProtected() const { return headerType == kRecLibHeaderProtected; }
    // The module's position in `modules`, or -1.
    int IndexOf(std::string_view moduleName) const;
};

enum class Status {
    Ok,
    BadLibrary,   // not a library, or its header, module-name or dictionary record does not read
    BadPosition,  // the module-name position lies beyond the end of the file
    BadObject,    // a record of a kind a module may not hold, or a record that does not read
    ObjectEnds,   // the records end (or a record is cut off) before MODEND
    BadChecksum,  // a record whose bytes do not sum to 0
    BadName,      // a module name that cannot be stored (empty or above 255 bytes)
    TooLarge,     // a record of the new file would exceed the 16-bit length field
};

// Where a reading of the directory records stopped. A record is met as a reader walking the file
// meets it: its type byte (checked at once), its length, its fields, the rest of its body and its
// checksum; the first fault ends the reading.
struct DirectoryFault {
    enum Record : uint8_t { Header, Names, Dictionary };
    enum Kind : uint8_t {
        None,
        WrongType,  // the record is not of the kind that belongs there
        Short,      // the file ends, the length is 0, or a field runs past the body
        BadSum,     // the fields read, but the record's bytes do not sum to 0
    };
    Kind kind = None;
    Record record = Header;
    std::optional<uint8_t> type;  // the type byte of the record, none when the file ends before it
};

// The directory as its records stand: the header, the module-name record at the header's position
// and the dictionary right after it, with none of the checks below. *out holds what was read before
// the fault: a header whose fields read, and then the modules of a module-name record whose entries
// read, even when a fault follows.
DirectoryFault ReadDirectory(std::string_view bytes, Library* out);

// Reads the directory and checks that the file is a whole library: a fault in the records is
// BadLibrary, and so are a module-name position inside the header, a module outside the space
// between the header and the module-name record, and modules under a module count of 0. On
// BadPosition (the module-name position lies beyond the end) *badOffset (when given) receives it.
Status ReadLibrary(std::string_view bytes, Library* out, uint32_t* badOffset = nullptr);

// The bytes of an empty library named `name` (a name above 255 bytes keeps its first 255).
std::string NewLibrary(std::string_view name, bool protect);

// An object module as it goes into a library.
struct ObjectModule {
    std::string records;  // every record kept, each framed anew
    uint32_t minRom = 0;
    uint32_t maxRom = 0;
    uint16_t minRam = 0;
    uint16_t maxRam = 0;
    std::vector<std::string> publics;  // the PUBDEF names in order, empty names left out
};

// First look at an object file: its records up to MODEND must frame correctly (a length with bit
// 15 set is BadObject), and its public names are collected.
Status PreScanObject(std::string_view bytes, std::vector<std::string>* publics);

// Takes the object's records up to MODEND apart: only the kinds that an assembler or compiler
// writes are accepted; with removeDebug the debug records are left out. The size fields come
// from the LNAMES, machine description, COMENT and SEGDEF records.
Status ReadObjectModule(std::string_view bytes, bool removeDebug, ObjectModule* out);

// The new file with `module` added as the last module, under `moduleName`.
Status AddModule(std::string_view bytes, const Library& lib, std::string_view moduleName, const ObjectModule& module,
                 bool protect, std::string* out);
// The new file without module `index`; the later modules move up.
Status RemoveModule(std::string_view bytes, const Library& lib, size_t index, bool protect, std::string* out);
// Which record of a module did not read, for messages that name it.
struct ModuleFault {
    std::optional<uint8_t> type;      // its type byte, none when the bytes end before it
    std::optional<uint8_t> previous;  // the type byte of the record before it, none for the module's first
};

// The records of module `index`, THEADR to MODEND, each framed anew: the object file's bytes. The
// records must lie between the header and the module-name record. On ObjectEnds (the records end
// or one is cut off), BadObject (a length of 0) or BadChecksum, *fault (when given) names the record.
Status ExtractModule(std::string_view bytes, const Library& lib, size_t index, std::string* out,
                     ModuleFault* fault = nullptr);
// The same for the records from offset `position` of the whole file to the first MODEND, wherever
// they lie: for a reader that takes a directory as it stands.
Status ExtractModuleAt(std::string_view bytes, size_t position, std::string* out, ModuleFault* fault = nullptr);

} // namespace libfile
