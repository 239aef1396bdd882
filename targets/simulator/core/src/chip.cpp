// Reading a chip: the chip format file gives the memory, the instruction forms and the register
// list, the chip description of the configuration file the stack depth and clocks.
#include "simcore/chip.h"

#include <cctype>
#include <set>

#include "records/cfgcodec.h"
#include "chipformat/chipformat.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "chipinfo/chipinfo.h"

namespace simcore {
namespace {

// The operand text of a form by kind, from its pattern items.
bool FormShape(const chipformat::Form& f, const chipformat::ChipFormat& fmt, InstructionForm& out) {
    // The items are joined in pattern order into the shape string that FindSemantics later
    // matches: the word A, a comma and a data operand give "A,m".
    for (const chipformat::PatternItem& it : fmt.ItemsOf(f)) {
        switch (it.kind) {
        case chipformat::PatternItem::Word:
            out.shape += plat::ToUpperAscii(it.text);
            break;
        case chipformat::PatternItem::Operand: {
            const chipformat::Operand& d = *fmt.operands[it.value];
            OperandSpec spec;
            switch (d.cls) {
            case 1: spec.cls = OperandClass::Address; out.shape += "a"; break;
            case 3: spec.cls = OperandClass::Immediate; out.shape += "x"; break;
            case 5: spec.cls = OperandClass::Bit; out.shape += "m.b"; break;
            case 7: spec.cls = OperandClass::Data; out.shape += "m"; break;
            // A class without a case here fails the form, and ParseChip then refuses the whole
            // chip.
            default: return false;
            }
            for (const chipformat::BitField& b : d.fields) {
                // The decoder indexes the instruction's words with this number, so a field must
                // not point past the last word of its form.
                if (b.index >= f.words) return false;
                // Core::DecodeWords shifts the word right by dest, applies the mask and shifts
                // left by source. With dest 8, mask 7 and source 0, bits 8-10 of the word become
                // bits 0-2 of the operand.
                spec.fields.push_back({static_cast<uint8_t>(b.index), static_cast<uint8_t>(b.source),
                                       static_cast<uint8_t>(b.dest), static_cast<uint16_t>(b.mask)});
            }
            out.operands.push_back(std::move(spec));
            break;
        }
        case chipformat::PatternItem::Number:
            out.shape += std::to_string(it.value);
            break;
        case chipformat::PatternItem::Mark:
            if (it.text == "," || it.text == ".") out.shape += it.text;
            else return false;
        }
    }
    return true;
}

} // namespace

const SpecialRegister* ChipModel::Register(std::string_view n) const {
    // The first match wins, ignoring case. The pointer goes into the registers vector and holds
    // only while that vector is unchanged.
    for (const SpecialRegister& r : registers)
        if (plat::IEquals(r.name, n)) return &r;
    return nullptr;
}

int32_t ChipModel::Address(std::string_view n) const {
    const SpecialRegister* r = Register(n);
    // Address 0 is a valid result, so an absent register is reported as -1; Core tests for a
    // negative value.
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

    std::optional<chipformat::ChipFormat> fmt = chipformat::ReadChipFormat(fmtText);
    if (!fmt) return fail("the chip format file of " + chip.name + " cannot be read");
    // A fixed word of a form is a register or the mnemonic of a form above it.
    std::set<std::string> known;
    for (const chipformat::Register& r : fmt->registers) known.insert(plat::ToUpperAscii(r.name));
    for (const chipformat::Form& f : fmt->forms) {
        for (const chipformat::PatternItem& it : fmt->ItemsOf(f))
            if (it.kind == chipformat::PatternItem::Word && !known.count(plat::ToUpperAscii(it.text)))
                return fail("the chip format file of " + chip.name + " cannot be read");
        // Added only after the form's own words are checked, so a mnemonic does not vouch for
        // itself on its first appearance.
        known.insert(plat::ToUpperAscii(f.mnemonic));
    }
    const chipformat::Machine& m = fmt->machine;
    // romEnd is inclusive and must fit 16 bits. The check for an empty ram list also protects the
    // read of ram[0] below.
    if (m.codeUnit != 1 || m.romStart != 0 || m.romEnd >= 0x10000 || m.ram.empty())
        return fail("the chip format file of " + chip.name + " describes no word-addressed program memory");
    chip.romWords = m.romEnd + 1;
    // Rounds up to whole banks of 8192 words: 8192 words give 1 bank, 8193 give 2.
    chip.romBanks = (chip.romWords + 8191) / 8192;
    // Offsets below this one are registers in each bank: a first range at 0x80 leaves 0x00-0x7F to
    // them.
    chip.firstGeneral = m.ram[0].start & 0xFF;
    for (const chipformat::RamRange& r : m.ram) {
        if (r.end < r.start) return fail("a data range of " + chip.name + " ends before it starts");
        chip.ram.push_back({r.start, r.end, (r.attr & 0x80) != 0});
        // Counts up to the highest bank in use, gaps included: an end of 0x1FF gives 2 banks.
        chip.dataBanks = std::max<uint32_t>(chip.dataBanks, (r.end >> 8) + 1u);
    }
    // Any operand defined at id 5 or above makes the chip extended, which changes how Core picks
    // the program bank and the high byte for IAR1.
    for (size_t id = 5; id < fmt->operands.size(); ++id)
        if (fmt->operands[id]) chip.extended = true;

    for (const chipformat::Form& f : fmt->forms) {
        if (f.words > 2) return fail("an instruction form of " + chip.name + " is not supported");
        InstructionForm form;
        form.mnemonic = plat::ToUpperAscii(f.mnemonic);
        form.words = f.words;
        for (int w = 0; w < f.words; ++w) {
            form.templ[w] = f.templ[w];
            form.fixed[w] = f.fixedMask[w];
        }
        if (!FormShape(f, *fmt, form)) return fail("the operands of " + form.mnemonic + " cannot be read");
        // File order matters: the decoder takes the first form that matches a word and has
        // semantics.
        chip.forms.push_back(std::move(form));
    }

    std::optional<std::vector<chipformat::RegisterInfo>> list = chipformat::ReadRegisterList(fmtText);
    if (!list || list->empty()) return fail("the register list of " + chip.name + " cannot be read");
    // Core uses bits as the mask for writes to the register.
    for (const chipformat::RegisterInfo& r : *list)
        chip.registers.push_back({plat::ToUpperAscii(r.name), static_cast<uint16_t>(r.address), static_cast<uint8_t>(r.bits)});
    chip.highestVector = chipformat::ReadInterruptMax(fmtText);

    chipinfo::CChipInfo info;
    // The status is a set of flags: only a missing stack or ROM, or the bad-file value, refuses
    // the chip.
    int32_t st = info.LoadCfgText(chip.name, cfgPlainText);
    if (st & (chipinfo::CFGLOAD_NO_STACK | chipinfo::CFGLOAD_NO_ROM) || st == chipinfo::CFGLOAD_BAD_FILE ||
        info.m_wStackDepth == 0)
        return fail("the configuration file of " + chip.name + " gives no stack or program memory");
    chip.stackDepth = info.m_wStackDepth;
    // A zero leaves the model's default in place.
    if (info.m_byCpuSysClk) chip.clocksPerCycle = info.m_byCpuSysClk;
    // An entry whose low 16 bits are all ones is skipped. 0x02001234 is stored as 0x12, 0x34,
    // 0x02; bits 16-23 are dropped.
    for (uint32_t ev : info.m_nEvChipId)
        if ((ev & 0xFFFF) != 0xFFFF)
            chip.evChips.push_back({static_cast<uint8_t>((ev >> 8) & 0xFF), static_cast<uint8_t>(ev & 0xFF),
                                    static_cast<uint8_t>((ev >> 24) & 0xFF)});
    return chip;
}

std::optional<ChipModel> LoadChip(std::string_view name, const std::string& fallbackDir, std::string* error) {
    // The name becomes part of two file names below, so it is checked before any lookup.
    if (!chipinfo::IsPlainChipName(name)) {
        if (error) *error = "'" + std::string(name) + "' is not a chip name";
        return std::nullopt;
    }
    auto find = [&](const std::string& file) -> std::optional<std::string> {
        // Each file is looked up on its own, so one may come from the fallback directory and the
        // other not.
        if (auto p = chipinfo::FindChipFile(file)) return p;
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
    // ParseChip expects the configuration already decoded; the tests before the decoding keep an
    // unread file from being dereferenced.
    if (!fmt || !cfg || chipdata::DecodeCfgBytes(*cfg, &plain) != chipdata::CFG_OK) {
        if (error) *error = "the chip files of " + chipName + " cannot be read";
        return std::nullopt;
    }
    return ParseChip(chipName, *fmt, plain, error);
}

} // namespace simcore
