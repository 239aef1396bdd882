#include "mnemox/chipfmt.h"

#include "chipformat/chipformat.h"

namespace mnemox {

namespace {

// The token kind that a mark of an instruction form stands for in a statement (t: room to scan in).
uint8_t MarkKind(std::string_view text, TokenList& t) {
    t.clear();
    ScanLine(text, t, nullptr);
    return t[0].kind;
}

// Enters the file's registers and forms into the name store and the tables, in file order: a
// name must not stand for something else already, and a fixed word of a form must be known.
ChipLoadResult Take(const chipformat::ChipFormat& file, NameStore& names, ChipFormat& out) {
    const chipformat::Machine& fm = file.machine;
    MachineDesc& m = out.machine;
    m.codeUnit = fm.codeUnit;
    m.romStart = fm.romStart;
    m.romEnd = fm.romEnd;
    m.romBanks = (fm.romEnd + 8191) / 8192;
    m.wordMask = fm.wordMask;
    m.rom4 = fm.rom4;
    m.version = fm.version;
    m.date = fm.date;
    m.ram.clear();
    for (const chipformat::RamRange& r : fm.ram) {
        m.ram.push_back({r.start, r.end, r.attr});
        uint32_t banks = static_cast<uint32_t>(r.end >> 8) + 1;
        if (banks > m.ramBanks) m.ramBanks = banks;
    }

    for (const chipformat::Register& r : file.registers) {
        NameEntry* e = names.Find(r.name, true, true);
        if (!e || (e->kind != kNameRegister && e->kind != kNameUndefined)) return ChipLoadResult::Bad;
        e->kind = kNameRegister;
        e->number = r.address;
    }

    for (size_t id = 0; id < kOperandSlots; ++id) {
        if (!file.operands[id]) continue;
        const chipformat::Operand& o = *file.operands[id];
        OperandDesc d;
        d.cls = o.cls;
        d.min = o.min;
        d.max = o.max;
        // A value operand's range is checked on its low 16 bits.
        if (d.cls == 1 || d.cls == 3) d.checkMask = 0xFFFF;
        for (const chipformat::BitField& b : o.fields) {
            BitField f{b.index, b.source, b.dest, b.mask};
            f.sourceMask = f.mask << f.source;
            f.left = static_cast<uint8_t>(f.dest >= f.source ? f.dest - f.source : 0);
            f.right = static_cast<uint8_t>(f.dest >= f.source ? 0 : f.source - f.dest);
            d.fields.push_back(f);
        }
        out.operands[id] = std::move(d);
    }

    TokenList scanned;
    for (const chipformat::Form& ff : file.forms) {
        Form f;
        f.words = ff.words;
        f.templ = ff.templ;
        f.fixedMask = ff.fixedMask;
        f.items.reserve(ff.itemCount);
        NameEntry* mn = names.Find(ff.mnemonic, true, true);
        if (!mn) return ChipLoadResult::Bad;
        for (const chipformat::PatternItem& fi : file.ItemsOf(ff)) {
            PatternItem item;
            switch (fi.kind) {
            case chipformat::PatternItem::Word: {
                NameEntry* e = names.Find(fi.text, false, true);
                if (!e || e->kind == kNameUndefined) return ChipLoadResult::Bad;
                item.kind = kItemWord;
                item.entry = e;
                break;
            }
            case chipformat::PatternItem::Number:
                item.kind = kItemNumber;
                item.value = fi.value;
                break;
            case chipformat::PatternItem::Operand:
                item.kind = kItemOperand;
                item.value = fi.value;
                break;
            case chipformat::PatternItem::Mark:
                item.kind = MarkKind(fi.text, scanned);
                break;
            }
            f.items.push_back(item);
        }
        // An operand ends at the token kind of the item after it (the end of the line after the
        // last); an operand item (42) never stands as a token, so nothing ends there.
        for (size_t k = 0; k < f.items.size(); ++k) {
            PatternItem& it = f.items[k];
            if (it.kind != kItemOperand) continue;
            uint32_t cls = out.operands[it.value]->cls;
            it.cls = static_cast<uint8_t>(cls <= 7 ? cls : 0);
            it.term = k + 1 < f.items.size() ? f.items[k + 1].kind : static_cast<uint8_t>(kTokEol);
        }
        if (mn->kind != kNameMnemonic) {
            mn->kind = kNameMnemonic;
            mn->forms = nullptr;
            mn->def = nullptr;
            mn->macro = nullptr;
        }
        Form& stored = out.forms.emplace_back(std::move(f));
        stored.next = mn->forms;
        stored.mnemonic = mn;
        mn->forms = &stored;
    }
    out.callMnemonic = names.Find("call", false, true);
    if (out.callMnemonic && out.callMnemonic->kind != kNameMnemonic) out.callMnemonic = nullptr;
    out.loaded = true;
    return ChipLoadResult::Ok;
}

} // namespace

ChipLoadResult LoadChipFormat(std::string_view text, NameStore& names, ChipFormat& out) {
    std::optional<chipformat::ChipFormat> file = chipformat::ReadChipFormat(text);
    if (!file) return ChipLoadResult::Bad;
    return Take(*file, names, out);
}

} // namespace mnemox
