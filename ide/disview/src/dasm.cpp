#include "disview/dasm.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "chipformat/chipformat.h"
#include "chipinfo/chipinfo.h"
#include "debugger/debuginfo.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#include "platform/strings.h"

namespace disview {
namespace {

std::string_view Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(b, e - b + 1);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A number converted from the start of the text (leading blanks skipped, as strtoul does).
uint32_t Number(std::string_view text, int base) {
    std::string s(text.substr(0, 32));
    return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, base));
}

// The text after the next comma; empty when there is none.
std::string_view AfterComma(std::string_view text) {
    size_t c = text.find(',');
    return c == std::string_view::npos ? std::string_view{} : text.substr(c + 1);
}

std::string Fill(const CODEINFO& e, const std::string& value) {
    if (e.conversion == std::string::npos) return e.format;
    return e.format.substr(0, e.conversion) + value + e.format.substr(e.conversion + 2);
}

std::string Hex(const char* pattern, uint32_t value) { return plat::StrPrintf(pattern, value); }

uint32_t DataAddress(uint16_t w) { return (w & 0x7Fu) | ((w >> 14) & 1u) << 7; }
uint32_t ProgramAddress(uint16_t w) { return (w & 0x7FFu) | ((w >> 14) & 3u) << 11; }
uint32_t BitNumber(uint16_t w) { return (w >> 7) & 7u; }

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.emplace_back(line);
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return out;
}

} // namespace

std::vector<CODEINFO>& InstructionTable() {
    static std::vector<CODEINFO> table;
    return table;
}

void ReadFormatText(std::string_view text, std::vector<CODEINFO>& table) {
    table.clear();
    const chipformat::SectionLineRules rules{.wholeName = true, .trimEnd = true, .blanks = " \t\r\n\f\v"};
    for (std::string_view line : chipformat::ReadSectionLines(text, "%mnemonic", rules)) {
        uint32_t n = Number(line, 10);
        if (n != 1 && n != 2) continue;
        std::string_view rest = AfterComma(line);
        CODEINFO e;
        e.code = static_cast<uint16_t>(Number(rest, 16));
        rest = AfterComma(rest);
        e.mask = static_cast<uint16_t>(Number(rest, 16));
        rest = AfterComma(rest);
        if (n == 2) rest = AfterComma(AfterComma(rest));
        std::string_view templ = Trim(rest);
        size_t p = templ.find('&');
        if (p == std::string_view::npos) {
            e.format = templ;
        } else {
            e.type = static_cast<int32_t>(std::strtol(std::string(templ.substr(p + 1, 12)).c_str(), nullptr, 10));
            e.format = std::string(templ.substr(0, p));
            e.conversion = e.format.size();
            e.format += e.type == 2 || e.type == 3 ? "%XH" : "%s";
            if (p + 2 < templ.size()) e.format += templ.substr(p + 2);
        }
        table.push_back(std::move(e));
    }
}

bool LoadFormatFile(std::string_view chipName) {
    const std::string name = std::string(chipName) + ".fmt";
    std::optional<std::string> path = chipinfo::FindChipFile(name);
    // The chip data that ships beside the programs, after the folders of QXCFG.
    if (!path && plat::IsPlainFileName(name)) path = plat::FindNoCase(plat::BundledChipDir(), name);
    if (!path || !plat::FileExists(*path)) return false;
    std::optional<std::string> text = plat::ReadFileBytes(*path);
    if (!text) return false;
    ReadFormatText(*text, InstructionTable());
    return true;
}

std::unique_ptr<SourceCodes> ReadSourceFile(const std::string& path) {
    std::optional<std::string> text = plat::ReadFileBytes(path);
    if (!text) return nullptr;
    auto file = std::make_unique<SourceCodes>();
    file->path = path;
    int32_t index = 0;
    for (std::string& t : SplitLines(*text)) {
        auto line = std::make_unique<SourceLine>();
        line->text = std::move(t);
        line->index = index++;
        file->lines.push_back(std::move(line));
    }
    return file;
}

// ---- decoding ----

static const CODEINFO* FindCodeInfo(uint16_t word) {
    for (const CODEINFO& e : InstructionTable())
        if ((word & e.mask) == e.code) return &e;
    return nullptr;
}

std::string CDasm::RegisterName(uint32_t address) const {
    if (!chip_) return {};
    for (const chipinfo::ChipRegister& r : chip_->m_listRegisters)
        if (r.address == address) return r.name;
    return {};
}

bool CDasm::Indexable(uint32_t t) const {
    if (t >= 17 && t <= 27) return true;
    if ((t >= 32 && t <= 240) || (t >= 256 && t <= 32767)) {
        if (!debug_) return false;
        const debugger::Type* type = debug_->Types().Find(static_cast<uint16_t>(t));
        if (!type) return false;
        switch (type->kind) {
        case 1: case 4: case 6: case 7: case 8: return true;
        case 0: case 5: case 21: return type->base >= 17 && type->base <= 27;
        default: return false;
        }
    }
    return false;
}

std::string CDasm::GetMemoryOperandText(uint32_t a) const {
    std::string reg = RegisterName(a);
    if (!reg.empty()) return reg;
    auto it = variables_.find(static_cast<int32_t>(a));
    if (it != variables_.end()) return it->second.symbol->name;
    it = variables_.lower_bound(static_cast<int32_t>(a));
    if (it != variables_.begin() && !variables_.empty()) {
        --it;
        if (it->first >= 0) {
            const debugger::DBGINFO_SYM* s = it->second.symbol;
            if (Indexable(s->type)) return plat::StrPrintf("%s[%d]", s->name.c_str(), int(a - it->first));
        }
    }
    return Hex("[0%XH]", a);
}

std::string CDasm::GetBitOperandText(uint32_t a, uint32_t bit) const {
    std::string reg = RegisterName(a);
    if (reg.empty()) return plat::StrPrintf("[0%XH].%d", a, int(bit));
    const char* name = chip_->FindFieldByName(reg, static_cast<int>(bit));
    if (name && *name) return name;
    return plat::StrPrintf("%s.%d", reg.c_str(), int(bit));
}

std::string CDasm::DecodeWord(uint16_t w, const CODEINFO** entry) const {
    const CODEINFO* e = FindCodeInfo(w);
    if (entry) *entry = e;
    if (!e) return Hex("dc\t0%04XH", w);
    switch (e->type) {
    case 0: return e->format;
    case 1: return Fill(*e, GetMemoryOperandText(DataAddress(w)));
    case 2: return Fill(*e, Hex("%X", w & 0xFFu));
    case 3: return Fill(*e, Hex("%X", ProgramAddress(w)));
    case 4: return Fill(*e, GetBitOperandText(DataAddress(w), BitNumber(w)));
    default: return {};
    }
}

std::string CDasm::DecodeDoubleWord(uint16_t first, uint16_t second, const CODEINFO** entry) const {
    const CODEINFO* e = FindCodeInfo(first);
    if (entry) *entry = e;
    if (!e) return Hex("dc\t0%08XH", uint32_t(second) << 16 | first);
    uint32_t address = DataAddress(first) | uint32_t(second & 0xFF) << 8;
    if (e->type == 5) return Fill(*e, GetMemoryOperandText(address));
    if (e->type == 6) return Fill(*e, GetBitOperandText(address, BitNumber(first)));
    return "???";
}

// ---- the passes ----

void CDasm::Clear() {
    words_ = nullptr;
    count_ = 0;
    lines_.clear();
    lineMap_.clear();
    labels_.clear();
    sourceFiles_.clear();
    variables_.clear();
}

void CDasm::AddLine(AsmLine line) {
    int32_t address = line.address;
    lines_.push_back(std::move(line));
    if (address != -1) lineMap_[address] = std::prev(lines_.end());
}

int CDasm::Disassemble(const uint16_t* words, int32_t count) {
    Clear();
    chipName_ = chip_ ? chip_->m_sMcuName : std::string();
    LoadFormatFile(chipName_);
    words_ = words;
    count_ = words ? count : 0;
    if (!words) return 0;
    CollectDataSymbols();

    nop_ = AsmLine{};
    nop_.text = DecodeWord(0, &nop_.entry);

    AsmLine include;
    include.text = "include " + chipName_ + ".inc";
    lines_.push_back(std::move(include));

    const std::vector<uint32_t> noRanges;
    const std::vector<uint32_t>& excluded = debug_ ? debug_->ProtectedRanges() : noRanges;
    auto isExcluded = [&](int32_t j) {
        for (uint32_t r : excluded)
            if (j >= int32_t(r & 0xFFFF) && j <= int32_t(r >> 16)) return true;
        return false;
    };

    int32_t run = 0;
    for (int32_t j = 0; j < count_;) {
        AsmLine line;
        line.word = words_[j];
        line.address = j;
        int step = 1;
        if (isExcluded(j)) {
            line.text = "\t----";
            line.excluded = 1;
        } else if (IsDoubleWordStart(line.word) && j + 1 < count_ && !(line.word == 0xFFFF && !FindCodeInfo(line.word))) {
            // An erased word (FFFFH) that no instruction claims stands alone: paired, it would take
            // the first word of the code after an empty area (a bank's first instruction).
            line.text = DecodeDoubleWord(line.word, words_[j + 1], &line.entry);
            step = 2;
        } else {
            line.text = DecodeWord(line.word, &line.entry);
        }
        if (EqualNoCase(line.text, "NOP")) {
            ++run;
            j += step;
            continue;
        }
        if (run > 10) {
            AsmLine org;
            org.text = plat::StrPrintf("org\t0%xh", unsigned(j));
            org.address = j - 1;
            AddLine(std::move(org));
        } else {
            for (int32_t k = run; k >= 1; --k) {
                AsmLine nop = nop_;
                nop.address = j - k;
                AddLine(std::move(nop));
            }
        }
        run = 0;
        AddLine(std::move(line));
        j += step;
    }
    CollectCodeSymbols();
    LabelPass();
    AttachSources();
    return 1;
}

void CDasm::CollectDataSymbols() {
    if (!debug_) return;
    for (const debugger::DBGINFO_SYM& s : debug_->Symbols()) {
        if (s.scopeKind != 0 || s.type == 0 || s.type == 1) continue;
        LocalInfo v;
        v.symbol = &s;
        v.address = s.address;
        if (s.type != 4) {
            v.comment = &s.name;
            switch (static_cast<int32_t>(s.type)) {
            case 5: case 9: case 10: case 11: case 12: v.size = 2; break;
            case 6: case 13: case 14: case 15: case 16: case 28: case 29: v.size = 4; break;
            default: v.size = 1;
            }
        }
        variables_[v.address] = v;
    }
}

void CDasm::CollectCodeSymbols() {
    if (!debug_) return;
    for (const debugger::DBGINFO_SYM& s : debug_->Symbols()) {
        if (s.scopeKind != 1 || s.type != 1) continue;
        auto at = lineMap_.find(s.address);
        if (at == lineMap_.end()) continue;
        AsmLine label;
        if (!s.name.empty() && s.name[0] == '@') {
            label.text = s.name + " .SECTION 'CODE'";
            lines_.insert(at->second, std::move(label));
        } else {
            label.text = s.name + ":";
            lines_.insert(at->second, std::move(label));
            labels_[s.address] = LabelInfo{&s, at->second};
        }
    }
}

void CDasm::LabelPass() {
    for (LinePos it = lines_.begin(); it != lines_.end(); ++it) {
        const CODEINFO* e = it->entry;
        if (!e || it->excluded || (e->code != 0x2800 && e->code != 0x2000)) continue;
        int32_t target = static_cast<int32_t>(ProgramAddress(it->word));
        std::string name;
        if (e->code == 0x2800 && target == it->address) {
            name = "$";
        } else if (auto l = labels_.find(target); l != labels_.end()) {
            name = l->second.symbol ? l->second.symbol->name : plat::StrPrintf("L%04X", unsigned(target));
        } else if (auto p = lineMap_.find(target); p != lineMap_.end()) {
            AsmLine label;
            label.text = plat::StrPrintf("L%04X:", unsigned(target));
            lines_.insert(p->second, std::move(label));
            labels_[target] = LabelInfo{nullptr, p->second};
            name = plat::StrPrintf("L%04X", unsigned(target));
        } else {
            LinePos below = lines_.end();
            for (int32_t a = target - 1; a >= 0; --a)
                if (auto b = lineMap_.find(a); b != lineMap_.end()) {
                    below = b->second;
                    break;
                }
            if (below == lines_.end()) continue;
            LinePos after = std::next(below);
            AsmLine org;
            org.text = plat::StrPrintf("org\t0%xh", unsigned(target));
            lines_.insert(after, std::move(org));
            AsmLine label;
            label.text = plat::StrPrintf("L%04X:", unsigned(target));
            lines_.insert(after, std::move(label));
            AsmLine nop = nop_;
            nop.address = target;
            LinePos copy = lines_.insert(after, std::move(nop));
            labels_[target] = LabelInfo{nullptr, copy};
            lineMap_[target] = copy;
            name = plat::StrPrintf("L%04X", unsigned(target));
        }
        CODEINFO named = *e;
        if (named.conversion != std::string::npos && named.format.compare(named.conversion, 3, "%XH") == 0)
            named.format.erase(named.conversion + 2, 1);  // "%XH" becomes "%s"
        it->text = Fill(named, name);
    }
}

void CDasm::AttachSources() {
    if (!debug_) return;
    const std::vector<std::string>& names = debug_->FileNames();
    sourceFiles_.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) sourceFiles_[i] = ReadSourceFile(names[i]);
    for (const debugger::DBGINFO_LINE& rec : debug_->Lines()) {
        auto at = lineMap_.find(rec.address);
        if (at == lineMap_.end()) continue;
        AsmLine& line = *at->second;
        line.debugLine = &rec;
        if (rec.file >= sourceFiles_.size()) continue;
        SourceCodes* file = sourceFiles_[rec.file].get();
        // A line beyond the file as it reads now (edited after the build) attaches no source.
        if (!file || file->path.empty() || rec.line >= file->lines.size()) continue;
        line.sourceFile = file;
        line.sourceLine = file->lines[rec.line].get();
        line.sourcePath = &file->path;
        line.sourceText = line.sourceLine->text.empty() ? nullptr : &line.sourceLine->text;
    }
}

} // namespace disview
