// The preprocessor's run state and the parts that share it: scanner (ppscan.cpp), run and output
// (pprun.cpp), control lines and conditions (ppcontrol.cpp), names and expansion (ppexpand.cpp).
#pragma once

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "csense/engine.h"
#include "csense/preproc.h"

namespace csense::pp {

// A fatal error: ends the run.
struct Fatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr size_t kBufferSize = 32768;
inline constexpr size_t kReadChunk = 4096;
inline constexpr unsigned char kMarkMore = 0xFE;
inline constexpr unsigned char kMarkEof = 0xFD;

struct SourceFrame {
    std::string name;  // as recorded (lower case for files)
    std::string path;  // the file as opened, for the search beside it
    int line = 1;
    int lineinc = 0;
    int cookieLine = -1;  // the host's cookie: -1/-1 when read directly
    int cookieOffset = -1;
    std::unique_ptr<unsigned char[]> buffer;
    size_t capacity = 0;
    unsigned char* inp = nullptr;
    unsigned char* inl = nullptr;
    std::FILE* file = nullptr;
    bool hostServed = false;
    bool isFile = false;
    int ifdepth = 0;
    SourceFrame* next = nullptr;
    int codepage = 0;
    bool pendingCr = false;
};

struct PpName {
    std::string name;
    uint32_t serial = 0;  // the order of installation, for the hide sets' cache
    TokenRow* body = nullptr;
    TokenRow* params = nullptr;  // null for an object-like macro
    int code = 0;
    int flags = 0;
    CMacroNodeInstance* record = nullptr;
};

enum NameFlag { kFlagDefined = 1, kFlagKeyword = 2, kFlagNoRedefine = 4, kFlagBuiltin = 8 };
enum KeywordCode {
    kKwIf = 0, kKwIfdef = 1, kKwIfndef = 2, kKwElif = 3, kKwElse = 4, kKwEndif = 5, kKwInclude = 6,
    kKwDefine = 7, kKwUndef = 8, kKwLine = 9, kKwError = 10, kKwPragma = 11, kKwDefined = 12,
    kKwLineMacro = 13, kKwFileMacro = 14, kKwDateMacro = 15, kKwTimeMacro = 16, kKwStdc = 17,
    kKwEval = 18, kKwAsm = 19, kKwEndasm = 20, kKwWarning = 21,
};

struct IncludeDir {
    bool deleted = false;
    bool bothForms = false;
    std::string dir;
};

// Bump allocation in chunks, released all at once; the chunks stay for the next use, so a line's
// blocks cost no allocation once the first lines have been through.
class Arena {
public:
    char* Alloc(size_t n);
    void Reset();

private:
    static constexpr size_t kChunk = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<std::unique_ptr<char[]>> large_;  // blocks over a quarter of a chunk, one each
    size_t current_ = 0;
    size_t used_ = kChunk;
};

struct Run {
    int errorFlag = 0;
    SourceFrame* top = nullptr;
    int includeDepth = 0;
    int condDepth = 0;
    int skipLevel = 0;
    bool asmMode = false;
    int groupState[32] = {};
    IncludeDir includeDirs[64];
    std::unordered_set<std::string> seenFiles;
    int lineComments = 0;
    int depLines = 0;
    int rowDumps = 0;
    std::string depTarget;
    std::string ctime;
    int dialect = 3;
    int asmDirective = 0;
    std::FILE* out = nullptr;
    std::string outBuffer;
    // Blocks: those of macro definitions live for the run, all others for one line.
    Arena runArena;
    Arena lineArena;
    std::vector<std::unique_ptr<TokenRow>> runRows;
    std::vector<std::unique_ptr<TokenRow>> lineRows;  // kept with their capacity; the first lineRowsUsed are taken
    size_t lineRowsUsed = 0;
    bool defining = false;
    std::vector<std::unique_ptr<SourceFrame>> frames;
    // Popped text sources: their tokens live until the line is written, then the frames and
    // their buffers serve the next text sources.
    std::vector<std::unique_ptr<SourceFrame>> retiredFrames;
    std::vector<std::unique_ptr<SourceFrame>> spareFrames;
    // Names, looked up by the token's text without a copy.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    std::unordered_map<std::string, std::unique_ptr<PpName>, NameHash, std::equal_to<>> names;
    uint32_t quick[64] = {};
    PpName* definedName = nullptr;
    // Hide sets: set 0 is empty; each set sorted by entry identity.
    std::vector<std::vector<PpName*>> hidesets;
    std::map<std::vector<PpName*>, uint32_t> hidesetIndex;
    // HideSetAdd's results by set and name serial: an expansion's sets are found without a copy.
    std::unordered_map<uint64_t, uint32_t> hidesetAdds;
    size_t tokenBudget = 0;
};

Run& R();

// Blocks.
char* NewBlock(size_t size);
// Allocations made while one lives belong to a macro definition and last for the run.
struct DefiningScope {
    DefiningScope();
    ~DefiningScope();
    bool saved;
};
// Releases the blocks of the line just written.
void ReleaseLineBlocks();
TokenRow* NewRow();
char* CopyText(std::string_view text, size_t spaceBefore);

// A source file opened for reading; null for a folder or anything that does not open.
std::FILE* OpenSource(const std::string& path);

// Scanner (ppscan.cpp).
void BuildScannerTable();
void SetLineComments(bool on);
SourceFrame* PushSource(const std::string& name, std::FILE* file, const char* text, size_t textLen, bool lowerCase);
void PopSource();
bool IsOpenFurtherDown(const SourceFrame* frame);
bool IsOnStack(const std::string& name);
int ReadLine(TokenRow& row, bool freshLine);

// Run (pprun.cpp).
void Report(const char* message, int level);
void Diagnose(const PpToken& token, const char* key);
void DiagnoseText(const PpToken& token, const std::string& text, int kind);
void DiagnoseRange(const PpToken& first, const PpToken& last, const char* key, int kind);
void DiagnoseRangeText(const PpToken& first, const PpToken& last, const std::string& text, int kind);
void WriteLineSync();
void WriteLineSyncAt(int line);
void WriteRow(const TokenRow& row);
void ResetRowToNewline(TokenRow& row);
const std::string& CurrentFileName();

// Rows.
void MakeRoom(TokenRow& row, size_t at, size_t n);
TokenRow* CopyRow(const TokenRow& row, size_t from);
bool RowsDiffer(const TokenRow& a, const TokenRow& b);

// Control lines (ppcontrol.cpp).
void ControlLine(TokenRow& row);
void CommandLineDefine(TokenRow& row, char letter);
int EvaluateCondition(int code, TokenRow& row);

// Names and expansion (ppexpand.cpp).
void StartNames();
PpName* LookupName(const PpToken& token, bool install);
bool QuickFilter(std::string_view name);
size_t ExpandRow(TokenRow& row, const char* sourceName);
void RecordUse(PpName* entry, const PpToken& token);
void RecordDefinition(PpName* entry, const PpToken& nameToken);
bool HideSetContains(uint32_t set, const PpName* name);
uint32_t HideSetAdd(uint32_t set, PpName* name);
std::string HideSetNames(uint32_t set);
void MakeSpace(TokenRow& row, size_t at);

} // namespace csense::pp
