// The object interface of the C source intelligence module (csense.so) and its exports.
//
// The module holds one engine object; GetIntelliSense hands out its address. Callers are built
// against the order of the virtual operations below, so it is fixed. Texts are zero-terminated
// UTF-8; file names are full paths; lines and columns count from 1. Every operation takes the
// engine lock (a re-entrant mutex), so queries from a user-interface thread wait for a running
// Preprocess or Parse.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CMacroNodeInstance;

// A brace block's place in the block walk: 0 is the end of the walk.
using BlockPosition = std::intptr_t;

// The symbol walk's callback (EnumSymbols): the name; its file, line and column; the C text of
// its declaration ("int x", "enum E E", "typedef unsigned char BYTE"); its kind (1 function,
// 2 typedef, 3 struct or union, 4 enum, 0 anything else); the context (the caller's value, or
// for members and enumeration constants what the callback answered for their parent) and the
// user value. Its result becomes the context of the symbol's members.
using SymbolCallback = std::intptr_t (*)(const char* name, const char* file, int line, int column, const char* text,
                                         int kind, std::intptr_t context, std::intptr_t user);

class CIntelliSenseBase {
public:
    virtual ~CIntelliSenseBase() = default;                                                      // 0
    virtual int AddDiagnostic(const char* file, int line, int start, int end, const char* text, int kind,
                              int force) = 0;                                                    // 1
    virtual int RemoveDiagnostic(const char* file, int line, int start) = 0;                     // 2
    virtual void ClearDiagnostics() = 0;                                                         // 3
    virtual CMacroNodeInstance* AddMacro(const char* name, const char* file, int line, int column,
                                         const std::vector<std::string>& params, const char* body) = 0;  // 4
    virtual void ClearMacros() = 0;                                                              // 5
    virtual void AddInclude(const char* includer, const char* included, int line) = 0;           // 6
    virtual void ClearIncludes() = 0;                                                            // 7
    virtual void AddSkipLine(const char* file, int line) = 0;                                    // 8
    virtual void ClearSkipLines() = 0;                                                           // 9
    virtual void BeginBlock(const char* file, int start, int level) = 0;                         // 10
    virtual void EndBlock(const char* file, int end, int level) = 0;                             // 11
    virtual int FindEnclosingBlock(const char* file, int line, int level, int* start) = 0;       // 12
    virtual void MarkFileChanged(const char* file) = 0;                                          // 13
    virtual int GetDiagnosticAt(const char* file, int line, int column, std::string* text, int* kind) = 0;  // 14
    virtual int FindFirstLineDiagnostic(const char* file, int line) = 0;                         // 15
    virtual int FindNextLineDiagnostic(int* start, int* end, int* kind) = 0;                     // 16
    virtual CMacroNodeInstance* GetFirstMacro() = 0;                                             // 17
    virtual CMacroNodeInstance* FindFirstMacro(const char* name) = 0;                            // 18
    virtual CMacroNodeInstance* FindNextMacroInFile(const char* file) = 0;                       // 19
    virtual CMacroNodeInstance* GetNextMacro() = 0;                                              // 20
    virtual CMacroNodeInstance* FindFirstMacroInFile(const char* file) = 0;                      // 21
    virtual int FindMacroDefinition(const char* name, const char* file, int column, int line, std::string* defFile,
                                    int* defLine, int* defColumn) = 0;                           // 22
    virtual int GetFirstIncludedFile(std::string* name) = 0;                                     // 23
    virtual int GetNextIncludedFile(std::string* name) = 0;                                      // 24
    virtual int Includes(const char* file, const char* other) = 0;                               // 25
    virtual int IsIncludedFile(const char* file) = 0;                                            // 26
    virtual int CollectRootFiles(const std::string& file) = 0;                                   // 27
    virtual void GetNextResultFile(int* index, std::string* name) = 0;                           // 28
    virtual int GetIncludeLine(const char* file, const char* other, int* line) = 0;              // 29
    virtual int CollectIncludedFiles(const std::string& file) = 0;                               // 30
    virtual void GetNextResultFile2(int* index, std::string* name) = 0;                          // 31
    virtual void GetOwnerFile(const char* file, std::string* owner) = 0;                         // 32
    virtual int ReleaseFile(const char* file, const char* unit) = 0;                             // 33
    virtual int GetFirstChangedFile() = 0;                                                       // 34
    virtual void GetNextChangedFile(int* index, std::string* name) = 0;                          // 35
    virtual BlockPosition GetFirstBlock(const char* file) = 0;                                   // 36
    virtual void GetNextBlock(BlockPosition* position, int* start, int* level, int* length) = 0;  // 37
    virtual const std::vector<unsigned>* GetSkipLines(const char* file) = 0;                     // 38
    virtual int IsSkipLine(const char* file, int line) = 0;                                      // 39
    virtual void EnumSymbols(const char* file, int kind, SymbolCallback callback, std::intptr_t parent,
                             std::intptr_t user) = 0;                                            // 40
    virtual int GetGlobalNames(int size, char* buffer) = 0;                                      // 41
    virtual void ForgetFile(const char* file, int keepHeaders) = 0;                              // 42
    virtual void ClearAll() = 0;                                                                 // 43
    virtual void ClearDiagnosticsAndSymbols() = 0;                                               // 44
    virtual int Preprocess(const char* input, const char* output, const char* options) = 0;      // 45
    virtual int Parse(const char* preprocessed, const char* unit) = 0;                           // 46
    virtual const char* GetLastMessage() = 0;                                                    // 47
    virtual void BeginBulkParse() = 0;                                                           // 48
    virtual void EndBulkParse() = 0;                                                             // 49
    virtual int IsBulkParse() = 0;                                                               // 50
    virtual void AssignOwner(const char* unit) = 0;                                              // 51
    virtual int FindDefinition(const char* name, const char* file, int column, int line, std::string* defFile,
                               int* defLine, int* defColumn) = 0;                                // 52
    virtual void SetDialect(int dialect) = 0;                                                    // 53
    virtual int GetDialect() = 0;                                                                // 54
    virtual void SetAsmDirectiveMode(int mode) = 0;                                              // 55
    virtual int GetAsmDirectiveMode() = 0;                                                       // 56
    virtual void SetSpareSetting(int value) = 0;                                                 // 57
    virtual int GetSpareSetting() = 0;                                                           // 58
    virtual void SetLanguage(int codePage) = 0;                                                  // 59
    virtual void DumpTables(std::FILE* out) = 0;                                                 // 60
};

// The host's hooks through which the preprocessor reads the text of files open in an editor.
// Open: nonzero when the host serves the file; it then sets both integers (the cookie) to 0.
using HostOpenFn = int (*)(const char* path, const char* mode, int* lineIndex, int* byteOffset);
// Read: bytes placed in the buffer (0 or less: no more).
using HostReadFn = int (*)(char* buffer, int size, const char* path, int* lineIndex, int* byteOffset);
using HostCloseFn = void (*)(const char* path);
using HostCodePageFn = int (*)(const char* path, int* codePage);

// The module's entries, bound by name.
using GetIntelliSenseFn = CIntelliSenseBase* (*)();
using SetHookOpenFn = HostOpenFn (*)(HostOpenFn);
using SetHookReadFn = HostReadFn (*)(HostReadFn);
using SetHookCloseFn = HostCloseFn (*)(HostCloseFn);
using SetHookCodePageFn = HostCodePageFn (*)(HostCodePageFn);

inline constexpr const char kCsenseModule[] = "csense.dll";
inline constexpr const char kGetIntelliSenseEntry[] = "GetIntelliSense";
inline constexpr const char kSetHookOpenEntry[] = "SetHookfopenFun";
inline constexpr const char kSetHookReadEntry[] = "SetHookReadFile";
inline constexpr const char kSetHookCloseEntry[] = "SetHookfClose";
inline constexpr const char kSetHookCodePageEntry[] = "SetHookGetCodePage";
