// The link state: one instance for the whole run. Pass 1 fills it with the modules of the object
// files and library members; every later step of the link works on it.
//
// The records are C++ objects owned by their module (or by the state) and linked by pointers;
// a record that a step takes out of a list is moved to LinkState::unlinked, so that pointers other
// records hold stay valid until the run ends (the records live for the whole link).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "insttable.h"
#include "platform/fs.h"
#include "platform/window.h"
#include "pools.h"
#include "records.h"
#include "toolchan/toolchan.h"

namespace binder {

struct Node {
    virtual ~Node() = default;
};

template <class T>
using Owned = std::vector<std::unique_ptr<T>>;

struct Module;
struct Section;
struct Public;
struct PublicGroup;

inline constexpr uint16_t kBankUnassigned = 0x8000;
inline constexpr uint16_t kMemberBit = 0x8000;  // in a section's global number

// LinkerFlags.
enum : uint32_t {
    kFlagChannel = 0x1,
    kFlagLogo = 0x2,
    kFlagErrorLog = 0x4,
    kFlagNoVectorNest = 0x8,
    kFlagMap = 0x10,
    kFlagDebug = 0x20,
    kFlagUnresolved = 0x40,
    kFlagMapCreated = 0x80,
    kFlagOptBit4 = 0x100,
    kFlagOptimizeLInst = 0x200,
    kFlagOptParamMask = 0x3C00,
    kFlagOptLevelMask = 0x3C000,
    kFlagStartup0 = 0x40000,
    kFlagWVarOverlay = 0x80000,
    kFlagTabrd = 0x100000,
    kFlagCompactRom = 0x200000,
    kFlagLInsVarOpt = 0x400000,
    kFlagFwCrossCmg = 0x800000,
    kFlagNoW3001 = 0x1000000,
    kFlagNoW3002 = 0x2000000,  // and 3003
    kFlagNoW3005 = 0x4000000,
    kFlagNoW3011 = 0x8000000,
    kFlagNoW3012 = 0x10000000,
    kFlagNoW3015 = 0x20000000,
    kFlagNoW3016 = 0x40000000,
};
inline constexpr int kOptParamShift = 10;
inline constexpr int kOptLevelShift = 14;

// The link's second flag word.
enum : uint32_t {
    kFlag2ExtendedOperands = 0x1,  // the reference module has a fix-up method with id 5 or more
    kFlag2SecondPlacement = 0x2,   // the placement repeat has begun
    kFlag2CromPresent = 0x4,       // some CROM-class section has a non-zero length
};

// Program-wide input flags.
enum : uint32_t {
    kInputPlainAssembly = 0x1,  // some module is plain assembly
    kInputCompiled = 0x2,       // some module is compiled (or C-debug assembly)
    kInputManyObjects = 0x8,    // more than one object file was given
    kInputEntryFound = 0x10,    // a CODE section was placed at the code offset
};

// ---- command line ----

struct FileEntry {
    uint32_t temporary = 0;           // 1: a library member's temporary file, removed after the search
    uint32_t startAddr = 0;           // words
    uint32_t endAddr = 0xFFFFFFFFu;  // words; all bits set: no limit
    std::string name;                 // with its extension; a library's full path as found
    uint8_t flag = 0;                 // 1 for a module made by the linker itself
};

struct SectionAddressEntry {
    uint16_t address = 0;
    std::string name;
};

// ---- what pass 1 reads ----

struct SourceFile {
    std::string name;
    uint16_t globalIndex = 0;
};

struct LinePair {
    uint32_t line = 0;
    uint32_t address = 0;
    uint32_t id = 0;  // global line id
};

struct LineGroup : Node {
    bool wide = false;  // 0x72: 32-bit pairs
    uint16_t fileIndex = 0;
    uint16_t sectionIndex = 0;
    uint8_t codeFlag = 0;
    std::vector<LinePair> pairs;
};

struct DebugSymbol : Node {
    uint32_t id = 0;
    std::string name;
    uint32_t value = 0;
    uint16_t type = 0;
};

// A group of debug symbols; its owner is its section index (0 for a group without a section).
struct DebugSymbolGroup : Node {
    bool hasSection = false;  // 0x76
    uint16_t fileIndex = 0;
    uint16_t sectionIndex = 0;
    uint8_t memory = 0;  // non-zero: program memory
    Owned<DebugSymbol> symbols;
    const LineGroup* lineGroup = nullptr;  // the line group that names its source lines
};

struct External : Node {
    std::string name;
    uint16_t type = 0;
    uint16_t helperKind = 0;
    Public* target = nullptr;  // the public it resolves to
    PublicGroup* targetGroup = nullptr;
    Module* targetModule = nullptr;  // the module that defines the public
    Section* resolvedSection = nullptr;
    bool resolved = false;
    bool inLibrary = false;  // some library's dictionary lists it
    bool typeGlobal = false;  // the type already is a global type index
};

struct Public : Node {
    std::string name;
    uint32_t value = 0;
    uint16_t type = 0;
};

struct PublicGroup : Node {
    uint16_t sectionIndex = 0;   // local
    uint16_t sectionNumber = 0;  // global, once attached
    bool attached = false;
    Owned<Public> publics;
};

struct NameEntry {
    std::string name;
    uint16_t globalId = 0;
};

struct Section : Node {
    Module* module = nullptr;
    uint16_t number = 0;  // global section number; kMemberBit: folded into the low 15 bits' leader
    uint8_t attributes = 0;
    uint16_t bank = kBankUnassigned;
    uint32_t start = 0;
    uint32_t lowest = 0;             // allowed word range
    uint32_t highest = 0xFFFFFFFFu;
    uint16_t length = 0;             // bytes (a member's offset once folded)
    uint16_t lengthRead = 0;
    uint16_t nameIndex = 0;          // local (LNAMES position)
    uint16_t nameId = 0;             // global
    uint16_t classIndex = 0;
    uint16_t classId = 0;            // bit 15: a flag kept apart from the class
    uint8_t kept = 0;                // 1 never removed as dead; bit 1 the folded mark
    uint8_t allocFlags = 0;          // bit 0 passed over by the combination, bit 1 allocated
    std::string translator;
    uint32_t refCount = 0;
    uint32_t refCountNot2 = 0;

    int alignment() const { return attributes >> 5; }
    int combination() const { return (attributes >> 1) & 7; }
    bool isMember() const { return (number & kMemberBit) != 0; }
    uint16_t classOf() const { return static_cast<uint16_t>(classId & 0x7FFF); }
    // The member's offset in its leader (bytes): a common member lies at 0, any other keeps its
    // offset in the length field.
    uint32_t memberOffset() const { return isMember() && combination() != 2 ? length : 0; }
    // The section's own length in bytes (a concatenated member keeps it in the copy as read).
    uint32_t ownLength() const { return isMember() && combination() != 2 ? lengthRead : length; }
};

// Section allocation flags.
enum : uint8_t {
    kAllocPassOver = 0x1,  // the combination passes the section over
    kAllocPlaced = 0x2,    // allocated
    kAllocTaken = 0x8,     // chosen by the ranged step
};
// A section that dead procedure removal took out: it stays in its module's list, so that the
// local indexes keep naming the same sections, and takes no space.
inline bool IsDead(const Section& s) { return (s.allocFlags & kAllocPassOver) != 0; }

// Section kept byte.
enum : uint8_t {
    kKeptFlag = 0x1,
    kKeptFolded = 0x2,
};

struct BankDef {
    uint8_t rom = 0;
    uint8_t bank = 0;
    std::vector<uint16_t> sections;
};

struct Block : Node {
    uint16_t localId = 0;
    uint16_t parentId = 0;
    uint32_t startLine = 0;  // global line ids
    uint32_t endLine = 0;
    std::vector<uint16_t> indexes;  // symbol indexes, in pairs
    std::vector<DebugSymbol*> symbols;
    uint16_t globalNumber = 0;
};

struct CallEntry {
    uint8_t kind = 0;  // 0 local section, else external
    uint16_t index = 0;
    // Once the call graph resolved the callee: its local section (in `module`, which need not
    // be the caller's) and the depth of the call.
    Section* section = nullptr;
    Module* module = nullptr;
    uint16_t depth = 0;
    bool visited = false;
};

struct CallList : Node {
    uint16_t caller = 0;
    std::vector<CallEntry> entries;
    uint16_t depth = 0;  // call depth; 0 until the call graph assigns it
    uint8_t flags = 0;  // bit 0 visited by the depths, bit 4 its subtree done; bit 3: a depth-1
                        // procedure of the local-section placement
    Section* section = nullptr;  // the caller's local section, once the call graph resolved it
};

// Call map graphs: the procedures reachable from one root (the main program, an interrupt or any
// other procedure that nothing calls) and who calls whom among them.
struct CmgMember {
    uint16_t id = 0;
    bool dummy = false;           // the local section's name begins with "@DUMMY"
    Section* local = nullptr;
    Section* code = nullptr;      // none for "@DUMMY" members
    CallList* node = nullptr;
    std::vector<uint16_t> callees;  // member ids
    std::vector<uint16_t> callers;
};

struct CmgRecord {
    std::vector<CmgMember> members;  // by id
    uint16_t relations = 0;
    uint32_t vector = 0;
    uint32_t root = 0;
};

struct TypeMember {
    uint8_t kind = 0;
    std::string name;
    uint16_t second = 0;
    uint16_t localType = 0;
    uint16_t globalType = 0;
};

struct TypeEntry : Node {
    uint16_t localIndex = 0;
    uint8_t kind = 0;
    std::string name;
    uint16_t size = 0;
    uint16_t localBase = 0;
    uint16_t globalBase = 0;
    uint16_t globalIndex = 0xFFFF;
    std::vector<TypeMember> members;
};

struct Fixup : Node {
    uint16_t position = 0;  // bytes within the section's data
    uint8_t method = 0;
    uint8_t extraction = 0;
    uint8_t targetKind = 0;
    uint16_t targetIndex = 0;
    uint16_t displacement = 0;
    bool applied = false;
    Section* target = nullptr;
    External* external = nullptr;
};

struct DataPiece : Node {
    Module* module = nullptr;
    DataPiece* chainPrev = nullptr;  // the section's pieces in offset order
    DataPiece* chainNext = nullptr;
    Owned<Fixup> fixups;
    uint16_t sectionIndex = 0;
    Section* section = nullptr;
    uint16_t offset = 0;
    std::vector<uint8_t> bytes;
    bool repeated = false;  // expanded from a repeated-data record

    uint16_t length() const { return static_cast<uint16_t>(bytes.size()); }
};

struct BankFixupList : Node {
    DataPiece* piece = nullptr;
    uint16_t sectionIndex = 0;
    std::vector<uint16_t> positions;  // program words
};

struct ValuePairTable {
    uint8_t program = 0;
    std::vector<std::pair<uint16_t, uint16_t>> pairs;  // address, length
};

struct Module : Node {
    std::vector<SourceFile> sourceFiles;
    Owned<DebugSymbolGroup> symbolGroups;
    std::vector<FixupMethod> fixupMethods;
    Owned<External> externals;
    Owned<PublicGroup> publicGroups;
    Owned<LineGroup> lineGroups;
    std::vector<NameEntry> names;
    Owned<Section> sections;
    std::vector<BankDef> bankDefs;
    Owned<Block> blocks;
    Owned<CallList> callLists;
    Owned<TypeEntry> types;
    Owned<DataPiece> pieces;
    Owned<BankFixupList> bankFixups;
    std::vector<ValuePairTable> valuePairs;
    uint8_t plainAssembly = 0;
    uint8_t startupPresent = 0;
    bool hasLineInfo = false;
    FileEntry input;
    std::string name;     // THEADR
    std::string mcuName;  // COMENT class 1
};

struct RamRange {
    uint16_t start = 0;  // bank << 8 | offset
    uint16_t end = 0;
    uint8_t attribute = 0;
};

struct MachineDescription {
    bool present = false;
    uint8_t codeUnit = 0;
    uint16_t fourth = 0;
    uint32_t romStart = 0;  // bytes
    uint32_t romEnd = 0;
    uint16_t codeMask = 0;
    RamRange mainRam;
    std::vector<RamRange> extraRam;
    std::string fileName;  // the module it came from
};

// ---- library search ----

// One module of a library: its entry in the module-name record and its dictionary names.
struct LibraryMember {
    std::string name;       // the object file's name as added to the library
    uint32_t position = 0;  // file offset of its THEADR record
    uint32_t minRom = 0, maxRom = 0;
    uint16_t minRam = 0, maxRam = 0;
    std::vector<std::string> publics;
    bool listed = false;  // in the extraction list
};

// The directory of one library read by the search, in reading order.
struct LibraryDirectory {
    size_t library = 0;  // its entry in LinkState::libraries
    std::string name;    // the header's library name
    std::vector<LibraryMember> modules;
    std::string bytes;   // the file as its directory was read: the members are copied from these
};

struct Extraction {
    size_t directory = 0;  // in LinkState::libraryDirectories
    size_t module = 0;     // in that directory's modules
    bool done = false;
};

// A library member written to a temporary object file; kept after the file is gone, so that
// messages about the module can name its library.
struct MemberFile {
    FileEntry entry;
    size_t library = 0;  // its entry in LinkState::libraries
};

// ---- what the allocation builds (its steps fill these) ----

struct PlacedPiece {
    uint32_t start = 0;  // bytes in the bank
    uint16_t length = 0;
    Module* module = nullptr;
    Section* section = nullptr;
};

struct BankGroup {
    std::vector<PlacedPiece> pieces;  // ascending start
    uint16_t startOffset = 0;
    uint16_t size = 0;  // bytes from the start offset
    uint16_t bank = 0;
    uint8_t flags = 0;  // bit 7: excluded
};

// ---- initialised-data tables ----

// One RAM section of initialised (or cleared) variables and the ROM data pieces that hold its
// initial values, each at its offset within the section.
struct InitEntry {
    Section* section = nullptr;
    Module* module = nullptr;
    uint16_t dataOffset = 0;  // where its initial bytes stand in the table
    std::vector<std::pair<uint16_t, DataPiece*>> pieces;
};

// The table of run records (byte count, 0, start low byte, bank) that the start-up walks; in the
// table of initialised data each record is followed by its initial bytes. Two 0 bytes end it.
struct InitTable {
    std::vector<InitEntry> entries;
    uint32_t dataBytes = 0;  // the RAM sections' lengths together
    std::vector<uint8_t> bytes;
};

// ---- const data ----

// Where the placed constant sections lie, in pages of 256 program words: what the pointers to
// them and the generated read routine are built from in table-read mode.
struct ConstPages {
    bool any = false;
    uint32_t lowStart = 0, highEnd = 0;  // linear byte addresses
    uint32_t lowPage = 0, highPage = 0;
    std::vector<uint32_t> pages;  // distinct, ascending
    uint32_t base = 0;            // the page that pointer value 0 names
};

// Const data read through return tables (no table-read mode): the relocatable CROM leaders packed
// one after the other into one table, each with the word offset of its data in the table; the
// data words in all. Pointer value 8000H + n names data word n.
struct ReturnTable {
    struct Leader {
        Section* section = nullptr;
        uint32_t value = 0;  // the word where its data begin
    };
    std::vector<Leader> leaders;
    uint32_t words = 0;
};

// ---- messages ----

struct NumberedText {
    uint32_t number = 0;
    std::string text;
};

struct MessageStore {
    std::vector<std::pair<uint32_t, std::string>> plain;
    std::vector<NumberedText> tables[3];  // groups 1, 2, 3
};

// The fatal end of the run: thrown by the reporter once it has done everything a fatal message
// asks for, caught by LinkerMain, which returns the code.
struct LinkExit {
    int code = 1;
};

using TextSink = std::function<void(std::string_view)>;

// The bank-switch edits planned for one code section's words when it was placed: the section
// took only the room they leave, so the edits made at the end keep them.
struct CallEditPlan {
    std::vector<uint8_t> action;
    std::vector<uint16_t> word, insert;  // insert: a word added after this one (0 none)
    std::vector<uint8_t> planned, used;  // calls planned; selects taken by a call
};

// The translator name of the C compiler's assembler (its objects make a link one of compiled C).
bool IsCTranslator(std::string_view translator);

struct LinkState {
    LinkState();
    ~LinkState();
    LinkState(const LinkState&) = delete;
    LinkState& operator=(const LinkState&) = delete;

    uint32_t flags = kFlagLogo;
    uint32_t flags2 = 0;
    uint32_t inputFlags = 0;

    // Option values.
    std::string mcuName;  // MCU=, else the first module's chip
    bool mcuGiven = false;  // MCU= was on the command line
    std::string errorLog;
    // The error log takes its texts once the file names are checked: until then they wait here,
    // so that a name refused as an input is never written.
    std::string errorLogPending;
    bool errorLogChecked = false;
    uint16_t eepromSize = 0;
    uint16_t tbhp = 9;
    int32_t stack = 0;
    uint16_t codeOffset = 0;
    std::string cver;
    bool cverGiven = false;
    int32_t optimizeParam = 0;  // the OptimizeParam= value as given

    std::string taskName, mapName, debugName, eepromName;
    std::vector<FileEntry> objects;
    std::vector<FileEntry> libraries;
    std::vector<FileEntry> members;  // library members the library step extracted, for pass 1
    std::vector<SectionAddressEntry> sectionAddresses;
    int fieldCounter = 0;

    plat::Hwnd receiver = 0;
    toolchan::ToolChannel channel{toolchan::Tool::Linker, 0};
    TextSink stdoutSink;  // standard output without a receiver; tests replace it

    MessageStore messages;
    uint16_t fatalCount = 0;
    uint16_t errorCount = 0;
    uint16_t warningCount = 0;
    std::vector<std::string> generalList;      // warnings
    std::vector<std::string> symbolErrorList;  // errors 2001 to 2003
    int fatalDepth = 0;  // fatal messages being reported (one met while another is, is nested)

    // Modules and what pass 1 keeps program-wide.
    Owned<Module> modules;
    Module* currentModule = nullptr;
    Module* referenceModule = nullptr;
    MachineDescription machine;
    uint8_t bytesPerWord = 0;  // 0 until a machine description was read
    uint8_t memoryKind = 0;    // bit 0 ROM span of 0x4000 bytes or more, bit 1 extra RAM ranges
    std::string translator;         // current, stored into every section read after it
    std::string programTranslator;  // the first one read, replaced by the C compiler assembler's
    bool programTranslatorSet = false;
    uint32_t nextLineId = 1;
    uint32_t nextSymbolId = 1;

    InstructionTable instructions;

    std::vector<BankGroup> romGroups;
    std::vector<BankGroup> ramGroups;
    uint32_t largestFree = 0;       // the largest free block the last placement search met (bytes)
    bool ramLargestFirst = false;   // the relocatable DATA sections only fitted largest first
    std::vector<std::string> selectsAsWritten;  // code sections whose calls had no room for their bit instructions
    Owned<Section> fixedRanges;     // the sections made for the modules' fixed address ranges

    // Section combination and symbol resolution.
    uint16_t nextSectionNumber = 1;
    uint16_t nextNameId = 1;
    bool mainCompiled = false;
    bool qccinitPresent = false;
    bool qccinit0Present = false;
    bool bitDataPresent = false;
    // Debug type merging: the next global type index.
    uint16_t nextTypeIndex = 32;

    // Call map graphs: the main one (or none), the interrupt ones and those of other roots, and
    // the next entry of the vector table for large root numbers.
    std::unique_ptr<CmgRecord> mainCmg;
    std::vector<std::unique_ptr<CmgRecord>> interruptCmgs;
    std::vector<std::unique_ptr<CmgRecord>> otherRootCmgs;
    uint32_t vectorTableNext = 0;

    // Per-interrupt copies of the run-time helpers: the helper names given to the main program's
    // references ("_isr00"), with whether the main program uses each, the (module, vector) pairs
    // already copied, the scratch registers still needed as they are (by the letter after
    // "@data_r") and the module that holds the interrupts' copies of them.
    struct HelperName {
        std::string name;
        bool used = false;
    };
    std::vector<HelperName> helperNames;
    std::vector<std::pair<const Module*, uint32_t>> moduleClones;
    bool scratchNeeded[128] = {};
    Module* scratchModule = nullptr;

    // The last message reported and its formatted text.
    uint32_t lastMessage = 0;
    std::string lastMessageText;

    // The task file while pass 2 writes it: a temporary file renamed into place when it is closed,
    // so that a link that stops half-way leaves no partial task file.
    std::unique_ptr<plat::AtomicFile> taskFile;
    // The map file being written: it takes the texts appended to the map and stands on disk from
    // FlushMap on.
    std::unique_ptr<plat::AtomicFile> mapFile;
    uint32_t imageSize = 0;
    uint16_t classCode = 0, classData = 0, classCrom = 0, classEeprom = 0;
    std::vector<std::string> extractedFiles;  // library members written out and not yet deleted

    // Library search.
    std::vector<LibraryDirectory> libraryDirectories;
    std::vector<Extraction> extractions;
    std::vector<MemberFile> memberFiles;
    // The first (directory, module) whose dictionary lists a name, over the directories read so far.
    std::unordered_map<std::string, std::pair<size_t, size_t>> libraryNames;

    Pools pools;
    RecordReader reader;
    RecordWriter writer;

    // Initialised-data tables of table-read links: the "@QCCINIT" sections, then the "@QCCINIT0"
    // ones (cleared by the start-up).
    InitTable initTable, zeroTable;

    // Const data: the module "CROM2PROM" the linker makes for the generated read routine, that
    // routine's section, and the pages of the placed constant sections.
    Module* translateModule = nullptr;
    Section* translateSection = nullptr;
    ConstPages constPages;
    ReturnTable returnTable;
    std::unordered_map<const Section*, CallEditPlan> callEditPlans;

    std::vector<std::unique_ptr<Node>> unlinked;

    bool channelMode() const { return (flags & kFlagChannel) != 0; }
    // A link of compiled C: the program's translator is the C compiler's assembler.
    bool cLink() const { return IsCTranslator(programTranslator); }
    // The Tabrd option or the extended operand fields of the reference module.
    bool tableReadMode() const { return (flags & kFlagTabrd) || (flags2 & kFlag2ExtendedOperands); }
    bool isClass(const Section& s, uint16_t cls) const { return cls != 0 && s.classOf() == cls; }
    int optimizeLevel() const { return static_cast<int>((flags & kFlagOptLevelMask) >> kOptLevelShift); }
    uint32_t BytesPerWordOr1() const { return bytesPerWord ? bytesPerWord : 1; }
};

// Moves an entry out of its owning list into LinkState::unlinked; false when it is not there.
template <class T>
bool UnlinkFrom(LinkState& ls, Owned<T>& list, const T* entry) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == entry) {
            ls.unlinked.push_back(std::move(*it));
            list.erase(it);
            return true;
        }
    }
    return false;
}

// Takes the module out of the link's module list; it stays, unfreed, with the unlinked entries.
inline bool UnlinkModule(LinkState& ls, const Module* module) { return UnlinkFrom(ls, ls.modules, module); }

} // namespace binder
