// The run state of one assembly and the operations of its parts. One Asm object lives for one
// run; its operations are implemented by part:
//   driver.cpp      command line, file names, the two passes, intermediate files, end of run
//   statements.cpp  statements, labels and directives
//   expr.cpp        expressions
//   encoder.cpp     instruction encoding
//   source.cpp      source and include files, encoded includes, macro expansion lines
//   objwriter.cpp   the object records of both passes
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "mnemox/arena.h"
#include "mnemox/chipfmt.h"
#include "mnemox/listing.h"
#include "mnemox/messages.h"
#include "mnemox/names.h"
#include "mnemox/objrec.h"
#include "mnemox/tokens.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "toolchan/toolchan.h"

namespace mnemox {

// Keyword ids (the statement processor's handles).
enum KeywordId : int {
    kwIf = 0, kwIfb = 1, kwIfnb = 2, kwIfe = 3, kwIfdef = 4, kwIfndef = 5, kwElseif = 6, kwElse = 7,
    kwEndif = 8, kwInclude = 9, kwDefine = 10, kwExtern = 11, kwPublic = 12, kwRambank = 13, kwRombank = 14,
    kwMacro = 15, kwEndm = 16, kwEqu = 17, kwOrg = 18, kwDc = 19, kwDw = 20, kwDd = 21, kwDb = 22,
    kwDbit = 23, kwDup = 24, kwSection = 25, kwNear = 26, kwBit = 28, kwByte = 30, kwWord = 31,
    kwPara = 33, kwPage = 34, kwInpage = 35, kwAt = 36, kwCommon = 37, kwEnd = 38, kwProc = 39,
    kwEndp = 40, kwComE = 41, kwComL = 42, kwLabel = 43, kwLocal = 44, kwAnd = 45, kwHigh = 46,
    kwLow = 47, kwMid = 48, kwMod = 49, kwNot = 50, kwOffset = 51, kwBank = 52, kwOr = 53, kwShl = 54,
    kwShr = 55, kwXor = 56, kwChip = 57, kwList = 58, kwNolist = 59, kwListmacro = 60,
    kwNolistmacro = 61, kwListinclude = 62, kwNolistinclude = 63, kwMessage = 64, kwErrmessage = 65,
    kwHighNibble = 66, kwLowNibble = 67, kwDefined = 68, kwPrivate = 69,
    // The C-debug build's own words.
    kwRamBank = 70, kwCromtype = 71,
};

// Relocation classes of an expression result.
inline constexpr uint8_t kRelAbs = 0, kRelPlain = 1, kRelLow = 2, kRelMid = 4, kRelHigh = 8, kRelBank = 0x10,
                         kRelLowNibble = 0x11, kRelHighNibble = 0x12;
// The fix-up extraction kind of a relocation class.
uint8_t ExtractionOf(uint8_t relocationClass);

struct ExprResult {
    uint8_t targetKind = 0;  // 8 section, 1 external
    uint16_t targetIndex = 0;
    int32_t offset = 0;
    int32_t value = 0;
    uint8_t cls = kRelAbs;
    bool absolute() const { return cls == kRelAbs; }
};

struct MacroDef {
    std::vector<std::string_view> params;
    std::vector<std::string_view> locals;
    std::vector<std::string_view> lines;  // raw text with its line feed, in the arena
    uint32_t defLine = 0;
    uint16_t defFile = 0;
    bool lineInfo = false;  // defined after an encoded include was read
};

struct Expansion {
    const MacroDef* macro = nullptr;
    std::vector<std::vector<Token>> args;
    std::deque<std::string> store;  // the argument texts
    std::vector<std::string_view> localNames;
    size_t nextLine = 0;
    bool runaway = false;  // a call inside it went too deep: the calls it makes from now on are refused
};

// A statement that pass 2 does again: where its code went and its tokens as pass 1 left them, so
// that pass 2 neither reads its text back nor cuts it into tokens again. A statement with tokens
// that a text substitution or a macro argument put in is kept as its text instead: cut again,
// that text can give other tokens (a /d value such as -1 or 'A' is one word until then) and the
// scanner's messages of its numbers and local labels.
// (24 bytes: a long module defers a great many statements.)
struct DeferredStatement {
    uint8_t kind = 0;      // section kind, index and location of its first code unit
    char marker = ' ';
    uint16_t section = 0;
    uint32_t location = 0;
    uint32_t line = 0;
    uint8_t units = 0;     // code units it made in pass 1 (counted up to 25)
    bool asText = false;   // kept as text: first and count are its place in Asm::deferredText
    uint32_t firstToken = 0;  // in Asm::deferredTokens (counted in 32 bits, as their texts)
    uint32_t tokenCount = 0;
};
static_assert(sizeof(DeferredStatement) <= 24);

// A deferred statement's token; its text is copied to Asm::deferredText (length characters at
// at), since the line it came from does not outlive the statement.
// The token's fields but its text, in 24 bytes (a long module defers a great many statements).
struct KeptToken {
    NameEntry* entry = nullptr;
    uint32_t value = 0;
    uint32_t at = 0;
    uint32_t length = 0;
    uint16_t blanks = 0;
    uint8_t kind = kTokOther;
};
static_assert(sizeof(KeptToken) <= 24);

struct InputFile {
    // The file's bytes: views into them stay valid when the file record moves, and the listing
    // keeps them past the file's end.
    std::shared_ptr<const void> bytes;
    std::string_view data;
    void SetText(std::string text) {
        auto kept = std::make_shared<const std::string>(std::move(text));
        data = *kept;
        bytes = std::move(kept);
    }
    void SetText(plat::SharedBytes text) {
        bytes = std::move(text.owner);
        data = text.bytes;
    }
    size_t pos = 0;
    uint32_t line = 0;
    int32_t condLevel = 0;  // the conditional level when the file was entered
    std::string name;       // as messages show it
    bool include = false;
};

// How a run ends early.
struct FatalEnd {
    enum class Kind {
        Fatal,      // the fatal end: error count 1, end of run, end message with status 1
        Immediate,  // ends at once with exit code 1, without summary or end message
        Usage,      // /? and /h: like Fatal, the usage lines are the message
    };
    Kind kind;
};

// What the C compiler's embedded assembler does differently from mnemox's own language. mnemox
// runs with the defaults; the compiler sets the fields before SetupTables.
struct AsmDialect {
    // mnemox's additions: character constants, DEFINED, HIGH_NIBBLE and LOW_NIBBLE, the CROM and
    // EEPROM classes, encoded include files and the warning for missing macro arguments.
    bool extensions = true;
    // Shifts bind as tightly as '*', '!' as tightly as unary '-', '|' and '^' share the loosest
    // level, and BANK also takes a number.
    bool compilerOperators = false;
    // Local labels $0 to $(n - 1).
    uint32_t localLabels = 128;
    // The listing's closing line counts warnings too.
    bool warnings = true;
    // "#line n" without a file name sets the line number of the current file.
    bool lineNumberAlone = false;
    // A section that no bank directive named goes into bank 0. The compiler leaves it to the
    // linker, with and without debug information alike.
    bool unbankedInBank0 = true;
    // The longest file name a "#line" mark may give. The compiler's marks name its sources by
    // their whole paths, which run past mnemox's 255 bytes in a deep folder.
    size_t lineNameMax = 255;
};

// The assembler's process-wide environment, set by the program (tests give their own).
struct AsmEnvironment {
    std::string ownDir;      // the program's folder
    std::string currentDir;  // the current folder
    // The process ends with the run: its files are finished and its memory is left to the
    // system, which takes it back far faster than freeing it piece by piece.
    bool processEnds = false;
};

class Asm : public ScanHooks {
public:
    Asm(toolchan::ToolChannel& channel, AsmEnvironment env, plat::LangId lang = plat::GetUiLanguage());
    ~Asm() override;
    Asm(const Asm&) = delete;
    Asm& operator=(const Asm&) = delete;

    // ---- driver (driver.cpp) ----
    // The assembly of the command text that follows "/hide=" and "/nologo" (or the response
    // file's line): options, file names, both passes, end of run. Returns the error count; a
    // fatal end is thrown as FatalEnd after its message was sent.
    uint32_t AssembleFile(std::string_view text);
    // After a FatalEnd: the clean-up of that kind (summary for Fatal and Usage).
    void FinishFatal(FatalEnd::Kind kind);
    [[noreturn]] void Fatal(uint32_t stringId, std::string_view arg = {});
    [[noreturn]] void Immediate(std::string_view text);
    // Ends the run at once over a file name too long for its buffers: the compiler's dialect names
    // the file, the assemblers give their fixed text.
    [[noreturn]] void NameTooLong(std::string_view name);
    void Send(std::string_view text) {
        if (textSink) textSink(text);
        else channel_.SendText(text);
    }
    void Life() { channel_.SendLife(); }
    virtual void SetupTables();  // keywords and class names (also for unit tests)

    // Both passes over the set-up files, from creating the intermediate files to committing the
    // object; the module header record carries moduleName.
    void RunAssembly(std::string_view moduleName);
    // The end of a run without its summary line: a failed run's object, the intermediate files
    // and an unfinished listing are removed.
    void CleanUp();
    void MakeIntermediateFile(std::string& path, bool& made);
    void RemoveIntermediateFiles();
    void ParseOptions(std::string_view text);
    void RunPassOne();
    void RunPassTwo();
    void EndOfRun();
    virtual bool FindChipFile(std::string& path) const;
    static std::vector<std::string> ConfigFolders();  // the folders of QXCFG
    // The first of the folders that holds the file (its name in any case).
    static bool FindInFolders(const std::vector<std::string>& dirs, const std::string& file, std::string& path);
    void LoadChip();

    // ---- what the C-debug build (mnemoxg) does its own way; mnemox's forms are these ----
    // An option word at s[i] (i on the letter after the slash, start on the slash): true when
    // taken, i then past it.
    virtual bool VariantOption(std::string_view s, size_t& i, size_t start) {
        (void)s, (void)i, (void)start;
        return false;
    }
    // Once the object file is open, before the first statement.
    virtual void BeforeFirstStatement() {}
    // A '#' line whose word is at toks[1]: true when handled here.
    virtual bool HashLine() { return false; }
    // The debug records of a data block beyond its symbol and line records: closed (appended to
    // out) and begun again with the block.
    virtual void CloseDebugRecords(std::string& out) { (void)out; }
    virtual void BeginDebugRecords() {}
    // The block records at the end of pass 1.
    virtual void WriteBlockRecords();
    // ENDP of the open procedure.
    virtual void ProcedureOpened(std::string_view /*name*/) {}
    virtual void ProcedureEnded() {}

    void RedoStatement(const DeferredStatement& d, bool listed, std::string_view listingText);

    // ---- messages ----
    void SetMsg(uint32_t code) {
        if (msg == 0) msg = code;
    }
    void SetMsgNamed(uint32_t code, std::string_view name);
    std::string MessageLine(uint32_t code, bool withLine) const;

    // ---- source reading (source.cpp) ----
    void OpenMainSource();
    bool ReadStatement();                 // false at the end of all input
    bool ReadRawLine(std::string& out);   // next line of the current file (macro definitions)
    void CutTokens(std::string_view line);  // into toks, cursor 0
    void ReplaceMacroArguments(Expansion& x);
    void WriteFileRecord(std::string_view name);  // the 'c' record
    void CloseCurrentFile(bool checkConditional);
    void Include(std::string_view name);
    std::string FindInclude(std::string_view name) const;
    bool InInclude() const { return inputs.size() > 1; }
    std::string_view LocalLabelName(uint32_t n) override;
    void ScanMessage(uint32_t code) override { SetMsg(code); }
    uint32_t LocalLabelCount() const override { return dialect.localLabels; }
    // A "#pragma debug" statement of the embedding program's own forms (the cursor is unset);
    // false leaves it to the assembler's own handling.
    virtual bool DebugPragma() { return false; }
    // The scope bounds: a line entry was just written (the debug blocks waiting for a bound take
    // its line), the mark that bounds still missing take at the end of pass 1, and a section
    // declaration (nothing to do here).
    virtual void LineEntryWritten();
    virtual uint32_t LastScopeMark() const;
    virtual void SectionDeclared(std::string_view /*name*/) {}
    std::string_view ArenaCopy(std::string_view text);
    // The name store's entry of a word token (null when it has none and create is false); the
    // token keeps it, so that each word of a statement is looked up once.
    NameEntry* NameOf(const Token& t, bool create = false) { return t.entry ? t.entry : LookUp(t, create); }
    NameEntry* LookUp(const Token& t, bool create) { return t.entry = names.Find(t.text, create); }
    std::string GeneratedName();

    // ---- expressions (expr.cpp) ----
    // Evaluates from the token at the cursor. 0: an expression was parsed (or its syntax error
    // reported); 1: the first token cannot begin one (nothing reported). The result is in er; the
    // cursor is left on the token that ended the expression.
    int Evaluate(uint8_t terminator);
    // Whether a token kind can begin an expression: on any other Evaluate answers 1 at once.
    static constexpr bool CanBeginExpression(uint8_t kind) {
        constexpr uint64_t kStarts = (uint64_t{1} << kTokNumber) | (uint64_t{1} << kTokWord) |
                                     (uint64_t{1} << kTokSString) | (uint64_t{1} << kTokDollar) |
                                     (uint64_t{1} << kTokMinus) | (uint64_t{1} << kTokPlus) |
                                     (uint64_t{1} << kTokBang) | (uint64_t{1} << kTokLParen);
        return kind < 64 && ((kStarts >> kind) & 1) != 0;
    }
    ExprResult LabelValue(const NameEntry* e) const;

    // ---- encoder (encoder.cpp) ----
    void EncodeInstruction(NameEntry* mnemonic, bool pass1);

    // ---- statements (statements.cpp) ----
    void ProcessStatement();
    void WriteStatementRecords();
    void ListStatementNow();  // the statement's listing line before lines it reads itself
    void ListRawLine(std::string_view text);  // a line that a statement read itself
    void TmpWrite(std::string_view text);
    void MarkOrigin() {
        if (originMarked) return;
        originMarked = true;
        stmtKind = secKind;
        stmtSection = secIndex;
        stmtLoc = loc;
    }
    inline bool Listable() const;  // (both defined inline in statements.cpp, their only user)
    void DefineCodeLabel(NameEntry* e, std::string_view written);
    void DataDirective(bool words);  // DB, and DW outside code sections (pass 1)
    void CodeWords();                // DC, and DW in code sections (either pass)
    void PublicPass2();
    void MessagePass2();

    // ---- object records (objwriter.cpp) ----
    bool IsCode() const { return secKind == kKindCode || secKind == kKindCrom; }  // program words
    void BeginDataIfNeeded() {
        if (!pass2 && (secIndex == 0 || needNewData)) BeginData();
    }
    void BeginData();  // a section for code before any, and a new data record when one is needed
    void StartBlock(uint8_t dataType);
    void CloseBlock();
    void EmitByte(uint8_t b);
    void EmitWord(uint16_t w);
    void EmitFixup(uint32_t method, uint8_t extraction, const ExprResult& r, uint32_t location);
    void AddListValue(uint16_t v) {
        // The statement's list of values has a fixed size: a statement that needs more is refused.
        if (!code.Add(v)) SetMsg(kMsgRecordLength);
    }
    virtual void DebugSymbol(std::string_view name, uint32_t offset, uint16_t type);
    virtual void LineEntry();
    // Appends one (line, location) pair to the open line group, going over to the 32-bit group
    // when the line no longer fits 16 bits.
    void AppendLinePair(uint32_t line, uint32_t location);
    bool LongLineGroup() const;  // a line group begun now takes 32-bit pairs
    void UpdateSectionSize();
    // The section just made current: its bit counter and half-word flag (the C-debug build keeps
    // them per section; mnemox starts them afresh).
    void EnterSection();
    // The C-debug build's bank fix-up: the location of this instruction into the data record's
    // bank fix-up record.
    void BankFixupHere();
    // The compiler's dialect: the location reached must lie in the chip's memory (messages 35,
    // 36); mnemox leaves that to the linker.
    void CheckRange(uint32_t location);
    void WriteTbn(const RecordBuilder::Status s);
    void TbnAppend(std::string_view bytes);
    void ObjAppend(std::string_view bytes);
    void WriteRecordTo(RecordBuilder& b, bool toObject);
    void WriteHeaderRecords();
    void WriteDefinitionRecords();
    void WriteEndOfPassOne();
    void RecordOverflow();
    void FlushObject(bool all);

    // ======== state ========
    toolchan::ToolChannel& channel_;
    // Where the text lines go in place of the channel (the compiler's error log).
    std::function<void(std::string_view)> textSink;
    AsmDialect dialect;
    AsmEnvironment env;
    MessageTexts texts;
    StorageArena arena;
    NameStore names{arena};
    ModuleTables tables;
    ChipFormat chip;

    // The build: mnemox, or its C-debug build mnemoxg (other grammar, longer names, more records).
    bool cdebug = false;
    uint32_t pageHeaderId = kStrPageHeader; // the listing's page header text
    bool ramBankSeen = false;               // an expression read a RAM_BANK word
    bool offsetUsed = false;                // an "OFFSET e" form was evaluated
    bool extendedOperands = false;          // the chip format file has operand ids of 5 and above

    // Options and flags.
    bool optDebug = false;
    bool optTabrd = false;
    bool optCase = false;
    bool optCombine = false;
    bool listingWanted = false;
    bool chipKnown = false;
    bool chipFromOption = false;  // named by /chip= (not by .CHIP)
    size_t chipNameLimit = 23;    // the characters of a chip name
    bool endOfSource = false;
    bool pass2 = false;

    // File names.
    std::string sourceGiven;  // with ".asm" when it had no extension
    std::string sourcePath;   // full path
    std::string sourceDir;
    std::string objectPath;
    std::string listingPath;
    // The intermediate files: named after the source until made, then the run's own files beside
    // it (made exclusively, so never a user's file or a link); only made ones are removed.
    std::string tmpPath;
    std::string tbnPath;
    bool tmpMade = false;
    bool tbnMade = false;
    std::string chipName;
    std::string chipPath;     // the chip format file when the caller named it
    std::string currentFile;  // the name messages show
    std::vector<std::string> includeDirs;  // /i folders
    std::vector<std::string> envIncludeDirs;
    std::vector<std::string> decFiles;     // deciphered copies to delete

    // Counters.
    uint32_t errors = 0;
    uint32_t warnings = 0;
    uint32_t msg = 0;
    std::string msgName;
    uint8_t progress1 = 0;
    uint8_t progress2 = 0;

    // Current section and location.
    uint16_t secIndex = 0;
    uint8_t secKind = kKindCode;
    bool secAbsolute = false;
    uint32_t secBase = 0;
    uint32_t loc = 0;
    uint16_t bitCounter = 0;

    // Conditional assembly: states of levels 1.. (0 none taken, 1 taken, 2 ELSE seen).
    int32_t condLevel = 0;
    int32_t skipLevel = 0;
    std::vector<uint8_t> condStates;

    // Procedure.
    struct SavedSection {
        uint16_t index = 0;
        uint8_t kind = 0;
        bool absolute = false;
        uint32_t base = 0;
        uint32_t location = 0;
    };
    bool procOpen = false;
    NameEntry* procName = nullptr;
    uint16_t procSection = 0;
    bool localOpen = false;
    SavedSection localSaved;

    // Listing switches (bit 0 list, bit 1 macros, bit 3 includes) and page length.
    uint8_t listFlags = 0;
    uint32_t pageLength = 60;

    // Macros and local labels.
    std::vector<std::unique_ptr<Expansion>> expansions;
    uint32_t genCounter = 0;
    std::vector<std::string_view> localNames;
    bool localStale = true;
    std::deque<MacroDef> macros;
    std::deque<TextDef> textDefs;

    // Input files (the back is current) and the current statement.
    std::vector<InputFile> inputs;
    bool lineCounting = true;
    bool longLines = false;
    bool encodedSeen = false;
    bool cFileNamed = false;
    TokenList toks;
    TokenList tokScratch;  // where a statement's tokens are rebuilt (substitutions, macro arguments)
    size_t cur = 0;
    std::string lineStore;        // a line that had to be changed to be read (a CR dropped, a line feed added)
    std::string_view stmtSource;  // the line as read, for the listing (in a file, lineStore or a macro body)
    bool stmtSourceStable = false;  // stmtSource stays where it is until pass 2
    std::vector<std::shared_ptr<const void>> closedSources;  // ended include files the listing shows
    uint32_t stmtLine = 0;
    std::string stmtFile;
    char stmtMarker = ' ';
    bool stmtFromMacro = false;
    bool stmtFromInclude = false;
    bool stmtSubstituted = false; // a text substitution or macro argument put tokens in
    bool stmtListed = false;      // its listing line is already written
    uint8_t stmtKind = kKindCode; // section kind, index and location where its code went
    uint16_t stmtSection = 0;
    uint32_t stmtLoc = 0;
    uint32_t stmtUnits = 0;
    bool originMarked = false;    // stmtKind/Section/Loc hold where its first code unit went
    bool inStatement = false;     // a statement is being processed (messages take its line)
    bool pendingClose = false;    // END: the file closes after the statement's records
    CodeColumn code;
    char codeFlag = ' ';
    NameEntry* lastLookup = nullptr;  // the name the evaluator looked up last (CALL targets)
    ExprResult er;

    // The intermediate text of pass 1 (listing lines, messages, changes of file and the place of
    // each deferred statement), kept in memory for pass 2; the deferred statements themselves.
    std::string tmpText;
    std::vector<DeferredStatement> deferred;
    std::deque<KeptToken> deferredTokens;  // (grows without copying what it holds)
    std::string deferredText;
    // The listed lines of pass 1; an 'L' in tmpText stands for a run of them, whose length
    // listRuns holds in the order of the runs.
    ListedLines listed;
    std::vector<uint32_t> listRuns;
    size_t listRunEnd = SIZE_MAX;  // tmpText's size just after the last run's 'L'
    inline void NoteListed(uint32_t line, uint32_t location, const CodeColumn& column, char flag, char marker,
                           std::string_view source, bool stable);

    // Object records.
    std::string tbnBuffer;  // the intermediate records (the module body) of pass 1
    plat::AtomicFile object;
    bool objectCreated = false;
    std::string objBuffer;
    RecordBuilder ledata, fixupp, dsym, lineGroup;
    RecordBuilder bankFix;        // the C-debug build's bank fix-up record of the data record
    size_t bankFixHead = 0;
    bool halfWord = false;        // a code word holds one byte of a DB so far (C-debug build)
    // The C-debug build's dummy procedure (@dummy...): its instructions make no code and its
    // statements leave no records.
    bool dummyMode = false;
    bool nameSkip = false;  // the deferred statement's text leaves out its first token
    bool needNewData = true;
    bool anyDebugGroup = false;
    uint32_t lastLineRecorded = 0;
    uint32_t debugSymbols = 0;
    uint16_t nextTypeNumber = 32;
    int32_t pendingArrayType = -1;  // a "name DB ... DUP" debug type waiting for its DUP
    std::string pendingArrayName;
    ListingFile listing;
    std::unique_ptr<BodyCopier> copier;
};

// The whole program: the command text after the program name. Returns the exit code. `make`
// builds the assembler of the run (mnemox's when empty).
using AsmFactory = std::function<std::unique_ptr<Asm>(toolchan::ToolChannel&, const AsmEnvironment&)>;
int AsmMain(std::string_view commandText, const AsmEnvironment& env, const AsmFactory& make = {});
// The program's main: the command text from the starter or, typed at a shell, rebuilt from argv
// by the option words given; the environment of the process; AsmMain.
int AsmProgram(int argc, char** argv, std::span<const plat::ShellOption> options, const AsmFactory& make = {});

} // namespace mnemox
