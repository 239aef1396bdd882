// The listing merge of the driver: the assembler's listing is read back from a copy and written
// again with the C source lines in front of the code generated for them.
#include "kccasm/merge.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "kcc/driver.h"
#include "mnemox/messages.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace kccasm {

namespace {

constexpr uint32_t kLinesPerPage = 62;

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The first four blank-separated words of a line, in place: every line of the listing is cut so.
struct LineWords {
    std::string_view word[4];
    size_t count = 0;
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    std::string_view operator[](size_t i) const { return word[i]; }
};

// A form feed in front of the first word belongs to the page break, not to the word. The fourth
// word is looked at only after a third that starts with '#'.
LineWords Words(std::string_view line) {
    LineWords out;
    size_t i = 0;
    while (i < line.size() && line[i] == '\f') ++i;
    while (out.count < std::size(out.word)) {
        if (out.count == 3 && out.word[2][0] != '#') break;
        while (i < line.size() && Blank(line[i])) ++i;
        if (i >= line.size()) break;
        size_t b = i;
        while (i < line.size() && !Blank(line[i])) ++i;
        out.word[out.count++] = line.substr(b, i - b);
    }
    return out;
}

std::string PageHeader(const std::string& name, int page) {
    return mnemox::FormatTableText(kcc::AssemblerText(68), {name, kcc::AssemblerText(70), static_cast<int32_t>(page)});
}

// The lines of a text in memory, each as LineReader::Next gives it: without its line end, its
// leading blanks and tabs, and a CR before the line end.
class TextLines {
public:
    explicit TextLines(std::string_view text) : rest_(text) {}
    bool Next(std::string_view& line) {
        if (rest_.empty()) return false;
        size_t end = rest_.find('\n');
        std::string_view l = rest_.substr(0, end);
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        size_t begin = 0;
        while (begin < l.size() && (l[begin] == ' ' || l[begin] == '\t')) ++begin;
        l.remove_prefix(begin);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        line = l;
        return true;
    }

private:
    std::string_view rest_;
};

bool IsFileHeader(std::string_view w) {
    return (w.size() == 5 || w.size() == 6) && (plat::IEquals(w, "File:") || plat::IEquals(w, "\"File:"));
}

// The merge of the listing text into the listing (replacing it only when the whole merge was
// written); false when the listing cannot be opened or the merge cannot be written whole.
bool MergeText(std::string_view listing, const std::string& listingPath) {
    TextLines copy(listing);
    plat::AtomicFile out;
    if (!out.Open(listingPath, plat::Durability::kBuildProduct)) return false;
    std::string text;
    std::string_view line;
    copy.Next(line);  // the assembler's page header
    std::string name = plat::FileNameOf(plat::ToSlashes(listingPath));
    if (size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    name += ".c";
    int page = 1;
    text += PageHeader(name, page);
    uint32_t counter = 1;
    bool havePrevious = false;
    uint32_t previous = 0;
    while (copy.Next(line)) {
        const LineWords w = Words(line);
        if (!w.empty() && IsFileHeader(w[0])) {
            copy.Next(line);  // and the line after the header
            continue;
        }
        const bool mark = w.size() >= 3 && w[2][0] == '#';
        if (mark && (plat::IEquals(w[2], "#pragma") || plat::IEquals(w[2], "#V") || plat::IEquals(w[2], "#S")))
            continue;
        if (mark && (plat::IEquals(w[2], "#line") || plat::IEquals(w[2], "#L"))) {
            uint32_t n = 0;
            if (w.size() >= 4) {
                for (char c : w[3]) {
                    if (c < '0' || c > '9') break;
                    n = n * 10 + static_cast<uint32_t>(c - '0');
                }
            }
            std::string file;
            if (size_t q = line.find('"'); q != std::string_view::npos) {
                file = line.substr(q + 1);
                if (!file.empty()) file.pop_back();
            }
            if (!havePrevious || n != previous) {
                std::string source;
                if (!FetchSourceLine(n, file, &source)) break;  // the listing ends here
                if (n > 0) {
                    text += plat::StrPrintf("\n;%4u: %s\n", n, source.c_str());
                    counter += 2;
                }
            }
            havePrevious = true;
            previous = n;
        } else {
            text += line;
            text += '\n';
            counter += 1;
        }
        if (counter >= kLinesPerPage) {
            text += '\f';
            text += PageHeader(name, ++page);
            text += " \n\n";
            counter = 2;
        }
        if (text.size() >= 8192) {
            if (!out.Write(text)) break;
            text.clear();
        }
    }
    ResetSourceLines();
    // A merge that could not be written leaves the listing as it was.
    const bool written = out.Write(text) && out.Commit();
    if (!written) out.Abort();
    return written;
}

struct SourceLines {
    LineReader reader;
    std::string current;
    std::string previous;
};
SourceLines& Sources() {
    static SourceLines s;
    return s;
}

} // namespace

bool LineReader::Open(const std::string& path) {
    Close();
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) return false;
    path_ = path;
    counter_ = 0;
    return true;
}

void LineReader::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    counter_ = 0;
}

void LineReader::Rewind() {
    if (file_ != nullptr) std::rewind(file_);
    counter_ = 0;
}

LineReader::~LineReader() {
    Close();
    std::free(buffer_);
}

bool LineReader::Next(std::string& line) {
    line.clear();
    if (file_ == nullptr) return false;
    // A whole line at a time; the bytes are taken as they are, zero bytes included.
    const ssize_t got = ::getline(&buffer_, &capacity_, file_);
    if (got <= 0) return false;
    size_t end = static_cast<size_t>(got);
    if (buffer_[end - 1] == '\n') --end;
    size_t begin = 0;
    while (begin < end && (buffer_[begin] == ' ' || buffer_[begin] == '\t')) ++begin;
    line.assign(buffer_ + begin, end - begin);
    // Text mode: a line ending in CR LF reads as one without its CR.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++counter_;
    return true;
}

int FetchSourceLine(uint32_t n, const std::string& name, std::string* line) {
    SourceLines& s = Sources();
    if (!name.empty() && (!s.reader.open() || !plat::IEquals(name, s.previous))) {
        s.current.clear();
        if (!s.reader.Open(name)) {
            s.previous.clear();
            return 0;
        }
        s.previous = name;
    }
    if (!s.reader.open()) return 0;
    if (s.reader.counter() > n) {
        s.reader.Rewind();
        s.current.clear();
    }
    while (s.reader.counter() < n) {
        if (!s.reader.Next(s.current)) return 0;
        // The line buffer holds 511 characters and the terminator.
        if (s.current.size() >= kSourceLineSize) s.current.resize(kSourceLineSize - 1);
    }
    *line = s.current;
    return 1;
}

void ResetSourceLines() {
    SourceLines& s = Sources();
    s.reader.Close();
    s.current.clear();
    s.previous.clear();
}

int MergeListing(const std::string& copyPath, const std::string& listingPath) {
    std::optional<std::string> bytes = plat::ReadFileBytes(copyPath);
    return bytes && MergeText(*bytes, listingPath) ? 1 : 0;
}

bool MergeListingStep(const std::string& copyPath, const std::string& listingPath) {
    if (copyPath.empty() || listingPath.empty()) return true;
    std::optional<std::string> bytes = plat::ReadFileBytes(copyPath);
    // The listing is written once: merged, or, when the merge cannot be written, as the assembler
    // left it.
    const bool written = bytes && (MergeText(*bytes, listingPath) ||
                                   plat::WriteFileAtomic(listingPath, *bytes, plat::Durability::kBuildProduct));
    ::unlink(copyPath.c_str());
    return written;
}

} // namespace kccasm
