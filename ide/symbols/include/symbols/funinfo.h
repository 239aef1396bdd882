// The class view's own parse of the project's sources: one parse context (CFunInfo) per source file
// with the file's text as a chain of buffers (included files spliced in), a light tokenizer, and a
// tree of symbol records whose root is the file's global scope. The C and assembly declaration
// scanners fill the tree; the class view and the source view read it.
//
// Texts are UTF-16; paths are UTF-8. Lines are counted from 0. A context is parsed by one thread at
// a time and read afterwards; nothing in it is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace project {
class CQXIdeProject;
}

namespace symbols {

// Token kinds.
enum TokenKind : int32_t {
    kTokNone = 0,
    kTokWord = 1,
    kTokOpenParen = 2,
    kTokCloseParen = 3,
    kTokString = 4,
    kTokNumber = 5,
    kTokOperator = 6,
    kTokSemicolon = 7,
    kTokOpenBrace = 8,
    kTokCloseBrace = 9,
    kTokComma = 10,
    kTokHash = 11,
    kTokOpenQuote = 12,
    kTokCloseQuote = 13,
    kTokOpenBracket = 14,
    kTokCloseBracket = 15,
    kTokAt = 16,
    kTokIf = 257,
    kTokElse = 258,
    kTokFor = 259,
    kTokWhile = 260,
    kTokDo = 261,
    kTokReturn = 262,
    kTokEnum = 263,
    kTokStruct = 264,
    kTokUnion = 265,
    kTokTypedef = 266,
    kTokDefine = 267,
    kTokInclude = 268,
    kTokPragma = 269,
    kTokSwitch = 270,
    kTokCase = 271,
    kTokDefault = 272,
    kTokBreak = 273,
    kTokGoto = 275,
};

// Symbol kinds.
enum SymbolKind : int32_t {
    kSymRoot = 0,
    kSymVar = 1,
    kSymFunction = 2,
    kSymStruct = 3,
    kSymTypedef = 4,
    kSymDefine = 5,
    kSymLabel = 6,
    kSymEnum = 7,
    kSymEnumItem = 8,
    kSymSystem = 9,
};

// File kinds.
enum FileKind : int32_t { kFileOther = 0, kFileAsm = 1, kFileC = 2 };

// One text buffer of a context's chain.
struct FILEBUF {
    int32_t spliced = 0;     // 1: taken over from an included file
    std::u16string text;     // the characters (no terminator stored)
    int32_t length = 0;      // as the chain counts it (a file read whole counts its terminator)
    int32_t positionBase = 0;
    int32_t lineBase = 0;
    std::string path;        // the file the text comes from
    std::string key;         // the same path
    size_t index = 0;        // place in the chain
};

// A token: a range of one buffer. A length of 0 marks a token set back to be read again.
struct TOKEN {
    FILEBUF* buffer = nullptr;
    int32_t position = 0;            // start in the buffer plus the buffer's position base
    const std::string* file = nullptr;
    int32_t kind = kTokNone;
    int32_t line = 0;
    int32_t start = 0;               // index of the first character in the buffer
    int32_t length = 0;

    int32_t End() const { return start + length; }
    std::u16string_view View() const;
    // The characters; with unescape, backslash sequences resolved (see the .cpp).
    std::u16string GetText(bool unescape) const;
    bool Is(std::u16string_view text) const { return View() == text; }
};

struct SYMBOL;

// A scope table: entries in insertion order with their name keys; a lookup takes the earliest
// entry filed under a name. The table that a symbol's children pointer names owns its symbols.
class SymbolTable {
public:
    struct Entry {
        SYMBOL* symbol;
        std::u16string key;
    };
    void Add(std::u16string key, SYMBOL* symbol);
    SYMBOL* Find(std::u16string_view key) const;
    const std::vector<Entry>& Entries() const { return entries_; }
    size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    void RemoveAll();

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::u16string, size_t> first_;
};

struct SYMBOL {
    SymbolTable* children = nullptr;  // owned; root, functions, structs and enums
    SYMBOL* parent = nullptr;
    uintptr_t treeItem = 0;           // the class view's item that shows it
    int32_t kind = kSymRoot;
    std::u16string name;
    int32_t line = 0;
    const std::string* file = nullptr;
    TOKEN token;

    explicit SYMBOL(int32_t k) : kind(k) {}
    SYMBOL(const SYMBOL&) = default;
    SYMBOL& operator=(const SYMBOL&) = delete;
    virtual ~SYMBOL();

    // Empties the record and deletes what it owns; parent and kind stay.
    virtual void Clear();
    // The declaration text shown as a tip.
    virtual std::u16string GetText(bool asmFile) const;
    // A record of the same kind with every field copied; what this record owns passes to the copy.
    virtual SYMBOL* TakeCopy();

    // Clears and deletes every symbol of the table, empties it and, when asked, deletes it.
    static void DeleteChildren(SymbolTable* table, bool deleteTable);
};

struct VARS : SYMBOL {
    std::u16string declaration;
    std::u16string typeText;
    SYMBOL* typeSymbol = nullptr;
    std::u16string initializer;
    std::u16string address;
    int32_t dimensions = 0;
    int32_t isExtern = 0;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    int32_t isConst = 0;
    int32_t created = 1;
    int32_t pointerDepth = 0;
    int32_t bitWidth = -1;

    VARS() : SYMBOL(kSymVar) {}
    void Clear() override;
    SYMBOL* TakeCopy() override;
};

struct FUNS : SYMBOL {
    VARS returnRecord;
    std::u16string paramText;
    std::u16string declaration;
    std::u16string extra;
    int32_t extraValue = 0;
    SymbolTable* params = nullptr;  // owned table; its entries are the children's records
    bool prototype = false;         // declared without a body

    FUNS() : SYMBOL(kSymFunction) {}
    ~FUNS() override;
    void Clear() override;
    SYMBOL* TakeCopy() override;
    // "(" + every parameter's declaration text, separated by "," + ")".
    std::u16string BuildParamText() const;
};

struct STRUCTS : SYMBOL {
    int32_t isUnion = 0;
    STRUCTS() : SYMBOL(kSymStruct) {}
    void Clear() override;
    SYMBOL* TakeCopy() override;
};

struct TYPEDEFS : SYMBOL {
    std::u16string typeText;
    SYMBOL* referenced = nullptr;
    int32_t pointerDepth = 0;
    TYPEDEFS() : SYMBOL(kSymTypedef) {}
    void Clear() override;
    SYMBOL* TakeCopy() override;
};

struct DEFINES : SYMBOL {
    std::optional<std::vector<std::u16string>> params;  // none: no "(" after the name
    std::u16string directive;
    std::u16string body;
    DEFINES() : SYMBOL(kSymDefine) {}
    void Clear() override;
    SYMBOL* TakeCopy() override;
};

struct LABELS : SYMBOL {
    LABELS() : SYMBOL(kSymLabel) {}
    SYMBOL* TakeCopy() override;
};

struct ENUMS : SYMBOL {
    ENUMS() : SYMBOL(kSymEnum) {}
    SYMBOL* TakeCopy() override;
};

struct ENUMITEM : SYMBOL {
    int32_t value = 0;
    ENUMITEM() : SYMBOL(kSymEnumItem) {}
    void Clear() override;
    SYMBOL* TakeCopy() override;
};

struct SYSSYMBOL : SYMBOL {
    std::u16string text;
    SYSSYMBOL() : SYMBOL(kSymSystem) {}
    void Clear() override;
    SYMBOL* TakeCopy() override;
};

// Where the scanners' messages go; standard output unless replaced (tests capture them).
using MessageSink = std::function<void(const std::string&)>;
void SetMessageSink(MessageSink sink);
void EmitMessage(const std::string& text);

// The project whose folder resolves a C include found under a relative include directory when a
// context has none of its own: the main frame's current project.
using CurrentProjectHook = std::function<project::CQXIdeProject*()>;
void SetCurrentProjectHook(CurrentProjectHook hook);

class CFunInfo {
public:
    CFunInfo();
    virtual ~CFunInfo();
    CFunInfo(const CFunInfo&) = delete;
    CFunInfo& operator=(const CFunInfo&) = delete;

    void Reset();

    // --- loading and parsing ---
    // 0 when the file cannot be opened or has no extension.
    int LoadFile(const std::string& path, int reset);
    int ReadFileText(const std::string& bytes, const std::string& path);
    // Loads text given in memory as if read from the path (the kind follows the path).
    int LoadText(std::u16string text, const std::string& path, int reset);
    void Parse();

    // --- the tokenizer ---
    // Advances to the next token and files a copy in the statement list; 0 at the end of the text.
    int NextToken(TOKEN& token);
    int RestOfLine(TOKEN& token);
    // The raw text after from and before to (TextBetween), or from the start of from through the
    // end of to (TextThrough); 0 when to's buffer does not follow.
    int TextBetween(const TOKEN& from, const TOKEN& to, std::u16string* out) const;
    int TextThrough(const TOKEN& from, const TOKEN& to, std::u16string* out) const;
    int SkipToTerminator(TOKEN& token, const std::vector<std::u16string_view>& terminators, std::u16string* out);
    int SkipBracedBlock(TOKEN& token, std::u16string* out);
    int ReadAngleName(TOKEN& token, std::u16string* out);
    // A cursor at the start of a buffer (kind 0, length 0).
    TOKEN StartOf(FILEBUF* buffer) const;
    FILEBUF* NextBuffer(const FILEBUF* buffer) const;

    // --- include expansion ---
    void ExpandCIncludes();
    void ExpandAsmIncludes();
    void IncludeCFile(TOKEN& cursor);
    void IncludeAsmFile(TOKEN& line);

    // --- the C scanner ---
    int ParseStatements(TOKEN& cursor, SYMBOL* scope);
    int ParseVariables(TOKEN& cursor, SYMBOL* scope, int clearList);
    int ParseFunction(TOKEN& cursor, SYMBOL* scope);
    int ParseDefine(TOKEN& cursor);
    int ParseEnum(TOKEN& cursor, SYMBOL* scope, int noDeclarators);
    STRUCTS* ParseStruct(TOKEN& cursor, SYMBOL* scope, int noDeclarators);
    int ParseTypedef(TOKEN& cursor, SYMBOL* scope);
    void BuildVariable(VARS* record, const std::vector<TOKEN>& tokens, SYMBOL* scope);

    // --- the assembly scanner ---
    void AddSystemSymbols(bool assembly);
    void ParseAsmDeclarations();

    // --- symbol tables and lookups ---
    SYMBOL* AddSymbol(SYMBOL* symbol, SYMBOL* scope, int copy);
    SYMBOL* FindSymbol(std::u16string_view name, SYMBOL* scope) const;
    SYMBOL* FindEnumItem(std::u16string_view name, SYMBOL* scope) const;
    SYMBOL* LookupType(std::u16string_view name, SYMBOL* scope) const;
    SYMBOL* ResolveTypeText(SYMBOL* scope, std::u16string_view word, std::u16string* typeText) const;
    SYMBOL* ResolveExpression(std::u16string_view text, SYMBOL* scope) const;
    SYMBOL* FindScopeAtLine(int32_t line) const;
    size_t CollectSymbols(SYMBOL* scope, std::vector<SymbolTable::Entry>* into, bool thisScopeOnly) const;
    // A function declared without a body (a prototype): kept apart from the scopes, so that the
    // tree and the scope lookups never see it, for the lookups that want a declaration.
    FUNS* FindPrototype(std::u16string_view name) const;
    static bool IsPrototype(const SYMBOL* symbol);

    std::string GetFilePath() const;
    // The distinct paths of every file spliced in, encoded sources left out.
    void GatherProjectFileNames(std::vector<std::string>* names) const;
    // The parsed file and every file spliced into it, each once, encoded sources left out.
    std::vector<std::string> BufferPaths() const;

    // --- members ---
    int32_t fileKind = kFileOther;
    int32_t caseRule = 1;  // 1: names as written; 0: upper-cased
    CFunInfo* includer = nullptr;
    SYMBOL root{kSymRoot};
    SymbolTable prototypes;  // owns its records
    std::vector<std::unique_ptr<FILEBUF>> buffers;
    std::vector<TOKEN> statement;
    project::CQXIdeProject* project = nullptr;
    // The project's folder when the context's owner gives it as text (a worker then never reads
    // the project, which may go away meanwhile).
    std::string projectFolder;

private:
    std::u16string Key(std::u16string_view name) const;
    FILEBUF* AppendBuffer(std::unique_ptr<FILEBUF> buffer);
    bool IncludesPath(const std::string& path) const;
    std::string ProjectFolder();
    void SpliceAfter(FILEBUF* cut, int32_t cutAt, CFunInfo& included, const TOKEN& after, int32_t afterEnd,
                     bool skipPresent);
    void ReadDeclarators(TOKEN& cursor, SYMBOL* scope, const std::u16string& typeName, SYMBOL* typeSymbol);
    void DeclarationFrom(TOKEN& cursor, SYMBOL* scope);
    void PassOverInlineAsm(TOKEN& cursor);
};

// Helpers of the scanners, also used by the source view.
int32_t EvaluateEnumValue(std::u16string_view text);
std::u16string JoinTokenTexts(const std::vector<TOKEN>& tokens);
int IsHexLiteral(std::u16string_view text);
// The file kind of a path by its extension.
int32_t FileKindOf(const std::string& path);
// Upper case as the assembly case rule files names.
std::u16string UpperName(std::u16string_view name);

} // namespace symbols
