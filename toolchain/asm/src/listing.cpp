#include "mnemox/listing.h"

#include <cstdio>
#include <cstring>

#include "mnemox/messages.h"

namespace mnemox {

void CodeColumn::Clear() {
    used_ = 0;
    values_.clear();
    entries_ = 0;
    bytes_ = false;
}

CodeColumn::Group& CodeColumn::NewGroup(uint16_t repeat) {
    if (used_ == groups_.size()) groups_.emplace_back();
    Group& g = groups_[used_++];
    g.repeat = repeat;
    g.first = static_cast<uint32_t>(values_.size());
    g.count = 0;
    return g;
}

bool CodeColumn::empty() const {
    return values_.empty();
}

bool CodeColumn::Room(size_t n) {
    if (entries_ + n > kMaxEntries) return false;
    entries_ += n;
    return true;
}

bool CodeColumn::OpenRepeat(uint16_t count) {
    if (used_ != 0 && groups_[used_ - 1].count == 0 && groups_[used_ - 1].repeat == 1) {
        groups_[used_ - 1].repeat = count;
        return true;
    }
    if (!Room(2)) return false;
    NewGroup(count);
    return true;
}

bool CodeColumn::CloseRepeat() {
    if (!Room(2)) return false;
    NewGroup(1);
    return true;
}

namespace {

// Formatted printing is kept out of the per-line path: these run once for every listed line.
constexpr char kHexDigits[] = "0123456789ABCDEF";

void PutHex(char* to, unsigned v, int digits) {
    for (int i = digits - 1; i >= 0; --i, v >>= 4) to[i] = kHexDigits[v & 0xF];
}

void PutHex4(char* to, unsigned v) {
    to[0] = kHexDigits[(v >> 12) & 0xF];
    to[1] = kHexDigits[(v >> 8) & 0xF];
    to[2] = kHexDigits[(v >> 4) & 0xF];
    to[3] = kHexDigits[v & 0xF];
}

// v as two (a byte) or four hexadecimal digits.
void AppendHex(std::string& out, uint16_t v, bool byte) {
    char b[4];
    int n = byte ? 2 : 4;
    PutHex(b, byte ? v & 0xFFu : v, n);
    out.append(b, static_cast<size_t>(n));
}

void AppendItems(std::string& out, std::span<const uint16_t> items, size_t from, bool bytes) {
    out.append(11, ' ');
    for (size_t i = from; i < items.size(); ++i) {
        out.push_back(' ');
        AppendHex(out, items[i], bytes);
    }
    out.push_back('\n');
}

} // namespace

uint32_t AppendListingLine(std::string& out, uint32_t line, uint32_t location, const CodeColumn& code, char flag,
                       char marker, std::string_view source) {
    // "%4u  %04X  ", the code column, flag, marker and a blank, built in place; a source line of
    // usual length joins it there, so that the line goes out in one append.
    char head[512];
    // The line number's digits from the right, two at a time.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char digits[10];
    size_t at = sizeof digits;
    while (line >= 100) {
        unsigned pair = line % 100;
        line /= 100;
        digits[--at] = kPairs[2 * pair + 1];
        digits[--at] = kPairs[2 * pair];
    }
    if (line >= 10) {
        digits[--at] = kPairs[2 * line + 1];
        digits[--at] = kPairs[2 * line];
    } else {
        digits[--at] = static_cast<char>('0' + line);
    }
    const size_t n = sizeof digits - at;
    size_t h = n < 4 ? 4 - n : 0;
    std::memset(head, ' ', h);
    std::memcpy(head + h, digits + at, n);
    h += n;
    head[h++] = ' ';
    head[h++] = ' ';
    PutHex4(head + h, location & 0xFFFF);
    h += 4;
    head[h++] = ' ';
    head[h++] = ' ';
    // The code column holds the first group's first two values, or its repeat count; the rest
    // follows on lines of their own after the source.
    const bool bytes = code.bytes();
    const int width = bytes ? 2 : 4;
    std::span<const CodeColumn::Group> groups = code.groups();
    size_t first = 0;
    while (first < groups.size() && groups[first].count == 0) ++first;
    char* column = head + h;
    std::memset(column, ' ', 9);
    if (first < groups.size()) {
        const CodeColumn::Group& g = groups[first];
        std::span<const uint16_t> items = code.Items(g);
        if (g.repeat > 1) {
            PutHex4(column, g.repeat);
            column[4] = '[';
        } else {
            PutHex(column, bytes ? items[0] & 0xFFu : items[0], width);
            if (items.size() >= 2) PutHex(column + width + 1, bytes ? items[1] & 0xFFu : items[1], width);
        }
    }
    h += 9;
    head[h++] = flag;
    head[h++] = marker;
    head[h++] = ' ';
    if (source.size() < sizeof head - h) {
        std::memcpy(head + h, source.data(), source.size());
        h += source.size();
        if (h == 0 || head[h - 1] != '\n') head[h++] = '\n';
        out.append(head, h);
    } else {
        out.append(head, h);
        out.append(source);
        if (out.back() != '\n') out.push_back('\n');
    }
    uint32_t lines = 1;
    for (size_t k = first; k < groups.size(); ++k) {
        const CodeColumn::Group& g = groups[k];
        std::span<const uint16_t> items = code.Items(g);
        if (items.empty()) continue;
        if (k == first && g.repeat <= 1) {
            if (items.size() >= 3) {
                AppendItems(out, items, 2, bytes);
                ++lines;
            }
            continue;
        }
        if (k != first && g.repeat > 1) {
            out.append(12, ' ');
            AppendHex(out, g.repeat, false);
            out.append("[\n");
            ++lines;
        }
        AppendItems(out, items, 0, bytes);
        ++lines;
        if (g.repeat > 1) {
            out.append(12, ' ').append("]\n");
            ++lines;
        }
    }
    return lines;
}

std::string FormatListingLine(uint32_t line, uint32_t location, const CodeColumn& code, char flag, char marker,
                              std::string_view source) {
    std::string out;
    out.reserve(24 + source.size());
    AppendListingLine(out, line, location, code, flag, marker, source);
    return out;
}

bool ListingFile::Open(const std::string& path) {
    path_ = path;
    open_ = file_.Open(path, plat::Durability::kBuildProduct);
    failed_ = !open_;
    return open_;
}

void ListingFile::Configure(std::string headerFormat, std::string sourceName, std::string version,
                            uint32_t pageLength) {
    header_ = std::move(headerFormat);
    sourceName_ = std::move(sourceName);
    version_ = std::move(version);
    pageLength_ = pageLength ? pageLength : 60;
}

bool ListingFile::Flush(bool all) {
    if (failed_) return false;
    size_t n = all ? buffer_.size() : buffer_.size() / 4096 * 4096;
    if (n == 0) return true;
    if (!file_.Write(std::string_view(buffer_).substr(0, n))) {
        failed_ = true;
        return false;
    }
    buffer_.erase(0, n);
    return true;
}

bool ListingFile::Line(std::string_view line) {
    if (!open_ || failed_) return false;
    PageHeaderIfDue();
    buffer_.append(line);
    ++lines_;
    return buffer_.size() < kWriteChunk || Flush(false);
}

void ListingFile::PageHeaderIfDue() {
    if (lines_ % pageLength_ != 0) return;
    ++page_;
    if (page_ > 1) buffer_.push_back('\f');
    buffer_ += FormatTableText(header_, {sourceName_, version_, static_cast<int32_t>(page_)});
    buffer_ += "\n\n";
}

bool ListingFile::Lines(std::string_view text) {
    // As Line for each line, the lines up to the next page header appended at once.
    while (!text.empty()) {
        if (!open_ || failed_) return false;
        PageHeaderIfDue();
        const uint32_t room = pageLength_ - lines_ % pageLength_;
        size_t end = 0;
        uint32_t taken = 0;
        while (taken < room && end < text.size()) {
            size_t e = text.find('\n', end);
            end = e == std::string_view::npos ? text.size() : e + 1;
            ++taken;
        }
        buffer_.append(text.substr(0, end));
        lines_ += taken;
        text.remove_prefix(end);
        if (buffer_.size() >= kWriteChunk && !Flush(false)) return false;
    }
    return true;
}

bool ListingFile::Lines(std::string_view text, uint32_t count) {
    while (!text.empty()) {
        if (!open_ || failed_) return false;
        PageHeaderIfDue();
        const uint32_t room = pageLength_ - lines_ % pageLength_;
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
        buffer_.append(text.substr(0, end));
        lines_ += taken;
        count = taken < count ? count - taken : 0;
        text.remove_prefix(end);
        if (buffer_.size() >= kWriteChunk && !Flush(false)) return false;
    }
    return true;
}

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
    open_ = false;
    if (failed_ || !Flush(true)) {
        file_.Abort();
        return false;
    }
    return file_.Commit();
}

void ListingFile::Abort() {
    if (open_) file_.Abort();
    open_ = false;
}

} // namespace mnemox
