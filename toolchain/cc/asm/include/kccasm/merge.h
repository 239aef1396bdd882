// The listing merge: after the embedded assembler, the C source lines that the "#line" marks of
// the assembly text name are put into the listing, paged with the compiler's header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kccasm {

// A buffered reader of text lines. Each line comes without its line end and without its leading
// blanks and tabs.
class LineReader {
public:
    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool Open(const std::string& path);  // closes any open file first
    void Close();
    void Rewind();                       // back to the start, counter 0
    bool Next(std::string& line);        // false at the end of the file
    bool open() const { return file_ != nullptr; }
    uint32_t counter() const { return counter_; }
    const std::string& path() const { return path_; }

private:
    FILE* file_ = nullptr;
    char* buffer_ = nullptr;  // the line being read, grown by the reader
    size_t capacity_ = 0;
    std::string path_;
    uint32_t counter_ = 0;
};

// Merges the listing copy into the listing (replacing it only when the whole merge was written).
// 1 when it ran, 0 when either file could not be opened or the merge could not be written.
int MergeListing(const std::string& copyPath, const std::string& listingPath);

// Line n of a C source ("" names the previous file): 1 with the line in *line, else 0.
inline constexpr size_t kSourceLineSize = 512;
int FetchSourceLine(uint32_t n, const std::string& name, std::string* line);
// Closes the source reader that FetchSourceLine keeps across calls.
void ResetSourceLines();

// The driver's listing step: the assembler's listing, which it wrote into the listing copy (a
// file of the run's own beside the listing), merged into the listing, and the copy removed. The
// listing is written once, through a temporary file renamed into place. False when no listing
// could be written (a full disk): the listing is then as it was.
bool MergeListingStep(const std::string& copyPath, const std::string& listingPath);

} // namespace kccasm
