#include "disview/disview.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <strings.h>

#include "chipinfo/chipinfo.h"
#include "debugger/debuginfo.h"
#include "platform/fs.h"
#include "platform/strings.h"
#include "taskfile/taskfile.h"

namespace disview {
namespace {

debugger::CDebugInfo* g_debug = nullptr;
const chipinfo::CChipInfo* g_chip = nullptr;
NeedToEncodeFn g_needToEncode = nullptr;
DecodeFn g_decode = nullptr;

// One text line while the listing is put together; the disassembler line it shows, or null.
struct TextLine {
    std::string text;
    const AsmLine* line = nullptr;
};

std::string ListingText(const AsmLine& l) {
    if (l.text.compare(0, 3, "org") == 0 || l.address == -1 || l.excluded)
        return "\t\t\t\t" + l.text;
    return plat::StrPrintf("%04X\t%04X\t%s", unsigned(l.address), unsigned(l.word), l.text.c_str());
}

std::string LineComment(const SourceLine& s) {
    return plat::StrPrintf("\t\t\t\t;%d\t%s", int(s.index + 1), s.text.c_str());
}

} // namespace

debugger::CDebugInfo* SetDebugInfo(debugger::CDebugInfo* info) { return g_debug = info; }
const chipinfo::CChipInfo* SetChipInfo(const chipinfo::CChipInfo* info) { return g_chip = info; }
NeedToEncodeFn SetFntNeedToEncode(NeedToEncodeFn fn) { return g_needToEncode = fn; }
DecodeFn SetFntDecode(DecodeFn fn) { return g_decode = fn; }

std::unique_ptr<CDisview> GetDisview() {
    auto doc = std::make_unique<CDisview>();
    doc->OnNewDocument();
    return doc;
}

CDisview::CDisview() : buffer_(this) {}

CDisview::~CDisview() { ResetListing(); }

void CDisview::DeleteContents() { buffer_.FreeAll(); }

bool CDisview::OnNewDocument() {
    if (!CDebugDoc::OnNewDocument()) return false;
    buffer_.InitEmpty(0);
    ResetListing();
    return true;
}

void CDisview::ResetListing() {
    state = 0;
    addressLines_.clear();
    info_.clear();
    sourceFiles_.clear();
    image_.clear();
    dasm_.Clear();
}

int CDisview::LineOfAddress(int32_t address) const {
    auto it = addressLines_.find(address);
    return it == addressLines_.end() ? -1 : it->second;
}

int CDisview::LoadTaskFile(const std::string& path) {
    image_.clear();
    auto bytes = plat::ReadFileBytes(path);
    taskfile::Task task;
    if (!bytes || taskfile::Parse(*bytes, &task) != taskfile::Field::None) return 0;
    image_ = taskfile::Words(task.image);
    return 1;
}

bool CDisview::OnOpenDocument(const std::string& taskPath) {
    if (!LoadTaskFile(taskPath)) return false;
    if (g_needToEncode && g_decode && g_needToEncode() != 0) g_decode(image_.data(), wordCount());
    dasm_.SetInfo(g_chip, g_debug);
    static const uint16_t kNoWords[1] = {0};  // an empty image is still an image
    dasm_.Disassemble(image_.empty() ? kNoWords : image_.data(), wordCount());

    // The instructions, each source line before the first instruction it produced.
    std::list<TextLine> text;
    for (const AsmLine& l : dasm_.Lines()) {
        if (l.sourceLine && l.sourceLine->shown == 0) {
            text.push_back({"\t\t\t\t;file " + *l.sourcePath, nullptr});
            text.push_back({LineComment(*l.sourceLine), nullptr});
            ++l.sourceLine->shown;
        }
        text.push_back({ListingText(l), &l});
    }
    // The lines of a file between two that produced code, after the file comment.
    for (auto it = text.begin(); it != text.end(); ++it) {
        const AsmLine* l = it->line;
        if (!l || !l->sourcePath || !l->sourceText || it == text.begin()) continue;
        const int32_t w = l->sourceLine->index;
        int32_t from = 0;
        for (int32_t i = w - 1; i >= 0; --i)
            if (l->sourceFile->lines[size_t(i)]->shown != 0) {
                from = i + 1;
                break;
            }
        auto before = std::prev(it);
        for (int32_t i = from; i < w; ++i) {
            SourceLine& s = *l->sourceFile->lines[size_t(i)];
            text.insert(before, {LineComment(s), nullptr});
            ++s.shown;
        }
    }
    int j = 0;
    for (const TextLine& t : text) {
        buffer_.SetLineText(j, t.text);
        info_.resize(size_t(j) + 1);
        info_[size_t(j)].comment = t.line ? 0 : 1;
        if (t.line && t.line->address != -1) addressLines_[t.line->address] = j;
        ++j;
    }
    info_.resize(size_t(buffer_.GetLineCount()));

    buffer_.SetLineText(j++, "\t\t\t\tdata .SECTION 'DATA'");
    for (const auto& [address, v] : dasm_.Variables()) {
        std::string line = v.size == 1 ? plat::StrPrintf("\t\t\t\t%s DB DUP (?)", v.symbol->name.c_str())
                                       : plat::StrPrintf("\t\t\t\t%s DB %d DUP (?)", v.symbol->name.c_str(), int(v.size));
        if (v.comment) line += " ; " + *v.comment;
        buffer_.SetLineText(j++, line);
    }
    return true;
}

bool CDisview::SaveListing(const std::string& path) const {
    std::string bytes;
    for (int i = 0; i < buffer_.GetLineCount(); ++i) {
        bytes += buffer_.LineText(i);
        bytes += "\r\n";
    }
    return plat::WriteFileAtomic(path, bytes, plat::Durability::kBuildProduct);
}

bool CDisview::IsInstructionLine(std::string_view text) {
    static const char* const kKeywords[] = {
        "nop", "clr", "ret", "reti", "halt", "mov", "cpla", "cpl", "sub", "subm", "add", "addm", "xor",
        "xorm", "or", "orm", "and", "andm", "sza", "sz", "swapa", "swap", "sbc", "sbcm", "adc", "adcm",
        "inca", "inc", "deca", "dec", "siza", "siz", "sdza", "sdz", "rla", "rl", "rra", "rr", "rlca",
        "rlc", "rrca", "rrc", "tabrdc", "tabrdl", "daa", "set", "call", "jmp", "snz"};
    static_assert(std::size(kKeywords) == 49);
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string_view::npos || text[b] == ';') return false;
    text = text.substr(b);
    std::string_view word = text.substr(0, text.find_first_of(" \t"));
    for (const char* k : kKeywords)
        if (word.size() == std::strlen(k) && strncasecmp(word.data(), k, word.size()) == 0) return true;
    return false;
}

bool CDisview::LoadSourceFile(const std::string& path, std::unique_ptr<SourceCodes>* out) const {
    *out = ReadSourceFile(path);
    return *out != nullptr;
}

} // namespace disview
