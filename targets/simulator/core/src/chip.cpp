// Reading a chip: the assembler's reader of the chip format file gives the memory and the
// instruction forms, the IDE's chip description gives stack depth and clocks; the register list
// (%register_info) the assemblers skip is read here.
#include "simcore/chip.h"

#include <cctype>

#include "chipdata/cfgcodec.h"
#include "mnemox/arena.h"
#include "mnemox/chipfmt.h"
#include "mnemox/names.h"
#include "platform/fs.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "project/chipinfo.h"

namespace simcore {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A number of the format file: hexadecimal with a trailing H, else decimal.
std::optional<uint32_t> FmtNumber(std::string_view s) {
    s = Trim(s);
    if (s.empty()) return std::nullopt;
    int base = 10;
    if (s.back() == 'H' || s.back() == 'h') {
        base = 16;
        s.remove_suffix(1);
    }
    plat::U32Result r = plat::StrToU32(s, base);
    if (r.end != s.size()) return std::nullopt;
    return r.value;
}

// "%register_info" lines: name, address, implemented bits (blank separated).
bool ReadRegisterInfo(const std::vector<std::string_view>& lines, ChipModel& chip) {
    bool in = false;
    for (std::string_view raw : lines) {
        std::string_view l = raw.substr(0, raw.find(';'));
        l = Trim(l);
        if (l.empty()) continue;
        if (l[0] == '%') {
            if (in) break;
            in = plat::IStartsWith(l, "%register_info");
            continue;
        }
        if (!in) continue;
        std::vector<std::string_view> words;
        size_t p = 0;
        while (p < l.size()) {
            while (p < l.size() && (l[p] == ' ' || l[p] == '\t')) ++p;
            size_t b = p;
            while (p < l.size() && l[p] != ' ' && l[p] != '\t') ++p;
            if (p > b) words.push_back(l.substr(b, p - b));
        }
        if (words.size() != 3) return false;
        auto addr = FmtNumber(words[1]);
        auto bits = FmtNumber(words[2]);
        if (!addr || !bits || *addr > 0xFF || *bits > 0xFF) return false;
        std::string name(words[0]);
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        chip.registers.push_back({name, static_cast<uint16_t>(*addr), static_cast<uint8_t>(*bits)});
    }
    return !chip.registers.empty();
}

uint32_t HighestVector(const std::vector<std::string_view>& lines) {
    for (std::string_view l : lines) {
        l = Trim(l);
        if (!plat::IStartsWith(l, "%interrupt")) continue;
        size_t m = l.find("max");
        if (m == std::string_view::npos) return 0;
        auto v = FmtNumber(l.substr(m + 3));
        return v ? *v : 0;
    }
    return 0;
}

// The operand text of a form by kind, from the reader's pattern items.
bool FormShape(const mnemox::Form& f, const mnemox::ChipFormat& fmt, InstructionForm& out) {
    for (const mnemox::PatternItem& it : f.items) {
        switch (it.kind) {
        case mnemox::kItemWord:
            out.shape += std::string(it.entry->name);
            break;
        case mnemox::kItemOperand: {
            const mnemox::OperandDesc& d = *fmt.operands[it.value];
            OperandSpec spec;
            switch (d.cls) {
            case 1: spec.cls = OperandClass::Address; out.shape += "a"; break;
            case 3: spec.cls = OperandClass::Immediate; out.shape += "x"; break;
            case 5: spec.cls = OperandClass::Bit; out.shape += "m.b"; break;
            case 7: spec.cls = OperandClass::Data; out.shape += "m"; break;
            default: return false;
            }
            for (const mnemox::BitField& b : d.fields) {
                if (b.index >= f.words) return false;
                spec.fields.push_back({static_cast<uint8_t>(b.index), static_cast<uint8_t>(b.source),
                                       static_cast<uint8_t>(b.dest), static_cast<uint16_t>(b.mask)});
            }
            out.operands.push_back(std::move(spec));
            break;
        }
        case mnemox::kItemNumber:
            out.shape += std::to_string(it.value);
            break;
        default:
            if (it.kind == mnemox::kTokComma) out.shape += ",";
            else if (it.kind == mnemox::kTokDot) out.shape += ".";
            else return false;
        }
    }
    return true;
}

} // namespace

const SpecialRegister* ChipModel::Register(std::string_view n) const {
    for (const SpecialRegister& r : registers)
        if (plat::IEquals(r.name, n)) return &r;
    return nullptr;
}

int32_t ChipModel::Address(std::string_view n) const {
    const SpecialRegister* r = Register(n);
    return r ? r->address : -1;
}

std::optional<ChipModel> ParseChip(std::string_view name, std::string_view fmtText, std::string_view cfgPlainText,
                                   std::string* error) {
    ChipModel chip;
    chip.name = std::string(name);
    auto fail = [&](std::string why) -> std::optional<ChipModel> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };

    mnemox::StorageArena arena;
    mnemox::NameStore names(arena);
    mnemox::ChipFormat fmt;
    std::string text(fmtText);
    text += "\n";
    if (mnemox::LoadChipFormat(text, names, fmt) != mnemox::ChipLoadResult::Ok)
        return fail("the chip format file of " + chip.name + " cannot be read");
    const mnemox::MachineDesc& m = fmt.machine;
    if (m.codeUnit != 1 || m.romStart != 0 || m.romEnd >= 0x10000 || m.ram.empty())
        return fail("the chip format file of " + chip.name + " describes no word-addressed program memory");
    chip.romWords = m.romEnd + 1;
    chip.romBanks = (chip.romWords + 8191) / 8192;
    chip.firstGeneral = m.ram[0].start & 0xFF;
    for (const mnemox::RamRange& r : m.ram) {
        if (r.end < r.start) return fail("a data range of " + chip.name + " ends before it starts");
        chip.ram.push_back({r.start, r.end, (r.attr & 0x80) != 0});
        chip.dataBanks = std::max<uint32_t>(chip.dataBanks, (r.end >> 8) + 1u);
    }
    for (size_t id = 5; id < fmt.operands.size(); ++id)
        if (fmt.operands[id]) chip.extended = true;

    // The reader keeps each mnemonic's forms last line first; the file order is that of the store.
    for (const mnemox::Form& f : fmt.forms) {
        if (!f.mnemonic || f.words > 2) return fail("an instruction form of " + chip.name + " is not supported");
        InstructionForm form;
        form.mnemonic = std::string(f.mnemonic->name);
        for (char& c : form.mnemonic) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        form.words = f.words;
        for (int w = 0; w < f.words; ++w) {
            form.templ[w] = f.templ[w];
            form.fixed[w] = f.fixedMask[w];
        }
        if (!FormShape(f, fmt, form)) return fail("the operands of " + form.mnemonic + " cannot be read");
        chip.forms.push_back(std::move(form));
    }

    std::vector<std::string_view> lines = plat::SplitTextLines(fmtText);
    if (!ReadRegisterInfo(lines, chip))
        return fail("the register list of " + chip.name + " cannot be read");
    chip.highestVector = HighestVector(lines);

    project::CChipInfo info;
    int32_t st = info.LoadCfgText(chip.name, cfgPlainText);
    if (st & (project::CFGLOAD_NO_STACK | project::CFGLOAD_NO_ROM) || st == project::CFGLOAD_BAD_FILE ||
        info.m_wStackDepth == 0)
        return fail("the configuration file of " + chip.name + " gives no stack or program memory");
    chip.stackDepth = info.m_wStackDepth;
    if (info.m_byCpuSysClk) chip.clocksPerCycle = info.m_byCpuSysClk;
    return chip;
}

std::optional<ChipModel> LoadChip(std::string_view name, const std::string& fallbackDir, std::string* error) {
    if (!project::IsPlainChipName(name)) {
        if (error) *error = "'" + std::string(name) + "' is not a chip name";
        return std::nullopt;
    }
    auto find = [&](const std::string& file) -> std::optional<std::string> {
        if (auto p = project::FindChipFile(file)) return p;
        if (!fallbackDir.empty()) return plat::FindNoCase(fallbackDir, file);
        return std::nullopt;
    };
    std::string chipName(name);
    auto fmtPath = find(chipName + ".fmt");
    auto cfgPath = find(chipName + ".cfg");
    if (!fmtPath || !cfgPath) {
        if (error) *error = "the chip files of " + chipName + " are not found";
        return std::nullopt;
    }
    auto fmt = plat::ReadFileBytes(*fmtPath);
    auto cfg = plat::ReadFileBytes(*cfgPath);
    std::string plain;
    if (!fmt || !cfg || chipdata::DecodeCfgBytes(*cfg, &plain) != chipdata::CFG_OK) {
        if (error) *error = "the chip files of " + chipName + " cannot be read";
        return std::nullopt;
    }
    return ParseChip(chipName, *fmt, plain, error);
}

} // namespace simcore
