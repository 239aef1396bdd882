// One preprocessing run: options, the line loop, the output with its line-sync records, the
// error levels and the keyed diagnostics.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/text.h"
#include "ppinternal.h"

namespace csense::pp {

namespace {
// Set by RunPreprocessor to the Run on its own stack and put back on return, so R() may be used
// only while a run is active. There is one pointer for the whole process: runs can nest, but two
// threads must not run at the same time.
Run* gRun = nullptr;
bool gFirstRun = true;
// Counts the empty slot 0, the input and the output as well, which leaves room for 98 option
// words.
constexpr size_t kMaxArgs = 101;
} // namespace

Run& R() { return *gRun; }

// Blocks are carved off the current chunk with no alignment, so they suit text only. When a
// request does not fit, the rest of the chunk stays unused until Reset: with 60000 bytes taken, a
// request for 10000 moves on to the next chunk. The quarter-chunk limit keeps that waste below 16
// KB.
char* Arena::Alloc(size_t n) {
    if (n > kChunk / 4) {
        large_.push_back(std::make_unique_for_overwrite<char[]>(n));
        return large_.back().get();
    }
    if (used_ + n > kChunk) {
        // After a Reset the chunks of earlier lines are walked again in order; a new one is
        // allocated only past the last.
        if (chunks_.empty() || ++current_ == chunks_.size()) {
            chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunk));
            current_ = chunks_.size() - 1;
        }
        used_ = 0;
    }
    char* p = chunks_[current_].get() + used_;
    used_ += n;
    return p;
}

void Arena::Reset() {
    large_.clear();
    current_ = 0;
    // With no chunk yet, the arena must look full, so that the first Alloc creates one instead of
    // indexing an empty vector.
    used_ = chunks_.empty() ? kChunk : 0;
}

// The earlier value is kept so that a scope inside another one does not end the outer one's
// definition mode.
DefiningScope::DefiningScope() : saved(R().defining) { R().defining = true; }
DefiningScope::~DefiningScope() { R().defining = saved; }

char* NewBlock(size_t size) {
    Run& r = R();
    return r.defining ? r.runArena.Alloc(size) : r.lineArena.Alloc(size);
}

// Rows are held by pointer, so a returned row stays at its address when the lists grow. A line row
// is reused with its old token capacity, which is why it is cleared here and not on release.
TokenRow* NewRow() {
    Run& r = R();
    if (r.defining) {
        r.runRows.push_back(std::make_unique<TokenRow>());
        return r.runRows.back().get();
    }
    if (r.lineRowsUsed == r.lineRows.size()) r.lineRows.push_back(std::make_unique<TokenRow>());
    TokenRow* row = r.lineRows[r.lineRowsUsed++].get();
    row->tokens.clear();
    row->cur = 0;
    return row;
}

// Call it only once the line's tokens are no longer needed, as their texts may lie in the arena or
// in the retired frames. Up to 64 frames are kept for reuse and the surplus is destroyed by the
// clear.
void ReleaseLineBlocks() {
    Run& r = R();
    r.lineArena.Reset();
    r.lineRowsUsed = 0;
    for (auto& f : r.retiredFrames)
        if (r.spareFrames.size() < 64) r.spareFrames.push_back(std::move(f));
    r.retiredFrames.clear();
}

// The blanks lie directly before the returned text, because WriteRow reads a token's white space
// from the bytes in front of it. For "ab" with one blank the block holds 4 bytes and the result
// points at the second.
char* CopyText(std::string_view text, size_t spaceBefore) {
    char* p = NewBlock(spaceBefore + text.size() + 1);
    std::memset(p, ' ', spaceBefore);
    std::memcpy(p + spaceBefore, text.data(), text.size());
    p[spaceBefore + text.size()] = 0;
    return p + spaceBefore;
}

// Insertion may move the tokens, so references into the row are invalid afterwards. The row's cur
// is left as it was; a caller that inserts before it must adjust it.
void MakeRoom(TokenRow& row, size_t at, size_t n) {
    row.tokens.insert(row.tokens.begin() + static_cast<std::ptrdiff_t>(at), n, PpToken{});
}

// The copy lives as long as NewRow and NewBlock decide: for the run inside a DefiningScope,
// otherwise until the line is released. A start at or past the end gives an empty row.
TokenRow* CopyRow(const TokenRow& row, size_t from) {
    TokenRow* copy = NewRow();
    if (from >= row.tokens.size()) return copy;
    // One block for all texts, each laid out as CopyText lays it: a blank, the text, a zero.
    size_t bytes = 0;
    // The sum must match the layout below byte for byte: the two tokens "a" and "+" need 3 bytes
    // each, 6 in all.
    for (size_t i = from; i < row.tokens.size(); ++i)
        if (row.tokens[i].len) bytes += row.tokens[i].len + 2;
    char* p = bytes ? NewBlock(bytes) : nullptr;
    copy->tokens.reserve(row.tokens.size() - from);
    for (size_t i = from; i < row.tokens.size(); ++i) {
        PpToken t = row.tokens[i];
        if (t.len) {
            *p = ' ';
            std::memcpy(p + 1, t.text, t.len);
            p[t.len + 1] = 0;
            t.text = p + 1;
            p += t.len + 2;
        }
        // White space shrinks to at most one blank, the one laid before each text; the first token
        // gets none, so the place of use decides its spacing.
        t.wslen = i == from ? 0 : (t.wslen > 0 ? 1 : 0);
        // A copy stands in a macro's expansion, which keeps the position of the macro's use.
        t.flags &= static_cast<uint8_t>(~kStartsSourceLine);
        copy->tokens.push_back(t);
    }
    return copy;
}

// Only the presence of white space counts, not its width: "a  + b" equals "a + b", but "a+ b"
// differs from both. Kind and spelling must match token by token.
bool RowsDiffer(const TokenRow& a, const TokenRow& b) {
    if (a.size() != b.size()) return true;
    for (size_t i = 0; i < a.size(); ++i) {
        const PpToken& x = a.tokens[i];
        const PpToken& y = b.tokens[i];
        if (x.kind != y.kind || (x.wslen > 0) != (y.wslen > 0) || x.view() != y.view()) return true;
    }
    return false;
}

void ResetRowToNewline(TokenRow& row) {
    // Static, so the token stays valid when the line's blocks are released.
    static char nl[] = "\n";
    PpToken t;
    t.kind = TkNewline;
    t.text = nl;
    t.len = 1;
    row.tokens.assign(1, t);
    row.cur = 0;
}

// Level 2 and above unwinds to RunPreprocessor, which passes the message on. Level 1 lets the run
// continue and makes its result 1; the message itself is not used then.
void Report(const char* message, int level) {
    if (level >= 2) throw Fatal(message);
    if (level == 1) R().errorFlag = 1;
}

const std::string& CurrentFileName() { return R().top->name; }

namespace {

void AddDiag(int start, int end, const char* text, int kind) {
    Run& r = R();
    if (!r.top) return;
    std::lock_guard<std::recursive_mutex> lock(EngineLock());
    if (Engine().HasOwner(r.top->name)) return;
    int line = r.top->name.size() && r.top->name[0] == '<' ? 1 : r.top->line;
    Engine().AddDiagnostic(r.top->name.c_str(), line, start, end, text, kind, 0);
}

} // namespace

// The end column is inclusive: a token at column 5 with length 3 is marked from 5 to 7.
void Diagnose(const PpToken& token, const char* key) {
    std::string text = LookupMessage(key);
    AddDiag(token.column, token.column + static_cast<int>(token.len) - 1, text.c_str(), 0);
}

void DiagnoseText(const PpToken& token, const std::string& text, int kind) {
    AddDiag(token.column, token.column + static_cast<int>(token.len) - 1, text.c_str(), kind);
}

void DiagnoseRange(const PpToken& first, const PpToken& last, const char* key, int kind) {
    // A range whose end lies before its start is dropped without a diagnostic.
    if (last.line < first.line || (last.line == first.line && last.column < first.column)) return;
    std::string text = LookupMessage(key);
    AddDiag(first.column, last.column + static_cast<int>(last.len) - 1, text.c_str(), kind);
}

void DiagnoseRangeText(const PpToken& first, const PpToken& last, const std::string& text, int kind) {
    if (last.line < first.line || (last.line == first.line && last.column < first.column)) return;
    AddDiag(first.column, last.column + static_cast<int>(last.len) - 1, text.c_str(), kind);
}

namespace {

void FlushOutput() {
    Run& r = R();
    if (!r.out || r.outBuffer.empty()) return;
    std::fwrite(r.outBuffer.data(), 1, r.outBuffer.size(), r.out);
    r.outBuffer.clear();
}

void Emit(const char* p, size_t n) {
    Run& r = R();
    constexpr size_t kOutBuffer = 65536;
    if (n > 2048) {
        // A large piece bypasses the buffer, so what is already buffered must go out first to keep
        // the order.
        FlushOutput();
        std::fwrite(p, 1, n, r.out);
        return;
    }
    if (r.outBuffer.capacity() < kOutBuffer) r.outBuffer.reserve(kOutBuffer);
    r.outBuffer.append(p, n);
    // The buffer holds fewer than 63488 bytes before an append of at most 2048, so it stays under
    // the reserved 65536 and does not reallocate.
    if (r.outBuffer.size() >= kOutBuffer - 2048) FlushOutput();
}

// Lists at most the first 32 tokens on stderr. A star marks the token at cur; names show their
// hide set, other tokens their kind in hex.
void DumpRow(const TokenRow& row) {
    FlushOutput();
    std::fprintf(stderr, "%s ", "");
    if (row.cur > row.size()) std::fprintf(stderr, "(tp offset %d) ", static_cast<int>(row.cur));
    for (size_t i = 0; i < row.size() && i < 32; ++i) {
        const PpToken& t = row.tokens[i];
        if (t.kind == TkNewline) continue;
        std::fwrite(t.text, 1, t.len, stderr);
        bool at = i == row.cur;
        if (t.kind == TkName)
            std::fprintf(stderr, "{%s%s} ", at ? "*" : "", HideSetNames(t.hideset).c_str());
        else
            std::fprintf(stderr, at ? "{%x*} " : "{%x} ", t.kind);
    }
    std::fprintf(stderr, "\n");
}

} // namespace

// Tokens whose bytes adjoin in memory, white space included, are gathered into one run and emitted
// together, so an unchanged source line goes out in one piece. A token from another block ends the
// run and starts a new one.
void WriteRow(const TokenRow& row) {
    Run& r = R();
    if (r.rowDumps) DumpRow(row);
    const char* runStart = nullptr;
    const char* runEnd = nullptr;
    for (const PpToken& t : row.tokens) {
        if (t.kind == TkEnd) continue;
        const char* from = t.text - t.wslen;
        const char* to = t.text + t.len;
        if (t.flags & kStartsSourceLine) {
            // The pending run belongs before the line record, so it is emitted first; clearing
            // runStart then makes this token open a new run.
            if (runStart) Emit(runStart, static_cast<size_t>(runEnd - runStart));
            runStart = nullptr;
            // Its physical line starts here: the record, then blanks up to its column.
            std::string start = "\n#line " + std::to_string(t.line) + " \"" + (r.top ? r.top->name : std::string()) + "\"\n";
            const int32_t indent = std::max(0, t.column - 1);
            // The blanks in front of the token count towards its column. At column 5 with wslen 2
            // two blanks are added to reach 4; at column 3 with wslen 6 only the last 2 of the
            // existing ones are written.
            if (indent > t.wslen) start.append(static_cast<size_t>(indent - t.wslen), ' ');
            else from = t.text - indent;
            Emit(start.data(), start.size());
        }
        if (runStart && from == runEnd) {
            runEnd = to;
            continue;
        }
        if (runStart) Emit(runStart, static_cast<size_t>(runEnd - runStart));
        runStart = from;
        runEnd = to;
    }
    if (runStart) Emit(runStart, static_cast<size_t>(runEnd - runStart));
    // With input from stdin each row is passed on at once instead of waiting for the buffer to
    // fill.
    if (r.top && r.top->file == stdin) FlushOutput();
}

// The record goes through WriteRow as a single token, so it keeps its place among the rows. Needs
// a source on the stack for the name.
void WriteLineSyncAt(int line) {
    std::string text = "#line " + std::to_string(line) + " \"" + R().top->name + "\"\n";
    char* p = CopyText(text, 0);
    TokenRow row;
    PpToken t;
    t.kind = TkOther;
    t.text = p;
    t.len = static_cast<uint32_t>(text.size());
    row.tokens.push_back(t);
    WriteRow(row);
}

void WriteLineSync() { WriteLineSyncAt(R().top->line); }

namespace {

// Only blanks outside quotes separate words, and the quotes stay in the word for Unquote to
// remove: -I"a b" -l gives two words. Slot 0 stays empty in place of a program name, so options
// start at 1.
std::vector<std::string> BuildArgs(const char* options, const char* input, const char* output) {
    std::vector<std::string> args(1);
    std::string piece;
    bool quoted = false;
    bool have = false;
    for (const char* p = options; *p; ++p) {
        if (*p == '"') quoted = !quoted;
        if (*p == ' ' && !quoted) {
            if (have) args.push_back(piece);
            piece.clear();
            have = false;
            continue;
        }
        piece += *p;
        have = true;
    }
    if (have) args.push_back(piece);
    if (args.size() + 2 > kMaxArgs) throw Fatal("Too many options");
    args.push_back(input);
    args.push_back(output);
    return args;
}

std::string Unquote(std::string s) {
    if (!s.empty() && s[0] == '"') {
        s.erase(0, 1);
        if (!s.empty()) s.pop_back();
    }
    return s;
}

// The text is scanned like a one-line source. It is popped only after the definition is done,
// because the row's tokens come from that source.
void CommandLineText(const std::string& text, char letter) {
    PushSource("<cmdarg>", nullptr, text.data(), text.size(), false);
    TokenRow row;
    ReadLine(row, true);
    CommandLineDefine(row, letter);
    PopSource();
}

// Whether the source file of the current line may record inactive lines.
void RecordInactive(bool emptyLine) {
    Run& r = R();
    SourceFrame* f = r.top;
    if (IsOpenFurtherDown(f) || emptyLine) return;
    if (r.seenFiles.count(f->name)) return;
    std::lock_guard<std::recursive_mutex> lock(EngineLock());
    if (Engine().HasOwner(f->name)) return;
    int n = f->lineinc > 0 ? f->lineinc : 1;
    for (int i = 0; i < n; ++i) Engine().AddSkipLine(f->name.c_str(), f->line + i);
}

// One row is read, handled, written and then marked as used up per turn; moving cur to the end is
// what triggers the next read. The loop ends at the end of the main source and leaves its frame
// for the caller to pop.
void LineLoop() {
    Run& r = R();
    TokenRow row;
    int maybeMacro = 0;
    for (;;) {
        if (row.AtEnd()) {
            row.tokens.clear();
            row.cur = 0;
            ReleaseLineBlocks();
            maybeMacro = ReadLine(row, true);
        }
        if (row.tokens[row.cur].kind == TkEnd) {
            // includeDepth is 0 in the main source, so its end takes it to -1 and stops the loop;
            // the end of an included file leaves it at 0 or more.
            if (--r.includeDepth < 0) {
                if (r.condDepth != 0) Report("Unterminated #if/#ifdef/#ifndef", 1);
                break;
            }
            if (r.top->ifdepth) Report("Unterminated conditional in #include", 1);
            PopSource();
            r.top->line += r.top->lineinc;
            WriteLineSync();
            row.tokens.clear();
            row.cur = 0;
            continue;
        }
        bool emptyLine = row.tokens[row.cur].kind == TkNewline;
        if (row.tokens[row.cur].kind == TkSharp) {
            ++row.cur;
            ControlLine(row);
            if (row.tokens.empty()) {
                // An #include entered its file.
                row.cur = 0;
                continue;
            }
        } else if (!r.skipLevel && maybeMacro) {
            ExpandRow(row, nullptr);
        }
        // Tested after ControlLine, so a directive is treated by the skip state it leaves behind.
        // Skipped rows and asm rows still write a newline, which keeps output lines in step with
        // the source.
        if (r.skipLevel) {
            RecordInactive(emptyLine);
            ResetRowToNewline(row);
        } else if (r.asmMode) {
            ResetRowToNewline(row);
        }
        WriteRow(row);
        row.cur = row.tokens.size();
        r.top->line += r.top->lineinc;
        // Several source lines became one written row, so the numbering needs a new record.
        if (r.top->lineinc > 1) WriteLineSync();
    }
}

} // namespace

// Returns 0 on success, 1 for a missing path or after a level 1 report, and -1 when an exception
// ended the run, with its text passed to SetLastMessage.
int RunPreprocessor(const char* options, const char* input, const char* output) {
    if (!input || !*input || !output || !*output) return 1;
    Run run;
    Run* saved = gRun;
    gRun = &run;
    // Declared after run, so it is destroyed first and gRun no longer points at run when that goes
    // away.
    struct Restore {
        Run* saved;
        ~Restore() { gRun = saved; }
    } restore{saved};
    int result = 0;
    std::string mainName;
    try {
        run.dialect = Engine().GetDialect();
        run.asmDirective = Engine().GetAsmDirectiveMode();
        std::vector<std::string> args = BuildArgs(options, input, output);
        if (gFirstRun) {
            BuildScannerTable();
            gFirstRun = false;
        }
        std::time_t now = std::time(nullptr);
        char ct[32] = {};
        struct tm tmv {};
        localtime_r(&now, &tmv);
        // The same layout as the C library's ctime, without its newline; %e pads the day to two
        // places.
        std::strftime(ct, sizeof ct, "%a %b %e %H:%M:%S %Y", &tmv);
        run.ctime = ct;
        // Set 0, the empty set, has to exist before any token refers to it. The names are started
        // before the options are read, since -D and -U define and remove names on the spot.
        run.hidesets.assign(1, {});
        StartNames();
        std::string fName;
        size_t i = 1;
        while (i < args.size()) {
            const std::string& a = args[i];
            if (a == "--") {
                ++i;
                break;
            }
            if (a.size() < 2 || a[0] != '-') break;
            size_t k = 1;
            ++i;
            // Letters without an argument can share one word, as in -+V. An unknown letter is
            // reported on stderr and skipped, and the run goes on.
            while (k < a.size()) {
                char letter = a[k++];
                const char* known = "MNOVv+I:D:U:F:lg";
                const char* at = std::strchr(known, letter);
                if (!at || letter == ':') {
                    std::fprintf(stderr, "%s%c\n", ": illegal option -- ", letter);
                    continue;
                }
                std::string value;
                // A colon after the letter in known means it takes an argument: the rest of the
                // word, as in -DA=1, or else the next word.
                if (at[1] == ':') {
                    if (k < a.size()) {
                        value = a.substr(k);
                    } else if (i < args.size()) {
                        value = args[i++];
                    } else {
                        std::fprintf(stderr, "%s%c\n", ": option requires an argument -- ", letter);
                        break;
                    }
                    k = a.size();
                }
                switch (letter) {
                case '+': ++run.lineComments; break;
                case 'D':
                case 'U': CommandLineText(value, letter); break;
                case 'F': fName = Unquote(value); break;
                case 'I': {
                    int slot = -1;
                    // Slots fill from 62 downwards, so the first -I takes 62 and the second 61.
                    // Slot 63 stays free for the shift made below for some dialects.
                    for (int s = 62; s >= 0; --s) {
                        if (run.includeDirs[s].dir.empty() && !run.includeDirs[s].deleted) {
                            slot = s;
                            break;
                        }
                    }
                    if (slot < 0) throw Fatal("Too many -I directives");
                    run.includeDirs[slot] = {false, true, Unquote(value)};
                    break;
                }
                case 'M': ++run.depLines; break;
                case 'N':
                    // Affects only the directories given so far. They keep their slots, so a later
                    // -I takes a lower one.
                    for (auto& d : run.includeDirs)
                        if (!d.dir.empty()) d.deleted = true;
                    break;
                case 'V': ++run.rowDumps; break;
                case 'v':
                    std::fprintf(stderr, "%s %s\n", args[0].c_str(), "$Revision: 1.6 $ $Date: 2001/03/27 19:37:59 $");
                    break;
                // O, l and g are accepted and have no effect.
                default: break;
                }
            }
        }
        std::string inPath = i < args.size() ? args[i] : "";
        std::string outPath = i + 1 < args.size() ? args[i + 1] : "";
        run.out = outPath.empty() ? stdout : std::fopen(outPath.c_str(), "w");
        if (!run.out) throw Fatal(("Can't open output file " + outPath).c_str());
        int cookieLine = -1, cookieOffset = -1;
        bool hosted = false;
        std::FILE* in = nullptr;
        if (inPath.empty()) {
            in = stdin;
        } else {
            // The host is asked first; a nonzero answer means it serves the text itself, and the
            // file is then not opened here.
            if (Hooks().open) hosted = Hooks().open(inPath.c_str(), "r", &cookieLine, &cookieOffset) != 0;
            if (!hosted) {
                in = OpenSource(inPath);
                if (!in) throw Fatal(("Can't open input file " + inPath).c_str());
            }
        }
        if (run.depLines) {
            // A one-letter extension is replaced and any other name is extended: "main.c" gives
            // "main.$O: ", "main.cpp" gives "main.cpp$O: ".
            std::string base = inPath;
            if (base.size() >= 2 && base[base.size() - 2] == '.')
                base.back() = '$', base += "O: ";
            else
                base += "$O: ";
            run.depTarget = base;
        }
        std::string realName = fName.empty() ? (inPath.empty() ? std::string("<stdin>") : inPath) : fName;
        if (run.dialect != 3) {
            // Slot 62 is needed for the main file's own folder, so the first -I directory moves to
            // 63. The folder stays empty when the name has no slash.
            run.includeDirs[63] = run.includeDirs[62];
            std::string dir;
            size_t slash = realName.find_last_of("/\\");
            if (slash != std::string::npos) dir = realName.substr(0, slash);
            run.includeDirs[62] = {false, false, dir};
        }
        SourceFrame* mainFrame = PushSource(realName, in, nullptr, 0, true);
        mainFrame->isFile = true;
        mainFrame->hostServed = hosted;
        if (hosted) {
            mainFrame->cookieLine = cookieLine;
            mainFrame->cookieOffset = cookieOffset;
            mainFrame->file = nullptr;
        }
        // Taken from the frame and not from realName, because PushSource was asked for a
        // lower-case name and the engine's records must use the same spelling.
        mainName = mainFrame->name;
        SetCurrentUnit(mainName);
        {
            std::lock_guard<std::recursive_mutex> lock(EngineLock());
            if (!Engine().IncludeNodeExists(mainName)) Engine().AddInclude(mainName.c_str(), "", 0);
        }
        SetLineComments(run.lineComments != 0);
        WriteLineSync();
        LineLoop();
        PopSource();
        FlushOutput();
        std::fflush(stderr);
        if (run.out != stdout) std::fclose(run.out);
        // Cleared so that the clean-up at the end does not close the file a second time.
        run.out = nullptr;
        result = run.errorFlag;
    } catch (const Fatal& e) {
        SetLastMessage(EngineString(kStrEncountersException) + e.what());
        result = -1;
    } catch (const std::bad_alloc&) {
        SetLastMessage(EngineString(kStrEncountersException) + "Out of memory from malloc");
        result = -1;
    } catch (const std::exception& e) {
        SetLastMessage(EngineString(kStrEncountersException) + e.what());
        result = -1;
    }
    // After an exception, sources may still be open. An exception from PopSource ends the loop,
    // since a retry could go on forever.
    while (run.top) {
        try {
            PopSource();
        } catch (...) {
            break;
        }
    }
    // Reached with an open output only when the run was cut short; what was buffered up to then is
    // still written.
    if (run.out) {
        FlushOutput();
        if (run.out != stdout) std::fclose(run.out);
    }
    return result;
}

} // namespace csense::pp
