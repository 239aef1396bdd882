/*
 * Turns assembled lines into the text of a paged listing and writes it to disk. A code column's
 * values, gathered into plain and repeated groups, are seen through a CodeView, which FormatListed
 * lays out as one source line plus continuation lines. Lines can also be kept first as packed
 * records, each coded against the one before it, so a reader has to take them in order from the
 * start. The listing file fills one buffer, puts a header before each page, and from a certain
 * fill on hands whole blocks to a writer thread, which has to end before the file is committed or
 * dropped.
 */
#include "mnemox/listing.h"

#include <array>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "mnemox/messages.h"

namespace mnemox {

// Group slots are used again from line to line: used_ says how many are live, and the vector grows
// only when all are taken. The new group's values start where the stored ones end, so values have
// to be added in group order.
CodeColumn::Group& CodeColumn::NewGroup(uint16_t repeat) {
    if (used_ == groups_.size()) groups_.emplace_back();
    Group& g = groups_[used_++];
    g.repeat = repeat;
    g.first = static_cast<uint32_t>(valueCount_);
    g.count = 0;
    return g;
}

bool CodeColumn::empty() const {
    return valueCount_ == 0;
}

// Takes n from the line's budget of kMaxEntries. A refused request leaves the budget as it was,
// and the caller must then add nothing.
bool CodeColumn::Room(size_t n) {
    if (entries_ + n > kMaxEntries) return false;
    entries_ += n;
    return true;
}

bool CodeColumn::OpenRepeat(uint16_t count) {
    // A plain group still without values is turned into the repeat group instead of being left
    // empty before it. A repeat opened right after another was closed therefore costs no further
    // entries.
    if (used_ != 0 && groups_[used_ - 1].count == 0 && groups_[used_ - 1].repeat == 1) {
        groups_[used_ - 1].repeat = count;
        return true;
    }
    if (!Room(2)) return false;
    NewGroup(count);
    return true;
}

// Values that follow the repeat go into a new plain group. It may stay empty, which the formatter
// allows for by passing over groups with no values.
bool CodeColumn::CloseRepeat() {
    if (!Room(2)) return false;
    NewGroup(1);
    return true;
}

namespace {

// Formatted printing is kept out of the per-line path: these run once for every listed line.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Fills from the right, so the result has leading zeros and digits that don't fit are dropped:
// 0x1A3 in two digits gives A3.
void PutHex(char* to, unsigned v, int digits) {
    for (int i = digits - 1; i >= 0; --i, v >>= 4) to[i] = kHexDigits[v & 0xF];
}

// The two hex digits of every byte: a word is two look-ups.
constexpr auto kHexPairs = [] {
    // Byte 0x3A has its digits at places 116 and 117: '3' and 'A'.
    std::array<char, 512> t{};
    for (size_t b = 0; b < 256; ++b) {
        t[2 * b] = kHexDigits[b >> 4];
        t[2 * b + 1] = kHexDigits[b & 0xF];
    }
    return t;
}();

// Writes exactly four digits of the low 16 bits; 0x12AB takes the pairs for 0x12 and 0xAB.
void PutHex4(char* to, unsigned v) {
    std::memcpy(to, &kHexPairs[2 * ((v >> 8) & 0xFF)], 2);
    std::memcpy(to + 2, &kHexPairs[2 * (v & 0xFF)], 2);
}

// "[12 blanks]" and a group's items, each after a blank, on a line of their own.
char* PutItems(char* to, const uint16_t* items, size_t n, bool bytes) {
    // Eleven blanks and the blank before the first item put that item at column 12, right under
    // the code column of a line whose number has up to four digits.
    std::memset(to, ' ', 11);
    to += 11;
    for (size_t i = 0; i < n; ++i) {
        *to++ = ' ';
        if (bytes) {
            PutHex(to, items[i] & 0xFFu, 2);
            to += 2;
        } else {
            PutHex4(to, items[i]);
            to += 4;
        }
    }
    *to++ = '\n';
    return to;
}

// n characters in a few whole-word moves (short texts are the usual case).
void CopyText(char* to, const char* from, size_t n) {
    // The last move is laid back from the end and may overlap the one before, so nothing outside
    // the n bytes is read or written. For n = 20, bytes 0 to 15 are copied and then 4 to 19; for n
    // = 11, 0 to 7 and then 3 to 10.
    if (n >= 16) {
        size_t i = 0;
        for (; i + 16 <= n; i += 16) std::memcpy(to + i, from + i, 16);
        if (i < n) std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (size_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

// "%4u  %04X  " and the code column's 9 blanks; answers the code column's place.
char* PutLineStart(char* to, const LineNumberText& number, uint32_t location) {
    // Numbers under four digits are moved right, 57 getting two blanks in front. Longer ones push
    // the rest of the line to the right, which is why the later places are counted from the end of
    // the digits.
    const std::string_view digits = number.text();
    std::memcpy(to, "    ", 4);
    if (digits.size() < 4) to += 4 - digits.size();
    // (All the digit room is copied: what lies past the digits is written over next.)
    std::memcpy(to, digits.data(), LineNumberText::kRoom);
    to += digits.size();
    std::memcpy(to, "                 ", 17);  // two blanks, location, two blanks, code column
    PutHex4(to + 2, location & 0xFFFF);
    return to + 8;
}

// After the code column: flag, marker, a blank and the source, ended by a line feed.
char* PutLineEnd(char* column, char flag, char marker, const char* source, size_t size) {
    // Two words take 4 + 1 + 4 = 9 places, so the flag comes directly after a full code column.
    column[9] = flag;
    column[10] = marker;
    column[11] = ' ';
    char* to = column + 12;
    // (Whether the text ends in its line feed is read from the source, not from the copy just
    // stored.)
    const bool fed = size != 0 && source[size - 1] == '\n';
    CopyText(to, source, size);
    to += size;
    if (!fed) *to++ = '\n';
    return to;
}

} // namespace

// Puts a 1 before the digits as they stand, for a count that gains a digit: 999 becomes 1000 only
// if the three digits have been set to 000 already.
void LineNumberText::Widen() {
    std::memmove(digits_ + 1, digits_, size_);
    digits_[0] = '1';
    ++size_;
}

void LineNumberText::SetAny(uint32_t line) {
    value_ = line;
    char d[10];
    size_t at = sizeof d;
    do {
        d[--at] = static_cast<char>('0' + line % 10);
        line /= 10;
    } while (line != 0);
    size_ = sizeof d - at;
    std::memcpy(digits_, d + at, size_);
}

// An upper bound, which the formatter relies on since it checks no room itself. A repeated group
// needs 18 characters for its opening line, 12 for the blanks and line feed of its items and 14
// for its closing line, 44 of the 48 allowed; each value takes at most a blank and four digits.
size_t ListedSizeBound(const CodeView& code, size_t sourceSize) {
    return 64 + sourceSize + code.groups.size() * 48 + code.valueCount * 5;
}

// The caller provides at least ListedSizeBound characters at out; the result is the number used,
// and lines receives the number of listing lines made. Words 1, 2, 3 in a plain group give two
// lines: 0001 and 0002 beside the source, 0003 below. One word repeated five times gives three:
// "0005[" beside the source, the word, and the closing bracket.
size_t FormatListed(char* const out, const LineNumberText& number, uint32_t location, const CodeView& code, char flag,
                    char marker, std::string_view source, uint32_t* lines) {
    char* to = PutLineStart(out, number, location);
    // The code column holds the first group's first two values, or its repeat count; the rest
    // follows on lines of their own after the source.
    const bool bytes = code.bytes;
    const int width = bytes ? 2 : 4;
    std::span<const CodeColumn::Group> groups = code.groups;
    size_t first = 0;
    while (first < groups.size() && groups[first].count == 0) ++first;
    // Without a group that has values the code column keeps the blanks PutLineStart put there.
    if (first < groups.size()) {
        const CodeColumn::Group& g = groups[first];
        const uint16_t* items = code.values + g.first;
        if (g.repeat > 1) {
            PutHex4(to, g.repeat);
            to[4] = '[';
        } else {
            PutHex(to, bytes ? items[0] & 0xFFu : items[0], width);
            if (g.count >= 2) PutHex(to + width + 1, bytes ? items[1] & 0xFFu : items[1], width);
        }
    }
    to = PutLineEnd(to, flag, marker, source.data(), source.size());
    uint32_t count = 1;
    for (size_t k = first; k < groups.size(); ++k) {
        const CodeColumn::Group& g = groups[k];
        if (g.count == 0) continue;
        const uint16_t* items = code.values + g.first;
        // The first two values of a plain first group already stand beside the source, so only a
        // third and later ones need a line.
        if (k == first && g.repeat <= 1) {
            if (g.count >= 3) {
                to = PutItems(to, items + 2, g.count - 2, bytes);
                ++count;
            }
            continue;
        }
        // The first group's repeat count is in the code column already; a later group opens with a
        // line for its own.
        if (k != first && g.repeat > 1) {
            std::memset(to, ' ', 12);
            PutHex4(to + 12, g.repeat);
            to[16] = '[';
            to[17] = '\n';
            to += 18;
            ++count;
        }
        to = PutItems(to, items, g.count, bytes);
        ++count;
        if (g.repeat > 1) {
            std::memset(to, ' ', 12);
            to[12] = ']';
            to[13] = '\n';
            to += 14;
            ++count;
        }
    }
    *lines = count;
    return static_cast<size_t>(to - out);
}

// Adds the line to the end of out and answers how many listing lines it took. The source must not
// be a view into out, since the resize can move that text.
uint32_t AppendListingLine(std::string& out, uint32_t line, uint32_t location, const CodeColumn& code, char flag,
                           char marker, std::string_view source) {
    const CodeView view = ViewOf(code);
    LineNumberText number;
    number.Set(line);
    const size_t old = out.size();
    // Grown to the bound so that the formatter can write in place, then cut back to what it used.
    out.resize(old + ListedSizeBound(view, source.size()));
    uint32_t lines = 0;
    out.resize(old + FormatListed(out.data() + old, number, location, view, flag, marker, source, &lines));
    return lines;
}

std::string FormatListingLine(uint32_t line, uint32_t location, const CodeColumn& code, char flag, char marker,
                              std::string_view source) {
    std::string out;
    AppendListingLine(out, line, location, code, flag, marker, source);
    return out;
}

// ---- kept lines ----

namespace {

constexpr uint8_t kCodeMask = ListedLines::kCodeMask, kCodeGroups = ListedLines::kCodeGroups,
                  kHeadBytes = ListedLines::kHeadBytes, kHeadLine = ListedLines::kHeadLine,
                  kHeadFlags = ListedLines::kHeadFlags, kHeadSource = ListedLines::kHeadSource;

// Copied bytewise because fields of a record follow each other without alignment. Pointers are
// stored this way too, so records have a meaning only inside the running process.
template <typename T>
char* Put(char* to, T v) {
    std::memcpy(to, &v, sizeof v);
    return to + sizeof v;
}

// Seven bits to a byte, lowest first, the top bit saying that more follow: 300 is stored as AC 02,
// and a count under 128 takes one byte.
char* PutCount(char* to, size_t v) {
    while (v >= 0x80) {
        *to++ = static_cast<char>(0x80 | (v & 0x7F));
        v >>= 7;
    }
    *to++ = static_cast<char>(v);
    return to;
}

template <typename T>
T Get(const char*& p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

// The reverse of PutCount: AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300. It moves p past the count
// and relies on a last byte with a clear top bit.
size_t GetCount(const char*& p) {
    uint8_t c = static_cast<uint8_t>(*p++);
    if (c < 0x80) return c;
    size_t v = c & 0x7F;
    for (int shift = 7;; shift += 7) {
        c = static_cast<uint8_t>(*p++);
        v |= static_cast<size_t>(c & 0x7F) << shift;
        if (c < 0x80) return v;
    }
}

constexpr size_t kKeepBlock = 256 * 1024;

// Room for n more bytes after the used ones of a buffer that grows by doubling (from first).
char* RoomIn(std::unique_ptr<char[]>& buf, size_t& capacity, size_t used, size_t n, size_t first) {
    // Growing moves the used bytes to a new buffer, so pointers from an earlier call are no longer
    // valid. With 60000 of 65536 bytes used, a request for 10000 doubles the buffer to 131072. The
    // caller advances its own used count after writing.
    if (capacity - used < n) {
        size_t grown = capacity ? capacity : first;
        while (grown - used < n) grown *= 2;
        auto bigger = std::make_unique_for_overwrite<char[]>(grown);
        if (used) std::memcpy(bigger.get(), buf.get(), used);
        buf = std::move(bigger);
        capacity = grown;
    }
    return buf.get() + used;
}
constexpr size_t kMostSimple = 32;  // the most bytes a line without groups takes

} // namespace

void ListedLines::Clear() {
    buf_.reset();
    used_ = capacity_ = 0;
    line_ = 0;
    flag_ = marker_ = ' ';
    sourceEnd_ = nullptr;
    blocks_.clear();
    open_ = nullptr;
    blockUsed_ = 0;
}

char* ListedLines::Room(size_t n) { return RoomIn(buf_, capacity_, used_, n, 64 * 1024); }

void ListedLines::Reserve(size_t bytes) {
    if (bytes > capacity_ - used_) Room(bytes);
}

// Copies a source text that won't outlive the call. The copies don't move when more blocks are
// added, since the vector holds only pointers to them, and short texts lie end to end, which lets
// AddAny leave out most of their addresses.
const char* ListedLines::Keep(std::string_view source) {
    if (source.empty()) return nullptr;
    if (source.size() > kKeepBlock / 4) {
        // A long text takes a block of its own; the open one stays open for short ones.
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(source.size()));
        return static_cast<const char*>(std::memcpy(blocks_.back().get(), source.data(), source.size()));
    }
    // What is left of the open block is given up when the text doesn't fit; a text isn't split.
    if (source.size() > kKeepBlock - blockUsed_ || !open_) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kKeepBlock));
        open_ = blocks_.back().get();
        blockUsed_ = 0;
    }
    char* to = open_ + blockUsed_;
    std::memcpy(to, source.data(), source.size());
    blockUsed_ += source.size();
    return to;
}

// Appends one record: head byte, then line number, flag and marker if they differ from what the
// previous record implies, location, code, source address if it isn't where the last text ended,
// and source size. Both Reader::Next and the short path in ListingFile::Listed decode this order
// and must change with it. With stable set, only the address is kept, so the caller's text has to
// stay in place as long as the records.
void ListedLines::AddAny(uint32_t line, uint32_t location, const CodeColumn& code, char flag, char marker,
                         std::string_view source, bool stable) {
    std::span<const CodeColumn::Group> groups = code.groups();
    uint8_t head = code.bytes() ? kHeadBytes : 0;
    uint8_t form = kCodeGroups;
    // Forms 0, 1 and 2 are the number of values in a lone plain group and need no group data.
    // Repeats, several groups or more than two values take the full form.
    if (groups.empty() || (groups.size() == 1 && groups[0].count == 0 && groups[0].repeat <= 1)) form = 0;
    else if (groups.size() == 1 && groups[0].repeat <= 1 && groups[0].count <= 2) form = static_cast<uint8_t>(groups[0].count);
    head |= form;
    if (line != line_ + 1) head |= kHeadLine;
    if (flag != flag_ || marker != marker_) head |= kHeadFlags;
    const char* text = stable ? source.data() : Keep(source);
    if (text != sourceEnd_) head |= kHeadSource;
    size_t most = kMostSimple;
    // Each group needs 2 bytes for its repeat and at most 5 for its 32-bit count, within the 10
    // reserved; the 10 in front are for the number of groups.
    if (form == kCodeGroups) most += 10 + groups.size() * 10 + code.valueCount() * 2;
    char* const start = Room(most);
    char* to = start;
    *to++ = static_cast<char>(head);
    if (head & kHeadLine) to = Put<uint32_t>(to, line);
    if (head & kHeadFlags) {
        to[0] = flag;
        to[1] = marker;
        to += 2;
    }
    // Just the low 16 bits are kept, the same part the listing prints.
    to = Put<uint16_t>(to, static_cast<uint16_t>(location));
    const uint16_t* values = code.valueData();
    if (form == kCodeGroups) {
        to = PutCount(to, groups.size());
        for (const CodeColumn::Group& g : groups) {
            to = Put<uint16_t>(to, g.repeat);
            to = PutCount(to, g.count);
            for (uint32_t i = 0; i < g.count; ++i) to = Put<uint16_t>(to, values[g.first + i]);
        }
    } else if (form != 0) {
        to = Put<uint16_t>(to, values[groups[0].first]);
        if (form == 2) to = Put<uint16_t>(to, values[groups[0].first + 1]);
    }
    if (head & kHeadSource) to = Put<const char*>(to, text);
    to = PutCount(to, source.size());
    used_ += static_cast<size_t>(to - start);
    line_ = line;
    flag_ = flag;
    marker_ = marker;
    sourceEnd_ = text + source.size();
}

// Decodes one record and moves on, with no check for the end: the caller must know that a record
// is left. The code view points into the reader's own storage and is overwritten by the next call,
// whereas the source view points at the kept or stable text.
void ListedLines::Reader::Next(uint32_t* line, uint32_t* location, CodeView* code, char* flag, char* marker,
                               std::string_view* source) {
    const uint8_t head = static_cast<uint8_t>(*p_++);
    line_ = head & kHeadLine ? Get<uint32_t>(p_) : line_ + 1;
    if (head & kHeadFlags) {
        flag_ = p_[0];
        marker_ = p_[1];
        p_ += 2;
    }
    *location = Get<uint16_t>(p_);
    code->bytes = (head & kHeadBytes) != 0;
    const uint8_t form = head & kCodeMask;
    if (form == kCodeGroups) {
        groups_.resize(GetCount(p_));
        values_.clear();
        for (CodeColumn::Group& g : groups_) {
            g.repeat = Get<uint16_t>(p_);
            g.count = static_cast<uint32_t>(GetCount(p_));
            // Group starts aren't stored; they follow from the values read so far.
            g.first = static_cast<uint32_t>(values_.size());
            for (uint32_t i = 0; i < g.count; ++i) values_.push_back(Get<uint16_t>(p_));
        }
        code->groups = groups_;
        code->values = values_.data();
        code->valueCount = values_.size();
    } else if (form == 0) {
        code->groups = {};
        code->values = nullptr;
        code->valueCount = 0;
    } else {
        one_.count = form;
        pair_[0] = Get<uint16_t>(p_);
        if (form == 2) pair_[1] = Get<uint16_t>(p_);
        code->groups = {&one_, 1};
        code->values = pair_;
        code->valueCount = form;
    }
    const char* text = head & kHeadSource ? Get<const char*>(p_) : sourceEnd_;
    const size_t size = GetCount(p_);
    // Set for every record, as AddAny does, or a later record without an address would get the
    // wrong text.
    sourceEnd_ = text + size;
    *line = line_;
    *flag = flag_;
    *marker = marker_;
    *source = std::string_view(text, size);
}

// Buffers of this size go to the writer thread once this much of one is filled.
constexpr size_t kListingBuffer = 128 * 1024;
constexpr size_t kListingHandOff = 96 * 1024;

// Writes filled buffers in order on a thread of its own while the caller fills the next. One mutex
// guards the queue, the spares and the state flags; file_ is used outside it, so the owner must
// not touch the file until the queue is drained or the thread has ended.
class ListingFile::Writer {
public:
    explicit Writer(plat::AtomicFile& file) : file_(file), thread_([this] { Run(); }) {}
    ~Writer() { Stop(); }

    // A buffer to fill: a written one when there is one.
    std::unique_ptr<char[]> Take() {
        std::lock_guard l(m_);
        // New and spare buffers alike have kListingBuffer bytes, which Flush counts on when it
        // sets its capacity.
        if (spare_.empty()) return std::make_unique_for_overwrite<char[]>(kListingBuffer);
        std::unique_ptr<char[]> b = std::move(spare_.back());
        spare_.pop_back();
        return b;
    }
    // Queues the first size bytes of a buffer of the given capacity; false once a write failed.
    bool Queue(std::unique_ptr<char[]> data, size_t size, size_t capacity) {
        std::unique_lock l(m_);
        // With four buffers waiting the caller is held up, which bounds the memory when the disk
        // is slower than the assembler. A failure also ends the wait, since the queue would
        // otherwise never be seen to move.
        done_.wait(l, [&] { return queue_.size() < 4 || failed_; });
        if (failed_) return false;
        queue_.push_back(Job{std::move(data), size, capacity});
        work_.notify_one();
        return true;
    }
    // Waits until everything queued is written; false when a write failed.
    bool Drain() {
        std::unique_lock l(m_);
        // The queue alone isn't enough: a job leaves it before its write begins, and busy_ covers
        // that time.
        done_.wait(l, [&] { return (queue_.empty() && !busy_) || failed_; });
        return !failed_;
    }
    // Drops what is still queued and ends the thread.
    void Stop() {
        {
            // A write already under way is finished before the join returns. A second call, as
            // from the destructor, finds the thread no longer joinable and does nothing more.
            std::lock_guard l(m_);
            stop_ = true;
            queue_.clear();
        }
        work_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

private:
    struct Job {
        std::unique_ptr<char[]> data;
        size_t size = 0;
        size_t capacity = 0;
    };
    void Run() {
        std::unique_lock l(m_);
        while (true) {
            work_.wait(l, [&] { return stop_ || !queue_.empty(); });
            // Woken with nothing queued means that Stop was called.
            if (queue_.empty()) return;
            Job j = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            // The lock is released for the write so that buffers can be taken and queued
            // meanwhile.
            l.unlock();
            bool ok = file_.Write(std::string_view(j.data.get(), j.size));
            l.lock();
            busy_ = false;
            if (!ok) {
                // The failure stays set: what is queued is dropped, since later blocks would leave
                // a gap in the file.
                failed_ = true;
                queue_.clear();
            }
            // A buffer that had to grow for a long line is freed here, so that each spare has the
            // standard size.
            if (j.capacity == kListingBuffer && spare_.size() < 4) spare_.push_back(std::move(j.data));
            done_.notify_all();
        }
    }
    plat::AtomicFile& file_;
    std::mutex m_;
    std::condition_variable work_, done_;
    std::deque<Job> queue_;
    std::vector<std::unique_ptr<char[]>> spare_;
    bool busy_ = false;
    bool stop_ = false;
    bool failed_ = false;
    std::thread thread_;  // (last: it starts once the rest is made)
};

ListingFile::ListingFile() = default;

ListingFile::~ListingFile() {
    writer_.reset();  // before the file goes
}

bool ListingFile::Open(const std::string& path) {
    path_ = path;
    open_ = file_.Open(path, plat::Durability::kBuildProduct);
    failed_ = !open_;
    return open_;
}

// A page length of 0 stands for 60. The place in the page is worked out again from the lines
// already counted.
void ListingFile::Configure(std::string headerFormat, std::string sourceName, std::string version,
                            uint32_t pageLength) {
    header_ = std::move(headerFormat);
    sourceName_ = std::move(sourceName);
    version_ = std::move(version);
    pageLength_ = pageLength ? pageLength : 60;
    inPage_ = lines_ % pageLength_;
    // The header is the same on every page but for the page number: when the number's
    // conversion is plain (no width), the text around it is made once.
    const std::string one = FormatTableText(header_, {sourceName_, version_, "\x01"});
    // Two probes with a page text of one and of two marks show whether the surroundings stay the
    // same. A width of 3 would put two blanks before one mark but one blank before two, so the
    // texts differ and the header is formatted anew for each page.
    const std::string two = FormatTableText(header_, {sourceName_, version_, "\x01\x01"});
    const size_t at = one.find('\x01');
    headerSplit_ = at != std::string::npos && one.find('\x01', at + 1) == std::string::npos &&
                   two == one.substr(0, at) + "\x01\x01" + one.substr(at + 1);
    if (headerSplit_) {
        headerBefore_ = one.substr(0, at);
        headerAfter_ = one.substr(at + 1) + "\n\n";
    }
}

char* ListingFile::Room(size_t n) { return RoomIn(buf_, capacity_, used_, n, kListingBuffer); }

// With all set, everything is out of the buffer and written when this returns true; otherwise only
// whole blocks of 4096 bytes leave and the rest stays. With 98500 bytes used, 98304 go and 196
// remain.
bool ListingFile::Flush(bool all) {
    if (failed_) return false;
    size_t n = all ? used_ : used_ / 4096 * 4096;
    if (n == 0) {
        // An empty buffer doesn't mean that all is written: the thread may still have blocks, and
        // their failure has to be seen here.
        if (all && writer_ && !writer_->Drain()) failed_ = true;
        return !failed_;
    }
    // The thread is started only when this much text has gathered, so a short listing is written
    // by the caller. Once it exists, every write goes through it, which keeps the blocks in order.
    if (!all && !writer_ && used_ >= kListingHandOff) writer_ = std::make_unique<Writer>(file_);
    if (writer_) {
        // The written part goes to the writer whole; what follows it starts the next buffer.
        std::unique_ptr<char[]> next = writer_->Take();
        size_t rest = used_ - n;
        // The rest is under 4096 bytes, or none with all set, so it fits the new buffer. It has to
        // be copied before the old one is handed over.
        if (rest) std::memcpy(next.get(), buf_.get() + n, rest);
        bool ok = writer_->Queue(std::move(buf_), n, capacity_);
        buf_ = std::move(next);
        capacity_ = kListingBuffer;
        used_ = rest;
        if (ok && all) ok = writer_->Drain();
        if (!ok) failed_ = true;
        return ok;
    }
    if (!file_.Write(std::string_view(buf_.get(), n))) {
        failed_ = true;
        return false;
    }
    std::memmove(buf_.get(), buf_.get() + n, used_ - n);
    used_ -= n;
    return true;
}

// The text counts as one line whatever it holds, so the caller passes a single line with its own
// line feed. The header comes first, because it is due before the first line of a page and not
// after the last.
bool ListingFile::Line(std::string_view line) {
    if (!open_ || failed_) return false;
    PageHeaderIfDue();
    Append(line);
    Count(1);
    return used_ < kListingHandOff || Flush(false);
}

bool ListingFile::Listed(uint32_t line, uint32_t location, const CodeView& code, char flag, char marker,
                         std::string_view source) {
    if (!open_ || failed_) return false;
    PageHeaderIfDue();
    const uint32_t room = pageLength_ - inPage_;
    // Formatted directly behind the used bytes, which count as used only once the line is known to
    // fit the page.
    char* to = Room(ListedSizeBound(code, source.size()));
    number_.Set(line);
    uint32_t count = 0;
    const size_t n = FormatListed(to, number_, location, code, flag, marker, source, &count);
    // The text is copied out first because Lines appends to the same buffer it was formatted in.
    // With one line left on the page and three to print, one goes here and two follow the next
    // header.
    if (count > room) {
        // The page ends among its continuation lines: those go through the page break.
        scratch_.assign(to, n);
        return Lines(scratch_, count);
    }
    used_ += n;
    Count(count);
    return used_ < kListingHandOff || Flush(false);
}

// Prints the reader's next count records, which must exist. False means that a write failed, and
// the reader may then have gone past lines that weren't written.
bool ListingFile::Listed(ListedLines::Reader& r, uint32_t count) {
    if (!open_ || failed_) return false;
    for (; count > 0; --count) {
        const uint8_t head = static_cast<uint8_t>(*r.p_);
        // At most two values means a single line, and a page under way needs no header. The 200
        // bytes cover the longest line taken here: 10 digits, 8 to the code column, 12 to the
        // source, 127 of source and a line feed, 158 in all.
        const int plain = head & kCodeMask;
        // The usual line, on the page under way: formatted here without decoding it into a view.
        if (plain != kCodeGroups && inPage_ != 0 && capacity_ - used_ >= 200) {
            // Works on a copy of the position; the reader is changed only once the record is known
            // to qualify, so that Next can still decode it from its head.
            const char* p = r.p_ + 1;
            uint32_t line = r.line_ + 1;
            if (head & kHeadLine) {
                std::memcpy(&line, p, 4);
                p += 4;
            }
            const char* flags = head & kHeadFlags ? p : nullptr;
            if (flags) p += 2;
            uint16_t location, values[2] = {0, 0};
            std::memcpy(&location, p, 2);
            p += 2;
            if (plain >= 1) {
                std::memcpy(values, p, 2);
                if (plain == 2) std::memcpy(values + 1, p + 2, 2);
                p += 2 * plain;
            }
            const char* source = r.sourceEnd_;
            if (head & kHeadSource) {
                std::memcpy(&source, p, sizeof source);
                p += sizeof source;
            }
            // A byte below 0x80 is the whole size. A source of 128 characters or more has a longer
            // count and takes the general path.
            const size_t size = static_cast<uint8_t>(*p);
            if (size < 0x80) {
                r.p_ = p + 1;
                r.line_ = line;
                if (flags) {
                    r.flag_ = flags[0];
                    r.marker_ = flags[1];
                }
                r.sourceEnd_ = source + size;
                number_.Set(line);
                char* to = PutLineStart(buf_.get() + used_, number_, location);
                if (head & kHeadBytes) {
                    if (plain >= 1) PutHex(to, values[0] & 0xFFu, 2);
                    if (plain == 2) PutHex(to + 3, values[1] & 0xFFu, 2);
                } else {
                    if (plain >= 1) PutHex4(to, values[0]);
                    if (plain == 2) PutHex4(to + 5, values[1]);
                }
                to = PutLineEnd(to, r.flag_, r.marker_, source, size);
                used_ = static_cast<size_t>(to - buf_.get());
                Count(1);
                if (used_ >= kListingHandOff && !Flush(false)) return false;
                continue;
            }
        }
        uint32_t line = 0, location = 0;
        CodeView code;
        char flag = ' ', marker = ' ';
        std::string_view source;
        // Group records, first lines of a page, long sources and a nearly full buffer come here.
        r.Next(&line, &location, &code, &flag, &marker, &source);
        if (!Listed(line, location, code, flag, marker, source)) return false;
    }
    return true;
}

void ListingFile::PageHeaderIfDue() {
    // headerAt_ remembers the line count at which a header was last put out, so a second call
    // before a line is counted doesn't print it twice.
    if (inPage_ != 0 || headerAt_ == lines_) return;
    headerAt_ = lines_;
    ++page_;
    // The form feed parts pages, so none stands before the first.
    if (page_ > 1) Append("\f");
    if (headerSplit_) {
        char digits[16];
        char* end = std::to_chars(digits, digits + sizeof digits, static_cast<int32_t>(page_)).ptr;
        Append(headerBefore_);
        Append(std::string_view(digits, static_cast<size_t>(end - digits)));
        Append(headerAfter_);
        return;
    }
    Append(FormatTableText(header_, {sourceName_, version_, static_cast<int32_t>(page_)}));
    Append("\n\n");
}

// Cuts the text at page ends by looking for line feeds; a last piece without one still counts as a
// line.
bool ListingFile::Lines(std::string_view text) {
    // As Line for each line, the lines up to the next page header appended at once.
    while (!text.empty()) {
        if (!open_ || failed_) return false;
        PageHeaderIfDue();
        const uint32_t room = pageLength_ - inPage_;
        size_t end = 0;
        uint32_t taken = 0;
        while (taken < room && end < text.size()) {
            size_t e = text.find('\n', end);
            end = e == std::string_view::npos ? text.size() : e + 1;
            ++taken;
        }
        Append(text.substr(0, end));
        Count(taken);
        text.remove_prefix(end);
        if (used_ >= kListingHandOff && !Flush(false)) return false;
    }
    return true;
}

// As above for a caller that knows the number of lines: what fits the page is appended without a
// search. With 60 lines to a page, 130 lines from the top of a page go out as 60, 60 and 10. A
// wrong count would put the page breaks in the wrong places.
bool ListingFile::Lines(std::string_view text, uint32_t count) {
    while (!text.empty()) {
        if (!open_ || failed_) return false;
        PageHeaderIfDue();
        const uint32_t room = pageLength_ - inPage_;
        size_t end = text.size();
        uint32_t taken = count;
        if (count > room) {
            // The page ends inside the text: up to the line feed of its last line.
            end = 0;
            for (taken = 0; taken < room; ++taken) {
                size_t e = text.find('\n', end);
                if (e == std::string_view::npos) {
                    end = text.size();
                    break;
                }
                end = e + 1;
            }
        }
        Append(text.substr(0, end));
        Count(taken);
        count = taken < count ? count - taken : 0;
        text.remove_prefix(end);
        if (used_ >= kListingHandOff && !Flush(false)) return false;
    }
    return true;
}

// Ends the listing with two empty lines and the totals, which have no line feed after them, and
// waits until all of it is written. The longest text is 46 characters, well within the 80.
bool ListingFile::Summary(uint32_t errors, uint32_t warnings, bool withWarnings) {
    if (!Line("\n") || !Line("\n")) return false;
    char b[80];
    if (withWarnings) std::snprintf(b, sizeof b, "        %u Errors, %u Warnings", errors, warnings);
    else std::snprintf(b, sizeof b, "        %u Errors", errors);
    if (!Line(b)) return false;
    return Flush(true);
}

bool ListingFile::Commit() {
    if (!open_) return false;
    // Cleared first, so that a second Commit or a later Abort leaves the finished file alone.
    open_ = false;
    bool ok = !failed_ && Flush(true);
    // The thread has to end before the file is committed or aborted, as it writes through the same
    // object.
    writer_.reset();
    if (!ok) {
        file_.Abort();
        return false;
    }
    return file_.Commit();
}

// Blocks still queued are dropped with the writer. After a Commit, or without a successful Open,
// the file isn't touched.
void ListingFile::Abort() {
    writer_.reset();
    if (open_) file_.Abort();
    open_ = false;
}

} // namespace mnemox
