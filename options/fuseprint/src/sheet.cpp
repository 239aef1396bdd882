/*
 * Reads the printer's command text, builds the text of the option sheet and its byte dump, and
 * shares one dump block between printouts. The text functions keep no state: ReportLines cuts a
 * report into lines, SheetText puts the heading and signatures around them, and StoredText turns
 * the finished text's line ends into CRLF. DumpBlock does hold state, a named shared memory block
 * and a lock on a ".users" file, by which the last holder knows to remove the block.
 */
#include "fuseprint/sheet.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/le.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"

namespace fuseprint {

// The numbers leave rows 3 to 5 empty; SheetText gets the same gap from the four line ends after
// the second text.
const PlacedLine kSignature[4] = {
    {1, "The Above Option Table Is                    Prepared By : ( VARNEL )"},
    {2, "Confirmed By : ( Customer )"},
    {6, "------------------------------               ------------------------------"},
    {7, "( Name , Date & Company Chop )               ( Name & Date )"},
};

DumpBlock::DumpBlock(const std::string& name) : name_(name) {
    std::string dir = plat::RuntimeDirectory();
    if (!dir.empty()) lockFd_ = ::open((dir + "/" + name + ".users").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The shared lock comes before the block is opened. A printout that is removing the block
    // holds the lock exclusively until it closes the file, so a newcomer waits here and then opens
    // a fresh block. A signal only restarts the wait.
    if (lockFd_ >= 0)
        while (::flock(lockFd_, LOCK_SH) != 0 && errno == EINTR) {
        }
    shm_.Open(name, kDumpBlockSize);
}

// The open state is read before Close, since the removal depends on it. LOCK_NB makes the attempt
// fail at once while another holder has its shared lock, and the file is closed last so that the
// lock covers the removal.
DumpBlock::~DumpBlock() {
    bool wasOpen = open();
    shm_.Close();
    // No other printout holds the block when the lock can be made exclusive.
    if (wasOpen && (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0)) plat::SharedMemory::Remove(name_);
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::string_view DumpBlock::bytes() const {
    return open() ? std::string_view(static_cast<const char*>(shm_.data()), kDumpBlockSize) : std::string_view();
}

// The expected form is a quoted path, a body and a hexadecimal owner. Without a closing quote the
// rest of the text is the path, and body and owner stay unset.
Arguments ParseCommandLine(std::string_view text) {
    Arguments a;
    std::string_view rest;
    if (!text.empty() && text.front() == '"') {
        size_t close = text.find('"', 1);
        if (close == std::string_view::npos) {
            a.path = std::string(text.substr(1, 255));
            return a;
        }
        a.path = std::string(text.substr(1, std::min<size_t>(close - 1, 255)));
        rest = text.substr(close + 1);
    } else {
        rest = text;
    }
    // The one separating character after the path (or the first two of a text without quotes).
    rest.remove_prefix(std::min<size_t>(rest.size(), text.starts_with('"') ? 1 : 2));
    size_t blank = rest.find(' ');
    // Without a blank, npos loses to 19 and the whole rest counts, up to 19 characters. Two blanks
    // after the path give an empty body: of "  1f" one blank is dropped, the other is found at 0,
    // and "1f" is left as the owner.
    a.body = std::string(rest.substr(0, std::min<size_t>(blank, 19)));
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank);
    std::string_view owner = plat::TrimView(rest);
    if (!owner.empty()) {
        if (owner.starts_with("0x") || owner.starts_with("0X")) owner.remove_prefix(2);
        uint32_t v = 0;
        for (char c : owner) {
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            // Digits count up to the first other character: "2Cz" gives 2 * 16 + 12 = 44. Text
            // without a leading hex digit still sets the owner, to 0.
            if (d < 0) break;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        a.owner = v;
    }
    return a;
}

// Only the last three characters are compared, in lower case; the dot is not looked at.
int KindFlag(std::string_view path) {
    if (path.size() < 3) return -1;
    std::string ext = plat::ToLowerAscii(path.substr(path.size() - 3));
    if (ext == "cod") return 0;
    if (ext == "otp" || ext == "mtp" || ext == "pnd" || ext == "btp") return 1;
    return -1;
}

// The last three characters give way to PRN, so the dot stays; a path shorter than three becomes
// just "PRN".
std::string TextCopyPath(std::string_view path) {
    return std::string(path.substr(0, path.size() >= 3 ? path.size() - 3 : 0)) + "PRN";
}

std::vector<std::string> ReportLines(std::string_view report) {
    std::vector<std::string> lines;
    while (!report.empty()) {
        // A CRLF at the very end adds no empty line, but one between two others does.
        size_t end = report.find("\r\n");
        lines.emplace_back(report.substr(0, end));
        report = end == std::string_view::npos ? std::string_view() : report.substr(end + 2);
    }
    return lines;
}

bool IsNoteLine(std::string_view line) { return line.size() >= 4 && plat::IEquals(line.substr(0, 4), "note"); }

std::string TodayText() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    if (!localtime_r(&now, &t)) return "   0/00/00";
    return plat::StrPrintf("%4d/%.2d/%.2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

std::string SheetText(const std::vector<std::string>& reportLines, std::string_view date) {
    std::string out = std::string("\t\t\t") + kTitle + "\t" + std::string(date) + "\t" + kVersionText + "\n";
    for (const std::string& line : reportLines) out += line + "\n";
    out += std::string(kSignature[0].text) + "\n";
    out += std::string(kSignature[1].text) + "\n\n\n\n";
    out += std::string(kSignature[2].text) + "\n";
    out += std::string(kSignature[3].text) + "\n";
    return out;
}

std::string OptionDumpText(int kindFlag, std::string_view block) {
    if (block.size() < 6) return {};
    auto* b = reinterpret_cast<const unsigned char*>(block.data());
    // The block starts with three little-endian 16-bit numbers: the count and the two addresses of
    // the heading. The option bytes follow from offset 6, and the count is held to 64 and to what
    // the block has.
    size_t count = std::min<size_t>(plat::GetU16LE(b), std::min<size_t>(64, block.size() - 6));
    std::string out = kindFlag == 0 ? plat::StrPrintf("\nOption Binary Dump: %08Xh - %08Xh\n", plat::GetU16LE(b + 2),
                                                      plat::GetU16LE(b + 4))
                                    : std::string("\nOption Binary Dump:\n");
    for (size_t i = 0; i < count; ++i) {
        out += plat::StrPrintf("%02X ", b[6 + i]);
        // A dash follows the eighth byte of a row and a line end the sixteenth.
        if (i % 16 == 7) out += "- ";
        if (i % 16 == 15) out += "\n";
    }
    return out;
}

// Expects bare line feeds, as SheetText writes them; a CR already there would be doubled.
std::string StoredText(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

} // namespace fuseprint
