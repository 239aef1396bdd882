// The listing: the code column a statement collects, the layout of a listed line, and the
// paginated listing file written in pass 2.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace mnemox {

// The listing and the object file are written in whole 4,096-byte blocks, this many bytes at a
// time (a write for each block costs more than the rest of the listing).
inline constexpr size_t kWriteChunk = 64 * 1024;

// The values one statement lists, in groups (repeat count, items). The table holds 1,228 16-bit
// entries, a group's repeat count and item count included; a statement that would need more is
// refused (Add answers false) rather than overrunning it.
class CodeColumn {
public:
    static constexpr size_t kMaxEntries = 1228;

    void Clear();
    // An item of the current group.
    bool Add(uint16_t value) {
        if (used_ == 0) {
            // The first group, with its repeat count and item count.
            if (entries_ + 3 > kMaxEntries) return false;
            entries_ += 3;
            if (groups_.empty()) groups_.emplace_back();
            groups_[0] = Group{1, static_cast<uint32_t>(values_.size()), 0};
            used_ = 1;
        } else if (entries_ >= kMaxEntries) {
            return false;
        } else {
            ++entries_;
        }
        values_.push_back(value);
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
    std::span<const uint16_t> Items(const Group& g) const { return {values_.data() + g.first, g.count}; }

private:
    bool Room(size_t n);
    Group& NewGroup(uint16_t repeat);
    // Storage stays allocated from one statement to the next; the first used_ groups are this
    // statement's.
    std::vector<Group> groups_;
    std::vector<uint16_t> values_;
    size_t used_ = 0;
    size_t entries_ = 0;
    bool bytes_ = false;
};

// A listed line: the statement's line (line number, location, code column, error flag, marker,
// source text with its line feed) and its continuation lines.
std::string FormatListingLine(uint32_t line, uint32_t location, const CodeColumn& code, char flag, char marker,
                              std::string_view source);
// The same, appended to out (the hot path lists into one buffer without a string per line); the
// number of lines appended, its continuation lines included.
uint32_t AppendListingLine(std::string& out, uint32_t line, uint32_t location, const CodeColumn& code, char flag,
                       char marker, std::string_view source);

// The listing file of pass 2: written through a temporary file and put in place at Commit, so that
// a failed write leaves no partial listing. A page header goes before every line whose count is a
// multiple of the page length.
class ListingFile {
public:
    bool Open(const std::string& path);
    void Configure(std::string headerFormat, std::string sourceName, std::string version, uint32_t pageLength);
    // One line (its line feed included); false when writing failed.
    bool Line(std::string_view line);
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

private:
    // Starts a page (form feed after the first, header, blank line) when the next line opens one.
    void PageHeaderIfDue();
    bool Flush(bool all);
    plat::AtomicFile file_;
    std::string path_;
    std::string buffer_;
    std::string header_;
    std::string sourceName_;
    std::string version_;
    uint32_t pageLength_ = 60;
    uint32_t lines_ = 0;
    uint32_t page_ = 0;
    bool open_ = false;
    bool failed_ = false;
};

} // namespace mnemox
