// The listing: the code column a statement collects, the layout of a listed line, and the
// paginated listing file written in pass 2.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace mnemox {

// The object file is written in whole 4,096-byte blocks, this many bytes at a time (a write for
// each block costs more than the rest of the work); the listing, likewise in whole blocks, goes
// out in larger pieces (listing.cpp).
inline constexpr size_t kWriteChunk = 64 * 1024;

// The values one statement lists, in groups (repeat count, items). The table holds 1,228 16-bit
// entries, a group's repeat count and item count included; a statement that would need more is
// refused (Add answers false) rather than overrunning it.
class CodeColumn {
public:
    static constexpr size_t kMaxEntries = 1228;

    void Clear() {
        used_ = 0;
        valueCount_ = 0;
        entries_ = 0;
        bytes_ = false;
    }
    // An item of the current group.
    bool Add(uint16_t value) {
        if (used_ == 0) {
            // The first group, with its repeat count and item count.
            if (entries_ + 3 > kMaxEntries) return false;
            entries_ += 3;
            if (groups_.empty()) groups_.emplace_back();
            groups_[0] = Group{1, static_cast<uint32_t>(valueCount_), 0};
            used_ = 1;
        } else if (entries_ >= kMaxEntries) {
            return false;
        } else {
            ++entries_;
        }
        values_[valueCount_++] = value;  // (the entry count keeps it in the array)
        ++groups_[used_ - 1].count;
        return true;
    }
    bool OpenRepeat(uint16_t count);  // a DUP: a new group with its repeat count
    bool CloseRepeat();               // back to a plain group
    void SetBytes(bool bytes) { bytes_ = bytes; }
    bool bytes() const { return bytes_; }
    bool empty() const;

    // A group's items are values count from first (the groups follow one another).
    struct Group {
        uint16_t repeat = 1;
        uint32_t first = 0;
        uint32_t count = 0;
    };
    std::span<const Group> groups() const { return {groups_.data(), used_}; }
    std::span<const uint16_t> Items(const Group& g) const { return {values_ + g.first, g.count}; }
    const uint16_t* valueData() const { return values_; }
    // 0, 1 or 2 when the column is at most two values of one plain group, otherwise -1.
    int PlainCount() const {
        if (used_ == 0) return 0;
        if (used_ == 1 && groups_[0].repeat <= 1 && groups_[0].count <= 2) return static_cast<int>(groups_[0].count);
        return -1;
    }
    size_t valueCount() const { return valueCount_; }

private:
    bool Room(size_t n);
    Group& NewGroup(uint16_t repeat);
    // Storage stays allocated from one statement to the next; the first used_ groups are this
    // statement's.
    std::vector<Group> groups_;
    // The values in place: a word or byte goes in with a store (left unset until then).
    uint16_t values_[kMaxEntries];
    size_t valueCount_ = 0;
    size_t used_ = 0;
    size_t entries_ = 0;
    bool bytes_ = false;
};

// What a listed line shows of a code column, read from a CodeColumn or from a kept line.
struct CodeView {
    bool bytes = false;
    std::span<const CodeColumn::Group> groups;
    const uint16_t* values = nullptr;  // a group's items are values + first
    size_t valueCount = 0;
};
inline CodeView ViewOf(const CodeColumn& c) { return CodeView{c.bytes(), c.groups(), c.valueData(), c.valueCount()}; }

// A line number's decimal digits; the next number is counted up in them.
class LineNumberText {
public:
    void Set(uint32_t line) {
        if (line != 0 && line == value_ + 1) {
            value_ = line;
            if (size_ <= 8) {
                // Counted up in a register and stored whole: a byte stored into the digits
                // just before they are read as a word would hold the read up.
                uint64_t w;
                std::memcpy(&w, digits_, 8);
                for (size_t i = size_; i-- > 0;) {
                    const uint64_t at = 8 * i;
                    if (((w >> at) & 0xFF) != '9') {
                        w += uint64_t{1} << at;
                        std::memcpy(digits_, &w, 8);
                        return;
                    }
                    w = (w & ~(uint64_t{0xFF} << at)) | (uint64_t{'0'} << at);
                }
                std::memcpy(digits_, &w, 8);
                Widen();
                return;
            }
            for (size_t i = size_; i-- > 0;) {
                if (digits_[i] != '9') {
                    ++digits_[i];
                    return;
                }
                digits_[i] = '0';
            }
            Widen();
            return;
        }
        SetAny(line);
    }
    std::string_view text() const { return {digits_, size_}; }
    static constexpr size_t kRoom = 12;

private:
    void Widen();  // 9...9 counted up: a 1 in front of the zeros
    void SetAny(uint32_t line);
    char digits_[kRoom] = {'0'};
    size_t size_ = 1;
    uint32_t value_ = 0;
};

// A listed line: the statement's line (line number, location, code column, error flag, marker,
// source text with its line feed) and its continuation lines.
std::string FormatListingLine(uint32_t line, uint32_t location, const CodeColumn& code, char flag, char marker,
                              std::string_view source);
// The same, appended to out; the number of lines appended, its continuation lines included.
uint32_t AppendListingLine(std::string& out, uint32_t line, uint32_t location, const CodeColumn& code, char flag,
                       char marker, std::string_view source);
// The most characters FormatListed writes for a code column and a source of sourceSize characters.
size_t ListedSizeBound(const CodeView& code, size_t sourceSize);
// Writes the listed line at out, which has room for ListedSizeBound; answers the characters
// written and sets *lines to the number of lines.
size_t FormatListed(char* out, const LineNumberText& number, uint32_t location, const CodeView& code, char flag,
                    char marker, std::string_view source, uint32_t* lines);

// The lines pass 1 lists, kept in a few bytes each until pass 2 formats them straight into the
// listing (formatted at once they would take several times the source's size in memory). A source
// text that stays where it is until pass 2 (stable) is kept by its place, any other one is copied.
class ListedLines {
public:
    void Clear();
    void Reserve(size_t bytes);
    void Add(uint32_t line, uint32_t location, const CodeColumn& code, char flag, char marker, std::string_view source,
             bool stable) {
        // The usual line (at most two values, a short source) is written here; a longer one by AddAny.
        const int plain = code.PlainCount();
        if (plain >= 0 && source.size() < 0x80 && capacity_ - used_ >= 24) {
            const char* text = stable ? source.data() : Keep(source);
            char* const start = buf_.get() + used_;
            char* to = start + 1;
            uint8_t head = static_cast<uint8_t>(plain | (code.bytes() ? kHeadBytes : 0));
            if (line != line_ + 1) {
                head |= kHeadLine;
                std::memcpy(to, &line, 4);
                to += 4;
            }
            if (flag != flag_ || marker != marker_) {
                head |= kHeadFlags;
                to[0] = flag;
                to[1] = marker;
                to += 2;
            }
            const uint16_t at = static_cast<uint16_t>(location);
            std::memcpy(to, &at, 2);
            to += 2;
            // Both value places are copied (the room is there): the count decides what stays.
            std::memcpy(to, code.valueData(), 4);
            to += 2 * plain;
            if (text != sourceEnd_) {
                head |= kHeadSource;
                std::memcpy(to, &text, sizeof text);
                to += sizeof text;
            }
            *to++ = static_cast<char>(source.size());
            *start = static_cast<char>(head);
            used_ = static_cast<size_t>(to - buf_.get());
            line_ = line;
            flag_ = flag;
            marker_ = marker;
            sourceEnd_ = text + source.size();
            return;
        }
        AddAny(line, location, code, flag, marker, source, stable);
    }

    // A kept line's head byte. Bits 0-1: the code column (0 empty, 1 one item, 2 two items, 3
    // groups follow); bit 2: bytes; bit 3: the line number is not the last one plus 1 (4 bytes
    // follow); bit 4: flag and marker differ from the last line's (2 bytes follow); bit 5: the
    // source does not follow the last line's source (its address follows). Then the location
    // (2 bytes), the items, the source's length (7 bits a byte, low first).
    static constexpr uint8_t kCodeMask = 3, kCodeGroups = 3, kHeadBytes = 4, kHeadLine = 8, kHeadFlags = 16,
                             kHeadSource = 32;

    // Reads the lines back in the order they were added.
    class Reader {
    public:
        explicit Reader(const ListedLines& lines) : p_(lines.buf_.get()) {}
        // The next line; its code view and source stay valid until the next call.
        void Next(uint32_t* line, uint32_t* location, CodeView* code, char* flag, char* marker, std::string_view* source);

    private:
        friend class ListingFile;
        const char* p_;
        uint32_t line_ = 0;
        char flag_ = ' ', marker_ = ' ';
        const char* sourceEnd_ = nullptr;
        CodeColumn::Group one_{1, 0, 0};
        uint16_t pair_[2] = {0, 0};
        std::vector<CodeColumn::Group> groups_;
        std::vector<uint16_t> values_;
    };

private:
    void AddAny(uint32_t line, uint32_t location, const CodeColumn& code, char flag, char marker,
                std::string_view source, bool stable);
    const char* Keep(std::string_view source);
    char* Room(size_t n);
    std::unique_ptr<char[]> buf_;
    size_t used_ = 0;
    size_t capacity_ = 0;
    uint32_t line_ = 0;
    char flag_ = ' ', marker_ = ' ';
    const char* sourceEnd_ = nullptr;
    // Copied sources, in blocks that never move.
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* open_ = nullptr;  // the block short texts go to
    size_t blockUsed_ = 0;
};

// The listing file of pass 2: written through a temporary file and put in place at Commit, so that
// a failed write leaves no partial listing. A page header goes before every line whose count is a
// multiple of the page length.
class ListingFile {
public:
    ListingFile();
    ~ListingFile();
    ListingFile(const ListingFile&) = delete;
    ListingFile& operator=(const ListingFile&) = delete;
    bool Open(const std::string& path);
    void Configure(std::string headerFormat, std::string sourceName, std::string version, uint32_t pageLength);
    // One line (its line feed included); false when writing failed.
    bool Line(std::string_view line);
    // A listed line formatted straight into the file's buffer.
    bool Listed(uint32_t line, uint32_t location, const CodeView& code, char flag, char marker,
                std::string_view source);
    // The next count kept lines; false when writing failed.
    bool Listed(ListedLines::Reader& lines, uint32_t count);
    // Every line of a text that holds several.
    bool Lines(std::string_view text);
    // The same for a text known to hold count lines, each with its line feed: it is searched for
    // line ends only where a page ends inside it.
    bool Lines(std::string_view text, uint32_t count);
    // The summary (two line feeds and the counts, warnings only when withWarnings) and the last
    // buffered bytes; false on failure.
    bool Summary(uint32_t errors, uint32_t warnings, bool withWarnings = true);
    bool Commit();
    void Abort();
    bool open() const { return open_; }
    const std::string& path() const { return path_; }
    uint32_t lineCount() const { return lines_; }

private:
    // Starts a page (form feed after the first, header, blank line) when the next line opens one.
    void PageHeaderIfDue();
    bool Flush(bool all);
    // Room for n more characters at buf_ + used_ (the buffer is not cleared first).
    char* Room(size_t n);
    void Append(std::string_view text) { std::memcpy(Room(text.size()), text.data(), text.size()); used_ += text.size(); }
    plat::AtomicFile file_;
    // A long listing is written by a thread of its own while the next lines are formatted.
    class Writer;
    std::unique_ptr<Writer> writer_;
    std::string path_;
    std::unique_ptr<char[]> buf_;
    size_t used_ = 0;
    size_t capacity_ = 0;
    std::string scratch_;
    uint32_t headerAt_ = UINT32_MAX;  // lines_ when the last page header was written
    LineNumberText number_;
    std::string header_;
    bool headerSplit_ = false;  // a page's header is headerBefore_, the page number, headerAfter_
    std::string headerBefore_, headerAfter_;
    std::string sourceName_;
    std::string version_;
    uint32_t pageLength_ = 60;
    uint32_t lines_ = 0;
    uint32_t inPage_ = 0;  // lines_ % pageLength_, kept as lines are counted
    void Count(uint32_t n) {
        lines_ += n;
        inPage_ += n;
        if (inPage_ >= pageLength_) inPage_ %= pageLength_;
    }
    uint32_t page_ = 0;
    bool open_ = false;
    bool failed_ = false;
};

} // namespace mnemox
