// Fix-ups and module finishing.
#include "fixups.h"

#include <unistd.h>

#include <map>

#include "combine.h"
#include "constdata.h"
#include "libsearch.h"
#include "lookups.h"
#include "messages.h"
#include "objread.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "steps.h"
#include "targets.h"
#include "taskfile.h"

namespace binder {
namespace {

bool IsData(const LinkState& ls, const Section& s) { return ls.isClass(s, ls.classData); }
bool IsCode(const LinkState& ls, const Section& s) { return ls.isClass(s, ls.classCode); }
bool IsCrom(const LinkState& ls, const Section& s) { return ls.isClass(s, ls.classCrom); }
// An unassigned bank counts as 0, and bit 15 is masked off, so the result is a plain bank number
// from 0 to 0x7FFF.
uint32_t BankOf(const Section& s) { return s.bank == kBankUnassigned ? 0u : (s.bank & 0x7FFFu); }

// The CROM address of a section in table-read mode: in a C link the pointer value the generated
// read routine takes, else its word address.
uint32_t CromAddress(const LinkState& ls, const Section& s) {
    if (ls.cLink()) return ConstPointer(ls, s);
    return s.start / ls.BytesPerWordOr1() + BankOf(s) * 8192;
}

// Picks one nibble or byte of the value. For 0x12345 the kinds 1 to 6 give 5, 4, 0x01, 0x45, 0x34
// and 0x23; kind 0 and unlisted kinds pass the value whole. FixupValue answers kind 7 before it
// gets here.
uint32_t Extract(uint8_t kind, uint32_t v) {
    switch (kind) {
    case 1: return v & 0x0F;
    case 2: return (v >> 4) & 0x0F;
    case 3: return (v >> 16) & 0xFF;
    case 4: return v & 0xFF;
    case 5: return (v >> 4) & 0xFF;
    case 6: return (v >> 8) & 0xFF;
    default: return v;
    }
}

// `word` is a word address while the machine's ROM limits are in bytes, hence the division. Both
// limits are inclusive; allowAbove lifts the upper one only.
void CheckCodeRange(LinkState& ls, uint32_t word, bool allowAbove) {
    uint32_t bpw = ls.BytesPerWordOr1();
    if (word < ls.machine.romStart / bpw || (!allowAbove && word > ls.machine.romEnd / bpw)) Fatal(ls, 1025);
}

} // namespace

uint32_t BankValue(LinkState& ls, const FixupMethod& method, const Section& target) {
    if (method.methodClass != 3) Fatal(ls, 1060);
    if (IsData(ls, target) || (ls.flags2 & kFlag2ExtendedOperands)) return BankOf(target);
    // Without extended operands the bank of a target outside data is moved up five bits: bank 3
    // gives 0x60, where a data target gives 3.
    return BankOf(target) << 5;
}

uint32_t FixupValue(LinkState& ls, Fixup& f, const FixupMethod& method) {
    // Set before any return, so that a fix-up without a target counts as done too. The loops over
    // the pieces test this flag to avoid a second application.
    f.applied = true;
    uint32_t bpw = ls.BytesPerWordOr1();
    const Section* s = f.target;
    uint32_t v = 0;
    if (!s) return 0;
    if (f.extraction == 7) return BankValue(ls, method, *s);
    uint32_t start = s->start, bank = BankOf(*s);
    bool crom = IsCrom(ls, *s), data = IsData(ls, *s);
    if (f.targetKind == 0 || f.targetKind == 8) {
        // A CROM section of combination 4 skips this case and gets a plain word address below:
        // start 0x200 in bank 1 with two bytes per word gives 0x100 + 0x2000 = 0x2100. A data
        // section at 0x20 in bank 1 gives 0x120.
        if (crom && s->combination() != 4)
            v = ls.tableReadMode() ? CromAddress(ls, *s) : 0x8000 + ReturnTableIndex(ls, *s);
        else if (IsCode(ls, *s) || crom)
            v = start / bpw + bank * 8192;
        else
            v = start + bank * 256;
        // Methods of class 5 count in bits, so the address is scaled before the displacement,
        // itself in bits, is added: 0x120 becomes 0x900. The range check below divides by 8 again.
        if (method.methodClass == 5) v *= 8;
        v += f.displacement;
        if (!crom && !data) CheckCodeRange(ls, (method.methodClass == 5 ? v / 8 : v) & 0xFFFF, false);
    } else if (f.targetKind == 1 || f.targetKind == 9) {
        const External* e = f.external;
        const Public* p = e ? e->target : nullptr;
        // An external that is missing or has no public yields a zero field without a range check;
        // the fix-up still counts as applied.
        if (!p) return Extract(f.extraction, 0);
        bool bit = p->type == 2;
        if (data) {
            // A public of type 2 holds a bit position, others a byte offset. With start 0x20 in
            // bank 0, bit public 11 gives 267 for a class 5 method and byte 0x21 for the others.
            if (method.methodClass == 5)
                v = (bank * 256 + start) * 8 + (bit ? p->value : p->value * 8);
            else
                v = bank * 256 + start + (bit ? p->value / 8 : p->value);
            v += f.displacement;
        } else if (crom && e->type != 30 && e->name != "_CROMstart") {
            v = p->value + (ls.tableReadMode() ? CromAddress(ls, *s) : 0x8000 + ReturnTableIndex(ls, *s)) + f.displacement;
        } else {
            // A CROM section comes here as well when the external has type 30 or is _CROMstart: it
            // then gets its word address in place of the table-read address or return-table value.
            v = start / bpw + p->value + f.displacement + bank * 8192;
        }
        // Data addresses are not program words: only a code target is held to the ROM.
        if (!data) CheckCodeRange(ls, v, crom);
    } else {
        return Extract(f.extraction, 0);
    }
    return Extract(f.extraction, v);
}

uint16_t FieldBits(const FixupBitField& field, uint32_t v) {
    // The positions are cut to 0..31 so that no shift reaches the width of the value. Mask 0x0F
    // from source 4 to destination 0 picks 0xA0 out of 0x1A5 and gives 0xA.
    uint32_t source = field.source & 31, dest = field.dest & 31;
    uint32_t picked = (static_cast<uint32_t>(field.mask) << source) & v;
    uint32_t bits = source >= dest ? picked >> (source - dest) : picked << (dest - source);
    return static_cast<uint16_t>(bits & 0xFFFF);
}

// The bits are ORed in, so the field must still be clear in the piece: applying a fix-up again
// after its target has moved would mix two addresses. Every method record with the fix-up's id
// contributes its fields.
void ApplyFixup(LinkState& ls, const Module& module, DataPiece& piece, Fixup& f) {
    uint32_t bpw = ls.BytesPerWordOr1();
    bool any = false;
    // A direct data operand of a core without extended operands holds an offset of RAM bank 0: a
    // variable the placement put in another bank is out of its reach, whichever assembler or
    // compiler wrote the word (other banks are reached through indirect addressing; on the
    // extended cores the linker gives such a word its second word).
    if (!(ls.flags2 & kFlag2ExtendedOperands) && f.target && (f.method == 1 || f.method == 4) && IsData(ls, *f.target) &&
        f.target->bank != kBankUnassigned && BankOf(*f.target) != 0)
        ReportMessage(ls, 2003, {FixupSourcePosition(f, piece, module)});
    for (const FixupMethod& method : module.fixupMethods) {
        if (method.id != f.method) continue;
        for (const FixupBitField& field : method.fields) {
            // The position counts from the section's start, the bytes from the piece's. With two
            // bytes per word, word index 1, position 0x10 and piece offset 0x10 the byte is 0x12 -
            // 0x10 = 2. The comparison comes before the subtraction because the unsigned
            // difference would wrap.
            uint32_t pos = field.wordIndex * bpw + f.position;
            if (pos < piece.offset) Fatal(ls, 1043, {LibraryNameForMessages(ls, module.input.name)});
            uint32_t v = FixupValue(ls, f, method);
            uint16_t bits = FieldBits(field, v);
            pos -= piece.offset;
            // A fix-up that names a word outside its data record is as bad as one before it.
            if (pos + 1 >= piece.bytes.size() + (bpw == 1 ? 1 : 0))
                Fatal(ls, 1043, {LibraryNameForMessages(ls, module.input.name)});
            piece.bytes[pos] = static_cast<uint8_t>(piece.bytes[pos] | (bits & 0xFF));
            // The low byte goes first. The check above lets the second byte be absent only when a
            // word is one byte long.
            if (pos + 1 < piece.bytes.size()) piece.bytes[pos + 1] = static_cast<uint8_t>(piece.bytes[pos + 1] | (bits >> 8));
            any = true;
        }
    }
    if (!any) f.applied = true;  // a method id without a method record writes nothing
}

// Turns module-local indexes and offsets into link-wide ones in place, so it may run only once per
// link: a second run would add the base addresses again and look up indexes that are already
// global.
void FinishModules(LinkState& ls) {
    uint32_t bpw = ls.BytesPerWordOr1();
    ls.nextSymbolId = 1;
    // Addresses are taken as they stand: no step of this link edits code, so an offset's code
    // address after edits is the offset itself.
    for (const auto& mp : ls.modules) {
        Module& m = *mp;
        ls.currentModule = &m;
        for (const auto& p : m.pieces) {
            if (!p->section) continue;
            if (p->section->bank == kBankUnassigned) {
                // A section without a bank of its own takes that of the leader, whose number it
                // carries in the low 15 bits.
                Section* leader = SectionByNumber(ls, static_cast<uint16_t>(p->section->number & 0x7FFF));
                if (!leader) Fatal(ls, 1033, {"read_ledata()"});
                p->section->bank = leader->bank;
            }
            // Code fix-ups are left to ApplyFixupsPass2, which deals with them before calling this
            // function.
            if (!IsCode(ls, *p->section))
                for (const auto& f : p->fixups)
                    if (!f->applied) ApplyFixup(ls, m, *p, *f);
        }
        for (const auto& g : m.lineGroups) {
            g->fileIndex = GetGlobalFileIndex(ls, m, g->fileIndex);
            const Section* s = SectionByLocalIndex(m, g->sectionIndex);
            uint32_t base = 0;
            if (s) base = IsData(ls, *s) ? BankOf(*s) * 256 + s->start : BankOf(*s) * 8192 + s->start / bpw;
            // Only the low 16 bits of the recorded offset count. Offset 5 in code at 0x200, bank
            // 1, two bytes per word, becomes 0x2000 + 0x100 + 5 = 0x2105. Without a section the
            // base is 0.
            for (LinePair& pair : g->pairs) pair.address = base + (pair.address & 0xFFFF);
        }
        for (const auto& g : m.symbolGroups) {
            uint32_t base = 0;
            const Section* s = g->hasSection ? SectionByLocalIndex(m, g->sectionIndex) : nullptr;
            if (s) {
                if (IsCrom(ls, *s))
                    base = CromAddress(ls, *s);
                else if (g->memory != 0)
                    base = BankOf(*s) * 8192 + s->start / bpw;
                else
                    base = BankOf(*s) * 256 + s->start;
            }
            if (g->fileIndex != 0) g->fileIndex = GetGlobalFileIndex(ls, m, g->fileIndex);
            for (const auto& sym : g->symbols) {
                sym->type = GetGlobalTypeIndex(ls, m, sym->type);
                // Ids run through all modules from 1, which leaves 0 to mean "no symbol" in the
                // block indexes below.
                sym->id = ls.nextSymbolId++;
                // The type is already the global one here, and type 2 values are bit positions:
                // base 0x120 and bit 3 give 0x903.
                if (s) sym->value += sym->type == 2 ? base * 8 : base;
            }
        }
        for (const auto& b : m.blocks) {
            b->startLine = GlobalLinePosition(ls, b->startLine);
            b->endLine = GlobalLinePosition(ls, b->endLine);
            // Has to follow the symbol loop, which hands out the ids read here. An entry with a
            // symbol slot takes that symbol's id, or 0 for an empty slot; entries beyond the slots
            // are looked up by index, and 0 stays 0.
            for (size_t i = 0; i < b->indexes.size(); ++i) {
                if (i < b->symbols.size())
                    b->indexes[i] = static_cast<uint16_t>(b->symbols[i] ? b->symbols[i]->id : 0);
                else if (b->indexes[i] != 0)
                    b->indexes[i] = static_cast<uint16_t>(GetGlobalSymbolIndex(ls, m, b->indexes[i]));
            }
        }
        for (const auto& list : m.bankFixups) {
            const Section* s = SectionByLocalIndex(m, list->sectionIndex);
            if (!s || !list->piece) continue;
            std::vector<uint8_t>& bytes = list->piece->bytes;
            // Three bank bits land in bits 5 to 7 of the low byte: bank 3 gives 0x60. Positions
            // count two-byte units, and those beyond the piece are skipped without a message.
            uint16_t bits = static_cast<uint16_t>((BankOf(*s) & 7) << 5);
            for (uint16_t p : list->positions) {
                size_t at = 2u * p;
                if (at < bytes.size()) bytes[at] = static_cast<uint8_t>(bytes[at] | (bits & 0xFF));
                if (at + 1 < bytes.size()) bytes[at + 1] = static_cast<uint8_t>(bytes[at + 1] | (bits >> 8));
            }
        }
    }
}

void ApplyFixupsPass2(LinkState& ls) {
    // Every fix-up still unapplied is applied once first (the const-data step does it after its
    // read routine; in a link without const data nothing else applies the code fix-ups).
    for (const auto& m : ls.modules) {
        ls.currentModule = m.get();
        for (const auto& p : m->pieces) {
            // Code fix-ups of a dead section stay unapplied, since FinishModules passes code over
            // as well; they can therefore raise no range error.
            if (p->section && IsDead(*p->section)) continue;
            for (const auto& f : p->fixups)
                if (!f->applied) ApplyFixup(ls, *m, *p, *f);
        }
    }
    FinishModules(ls);
}

void PlacePiece(LinkState& ls, DataPiece& piece) {
    if (!piece.section || piece.bytes.empty()) return;
    const Section& s = *piece.section;
    // For offset 4, two bytes per word, bank 1 and start 0x200 the image address is 4 + 16384 +
    // 512 = 16900.
    uint64_t address = static_cast<uint64_t>(piece.offset) +
                       static_cast<uint64_t>(ls.BytesPerWordOr1()) * BankOf(s) * 8192 + s.start;
    WriteImage(ls, address, piece.bytes);
}

std::optional<std::vector<uint8_t>> BuildEepromImage(LinkState& ls, uint32_t size, bool* copied) {
    *copied = false;
    if (size == 0) return std::nullopt;
    // Bytes no piece covers stay 0xFF; the two extra bytes take the sum.
    std::vector<uint8_t> image(size + 2, 0xFF);
    // Each EEPROM leader lies after the ones before it; a member at its offset in the leader.
    std::map<const Section*, uint32_t> base;
    uint32_t next = 0;
    for (const auto& m : ls.modules)
        for (const auto& s : m->sections)
            if (ls.isClass(*s, ls.classEeprom) && !s->isMember()) {
                // Only leaders advance the base, in module order, because a leader's length
                // already covers its members.
                base[s.get()] = next;
                next += s->length;
            }
    for (const auto& m : ls.modules) {
        for (const auto& p : m->pieces) {
            if (!p->section || !ls.isClass(*p->section, ls.classEeprom) || p->bytes.empty()) continue;
            Section* leader = LeaderOf(ls, p->section);
            // With a first leader of 0x10 bytes, a piece at offset 2 of a member at offset 4 in
            // the second leader lands at 0x16.
            uint64_t at = (base.count(leader) ? base[leader] : 0) + p->section->memberOffset() + p->offset;
            if (at + p->bytes.size() > size) Fatal(ls, 1069);
            std::copy(p->bytes.begin(), p->bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
            *copied = true;
        }
    }
    uint16_t sum = 0;
    // The sum includes the 0xFF filling and is kept modulo 65536, low byte first: four unused
    // bytes add up to 1020 and are stored as FC 03.
    for (uint32_t i = 0; i < size; ++i) sum = static_cast<uint16_t>(sum + image[i]);
    image[size] = static_cast<uint8_t>(sum & 0xFF);
    image[size + 1] = static_cast<uint8_t>(sum >> 8);
    return image;
}

void WriteEepromImage(LinkState& ls) {
    bool copied = false;
    auto image = BuildEepromImage(ls, ls.eepromSize, &copied);
    if (!image) return;
    const std::string& path = ls.eepromName;
    // With no EEPROM data an existing file is left as it is; if there is none, a blank image is
    // written.
    if (!copied && plat::FileExists(path)) return;
    bool exists = plat::FileExists(path);
    // An existing file without write permission ends the link before anything is written, with the
    // same message as a failed replacement; a failure on a new file is 1030.
    if (exists && ::access(path.c_str(), W_OK) != 0) Fatal(ls, 1029, {path});
    std::string bytes(image->begin(), image->end());
    if (!plat::WriteFileAtomic(path, bytes, plat::Durability::kBuildProduct)) Fatal(ls, exists ? 1029 : 1030, {path});
}

} // namespace binder
