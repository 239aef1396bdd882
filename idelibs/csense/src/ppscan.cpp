// The table-driven scanner: one logical line of the top source into tokens.
#include <sys/stat.h>

#include <cstring>

#include "platform/text.h"
#include "ppinternal.h"

namespace csense::pp {

namespace {

// Actions start at 32, just above the 32 state numbers, so once the flag below is stripped a value
// under 32 is a state to enter and a higher one is work for ReadLine.
enum : int { kActTake = 32, kActLeave = 33, kActEof = 34, kActNewline = 35, kActStrEof = 36, kActStrNewline = 37,
             kActCommentNewline = 38, kActCommentEof = 39, kActCommentEnd = 40, kActBufferEnd = 41,
             kActSpaceEnd = 42, kActNameEnd = 43 };
// Marks the entries for '?' and the backslash: such a byte may begin a trigraph or a line splice,
// which is tried before its normal meaning. States and actions stay below 64, so the bit can be
// masked off without losing either.
constexpr int kSpecial = 0x40;

// The row is the state and the column the input byte. An entry of 0 or more is the next state,
// with the byte consumed; a negative one is an action packed by Act.
int16_t gTable[32][256];
int16_t gDataEntry[32];  // the entry a data byte 0xFE/0xFD takes (that of any other high byte)
bool gBuilt = false;
int16_t gSlashInComment;  // state 8's entry for '/' as built (a line comment)

// Packs a token kind above a 7-bit action and inverts the bits to make the entry negative. Kind 3
// with action 32 gives 3 * 128 + 32 = 416, stored as -417; ~(-417) is 416 again, with 32 in the
// low seven bits and 3 above them. Kinds above 255 would not fit in 16 bits.
constexpr int16_t Act(int kind, int action) { return static_cast<int16_t>(~(kind * 128 + action)); }

// Negative, so that a class can't be mistaken for a byte value from 0 to 255.
enum Class { kAny = -1, kLetter = -2, kDigit = -3 };

// A later call overwrites an earlier one. Each state is therefore filled with kAny first, and an
// exception to a class comes after the class; the other way round the exceptions would be lost.
void Set(int state, int input, int16_t target) {
    if (input == kAny) {
        for (int c = 0; c < 256; ++c) gTable[state][c] = target;
    } else if (input == kLetter) {
        for (int c = 'A'; c <= 'Z'; ++c) gTable[state][c] = target;
        for (int c = 'a'; c <= 'z'; ++c) gTable[state][c] = target;
        gTable[state]['_'] = target;
    } else if (input == kDigit) {
        for (int c = '0'; c <= '9'; ++c) gTable[state][c] = target;
    } else {
        gTable[state][input] = target;
    }
}
void SetAll(int state, const char* bytes, int16_t target) {
    for (; *bytes; ++bytes) Set(state, static_cast<unsigned char>(*bytes), target);
}
// Take makes the current byte the last one of the token. Leave ends the token before it, so that
// the byte is scanned again as the start of the next one.
int16_t Take(int kind) { return Act(kind, kActTake); }
int16_t Leave(int kind) { return Act(kind, kActLeave); }

} // namespace

// Works once; later calls return at the top, so a choice made with SetLineComments survives them.
// It has to run before SetLineComments and ReadLine, which both read the table.
void BuildScannerTable() {
    if (gBuilt) return;
    gBuilt = true;
    Set(0, kAny, Take(TkOther));
    SetAll(0, " \t\v", 14);
    Set(0, kDigit, 1);
    Set(0, '.', 3);
    Set(0, kLetter, 4);
    // 'L' has a state of its own because a quote right after it starts a wide literal: L"ab"
    // becomes one string token, prefix included, while Lx goes on as a name in state 4.
    Set(0, 'L', 5);
    Set(0, '"', 6);
    Set(0, '\'', 12);
    Set(0, '/', 8);
    Set(0, kMarkEof, Act(0, kActEof));
    Set(0, '\n', Act(0, kActNewline));
    const char ops[] = "-+<>=!&|#%*^";
    const int opStates[] = {16, 15, 24, 22, 28, 29, 27, 26, 20, 19, 17, 21};
    for (int i = 0; ops[i]; ++i) Set(0, static_cast<unsigned char>(ops[i]), static_cast<int16_t>(opStates[i]));
    const char singles[] = "[](),?:;{}~";
    const int singleKinds[] = {TkLBracket, TkRBracket, TkLParen, TkRParen, TkComma, TkQuestion, TkColon,
                               TkSemicolon, TkLBrace, TkRBrace, TkTilde};
    for (int i = 0; singles[i]; ++i) Set(0, static_cast<unsigned char>(singles[i]), Take(singleKinds[i]));

    Set(1, kAny, Leave(TkNumber));
    Set(1, kDigit, 1);
    Set(1, kLetter, 1);
    Set(1, '.', 1);
    // An exponent letter leads to state 2, where a sign may continue the number: 1e+5 passes
    // through states 1, 2, 1, 1 and is one token, but 1+5 ends at the plus.
    SetAll(1, "Ee", 2);
    // kLetter includes the underscore, which does not continue a number here, so its entry is set
    // back to an end of token.
    Set(1, '_', Leave(TkNumber));
    Set(2, kAny, Leave(TkNumber));
    SetAll(2, "+-", 1);
    Set(2, kDigit, 1);
    Set(2, kLetter, 1);
    Set(2, '_', Leave(TkNumber));
    Set(3, kAny, Leave(TkDot));
    // A second dot waits in state 30 for a third. Three dots make TkEllipsis; two dots followed by
    // neither a dot nor a digit come out as one TkOther token.
    Set(3, '.', 30);
    Set(3, kDigit, 1);
    Set(30, kAny, Leave(TkOther));
    Set(30, kDigit, 1);
    Set(30, '.', Take(TkEllipsis));
    Set(4, kAny, Act(TkName, kActNameEnd));
    Set(4, kLetter, 4);
    Set(4, kDigit, 4);
    Set(5, kAny, Act(TkName, kActNameEnd));
    Set(5, kLetter, 4);
    Set(5, kDigit, 4);
    Set(5, '"', 6);
    Set(5, '\'', 12);
    // States 6 and 12 are the bodies of strings and character constants, 7 and 13 the position
    // after a backslash in them. An escaped quote leads back to the body instead of closing it.
    for (int s : {6, 12}) {
        int esc = s + 1;
        int close = s == 6 ? '"' : '\'';
        int kind = s == 6 ? TkString : TkCharConst;
        Set(s, kAny, static_cast<int16_t>(s));
        Set(s, close, Take(kind));
        Set(s, '\\', static_cast<int16_t>(esc));
        Set(s, '\n', Act(0, kActStrNewline));
        Set(s, kMarkEof, Act(0, kActStrEof));
        Set(esc, kAny, static_cast<int16_t>(s));
        Set(esc, '\n', Act(0, kActStrNewline));
        Set(esc, kMarkEof, Act(0, kActStrEof));
    }
    Set(8, kAny, Leave(TkSlash));
    Set(8, '=', Take(TkSlashAssign));
    Set(8, '*', 9);
    Set(8, '/', 11);
    Set(9, kAny, 9);
    Set(9, '\n', Act(0, kActCommentNewline));
    Set(9, '*', 10);
    Set(9, kMarkEof, Act(0, kActCommentEof));
    Set(10, kAny, 9);
    Set(10, '\n', Act(0, kActCommentNewline));
    Set(10, '*', 10);
    Set(10, '/', Act(0, kActCommentEnd));
    Set(11, kAny, 11);
    Set(11, '\n', Act(0, kActNewline));
    Set(11, kMarkEof, Act(0, kActCommentEof));
    Set(14, kAny, Act(0, kActSpaceEnd));
    SetAll(14, " \t\v", 14);
    // One operator state: anyKind is the token when no byte of next follows, and targets[i] is the
    // entry for next[i]. A target can be a further state: the first < leads to 24, the second to
    // 25, and = there completes <<= as TkShlAssign, while another byte leaves TkShl.
    struct Op2 {
        int state;
        int anyKind;
        const char* next;
        int16_t targets[3];
    };
    const Op2 op2[] = {
        {16, TkMinus, "-=>", {Take(TkDec), Take(TkMinusAssign), Take(TkArrow)}},
        {15, TkPlus, "+=", {Take(TkInc), Take(TkPlusAssign)}},
        {24, TkLt, "<=", {25, Take(TkLe)}},
        {25, TkShl, "=", {Take(TkShlAssign)}},
        {22, TkGt, ">=", {23, Take(TkGe)}},
        {23, TkShr, "=", {Take(TkShrAssign)}},
        {28, TkAssign, "=", {Take(TkEq)}},
        {29, TkNot, "=", {Take(TkNe)}},
        {27, TkAmp, "&=", {Take(TkAndAnd), Take(TkAndAssign)}},
        {26, TkOr, "|=", {Take(TkOrOr), Take(TkOrAssign)}},
        {20, TkSharp, "#", {Take(TkPaste)}},
        {19, TkPercent, "=", {Take(TkPercentAssign)}},
        {17, TkStar, "=", {Take(TkStarAssign)}},
        {21, TkCaret, "=", {Take(TkCaretAssign)}},
    };
    for (const Op2& o : op2) {
        Set(o.state, kAny, Leave(o.anyKind));
        for (int i = 0; o.next[i]; ++i) Set(o.state, static_cast<unsigned char>(o.next[i]), o.targets[i]);
    }
    for (int s = 0; s < 32; ++s) {
        // Column 0x80 still holds the state's kAny entry, since no rule above names that byte. It
        // is kept apart because the columns of the two marks are needed for the end of the buffer.
        gDataEntry[s] = gTable[s][0x80];
        for (int c : {'?', '\\'}) {
            int16_t e = gTable[s][c];
            // The old meaning stays under the flag. State 6 sends a backslash to state 7, which
            // becomes action 64 + 7 = 71; ReadLine strips the 64 and enters state 7 if it found no
            // splice.
            gTable[s][c] = e >= 0 ? Act(0, e | kSpecial) : static_cast<int16_t>(~((~e) | kSpecial));
        }
        gTable[s][kMarkMore] = Act(0, kActBufferEnd);
        // An entry that would only move on to a state becomes the end of the file. Negative
        // entries stay: a string has its own end-of-file action, and a name or number first ends
        // its token.
        if (gTable[s][kMarkEof] >= 0) gTable[s][kMarkEof] = Act(0, kActEof);
    }
    gSlashInComment = gTable[8]['/'];
}

// Switches // between a comment and two slash tokens. When off, the second slash gets the entry of
// 'x', a byte without a rule of its own in state 8, so the first slash ends as TkSlash.
void SetLineComments(bool on) { gTable[8]['/'] = on ? gSlashInComment : gTable[8]['x']; }

// ---- sources ----

std::FILE* OpenSource(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return nullptr;
    struct stat st {};
    // On POSIX systems fopen can open a directory for reading and only the reads fail, so
    // directories are refused here with the same null result as a file that can't be opened.
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

// Puts a source on top of the stack and returns it. Text is copied in at once; a file's buffer
// starts empty and is filled by ReadLine. r.frames owns the frame, while r.top and next are plain
// pointers, which stay good when r.frames grows because the frames themselves do not move.
SourceFrame* PushSource(const std::string& name, std::FILE* file, const char* text, size_t textLen, bool lowerCase) {
    Run& r = R();
    std::unique_ptr<SourceFrame> frame;
    if (text && !r.spareFrames.empty()) {
        // A text source (an argument's expansion, a paste) takes a spare frame and its buffer.
        frame = std::move(r.spareFrames.back());
        r.spareFrames.pop_back();
        std::unique_ptr<unsigned char[]> buffer = std::move(frame->buffer);
        size_t capacity = frame->capacity;
        *frame = SourceFrame();
        // The spare buffer must hold the text and four end marks. For 10 bytes of text a capacity
        // of 14 will do; at 13 the old buffer is let go and a new one is made below.
        if (capacity >= textLen + 4) {
            frame->buffer = std::move(buffer);
            frame->capacity = capacity;
        }
    } else {
        frame = std::make_unique<SourceFrame>();
    }
    frame->name = lowerCase ? LowerCaseName(name) : name;
    frame->path = name;
    frame->file = file;
    if (text) {
        if (!frame->buffer) {
            frame->capacity = textLen + 4;
            frame->buffer = std::make_unique_for_overwrite<unsigned char[]>(frame->capacity);
        }
        std::memcpy(frame->buffer.get(), text, textLen);
        frame->inp = frame->buffer.get();
        frame->inl = frame->inp + textLen;
        // The end-of-file marks stand right behind the text, so scanning it does not ask for more
        // input.
        std::memset(frame->inl, kMarkEof, 4);
    } else {
        frame->capacity = kBufferSize + 4;
        frame->buffer = std::make_unique<unsigned char[]>(frame->capacity);
        frame->inp = frame->inl = frame->buffer.get();
        // inp equals inl and the marks say that more can be read, which makes the first scan fill
        // the buffer.
        frame->inl[0] = frame->inl[1] = kMarkMore;
    }
    frame->next = r.top;
    r.top = frame.get();
    r.frames.push_back(std::move(frame));
    return r.top;
}

bool IsOpenFurtherDown(const SourceFrame* frame) {
    for (const SourceFrame* f = frame->next; f; f = f->next)
        if (plat::IEquals(f->name, frame->name)) return true;
    return false;
}

bool IsOnStack(const std::string& name) {
    for (const SourceFrame* f = R().top; f; f = f->next)
        if (plat::IEquals(f->name, name)) return true;
    return false;
}

void PopSource() {
    Run& r = R();
    SourceFrame* f = r.top;
    if (!f) return;
    // Stays false for a text source, which is no file and must not get into seenFiles.
    bool enter = false;
    if (f->hostServed) {
        if (Hooks().close) {
            Hooks().close(f->path.c_str());
            enter = true;
        }
    } else if (f->file) {
        if (f->file != stdin) std::fclose(f->file);
        f->file = nullptr;
        enter = true;
    }
    // A file counts as seen only when its last open use ends, and the bottom source, which has no
    // next, is not entered. If an included a.h includes itself, popping the inner one records
    // nothing and popping the outer one does.
    if (enter && f->next && !IsOpenFurtherDown(f)) r.seenFiles.insert(f->name);
    r.top = f->next;
    // The search runs from the back, where the newest frames are. The erase destroys a file's
    // frame, so f must not be used after it.
    for (auto it = r.frames.end(); it != r.frames.begin();) {
        --it;
        if (it->get() == f) {
            // Tokens of a text source outlive it (pastes, command-line bodies).
            if (!f->isFile) r.retiredFrames.push_back(std::move(*it));
            r.frames.erase(it);
            break;
        }
    }
}

namespace {

// Tests the top bits of eight bytes at once, then the last few one by one. memcpy keeps the load
// valid at an address not aligned for 64 bits.
bool HasHighByte(const unsigned char* p, const unsigned char* end) {
    for (; p + 8 <= end; p += 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080ull) return true;
    }
    for (; p < end; ++p)
        if (*p & 0x80) return true;
    return false;
}

// Reads up to 4,096 bytes behind inl; -1 when nothing more came.
int FillBuffer(SourceFrame& f) {
    // New bytes go in at inl and nothing before it moves, so pointers into the buffer stay valid
    // over a fill. A source that is neither a file nor served by the host adds nothing and gets
    // end-of-file marks.
    unsigned char* base = f.buffer.get();
    int count = 0;
    if (f.isFile || f.hostServed) {
        // Room for a whole chunk is required even if less arrives. ReadLine makes room between
        // lines and inside comments; a very long line of other text can end here.
        if (f.inl + kReadChunk > base + kBufferSize) throw Fatal("Input buffer overflow");
        // An offset of -1 stops further calls to the host's reader. Its count is held between 0
        // and the chunk size, so inl stays within the buffer whatever it returns.
        if (f.hostServed && Hooks().read && f.cookieOffset != -1) {
            count = Hooks().read(reinterpret_cast<char*>(f.inl), static_cast<int>(kReadChunk), f.path.c_str(),
                                 &f.cookieOffset, &f.cookieLine);
            if (count < 0) count = 0;
            if (count > static_cast<int>(kReadChunk)) count = static_cast<int>(kReadChunk);
        } else if (f.file) {
            // Text mode: a carriage return before a line feed is dropped. Blocks are read until
            // the chunk is full, so that a chunk holds the same text however the file is read.
            unsigned char* to = f.inl;
            size_t n = 0;
            while (n < kReadChunk) {
                size_t want = kReadChunk - n;
                size_t got = std::fread(to + n, 1, want, f.file);
                unsigned char* from = to + n;
                unsigned char* end = from + got;
                unsigned char* cr = static_cast<unsigned char*>(std::memchr(from, '\r', got));
                if (!cr) {
                    n += got;
                } else {
                    unsigned char* w = cr;
                    for (unsigned char* q = cr; q < end; ++q) {
                        if (*q != '\r') {
                            *w++ = *q;
                        } else if (q + 1 < end) {
                            if (q[1] == '\n') ++q;
                            *w++ = *q;
                        } else {
                            // The block ends in a carriage return, so the next byte has to decide.
                            // A line feed replaces it; another byte is pushed back for the next
                            // read. Either way one byte is written, so w does not pass end.
                            int d = std::fgetc(f.file);
                            if (d == '\n') {
                                *w++ = '\n';
                            } else {
                                if (d != EOF) std::ungetc(d, f.file);
                                *w++ = '\r';
                            }
                        }
                    }
                    n = static_cast<size_t>(w - to);
                }
                // A short read means the end of the file or an error. After a full one there may
                // still be room: a, CR, LF, b shrink to three bytes, and the loop asks for one
                // more.
                if (got < want) break;
            }
            count = static_cast<int>(n);
        }
    }
    f.inl += count;
    // The code page only decides the length of characters from 0x80 up: a buffer without such a
    // byte keeps the one it had, and the fill that brings one in detects it over the whole buffer.
    if (count && HasHighByte(base, f.inl))
        f.codepage = DetectCodePage(reinterpret_cast<const char*>(base), static_cast<size_t>(f.inl - base));
    // Four marks let ReadLine look at ip[1] and ip[2] near the end without leaving the buffer.
    // kMarkEof also keeps Ensure and SkipBlanks from asking for more.
    std::memset(f.inl, count ? kMarkMore : kMarkEof, 4);
    return count ? 0 : -1;
}

// The byte length of the character at p by the frame's code page.
size_t CharLengthAt(const SourceFrame& f, const unsigned char* p) {
    // The result can exceed what is left in the buffer, which tells ReadLine to read on before it
    // steps over the character.
    const unsigned char* end = f.inl;
    unsigned char c = *p;
    if (f.codepage == 1200 || f.codepage == 1201) {
        if (p + 1 >= end) return 2;
        // UTF-16, little-endian for 1200 and big-endian for 1201. A surrogate stands for a pair of
        // four bytes: 3D D8 in page 1200 is 0xD83D and gives 4, while 41 00 is 0x0041 and gives 2.
        unsigned u = f.codepage == 1200 ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]);
        return u >= 0xD800 && u <= 0xDFFF ? 4 : 2;
    }
    if (c <= 0x7F) return 1;
    if (f.codepage == 932 || f.codepage == 936 || f.codepage == 949 || f.codepage == 950) {
        // A lead byte of a double-byte code page: its trail byte may look like a backslash or quote.
        if (c >= 0x81 && c <= 0xFE) return p + 1 < end ? 2 : 1;
        return 1;
    }
    // Otherwise the byte is read as UTF-8, where the leading one bits tell the length. E4 is 1110
    // 0100 and announces 3; a stray trail byte such as B8 has one such bit and counts as a single
    // byte.
    int n = 0;
    while (n < 8 && (c & (0x80 >> n))) ++n;
    if (n < 2) return 1;
    if (p + n > end) return static_cast<size_t>(n);
    // Counting stops at the first byte that is no trail byte, so a broken character does not
    // swallow what follows: in E4 22 20 the length is 1 and the quote is still scanned.
    size_t len = 1;
    while (len < static_cast<size_t>(n) && (p[len] & 0xC0) == 0x80) ++len;
    return len;
}

// The tail moves down together with its four marks, which keeps them right behind inl. Pointers up
// to at stay valid; those further on are off by n.
void RemoveBytes(SourceFrame& f, unsigned char* at, size_t n) {
    std::memmove(at, at + n, static_cast<size_t>(f.inl + 4 - (at + n)));
    f.inl -= n;
}

char Trigraph(unsigned char c) {
    switch (c) {
    case '=': return '#';
    case '(': return '[';
    case '/': return '\\';
    case ')': return ']';
    case '\'': return '^';
    case '<': return '{';
    case '!': return '|';
    case '>': return '}';
    case '-': return '~';
    default: return 0;
    }
}

// Skips blanks and tabs from q, reading on while the buffer ends among them.
unsigned char* SkipBlanks(SourceFrame& f, unsigned char* q) {
    for (;;) {
        while (q < f.inl && (*q == ' ' || *q == '\t')) ++q;
        // The result can equal inl when the input ends among the blanks, so callers compare it
        // with inl before they look for a newline there.
        if (q < f.inl || f.inl[0] != kMarkMore) return q;
        if (FillBuffer(f) < 0) return q;
    }
}

// Makes sure n bytes from p are in the buffer when the file has them.
void Ensure(SourceFrame& f, unsigned char* p, size_t n) {
    while (p + n > f.inl && f.inl[0] == kMarkMore) {
        if (FillBuffer(f) < 0) break;
    }
}

} // namespace

// Appends the tokens of one logical line to row, ending with a newline or TkEnd token, and returns
// 1 if a name hit the r.quick test below. Token text points into the frame's buffer and is no
// copy. With freshLine false the buffer is not compacted at the start, so tokens already in row
// keep their text, and lineinc goes on counting.
int ReadLine(TokenRow& row, bool freshLine) {
    Run& r = R();
    SourceFrame& f = *r.top;
    unsigned char* base = f.buffer.get();
    if (freshLine) {
        f.lineinc = 0;
        // Once inp is 0x6000 bytes in, the unread rest slides to the front to make room for later
        // fills, its marks included. This overwrites the text of tokens from earlier lines.
        if (f.inp < f.inl && static_cast<size_t>(f.inp - base) >= 0x6000) {
            size_t keep = static_cast<size_t>(f.inl - f.inp);
            std::memmove(base, f.inp, keep + 4);
            f.inp = base;
            f.inl = base + keep;
        }
        if (f.inp >= f.inl) {
            f.inp = f.inl = base;
            FillBuffer(f);
        }
    }
    // row may already hold tokens; the tests for a #define line and for an empty line look only at
    // those from here on.
    size_t lineFirst = row.tokens.size();
    unsigned char* lineStart = f.inp;
    unsigned char* ip = f.inp;
    // Bytes of comments on the current physical line that left the buffer: columns still count them
    // (a token's white space is the bytes before it that are still there).
    size_t lineDropped = 0;
    // Columns are bytes counted from 1. With 100 comment bytes dropped, a pointer 4 bytes past
    // lineStart is in column 4 + 1 + 100 = 105.
    auto columnAt = [&](const unsigned char* p) { return static_cast<int32_t>(p - lineStart + 1 + lineDropped); };
    int mask = 0;
    // A comment whose bytes left the buffer is shorter in the output than in the source: the
    // token after it starts its line afresh, so that it keeps its column.
    bool padAfterComment = false;
    for (;;) {
        if (row.tokens.size() > (1u << 22)) throw Fatal("Out of memory from realloc");
        // Blanks and comments do not end the token begun here: they add to wslen and move text and
        // column on, so a token carries the white space in front of it.
        PpToken tok;
        tok.text = reinterpret_cast<char*>(ip);
        tok.column = columnAt(ip);
        tok.line = f.line + f.lineinc;
        int state = 0;
        bool complete = false;
        // A comment is read in pieces: its bytes turn into blanks in any case, so those after its
        // first byte give way before the next fill would overflow the buffer.
        auto dropCommentBytes = [&] {
            if (state != 9 && state != 10 && state != 11) return;
            if (static_cast<size_t>(f.inl - base) + kReadChunk <= kBufferSize) return;
            unsigned char* start = reinterpret_cast<unsigned char*>(tok.text) + 1;
            if (ip <= start) return;
            const size_t n = static_cast<size_t>(ip - start);
            std::memmove(start, ip, static_cast<size_t>(f.inl + 4 - ip));
            f.inl -= n;
            ip = start;
            lineDropped += n;
        };
        for (;;) {
            unsigned char c = *ip;
            // A run of bytes that keep the state (a name, blanks, a comment's or a string's
            // body) is passed in one loop; it stops at every byte with an action of its own.
            if (c < 0x80 && gTable[state][c] == state) {
                do c = *++ip;
                while (c < 0x80 && gTable[state][c] == state);
            }
            // A byte equal to a mark is a mark only from inl on; before that it is data.
            bool marker = (c == kMarkMore || c == kMarkEof) && ip >= f.inl;
            if (c >= 0x80 && !marker) {
                int16_t e = (c == kMarkMore || c == kMarkEof) ? gDataEntry[state] : gTable[state][c];
                if (state == 6 || state == 9 || state == 11 || e >= 0) {
                    size_t n = CharLengthAt(f, ip);
                    // The buffer ends inside the character, so it is filled and the character
                    // looked at again. At the end of the file the length is cut to what is there.
                    if (ip + n > f.inl && f.inl[0] != kMarkEof) {
                        dropCommentBytes();
                        size_t at = static_cast<size_t>(ip - base);
                        FillBuffer(f);
                        ip = base + at;
                        continue;
                    }
                    if (ip + n > f.inl) n = static_cast<size_t>(f.inl - ip);
                    if (n == 0) n = 1;
                    ip += n;
                    if (e >= 0 && !(state == 6 || state == 9 || state == 11)) state = e;
                    continue;
                }
                // An action applies to the byte itself.
                int action = ~e;
                int act = action & 0x7F;
                int kind = action >> 7;
                // In state 0 such a byte is taken alone as TkOther, so C3 A9 outside strings and
                // comments gives two tokens of one byte each. After a name or number it first ends
                // that token.
                if (act == kActTake) {
                    ++ip;
                    tok.kind = static_cast<uint8_t>(kind);
                    tok.len = static_cast<uint32_t>(reinterpret_cast<char*>(ip) - tok.text);
                    break;
                }
                if (act == kActLeave || act == kActNameEnd) {
                    tok.kind = static_cast<uint8_t>(kind);
                    tok.len = static_cast<uint32_t>(reinterpret_cast<char*>(ip) - tok.text);
                    break;
                }
                if (act == kActSpaceEnd) {
                    tok.wslen += static_cast<int32_t>(reinterpret_cast<char*>(ip) - tok.text);
                    tok.text = reinterpret_cast<char*>(ip);
                    tok.column = columnAt(ip);
                    state = 0;
                    continue;
                }
                ++ip;
                continue;
            }
            int16_t e = gTable[state][c];
            if (marker && c == kMarkMore) e = Act(0, kActBufferEnd);
            if (e >= 0) {
                ++ip;
                state = e;
                continue;
            }
            int action = ~e;
            int act = action & 0x7F;
            int kind = action >> 7;
            if (act & kSpecial) {
                act &= ~kSpecial;
                bool handled = false;
                if (c == '?') {
                    Ensure(f, ip, 3);
                    char t = ip[1] == '?' ? Trigraph(ip[2]) : 0;
                    if (t) {
                        RemoveBytes(f, ip, 2);
                        *ip = static_cast<unsigned char>(t);
                        handled = true;
                    }
                } else if (c == '\\') {
                    Ensure(f, ip, 2);
                    // Dialect 3 also accepts blanks between the backslash and the newline; the
                    // others need the newline directly behind it.
                    unsigned char* q = r.dialect == 3 ? SkipBlanks(f, ip + 1) : ip + 1;
                    if (q < f.inl && *q == '\n') {
                        // Taking the bytes out of the buffer keeps a name cut in two by a splice
                        // in one piece, as a token must be contiguous. Columns restart at ip, and
                        // lineinc counts the line that was joined.
                        RemoveBytes(f, ip, static_cast<size_t>(q - ip) + 1);
                        ++f.lineinc;
                        lineStart = ip;
                        lineDropped = 0;
                        handled = true;
                    } else if (r.dialect != 3) {
                        unsigned char* s2 = SkipBlanks(f, ip + 1);
                        bool defineLine = row.tokens.size() - lineFirst >= 2 &&
                                          row.tokens[lineFirst].kind == TkSharp &&
                                          row.tokens[lineFirst + 1].kind == TkName &&
                                          row.tokens[lineFirst + 1].view() == "define";
                        if (s2 > ip + 1 && s2 < f.inl && *s2 == '\n' && defineLine) {
                            Engine().AddDiagnostic(f.name.c_str(), f.line, tok.column + 2,
                                                   tok.column + static_cast<int>(s2 - ip),
                                                   LookupMessage("ERR_CPP_FOLDLINE"), 1, 0);
                        }
                    }
                }
                if (handled) continue;
                if (act < 32) {
                    ++ip;
                    state = act;
                    continue;
                }
            }
            switch (act) {
            case kActTake:
                ++ip;
                tok.kind = static_cast<uint8_t>(kind);
                tok.len = static_cast<uint32_t>(reinterpret_cast<char*>(ip) - tok.text);
                break;
            case kActLeave:
                tok.kind = static_cast<uint8_t>(kind);
                tok.len = static_cast<uint32_t>(reinterpret_cast<char*>(ip) - tok.text);
                break;
            case kActNameEnd: {
                tok.kind = TkName;
                tok.len = static_cast<uint32_t>(reinterpret_cast<char*>(ip) - tok.text);
                unsigned char b0 = static_cast<unsigned char>(tok.text[0]);
                // The first two bytes pick a bit of r.quick. For "if", 105 & 63 = 41 and 102 & 31
                // = 6, so bit 6 of entry 41; a one-byte name uses bit 0. Names can share a bit (x0
                // and xP both give 16), so a hit does not identify a name.
                unsigned bit = tok.len > 1 ? (static_cast<unsigned char>(tok.text[1]) & 31) : 0;
                if (r.quick[b0 & 63] & (1u << bit)) mask |= 1;
                break;
            }
            case kActSpaceEnd:
                tok.wslen += static_cast<int32_t>(reinterpret_cast<char*>(ip) - tok.text);
                tok.text = reinterpret_cast<char*>(ip);
                tok.column = columnAt(ip);
                state = 0;
                continue;
            case kActEof: {
                // A file whose last line lacks a newline gets one made up, and the next call
                // returns TkEnd. nl is static because the token still points to it after the
                // return.
                bool addNewline = freshLine && row.tokens.size() > lineFirst &&
                                  row.tokens.back().kind != TkNewline && f.isFile;
                if (addNewline) {
                    static char nl[] = "\n";
                    tok.kind = TkNewline;
                    tok.text = nl;
                    tok.len = 1;
                    tok.wslen = 0;
                    Report("No newline at end of file", 0);
                } else {
                    tok.kind = TkEnd;
                    tok.len = 0;
                    tok.wslen = 0;
                }
                complete = true;
                break;
            }
            case kActNewline:
                tok.kind = TkNewline;
                // Moving text to the newline and clearing wslen drops a line comment or blanks in
                // front of it.
                tok.text = reinterpret_cast<char*>(ip);
                tok.len = 1;
                tok.wslen = 0;
                ++f.lineinc;
                ++ip;
                complete = true;
                break;
            case kActStrEof:
                throw Fatal("EOF in string or char constant");
            case kActStrNewline:
                Report("Unterminated string or char const", 1);
                // tok is a string only for the Diagnose call, to give it the range; then it
                // becomes the newline. The broken literal does not reach the row.
                tok.kind = TkString;
                tok.len = static_cast<uint32_t>(reinterpret_cast<char*>(ip) - tok.text);
                Diagnose(tok, "ERR_CPP_STRNEWLINE");
                tok.kind = TkNewline;
                tok.text = reinterpret_cast<char*>(ip);
                tok.len = 1;
                tok.wslen = 0;
                ++f.lineinc;
                ++ip;
                complete = true;
                break;
            case kActCommentNewline:
                ++f.lineinc;
                if (static_cast<size_t>(ip - base) >= 0x7000) {
                    // The scanned part of the comment goes; scanning goes on one byte after its start.
                    unsigned char* start = reinterpret_cast<unsigned char*>(tok.text);
                    size_t rest = static_cast<size_t>(f.inl + 4 - ip);
                    // The newline at ip moves along to the comment's start, where the backward
                    // search at the comment's end can still find it.
                    std::memmove(start, ip, rest);
                    f.inl -= static_cast<size_t>(ip - start);
                    ip = start;
                }
                ++ip;
                lineStart = ip;
                lineDropped = 0;
                tok.line = f.line + f.lineinc;
                state = 9;
                continue;
            case kActCommentEof:
                Report("EOF inside comment", 0);
                [[fallthrough]];
            case kActCommentEnd: {
                unsigned char* end = act == kActCommentEnd ? ip + 1 : ip;
                unsigned char* from = reinterpret_cast<unsigned char*>(tok.text);
                bool multi = false;
                for (unsigned char* q = end; q > from; --q) {
                    if (q[-1] == '\n') {
                        from = q;
                        multi = true;
                        break;
                    }
                }
                std::memset(from, ' ', static_cast<size_t>(end - from));
                if (multi)
                    tok.wslen = static_cast<int32_t>(end - from);
                else
                    tok.wslen += static_cast<int32_t>(end - from);
                tok.text = reinterpret_cast<char*>(end);
                tok.column = columnAt(end);
                ip = end;
                if (lineDropped > 0) padAfterComment = true;
                // The next token now sits on a later source line. If the row has tokens, it
                // carries that position itself; otherwise the line sync is written at once.
                if (f.lineinc > 0 && multi) {
                    if (row.tokens.size() > lineFirst) {
                        tok.flags |= kStartsSourceLine;
                        tok.line = f.line + f.lineinc;
                    } else {
                        f.inp = ip;
                        WriteLineSyncAt(f.line + f.lineinc);
                    }
                }
                state = 0;
                continue;
            }
            case kActBufferEnd: {
                // The state survives the fill, so a token split between two chunks stays one.
                // Dropping comment bytes can move ip, so the offsets are taken afterwards.
                dropCommentBytes();
                size_t at = static_cast<size_t>(ip - base);
                size_t textAt = static_cast<size_t>(reinterpret_cast<unsigned char*>(tok.text) - base);
                size_t lineAt = static_cast<size_t>(lineStart - base);
                FillBuffer(f);
                ip = base + at;
                tok.text = reinterpret_cast<char*>(base + textAt);
                lineStart = base + lineAt;
                continue;
            }
            default:
                Report("Lexical botch in cpp", 0);
                ++ip;
                continue;
            }
            break;
        }
        if (padAfterComment && tok.kind != TkNewline && tok.kind != TkEnd) {
            tok.flags |= kStartsSourceLine;
            tok.line = f.line + f.lineinc;
        }
        padAfterComment = false;
        row.tokens.push_back(tok);
        if (complete) break;
    }
    f.inp = ip;
    return mask;
}

} // namespace csense::pp
