// The option table printer's sheet without a printer: its command line, the lines of the
// "Option Approval Sheet" as they are printed, and the text copy written beside the program file
// (the same lines and the option bytes that the option digest leaves in the shared dump block).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sync.h"

namespace fuseprint {

// The application's texts (string table).
inline constexpr const char* kAppTitle = "fuseprint Windows Application";
inline constexpr const char* kMsgLoadDigest = "Unable to load optdigest.DLL!\n\n";
inline constexpr const char* kMsgNoEntry = "Unable to retrieve the function address!";
inline constexpr const char* kMsgSelectFile = "Select Print COD File";
inline constexpr const char* kMsgNotProgramFile = "Not a COD or OTP file";
inline constexpr const char* kMsgTextCopy = "The file '%s' was created error!";
inline constexpr const char* kVersionText = "fusesheet(V1.01)";
inline constexpr const char* kTitle = "Option Approval Sheet";
inline constexpr const char* kDocumentName = "Varnel Option Print";

// The option dump block the digest fills: count, first and last address, up to 64 option bytes.
inline constexpr const char* kDumpBlockName = "2FA02419-02C7-26f4-CA44-4512A2961444";
inline constexpr size_t kDumpBlockSize = 70;

// The dump block while a printout uses it. It is named for the user, and printouts may run side by
// side: each holds a shared lock on a file beside the block while it is open, and only the last
// one to finish removes the name (a removed name would give the next digest call a block of its
// own that nobody reads).
class DumpBlock {
public:
    explicit DumpBlock(const std::string& name = kDumpBlockName);
    ~DumpBlock();
    DumpBlock(const DumpBlock&) = delete;
    DumpBlock& operator=(const DumpBlock&) = delete;

    bool open() const { return shm_.data() != nullptr; }
    // The block's bytes; "" when it could not be opened.
    std::string_view bytes() const;
    void* data() const { return shm_.data(); }

private:
    std::string name_;
    plat::SharedMemory shm_;
    int lockFd_ = -1;
};

struct Arguments {
    std::string path;                // at most 255 characters
    std::string body;                // at most 19 characters; may be empty
    std::optional<uint32_t> owner;   // the window that owns the printer choice
};

// "\"path\" body [owner in hexadecimal]". A text that does not begin with a quote gives an empty path.
Arguments ParseCommandLine(std::string_view text);

// 0 for a COD file, 1 for OTP, MTP, PND and BTP (by the last three characters, any case); -1 other.
int KindFlag(std::string_view path);

// The path with its last three characters replaced by "PRN".
std::string TextCopyPath(std::string_view path);

// The report's lines: each ends with CR LF; a last line without one counts too.
std::vector<std::string> ReportLines(std::string_view report);
// Printed red: the first four characters are "note" in any case.
bool IsNoteLine(std::string_view line);

// Today in local time as "%4d/%.2d/%.2d".
std::string TodayText();

// The signature block: the lines and their places, in lines below the block's top.
struct PlacedLine {
    int line;
    const char* text;
};
extern const PlacedLine kSignature[4];

// The text copy of the sheet before the option dump, LF line ends.
std::string SheetText(const std::vector<std::string>& reportLines, std::string_view date);
// The option dump of the block (kDumpBlockSize bytes or fewer); "" when there is no block.
std::string OptionDumpText(int kindFlag, std::string_view block);
// The text copy's bytes as they are stored: every LF written as CR LF.
std::string StoredText(std::string_view text);

} // namespace fuseprint
