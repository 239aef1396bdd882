// Object module reading and symbol indexes.
#include "objread.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "driver.h"
#include "libsearch.h"
#include "lookups.h"
#include "messages.h"
#include "objfile/objfile.h"
#include "records.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "steps.h"

namespace binder {
namespace {

// A repeated-data record never expands beyond what one data piece can hold.
constexpr size_t kPieceMax = 0xFFFF;
// Top-level blocks start at depth 0 and a depth above this is illegal, so at most 33 levels of
// blocks can nest. The limit bounds the recursion of RepeatBlock.
constexpr int kRepeatDepthMax = 32;

// Reads one module from the reader held in LinkState. Handlers fill m_, but several also change
// link-wide state: the machine description, the translator, the chip name, the input flags and the
// id counters. Record order matters: data needs its section already defined, fix-ups go to the
// data piece read last, and blocks look up lines already read.
class ModuleReader {
public:
    ModuleReader(LinkState& ls, Module& m, bool libraryMode, bool memberFlag)
        : ls_(ls), r_(ls.reader), m_(m), library_(libraryMode), member_(memberFlag) {}

    // Records until MODEND.
    void Run() {
        // MODEND is the only way out of the loop other than a fatal error. A handler may leave
        // body bytes unread, as happens to machine records in library mode, so the rest of the
        // body is skipped before the record is closed.
        for (;;) {
            r_.BeginRecord();
            uint8_t type = r_.ReadByte();
            r_.SetRecordType(type);
            r_.SetBodyLength(r_.ReadWord());
            bool end = Dispatch(type);
            r_.SkipBody();
            r_.EndRecord();
            if (end) return;
        }
    }

private:
    // Never returns, so Dispatch and LastPiece need no result after calling it.
    [[noreturn]] void Illegal() { Fatal(ls_, 1009, {r_.fileName(), r_.recordType()}); }

    std::string Chars(size_t n) {
        std::string s;
        s.reserve(n);
        for (size_t i = 0; i < n; ++i) s += static_cast<char>(r_.ReadByte());
        return s;
    }
    // The length is a single byte, so a name has at most 255 characters; length 0 gives an empty
    // string.
    std::string Name() { return Chars(r_.ReadByte()); }

    // Returns true for MODEND alone, which ends Run. An unknown record type is fatal rather than
    // skipped.
    bool Dispatch(uint8_t type) {
        switch (type) {
        case objfile::kRecSourceFiles: SourceFiles(); return false;
        case objfile::kRecLongLines: Lines(true); return false;
        case objfile::kRecDebugSymbols: Symbols(true); return false;
        case objfile::kRecAbsSymbols: Symbols(false); return false;
        case objfile::kRecCType: Type(); return false;
        case objfile::kRecTheadr: Header(); return false;
        case objfile::kRecMachine:
        case objfile::kRecMachineLong:
            // In library mode the machine record is left unread, so members are neither checked
            // against the kept description nor able to set it.
            if (!library_) Machine(type == objfile::kRecMachineLong);
            return false;
        case objfile::kRecMethod:
        case objfile::kRecMethodLong:
            // Members' own method records are left unread too; ModuleEnd gives them the first
            // module's methods instead.
            if (!library_) Method(type == objfile::kRecMethodLong);
            return false;
        case objfile::kRecComent: Comment(); return false;
        case objfile::kRecModend: ModuleEnd(); return true;
        case objfile::kRecExtdef: Externals(); return false;
        case objfile::kRecPubdef: Publics(); return false;
        case objfile::kRecLinnum: Lines(false); return false;
        case objfile::kRecBankFixups: BankFixups(); return false;
        case objfile::kRecLnames: Names(); return false;
        case objfile::kRecSegdef:
        case objfile::kRecSegdefLong: SectionDef(type == objfile::kRecSegdefLong); return false;
        case objfile::kRecBank: BankDefinition(); return false;
        case objfile::kRecFixupp: Fixups(); return false;
        case objfile::kRecCallList: Calls(); return false;
        case objfile::kRecAbsRanges: ValuePairs(); return false;
        case objfile::kRecLedata: Data(false); return false;
        case objfile::kRecLidata: Data(true); return false;
        case objfile::kRecBlock: BlockRecord(); return false;
        default: Illegal();
        }
    }

    void Header() {
        std::string name = Name();
        ResetModule();
        m_.name = std::move(name);
    }

    // THEADR starts the module afresh: its pieces leave the section chains first.
    void ResetModule() {
        // The chain neighbours may belong to other modules. Without this step their links would
        // still lead through the discarded pieces.
        for (const auto& p : m_.pieces) {
            if (p->chainPrev) p->chainPrev->chainNext = p->chainNext;
            if (p->chainNext) p->chainNext->chainPrev = p->chainPrev;
            p->chainPrev = p->chainNext = nullptr;
        }
        FileEntry input = m_.input;
        std::string mcu = m_.mcuName;
        // Ownership moves to the link state instead of ending here, so raw pointers between these
        // objects, such as BankFixupList::piece or DebugSymbolGroup::lineGroup, do not dangle.
        auto keep = [&](auto& list) {
            for (auto& e : list) ls_.unlinked.push_back(std::move(e));
            list.clear();
        };
        keep(m_.symbolGroups);
        keep(m_.externals);
        keep(m_.publicGroups);
        keep(m_.lineGroups);
        keep(m_.sections);
        keep(m_.blocks);
        keep(m_.callLists);
        keep(m_.types);
        keep(m_.pieces);
        keep(m_.bankFixups);
        m_.sourceFiles.clear();
        m_.fixupMethods.clear();
        m_.names.clear();
        m_.bankDefs.clear();
        m_.valuePairs.clear();
        m_.plainAssembly = 0;
        m_.startupPresent = 0;
        m_.hasLineInfo = false;
        m_.input = std::move(input);
        m_.mcuName = std::move(mcu);
    }

    void SourceFiles() {
        while (r_.remaining() > 0) {
            m_.sourceFiles.push_back({Name(), 0});
            // The entry must be in the list before it is numbered, because the lookup finds it by
            // its position in the module.
            AssignGlobalFileIndex(ls_, m_, m_.sourceFiles.size() - 1);
        }
    }

    void Lines(bool wide) {
        auto g = std::make_unique<LineGroup>();
        g->wide = wide;
        g->fileIndex = r_.ReadIndex();
        g->sectionIndex = r_.ReadIndex();
        g->codeFlag = r_.ReadByte();
        while (r_.remaining() > 0) {
            LinePair p;
            p.line = wide ? r_.ReadDword() : r_.ReadWord();
            p.address = wide ? r_.ReadDword() : r_.ReadWord();
            // The counter belongs to the link, not the module, so ids run on from one module to
            // the next. Ids used by groups that a later THEADR discards are not given out again.
            p.id = ls_.nextLineId++;
            g->pairs.push_back(p);
        }
        m_.lineGroups.push_back(std::move(g));
        m_.hasLineInfo = true;
    }

    // Entries are a length-prefixed name, a value word and a type byte, optionally followed by an
    // extension byte. Because bit 7 marks an extension, names after the first entry can have at
    // most 127 characters.
    void Symbols(bool withSection) {
        auto g = std::make_unique<DebugSymbolGroup>();
        g->hasSection = withSection;
        g->fileIndex = r_.ReadIndex();
        if (withSection) g->sectionIndex = r_.ReadIndex();
        g->memory = r_.ReadByte();
        DebugSymbol* prev = nullptr;
        while (r_.remaining() > 0) {
            uint8_t b = r_.ReadByte();
            // A byte with bit 7 where a length is expected extends the previous entry's type.
            if ((b & 0x80) && prev) {
                // The low seven bits become the high part of the type: type 0x34 followed by 0x82
                // gives 0x0234.
                prev->type = static_cast<uint16_t>(prev->type | ((b & 0x7F) << 8));
                continue;
            }
            auto s = std::make_unique<DebugSymbol>();
            s->name = Chars(b);
            s->value = r_.ReadWord();
            s->type = r_.ReadByte();
            s->id = ls_.nextSymbolId++;
            prev = s.get();
            g->symbols.push_back(std::move(s));
        }
        // Only the line group read last is considered, so a symbol group gets its link only if the
        // matching line record is the latest one before it.
        if (withSection && !m_.lineGroups.empty()) {
            const LineGroup* last = m_.lineGroups.back().get();
            if (last->sectionIndex == g->sectionIndex && last->fileIndex == g->fileIndex) g->lineGroup = last;
        }
        m_.symbolGroups.push_back(std::move(g));
    }

    // The body layout depends on the kind byte. Local type indexes are stored as a low byte plus
    // an optional extension byte with bit 7 set, which carries the high bits.
    void Type() {
        auto t = std::make_unique<TypeEntry>();
        t->localIndex = r_.ReadByte();
        uint8_t b = r_.ReadByte();
        // With bit 7 set, this byte extends the index and the kind follows it: 0x05, 0x81 gives
        // index 0x0105. With bit 7 clear, it is already the kind.
        if (b & 0x80) {
            t->localIndex = static_cast<uint16_t>(t->localIndex | ((b & 0x7F) << 8));
            b = r_.ReadByte();
        }
        t->kind = b;
        t->name = Name();
        uint16_t* last = &t->localBase;
        if (t->kind == 1 || t->kind == 5) {
            t->size = r_.ReadWord();
            t->localBase = r_.ReadByte();
        } else if (t->kind == 2 || t->kind == 3) {
            while (r_.remaining() > 0) {
                uint8_t kind = r_.ReadByte();
                // Once a member exists, a byte with bit 7 set widens that member's type index
                // instead of starting a new member. The first byte of the list is always taken as
                // a kind.
                if ((kind & 0x80) && !t->members.empty()) {
                    TypeMember& prev = t->members.back();
                    prev.localType = static_cast<uint16_t>(prev.localType | ((kind & 0x7F) << 8));
                    continue;
                }
                TypeMember member;
                member.kind = kind;
                member.name = Name();
                if (kind == 1 || kind == 5) {
                    member.second = r_.ReadWord();
                } else if (kind == 21) {
                    // This value is stored high byte first: 0x12, 0x34 gives 0x1234.
                    uint16_t hi = r_.ReadByte();
                    uint16_t lo = r_.ReadByte();
                    member.second = static_cast<uint16_t>((hi << 8) | lo);
                }
                member.localType = r_.ReadByte();
                t->members.push_back(std::move(member));
            }
            last = t->members.empty() ? nullptr : &t->members.back().localType;
        } else {
            t->localBase = r_.ReadByte();
        }
        // A simple type may end with an extension byte for its base index: 0x10 followed by 0x81
        // gives 0x0110. A byte without bit 7 is read but changes nothing.
        if (last && r_.remaining() > 0) {
            uint8_t ext = r_.ReadByte();
            if (ext & 0x80) *last = static_cast<uint16_t>(*last | ((ext & 0x7F) << 8));
        }
        m_.types.push_back(std::move(t));
    }

    // Ranges match only when both ends are equal; overlap is not enough. Bit 7 of the attribute is
    // ignored, so 0x81 and 0x01 count as the same.
    static bool Among(const RamRange& r, const RamRange& main, const std::vector<RamRange>& extra) {
        auto same = [&](const RamRange& x) {
            return r.start == x.start && r.end == x.end && ((r.attribute ^ x.attribute) & 0x7F) == 0;
        };
        if (same(main)) return true;
        return std::any_of(extra.begin(), extra.end(), same);
    }

    // The first description read becomes the reference for the whole link and sets the word size
    // and memory kind. Later ones are only compared with it: a difference in code unit, ROM limits
    // or masks is fatal 1012, while a difference in RAM ranges is reported as 3012.
    void Machine(bool wide) {
        MachineDescription d;
        d.present = true;
        d.codeUnit = r_.ReadByte();
        // ROM limits are read in code units and kept in bytes. With codeUnit 1 there are 2 bytes
        // per word, so a limit of 0x1000 is stored as 0x2000.
        uint32_t bpw = static_cast<uint32_t>(d.codeUnit) + 1;
        d.fourth = d.codeUnit == 0 ? r_.ReadByte() : r_.ReadWord();
        d.romStart = (wide ? r_.ReadDword() : r_.ReadWord()) * bpw;
        d.romEnd = (wide ? r_.ReadDword() : r_.ReadWord()) * bpw;
        d.codeMask = d.codeUnit == 0 ? r_.ReadByte() : r_.ReadWord();
        d.mainRam.start = r_.ReadWord();
        d.mainRam.end = r_.ReadWord();
        d.mainRam.attribute = r_.ReadByte();
        while (r_.remaining() > 0) {
            RamRange x;
            x.start = r_.ReadWord();
            x.end = r_.ReadWord();
            x.attribute = r_.ReadByte();
            d.extraRam.push_back(x);
        }
        d.fileName = m_.input.name;

        MachineDescription& kept = ls_.machine;
        if (!kept.present) {
            // The local description is moved from here, so the lines below must read `kept`.
            kept = std::move(d);
            ls_.bytesPerWord = static_cast<uint8_t>(bpw);
            // The test uses the byte distance between the two limits. With 2 bytes per word,
            // limits 0 and 0x1FFF are 0x3FFE apart and do not reach the threshold, while 0 and
            // 0x2000 do. In memoryKind, bit 0 records this result and bit 1 the presence of extra
            // RAM ranges.
            bool bigRom = kept.romEnd >= kept.romStart && kept.romEnd - kept.romStart >= 0x4000;
            ls_.memoryKind = static_cast<uint8_t>((bigRom ? 1 : 0) | (kept.extraRam.empty() ? 0 : 2));
            if (!bigRom) ls_.flags &= ~kFlagOptLevelMask;
            if (kept.codeMask != 0xFFFF) ls_.flags &= ~kFlagTabrd;
            return;
        }
        if (d.codeUnit != kept.codeUnit || d.fourth != kept.fourth || d.romStart != kept.romStart ||
            d.romEnd != kept.romEnd || d.codeMask != kept.codeMask)
            Fatal(ls_, 1012, {m_.input.name, kept.fileName});
        // Each main range may match the other side's main range or one of its extra ranges, so two
        // descriptions listing the same ranges in a different order still agree.
        bool match = Among(d.mainRam, kept.mainRam, kept.extraRam) && Among(kept.mainRam, d.mainRam, d.extraRam);
        if (match && !kept.extraRam.empty()) {
            // The sizes are compared first because the loop indexes both lists with the same `i`.
            // Each range is then looked up in both directions, regardless of its position.
            match = kept.extraRam.size() == d.extraRam.size();
            for (size_t i = 0; match && i < kept.extraRam.size(); ++i)
                match = Among(kept.extraRam[i], d.mainRam, d.extraRam) && Among(d.extraRam[i], kept.mainRam, kept.extraRam);
        }
        if (!match) ReportMessage(ls_, 3012, {m_.input.name, kept.fileName});
    }

    void Method(bool wide) {
        FixupMethod f;
        f.id = r_.ReadByte();
        f.methodClass = r_.ReadByte();
        f.minimum = wide ? r_.ReadDword() : r_.ReadWord();
        f.maximum = wide ? r_.ReadDword() : r_.ReadWord();
        while (r_.remaining() > 0) {
            FixupBitField b;
            b.wordIndex = r_.ReadByte();
            b.source = r_.ReadByte();
            b.dest = r_.ReadByte();
            b.mask = r_.ReadWord();
            f.fields.push_back(b);
        }
        m_.fixupMethods.push_back(std::move(f));
    }

    void Comment() {
        // The first byte is read only to reach the class byte. Classes other than 0 and 1 are
        // ignored, and Run skips their text.
        r_.ReadByte();
        uint8_t cls = r_.ReadByte();
        if (cls == 0)
            Translator(Name());
        else if (cls == 1)
            Mcu(Name());
    }

    // Records the translator for the sections that follow and classifies the module as plain
    // assembly or compiled.
    void Translator(std::string name) {
        ls_.translator = name;
        // The first name seen holds until a C translator turns up; from then on each further C
        // translator replaces it, and other names do not.
        if (!ls_.programTranslatorSet || IsCTranslator(name)) {
            ls_.programTranslator = name;
            ls_.programTranslatorSet = true;
        }
        static const char* const kKnown[] = {"ECC", "QCC", "QGASM", "EQCC", "QASM 2.93"};
        bool known = std::any_of(std::begin(kKnown), std::end(kKnown),
                                 [&](const char* k) { return plat::IStartsWith(name, k); });
        std::string file = m_.input.name;
        // Both separators are accepted, so "obj/dtsubadd1.obj" is reduced to "dtsubadd1.obj",
        // which matches the helper prefix. That comparison is case-sensitive, unlike the one for
        // translator names.
        size_t sep = file.find_last_of("\\/");
        std::string base = sep == std::string::npos ? file : file.substr(sep + 1);
        bool helperFile = base.compare(0, 8, "dtsubadd") == 0 || base.compare(0, 8, "ftsubadd") == 0;
        // A library member never counts as plain assembly, whatever its translator. The input
        // flags accumulate over modules, so a mixed link has both bits set.
        if (!member_ && !known && !helperFile) {
            m_.plainAssembly = 1;
            ls_.inputFlags |= kInputPlainAssembly;
        } else {
            m_.plainAssembly = 0;
            ls_.inputFlags |= kInputCompiled;
        }
    }

    // The first chip name seen becomes the link's name if none is set yet. The first module whose
    // chip matches it, ignoring case, becomes the reference module, and the instruction table is
    // loaded then unless it already has a width.
    void Mcu(std::string name) {
        m_.mcuName = name;
        if (ls_.mcuName.empty()) ls_.mcuName = name;
        if (!ls_.referenceModule && plat::IEquals(name, ls_.mcuName)) {
            ls_.referenceModule = &m_;
            if (ls_.instructions.width() == 0) LoadChipFormat(ls_);
        }
    }

    void ModuleEnd() {
        // This waits for MODEND because the line information and the full list of sections are
        // known only then.
        if (m_.hasLineInfo || (ls_.cLink() && member_))
            for (const auto& s : m_.sections) s->kept |= 1;
        // A library member takes the fix-up methods of the first module.
        if (library_ && !ls_.modules.empty() && ls_.modules.front().get() != &m_)
            m_.fixupMethods = ls_.modules.front()->fixupMethods;
    }

    void Externals() {
        External* prev = nullptr;
        bool first = true;
        while (r_.remaining() > 0) {
            uint8_t b = r_.ReadByte();
            // The first byte is a name length even with bit 7 set. Later bytes with bit 7 set
            // extend the previous type: 0x01 followed by 0x83 gives 0x0301.
            if (!first && (b & 0x80) && prev) {
                prev->type = static_cast<uint16_t>(prev->type | ((b & 0x7F) << 8));
                continue;
            }
            first = false;
            auto e = std::make_unique<External>();
            e->name = Chars(b);
            e->type = r_.ReadByte();
            // This name must match exactly, whereas the startup names in Publics are compared
            // without regard to case.
            if (e->name == "startup_value_1") m_.startupPresent = 1;
            prev = e.get();
            m_.externals.push_back(std::move(e));
        }
    }

    void Publics() {
        PublicGroup* g = PublicGroupFor(m_, r_.ReadIndex());
        Public* prev = nullptr;
        bool first = true;
        while (r_.remaining() > 0) {
            uint8_t b = r_.ReadByte();
            if (!first && (b & 0x80) && prev) {
                prev->type = static_cast<uint16_t>(prev->type | ((b & 0x7F) << 8));
                continue;
            }
            first = false;
            std::string name = Chars(b);
            uint16_t offset = r_.ReadWord();
            uint16_t type = r_.ReadByte();
            if (plat::IEquals(name, "_main_initial0") || plat::IEquals(name, "_main_startup")) m_.startupPresent = 1;
            // The returned entry is remembered because an extension byte may follow and widen its
            // type.
            prev = AppendPublic(*g, name, offset, type);
        }
    }

    // Fix-up records carry no piece reference and apply to the latest data record of this module,
    // even an empty one. With no data since the last THEADR, such a record is illegal.
    DataPiece* LastPiece() {
        if (m_.pieces.empty()) Illegal();
        return m_.pieces.back().get();
    }

    void BankFixups() {
        auto b = std::make_unique<BankFixupList>();
        b->sectionIndex = r_.ReadIndex();
        b->piece = LastPiece();
        while (r_.remaining() > 0) b->positions.push_back(r_.ReadWord());
        m_.bankFixups.push_back(std::move(b));
    }

    void Names() {
        while (r_.remaining() > 0) {
            std::string n = Name();
            // An empty name still takes a slot, so the names after it keep their positions in the
            // list.
            m_.names.push_back({n.empty() ? std::string("NULL") : std::move(n), 0});
        }
    }

    void SectionDef(bool wide) {
        auto s = std::make_unique<Section>();
        s->module = &m_;
        uint8_t a = r_.ReadByte();
        // Bits 5 to 7 stay in place, bits 2 to 4 move down to 1 to 3, bit 1 moves to bit 0, and
        // bit 0 is dropped. For example, 0x6A becomes 0x65.
        s->attributes = static_cast<uint8_t>((a & 0xE0) | (((a >> 2) & 7) << 1) | ((a >> 1) & 1));
        // The start address is present only when the top three bits are zero. Reading it in other
        // cases would consume the length and shift every later field.
        if ((a & 0xE0) == 0) s->start = wide ? r_.ReadDword() : r_.ReadWord();
        s->length = s->lengthRead = r_.ReadWord();
        s->nameIndex = r_.ReadIndex();
        s->classIndex = r_.ReadIndex();
        s->lowest = m_.input.startAddr;
        s->highest = m_.input.endAddr;
        // The input's address limits are narrowed to the ROM, whose byte limits are converted back
        // to code units: 0x2000 with 2 bytes per word gives 0x1000. This applies only if a machine
        // description was read before the section.
        if (ls_.machine.present) {
            uint32_t bpw = ls_.BytesPerWordOr1();
            s->lowest = std::max(s->lowest, ls_.machine.romStart / bpw);
            s->highest = std::min(s->highest, ls_.machine.romEnd / bpw);
        }
        // This is the latest translator named in the link, so the translator comment must come
        // before the section definitions it describes.
        s->translator = ls_.translator;
        m_.sections.push_back(std::move(s));
    }

    void BankDefinition() {
        BankDef d;
        d.rom = r_.ReadByte();
        d.bank = r_.ReadByte();
        if (d.rom) {
            // Checks the byte address where the bank begins. Bank 3 with 2 bytes per word starts
            // at 3 * 8192 * 2 = 0xC000, which must lie between the ROM limits, both inclusive.
            uint64_t at = static_cast<uint64_t>(ls_.BytesPerWordOr1()) * d.bank * 8192;
            if (at < ls_.machine.romStart || at > ls_.machine.romEnd) Fatal(ls_, 1040, {d.bank});
        } else if (!RamBankValid(ls_, d.bank)) {
            Fatal(ls_, 1054, {d.bank});
        }
        while (r_.remaining() > 0) {
            uint16_t index = r_.ReadIndex();
            Section* s = SectionByLocalIndex(m_, index);
            if (!s) Fatal(ls_, d.rom ? 1041 : 1055, {d.bank});
            // Naming a section again for the same bank number is accepted; a different number is
            // fatal 1056.
            if (s->bank != kBankUnassigned && s->bank != d.bank) Fatal(ls_, 1056, {s->bank, d.bank, LocalSectionName(*s)});
            s->bank = d.bank;
            d.sections.push_back(index);
        }
        m_.bankDefs.push_back(std::move(d));
    }

    // Adds fix-ups to the latest data piece in record order. Further fix-up records for the same
    // piece append to the list.
    void Fixups() {
        DataPiece* piece = LastPiece();
        while (r_.remaining() > 0) {
            auto f = std::make_unique<Fixup>();
            f->position = r_.ReadWord();
            f->method = r_.ReadByte();
            f->extraction = r_.ReadByte();
            f->targetKind = r_.ReadByte();
            f->targetIndex = r_.ReadIndex();
            // Only target kinds 8 and 9 carry a displacement word. Reading one for another kind
            // would take bytes from the next fix-up.
            if (f->targetKind == 8 || f->targetKind == 9) f->displacement = r_.ReadWord();
            piece->fixups.push_back(std::move(f));
        }
    }

    // Fatal 1047 unless the index names a section of this module whose combination is 3.
    void LocalProcedureOr1047(uint16_t index) {
        Section* s = SectionByLocalIndex(m_, index);
        if (!s || s->combination() != 3) Fatal(ls_, 1047, {index});
    }

    void Calls() {
        auto c = std::make_unique<CallList>();
        c->caller = r_.ReadIndex();
        LocalProcedureOr1047(c->caller);
        while (r_.remaining() > 0) {
            CallEntry e;
            e.kind = r_.ReadByte();
            e.index = r_.ReadIndex();
            // Only entries of kind 0 index this module's sections; other kinds are stored without
            // this check.
            if (e.kind == 0) LocalProcedureOr1047(e.index);
            // A repeated call to the same target is dropped, so the entries stay unique and keep
            // the order of first appearance.
            bool seen = std::any_of(c->entries.begin(), c->entries.end(),
                                    [&](const CallEntry& x) { return x.kind == e.kind && x.index == e.index; });
            if (!seen) c->entries.push_back(e);
        }
        m_.callLists.push_back(std::move(c));
    }

    void ValuePairs() {
        ValuePairTable t;
        t.program = r_.ReadByte();
        while (r_.remaining() > 0) {
            uint16_t address = r_.ReadWord();
            uint16_t length = r_.ReadWord();
            t.pairs.emplace_back(address, length);
        }
        m_.valuePairs.push_back(std::move(t));
    }

    // One repeated-data block: repeat count, number of sub-blocks; a leaf (no sub-blocks) holds a
    // size byte and that many value bytes. The expansion is appended to `out`.
    void RepeatBlock(std::vector<uint8_t>& out, int depth) {
        if (depth > kRepeatDepthMax) Illegal();
        uint16_t repeat = r_.ReadWord();
        uint16_t count = r_.ReadWord();
        // The contents are expanded once here and then copied `repeat` times. A block with repeat
        // 2 around a leaf with repeat 3 and value 0xAA collects three bytes and appends six. With
        // repeat 0 the contents are still read, but nothing is appended.
        std::vector<uint8_t> one;
        if (count == 0) {
            uint8_t size = r_.ReadByte();
            for (uint8_t i = 0; i < size; ++i) one.push_back(r_.ReadByte());
        } else {
            for (uint16_t i = 0; i < count; ++i) RepeatBlock(one, depth + 1);
        }
        // Dividing first keeps the product in the second test small, and the empty check prevents
        // a division by zero. Three bytes may repeat at most 21845 times. Since `out` already
        // holds earlier blocks, the limit covers the whole piece, not just this block.
        if (!one.empty() && (repeat > kPieceMax / one.size() || out.size() + one.size() * repeat > kPieceMax))
            Illegal();
        for (uint16_t i = 0; i < repeat; ++i) out.insert(out.end(), one.begin(), one.end());
    }

    // The section is resolved at once, so its definition must precede the data; an unknown index
    // is illegal.
    void Data(bool repeated) {
        auto p = std::make_unique<DataPiece>();
        p->module = &m_;
        p->sectionIndex = r_.ReadIndex();
        p->section = SectionByLocalIndex(m_, p->sectionIndex);
        if (!p->section) Illegal();
        p->offset = r_.ReadWord();
        p->repeated = repeated;
        if (repeated) {
            // Repeated data (a DUP) is expanded into the piece, so its values reach the image.
            while (r_.remaining() > 0) RepeatBlock(p->bytes, 0);
        } else {
            p->bytes.reserve(r_.remaining());
            while (r_.remaining() > 0) p->bytes.push_back(r_.ReadByte());
        }
        // The raw pointer is taken before ownership moves. The piece must be in the module's list
        // before Chain runs, because Chain recognises a section's first piece by finding that
        // piece itself.
        DataPiece* piece = p.get();
        m_.pieces.push_back(std::move(p));
        // An empty piece is not chained, but it stays in the list, where it can still receive
        // fix-ups or serve as an anchor.
        if (!piece->bytes.empty()) Chain(piece);
    }

    // Links a piece into the offset-ordered chain of its section, next to the section's first
    // piece met over all modules (the anchor).
    void Chain(DataPiece* piece) {
        DataPiece* anchor = nullptr;
        for (const auto& m : ls_.modules) {
            for (const auto& p : m->pieces) {
                if (p->section == piece->section) {
                    anchor = p.get();
                    break;
                }
            }
            if (anchor) break;
        }
        // The section's first piece finds itself and stays unlinked until another arrives.
        if (!anchor || anchor == piece) return;
        // At equal offsets the new piece goes directly before an anchor that has bytes, but after
        // an empty one.
        if (piece->offset < anchor->offset || (piece->offset == anchor->offset && !anchor->bytes.empty())) {
            // Walks back to the earliest place that keeps the offsets ascending. With 0x00, 0x08
            // and the anchor at 0x10, a piece at 0x04 passes 0x08 and lands between 0x00 and 0x08.
            DataPiece* at = anchor;
            while (at->chainPrev && at->chainPrev->offset > piece->offset) at = at->chainPrev;
            // The old neighbour is read into the new piece and relinked before at->chainPrev is
            // overwritten; otherwise the front part of the chain would be lost.
            piece->chainPrev = at->chainPrev;
            piece->chainNext = at;
            if (at->chainPrev) at->chainPrev->chainNext = piece;
            at->chainPrev = piece;
        } else {
            // Walks forward past smaller offsets only, so a piece is inserted before any later
            // piece of equal offset.
            DataPiece* at = anchor;
            while (at->chainNext && at->chainNext->offset < piece->offset) at = at->chainNext;
            piece->chainNext = at->chainNext;
            piece->chainPrev = at;
            if (at->chainNext) at->chainNext->chainPrev = piece;
            at->chainNext = piece;
        }
    }

    void BlockRecord() {
        auto b = std::make_unique<Block>();
        b->localId = r_.ReadWord();
        b->parentId = r_.ReadWord();
        uint16_t start = r_.ReadIndex();
        uint16_t end = r_.ReadIndex();
        // The ids are already filled in because the lookup checks them for its special case. The
        // lines must have been read by now, or the lookup is fatal.
        b->startLine = GetGlobalLineIndex(ls_, m_, start, b.get());
        b->endLine = GetGlobalLineIndex(ls_, m_, end, b.get());
        while (r_.remaining() > 0) {
            b->indexes.push_back(r_.ReadIndex());
            b->indexes.push_back(r_.ReadIndex());
        }
        m_.blocks.push_back(std::move(b));
    }

    LinkState& ls_;
    RecordReader& r_;
    Module& m_;
    // Turns off machine and method records and enables the method copy in ModuleEnd.
    bool library_;
    // Affects the translator classification and, in a C link, marks the sections at MODEND.
    bool member_;
};

// Tries the name as written before the lookup that ignores case, so an exact match wins. The
// caller turns an empty result into fatal 1002.
std::optional<std::string> FindInput(const std::string& name) {
    if (plat::FileExists(name)) return name;
    if (auto r = plat::ResolveNoCase(name); r && plat::FileExists(*r)) return r;
    return std::nullopt;
}

} // namespace

// Must run after the link's chip name is set. When no file is found the message shows the expected
// name, such as the chip name plus ".fmt"; when loading fails it shows the path found.
void LoadChipFormat(LinkState& ls) {
    std::string name = ls.mcuName + ".fmt";
    auto path = FindChipFormatFile(ls.mcuName);
    if (!path) Fatal(ls, kFatalFormatFile, {name});
    // A file without a ROM word mask or instruction lines would make every generated word 0.
    if (!ls.instructions.Load(*path) || ls.instructions.width() == 0 || ls.instructions.size() == 0)
        Fatal(ls, kFatalFormatFile, {*path});
}

Module* ReadModuleFile(LinkState& ls, const FileEntry& entry, bool libraryMode, bool memberFlag) {
    auto owned = std::make_unique<Module>();
    owned->input = entry;
    Module* m = owned.get();
    // The module joins the list before it is read, because file numbering and piece chaining
    // search ls.modules and must find it there. The list owns it; the returned pointer does not.
    ls.modules.push_back(std::move(owned));
    ls.currentModule = m;

    // A library member's messages name its library, not the temporary file.
    const std::string& shown = LibraryNameForMessages(ls, entry.name);
    auto path = FindInput(entry.name);
    int fd = path ? ::open(path->c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) Fatal(ls, 1002, {shown});
    Fd guard(fd);
    ls.reader.Attach(fd, shown);
    ModuleReader(ls, *m, libraryMode, memberFlag).Run();
    // The reader is detached before the descriptor is closed, so it is not left attached to a
    // closed one.
    ls.reader.Detach();
    // Anything after MODEND is not read.
    if (!guard.Close()) Fatal(ls, 1010, {shown});
    return m;
}

// List order becomes module order, which decides the global file numbers, the reference machine
// description and the piece anchors.
void Pass1(LinkState& ls, bool libraryMode, bool memberFlag) {
    // The list is copied: reading never changes it, but a step may replace it afterwards.
    std::vector<FileEntry> files = libraryMode ? ls.members : ls.objects;
    for (const FileEntry& e : files) ReadModuleFile(ls, e, libraryMode, memberFlag);
}

// Searches entries in module order and stops at the entry itself, so only earlier ones count.
// Files a.c and b.c followed by A.C and d.c in the next module get 1, 2, 1 and 3.
void AssignGlobalFileIndex(LinkState& ls, Module& module, size_t entry) {
    SourceFile& target = module.sourceFiles.at(entry);
    uint16_t highest = 0;
    for (const auto& m : ls.modules) {
        for (size_t i = 0; i < m->sourceFiles.size(); ++i) {
            const SourceFile& e = m->sourceFiles[i];
            if (m.get() == &module && i == entry) {
                target.globalIndex = static_cast<uint16_t>(highest + 1);
                return;
            }
            if (e.name.size() == target.name.size() && plat::IEquals(e.name, target.name)) {
                target.globalIndex = e.globalIndex;
                return;
            }
            highest = std::max(highest, e.globalIndex);
        }
        if (m.get() == &module) break;
    }
    Fatal(ls, 1032);
}

// Goes in module order because each entry takes its number from earlier ones, which must already
// be renumbered.
void RemapFileEntries(LinkState& ls) {
    for (const auto& m : ls.modules)
        for (size_t i = 0; i < m->sourceFiles.size(); ++i) AssignGlobalFileIndex(ls, *m, i);
}

uint16_t GetGlobalFileIndex(LinkState& ls, const Module& module, uint32_t n) {
    if (n == 0) Fatal(ls, 1033, {"GetGlobalFileIndex()-1"});
    if (n > module.sourceFiles.size()) Fatal(ls, 1033, {"GetGlobalFileIndex()-2"});
    return module.sourceFiles[n - 1].globalIndex;
}

// Counts line pairs across all groups of the module: with groups of three and two pairs, n = 4 is
// the first pair of the second group. The result is the pair's id, not its position in the link.
uint32_t GetGlobalLineIndex(LinkState& ls, const Module& module, uint32_t n, const Block* block) {
    if (n == 0) Fatal(ls, 1033, {"GetGlobalLineIndex()-1"});
    uint32_t k = 0;
    for (const auto& g : module.lineGroups)
        for (const LinePair& p : g->pairs)
            if (++k == n) return p.id;
    if (block && block->localId == 1 && block->parentId == 1 && n == 1) return 1;
    // Printed first because the fatal message names only the function, not the module or the
    // index.
    PrintText(ls, plat::StrPrintf("GetGlobalLineIndex=%d, %x, modname=%s\n", static_cast<int>(n), n,
                                  LibraryNameForMessages(ls, module.input.name).c_str()));
    Fatal(ls, 1033, {"GetGlobalLineIndex()-2"});
}

// Counts symbols across all groups in record order, as the line lookup does, but with no exception
// for a missing entry.
uint32_t GetGlobalSymbolIndex(LinkState& ls, const Module& module, uint32_t n) {
    if (n == 0) Fatal(ls, 1033, {"GetGlobalSymbolIndex()-1"});
    uint32_t k = 0;
    for (const auto& g : module.symbolGroups)
        for (const auto& s : g->symbols)
            if (++k == n) return s->id;
    Fatal(ls, 1033, {"GetGlobalSymbolIndex()-2"});
}

// Position and id can differ, since ids are given out while reading and those of discarded groups
// leave gaps.
uint32_t GlobalLinePosition(const LinkState& ls, uint32_t lineId) {
    uint32_t k = 0;
    for (const auto& m : ls.modules)
        for (const auto& g : m->lineGroups)
            for (const LinePair& p : g->pairs) {
                ++k;
                if (p.id == lineId) return k;
            }
    return 0;
}

void NumberBlocks(LinkState& ls) {
    // Number 1 is reserved for the blocks whose ids are both 1, and every module's such block
    // shares it. The rest count on across modules.
    uint16_t next = 2;
    for (const auto& m : ls.modules)
        for (const auto& b : m->blocks) b->globalNumber = (b->localId == 1 && b->parentId == 1) ? 1 : next++;
}

// NumberBlocks must have run first, since this returns the number it stored. The first block with
// a matching local id wins.
uint16_t GlobalBlockParent(LinkState& ls, const Module& module, const Block& block) {
    for (const auto& b : module.blocks)
        if (b->localId == block.parentId) return b->globalNumber;
    Fatal(ls, 1052, {block.parentId});
}

// Unlike GetGlobalFileIndex, an index out of range gives an empty name instead of a fatal error.
std::string SourceFileName(const Module& module, uint32_t n) {
    if (n == 0 || n > module.sourceFiles.size()) return {};
    return module.sourceFiles[n - 1].name;
}

// Compares the high bytes, both ends inclusive: a range 0x0100 to 0x02FF covers banks 1 and 2.
// Without a machine description no bank is valid, so BankDefinition then rejects every RAM bank.
bool RamBankValid(const LinkState& ls, uint32_t bank) {
    auto in = [&](const RamRange& r) { return bank >= (r.start >> 8u) && bank <= (r.end >> 8u); };
    if (!ls.machine.present) return false;
    if (in(ls.machine.mainRam)) return true;
    return std::any_of(ls.machine.extraRam.begin(), ls.machine.extraRam.end(), in);
}

// With fromZero each range is taken to begin at 0: for a range 0x100 to 0x1FF, address 0x50 passes
// only then. The end is inclusive, and without a machine description the result is false.
bool RamAddressValid(const LinkState& ls, uint16_t address, bool fromZero) {
    auto in = [&](const RamRange& r) { return address >= (fromZero ? 0 : r.start) && address <= r.end; };
    if (!ls.machine.present) return false;
    if (in(ls.machine.mainRam)) return true;
    return std::any_of(ls.machine.extraRam.begin(), ls.machine.extraRam.end(), in);
}

} // namespace binder
