// The object records: the header records, the module body that pass 1 writes into the
// intermediate record file, and the definition records that pass 2 writes ahead of the body.
#include <cstdio>

#include "mnemox/assembler.h"

namespace mnemox {

void Asm::TbnAppend(std::string_view bytes) { tbnBuffer.append(bytes); }

void Asm::FlushObject(bool all) {
    size_t n = all ? objBuffer.size() : objBuffer.size() / 4096 * 4096;
    if (n == 0) return;
    // A failed write fails the run; the temporary file goes with it, so no partial object stays.
    if (!object.Write(std::string_view(objBuffer).substr(0, n))) Fatal(kStrNoWrite, objectPath);
    objBuffer.erase(0, n);
}

void Asm::ObjAppend(std::string_view bytes) {
    if (bytes.size() >= kWriteChunk) {
        // A long run of the module body goes to the file as it stands, not through the buffer.
        FlushObject(true);
        if (!object.Write(bytes)) Fatal(kStrNoWrite, objectPath);
        return;
    }
    objBuffer.append(bytes);
    if (objBuffer.size() >= kWriteChunk) FlushObject(false);
}

void Asm::RecordOverflow() {
    if (!pass2 && inStatement) {
        SetMsg(kMsgRecordLength);
        return;
    }
    std::string line = FormatMessageLine(texts, kMsgRecordLength, currentFile, 0, {}, false);
    if (!pass2) {
        TmpWrite("A" + line);
        return;
    }
    ++errors;
    Send(line);
    if (listing.open() && !listing.Line(line)) Fatal(kStrNoWrite, listingPath);
}

void Asm::WriteTbn(const RecordBuilder::Status s) {
    if (s == RecordBuilder::Status::TooLong) RecordOverflow();
}

void Asm::WriteRecordTo(RecordBuilder& b, bool toObject) {
    // (A record that is too long appends nothing.)
    RecordBuilder::Status s = b.Write(toObject ? objBuffer : tbnBuffer);
    if (s == RecordBuilder::Status::TooLong) {
        RecordOverflow();
        return;
    }
    if (toObject && objBuffer.size() >= kWriteChunk) FlushObject(false);
}

void Asm::UpdateSectionSize() {
    if (!tables.HasSection(secIndex)) return;
    uint32_t bytes = loc * (IsCode() ? 2u : 1u);
    Section& s = tables.section(secIndex);
    if (bytes > s.length) s.length = static_cast<uint16_t>(bytes > 0xFFFF ? 0xFFFF : bytes);
    if (cdebug) {
        s.halfWord = halfWord;
        s.bitCounter = bitCounter;
    }
}

void Asm::EnterSection() {
    const Section* s = cdebug && tables.HasSection(secIndex) ? &tables.section(secIndex) : nullptr;
    bitCounter = s ? s->bitCounter : 0;
    halfWord = s ? s->halfWord : false;
}

void Asm::BankFixupHere() {
    if (pass2) return;
    BeginDataIfNeeded();
    bankFix.Word(static_cast<uint16_t>(loc));
}

void Asm::CheckRange(uint32_t location) {
    // mnemoxg keeps only data inside RAM, at the end of every statement (ProcessStatement).
    if (cdebug || !tables.HasSection(secIndex)) return;
    // EEPROM data is not held to the RAM; its size is the linker's to check.
    if (dialect.extensions && secKind == kKindEeprom) return;
    uint32_t bank = tables.section(secIndex).bank;
    if (bank == kNoBank) bank = 0;
    // mnemox holds a code address to its section's own 8K words, so an AT section of bank 1 (AT
    // 2000H) is as good as one at 0; the compiler's assembler counts the AT base in.
    uint32_t codeAddress = location + (secAbsolute && !dialect.extensions ? secBase : 0);
    uint32_t code = IsCode() ? CheckCodeSpace(chip.machine, codeAddress, bank)
                             : CheckDataSpace(chip.machine, location, bank, secAbsolute, secBase);
    if (code != 0) SetMsg(code);
}

void Asm::BeginData() {
    if (secIndex == 0) {
        // Code or data before any section statement goes into the code section "oldmain".
        NameEntry* e = names.Find("oldmain", true);
        if (!e) Fatal(kStrNoMemory);
        uint16_t index = tables.OpenSection(e, "oldmain", tables.names.Add(e), kClassCode,
                                            MakeAttr(kAlignByte, kCombPrivate), 0, &msg);
        secIndex = index;
        secKind = kKindCode;
        secAbsolute = false;
        secBase = 0;
        needNewData = true;
    }
    if (needNewData) StartBlock(kRecLedata);
}

void Asm::CloseBlock() {
    // The records go straight into the module body, in this order.
    std::string& out = tbnBuffer;
    if (ledata.begun()) WriteTbn(ledata.WriteIfFilled(out));
    if (fixupp.begun()) {
        WriteTbn(fixupp.Write(out));
        fixupp.Clear();
    }
    if (bankFix.begun()) {
        if (bankFix.PayloadLength() > bankFixHead) WriteTbn(bankFix.Write(out));
        else bankFix.Clear();
    }
    // mnemoxg writes a block's line group ahead of its debug symbols, as the C compilers do: the
    // linker ties a symbol group to the line group just before it (where a duplicated public is
    // reported).
    if (cdebug && lineGroup.begun()) WriteTbn(lineGroup.WriteIfFilled(out));
    if (dsym.begun()) {
        RecordBuilder::Status s = dsym.WriteIfFilled(out);
        if (s == RecordBuilder::Status::Written) anyDebugGroup = true;
        WriteTbn(s);
    }
    if (!cdebug && lineGroup.begun()) WriteTbn(lineGroup.WriteIfFilled(out));
    CloseDebugRecords(out);
}

void Asm::StartBlock(uint8_t dataType) {
    CloseBlock();
    ledata.Begin(dataType);
    ledata.Index(secIndex);
    // (A half-filled code word: the next byte is the second half of the word before loc.)
    ledata.Word(static_cast<uint16_t>(loc * (IsCode() ? 2u : 1u) - (halfWord ? 1u : 0u)));
    if (cdebug) {
        bankFix.Begin(kRecBankFixups);
        bankFix.Index(secIndex);
        bankFixHead = bankFix.PayloadLength();
    }
    fixupp.Begin(kRecFixupp);
    if (optDebug) {
        uint16_t file = tables.SourceFileIndex(currentFile);
        dsym.Begin(kRecDebugSymbols);
        lineGroup.Begin(LongLineGroup() ? kRecLongLines : kRecLinnum);
        for (RecordBuilder* b : {&dsym, &lineGroup}) {
            b->Index(file);
            b->Index(secIndex);
            b->Byte(secKind);
        }
        BeginDebugRecords();
    }
    lastLineRecorded = 0;
    needNewData = false;
}

void Asm::EmitByte(uint8_t b) {
    if (!pass2) {
        BeginDataIfNeeded();
        MarkOrigin();
        ledata.Byte(b);
    }
    code.SetBytes(true);
    AddListValue(b);
    // The C-debug build packs bytes two to a program word.
    bool packed = cdebug && IsCode();
    if (!packed || !halfWord) {
        ++loc;
        ++stmtUnits;
    }
    if (packed) halfWord = !halfWord;
}

namespace {

// Every word but the usual one (see EmitWord).
[[gnu::noinline]] void EmitOtherWord(Asm& a, uint16_t w) {
    if (!a.pass2) {
        a.BeginDataIfNeeded();
        a.MarkOrigin();
    }
    if (a.IsCode()) {
        if (a.halfWord) {
            // A word after an odd number of bytes starts a word of its own: the half word is
            // filled with 0 so that every later word keeps its place.
            if (!a.pass2) a.ledata.Byte(0);
            a.halfWord = false;
        }
        if (!a.pass2) a.ledata.Word(w);
        else if (a.copier) a.copier->PlaceWord(a.secIndex, a.loc * 2, w);
        a.AddListValue(w);
        ++a.loc;
        ++a.stmtUnits;
        return;
    }
    if (!a.pass2) {
        a.ledata.Byte(static_cast<uint8_t>(w));
        a.ledata.Byte(static_cast<uint8_t>(w >> 8));
    } else if (a.copier) {
        a.copier->PlaceWord(a.secIndex, a.loc, w);
    }
    a.code.SetBytes(true);
    a.AddListValue(w & 0xFF);
    a.AddListValue(w >> 8);
    a.loc += 2;
    a.stmtUnits += 2;
}

} // namespace

void Asm::EmitWord(uint16_t w) {
    // The usual word: pass 1 in a code section whose data record is open, no byte waiting for
    // its half of a word.
    if (!pass2 && !needNewData && secIndex != 0 && !halfWord && IsCode()) {
        MarkOrigin();
        ledata.Word(w);
        AddListValue(w);
        ++loc;
        ++stmtUnits;
        return;
    }
    EmitOtherWord(*this, w);
}

void Asm::EmitFixup(uint32_t method, uint8_t extraction, const ExprResult& r, uint32_t location) {
    FixupEntry e;
    e.offset = static_cast<uint16_t>(location * (IsCode() ? 2u : 1u));
    e.method = method;
    e.extraction = extraction;
    bool displaced = r.offset != 0 || r.value != 0;
    e.targetKind = static_cast<uint8_t>(displaced ? (r.targetKind | 8) : (r.targetKind & ~8));
    e.targetIndex = r.targetIndex;
    e.displacement = static_cast<uint16_t>(static_cast<int64_t>(r.offset) + r.value);
    if (!pass2) {
        BeginDataIfNeeded();
        fixupp.Fixup(e);
    } else if (copier) {
        copier->AddFixup(e);
    }
    codeFlag = (r.targetKind & 7) == kLabelExternal ? 'E' : 'R';
}

void Asm::DebugSymbol(std::string_view name, uint32_t offset, uint16_t type) {
    BeginDataIfNeeded();
    ++debugSymbols;
    dsym.Name(name.substr(0, kMaxNameLength));
    dsym.Word(static_cast<uint16_t>(offset));
    dsym.Byte(static_cast<uint8_t>(type));
}

bool Asm::LongLineGroup() const {
    // (The C-debug build also goes by a line number that #line gave.)
    return longLines || (cdebug && !inputs.empty() && inputs.back().line > 0xFFFF);
}

void Asm::AppendLinePair(uint32_t line, uint32_t location) {
    if (line > 0xFFFF && lineGroup.type() == kRecLinnum) {
        // The 16-bit group is closed and a 32-bit one goes on with the same head.
        size_t p = 0;
        uint32_t file = 0, sec = 0;
        ReadIndex(lineGroup.payload(), p, file);
        ReadIndex(lineGroup.payload(), p, sec);
        uint8_t kind = p < lineGroup.payload().size() ? static_cast<uint8_t>(lineGroup.payload()[p]) : 0;
        WriteTbn(lineGroup.WriteIfFilled(tbnBuffer));
        lineGroup.Begin(kRecLongLines);
        lineGroup.Index(file);
        lineGroup.Index(sec);
        lineGroup.Byte(kind);
    }
    if (lineGroup.type() == kRecLinnum) {
        lineGroup.Word(static_cast<uint16_t>(line));
        lineGroup.Word(static_cast<uint16_t>(location));
    } else {
        lineGroup.Long(line);
        lineGroup.Long(location);
    }
}

void Asm::LineEntry() {
    if (!optDebug || !lineGroup.begun()) return;
    // A statement that produced nothing is recorded only in a data section whose group is the
    // open one (not after a section or file change that waits for its next data record).
    if (stmtUnits == 0 && (!dialect.extensions || !(stmtKind == kKindData && secKind == kKindData &&
                                                     stmtSection == secIndex && secIndex != 0 && !needNewData)))
        return;
    if (stmtLine == lastLineRecorded) return;
    // The C compilers head their own start-up code with line 0: code of no source line.
    if (cdebug && stmtLine == 0) return;
    AppendLinePair(stmtLine, stmtLoc);
    lastLineRecorded = stmtLine;
    LineEntryWritten();
}

void Asm::LineEntryWritten() {
    for (DebugBlock& b : tables.blocks) {
        if (b.startPending) {
            b.startLine = static_cast<uint16_t>(stmtLine);
            b.startPending = false;
        }
        if (b.endPending) {
            b.endLine = static_cast<uint16_t>(stmtLine);
            b.endPending = false;
        }
    }
}

uint32_t Asm::LastScopeMark() const { return inputs.empty() ? 0 : inputs.back().line; }

void Asm::WriteHeaderRecords() {
    const MachineDesc& m = chip.machine;
    RecordBuilder b;
    bool longForm = (m.romEnd & 0x00FF0000u) != 0;
    b.Begin(longForm ? kRecMachineLong : kRecMachine);
    b.Byte(static_cast<uint8_t>(m.codeUnit));
    if (m.codeUnit == 1) b.Word(m.rom4);
    else b.Byte(static_cast<uint8_t>(m.rom4));
    if (longForm) {
        b.Long(m.romStart);
        b.Long(m.romEnd);
    } else {
        b.Word(static_cast<uint16_t>(m.romStart));
        b.Word(static_cast<uint16_t>(m.romEnd));
    }
    if (m.codeUnit == 1) b.Word(m.wordMask);
    else b.Byte(static_cast<uint8_t>(m.wordMask));
    for (const RamRange& r : m.ram) {
        b.Word(r.start);
        b.Word(r.end);
        b.Byte(r.attr);
    }
    WriteRecordTo(b, true);

    b.Begin(kRecComent);
    b.Byte(0);
    b.Byte(1);
    b.Name(chipName);
    WriteRecordTo(b, true);

    b.Begin(kRecComent);
    b.Byte(0);
    b.Byte(0);
    b.Name(texts.Text(kStrTranslator));
    WriteRecordTo(b, true);

    for (size_t id = 0; id < kOperandSlots; ++id) {
        if (!chip.operands[id]) continue;
        const OperandDesc& d = *chip.operands[id];
        bool wide = (d.max & 0xFFFF0000u) != 0;
        b.Begin(wide ? kRecMethodLong : kRecMethod);
        b.Index(static_cast<uint32_t>(id));
        b.Byte(static_cast<uint8_t>(d.cls));
        if (wide) {
            b.Long(d.min);
            b.Long(d.max);
        } else {
            b.Word(static_cast<uint16_t>(d.min));
            b.Word(static_cast<uint16_t>(d.max));
        }
        for (const BitField& f : d.fields) {
            b.Byte(static_cast<uint8_t>(f.index));
            b.Byte(static_cast<uint8_t>(f.source));
            b.Byte(static_cast<uint8_t>(f.dest));
            b.Word(static_cast<uint16_t>(f.mask));
        }
        WriteRecordTo(b, true);
    }
}

void Asm::WriteEndOfPassOne() {
    UpdateSectionSize();
    // Sections named only by a bank assignment.
    for (const Section& s : tables.sections) {
        if (s.defined) continue;
        if (cdebug && !s.name.empty()) {
            // The C compilers name a function's bank section after it: "@f" for the external "_f".
            std::string external = "_" + s.name.substr(1);
            const NameEntry* x = names.Find(external, false);
            if (x && x->kind != kNameUndefined && x->label.kind == kLabelExternal) continue;
        }
        std::string name = s.name.substr(0, names.maxLength());
        if (!dialect.extensions && !name.empty()) {
            // The compiler names the section of a function that another module defines: its
            // name with '_' in front is then an external.
            std::string external = "_" + name.substr(1);
            const NameEntry* e = names.Find(external, false);
            if (e && e->IsLabelKind() && e->label.kind == kLabelExternal) continue;
        }
        TmpWrite("A" + FormatMessageLine(texts, kMsgSectionUndefined, currentFile, 0, name, false));
    }
    if (msg != 0) {
        stmtFile = currentFile;
        stmtLine = inputs.empty() ? 0 : inputs.back().line;
        if (msg >= 6) TmpWrite("A" + MessageLine(msg, true));
        msg = 0;
    }
    CloseBlock();
    WriteBlockRecords();
    RecordBuilder end;
    end.Begin(kRecModend);
    end.Byte(0);
    WriteRecordTo(end, false);
}

void Asm::WriteBlockRecords() {
    if (optDebug && anyDebugGroup && !tables.blocks.empty()) {
        uint32_t last = LastScopeMark();
        for (DebugBlock& b : tables.blocks) {
            if (b.startLine == 0) b.startLine = static_cast<uint16_t>(last);
            if (b.endLine == 0) b.endLine = static_cast<uint16_t>(last);
        }
        // The first block always; a later one only when it holds symbols, its children then
        // taking its parent.
        std::vector<DebugBlock>& bl = tables.blocks;
        for (size_t i = 0; i < bl.size(); ++i) {
            if (i > 0 && bl[i].items.empty()) {
                for (size_t j = i + 1; j < bl.size(); ++j) {
                    if (bl[j].parent == bl[i].id) bl[j].parent = bl[i].parent;
                }
                continue;
            }
            RecordBuilder b;
            b.Begin(kRecBlock);
            b.Word(bl[i].id);
            b.Word(bl[i].parent);
            b.Index(bl[i].startLine);
            b.Index(bl[i].endLine);
            for (uint16_t s : bl[i].items) {
                b.Index(s);
                b.Index(s);
            }
            WriteRecordTo(b, false);
        }
    }
}

void Asm::WriteDefinitionRecords() {
    RecordBuilder b;
    if (optDebug && !tables.sourceFiles.empty()) {
        b.Begin(kRecSourceFiles);
        for (const std::string& f : tables.sourceFiles) b.Name(f);
        WriteRecordTo(b, true);
    }
    b.Begin(kRecLnames);
    b.Byte(0);
    for (const NameEntry* e : tables.names.entries()) b.Name(e->name);
    WriteRecordTo(b, true);

    for (Section& s : tables.sections) {
        // A section that never got a bank is in bank 0, unless the source named its C source file
        // or the dialect leaves it to the linker.
        // (The C-debug build gives no default bank: the linker places an unbanked section.)
        if (s.bank == kNoBank && dialect.unbankedInBank0 && !cFileNamed && !cdebug) s.bank = 0;
        // The linker takes an absolute address in bytes, as it takes the length: a code section's
        // word address doubles, and one that no longer fits a word takes the long form.
        // (The C-debug build counts program words in const-ROM and EEPROM sections' addresses too.)
        bool words = cdebug ? s.classIndex != kClassData : s.classIndex == kClassCode;
        uint32_t address = words ? s.address * 2u : s.address;
        bool absolute = AlignOf(s.attr) == kAlignAbsolute;
        b.Begin(absolute && address > 0xFFFF ? kRecSegdefLong : kRecSegdef);
        b.Byte(s.attr);
        if (absolute && address > 0xFFFF) b.Long(address);
        else if (absolute) b.Word(static_cast<uint16_t>(address));
        b.Word(s.length);
        b.Index(s.nameIndex);
        b.Index(s.classIndex);
        WriteRecordTo(b, true);
    }
    for (int rom = 1; rom >= 0; --rom) {
        uint16_t cls = rom ? kClassCode : kClassData;
        // The C-debug build lists 128 ROM banks.
        for (uint32_t bank = 0; bank < (rom && cdebug ? 128u : 256u); ++bank) {
            b.Begin(kRecBank);
            b.Byte(static_cast<uint8_t>(rom));
            b.Byte(static_cast<uint8_t>(bank));
            for (size_t i = 0; i < tables.sections.size(); ++i) {
                const Section& s = tables.sections[i];
                if (s.classIndex == cls && s.bank == bank) b.Index(static_cast<uint32_t>(i + 1));
            }
            if (b.PayloadLength() >= 3) WriteRecordTo(b, true);
            else b.Clear();
        }
    }
    if (!tables.externals.empty()) {
        b.Begin(kRecExtdef);
        for (const External& x : tables.externals) {
            b.Name(x.name->name);
            b.Index(x.type);
        }
        WriteRecordTo(b, true);
    }
    bool open = false;
    uint16_t section = 0;
    for (const NameEntry* e : tables.publics) {
        if (!e->IsLabelKind() || e->label.kind != kLabelSection) continue;
        if (!open || e->label.section != section) {
            if (open) WriteRecordTo(b, true);
            section = e->label.section;
            b.Begin(kRecPubdef);
            b.Index(section);
            open = true;
        }
        uint32_t off = e->label.offset;
        uint16_t cls = tables.HasSection(section) ? tables.section(section).classIndex : 0;
        if (cls == kClassCode) off &= 0x1FFF;
        else if (cls == kClassCrom || e->kind == kNameConstData) off &= 0xFFFF;
        else if (e->kind == kNameBit) off &= 0x7FF;
        else off &= 0xFF;
        uint32_t type = 0;
        switch (e->kind) {
        case kNameCodeLabel: type = 0; break;
        case kNameBit: type = 2; break;
        case kNameKind100: type = 3; break;
        case kNameByteData: type = 4; break;
        case kNameWordData: type = 5; break;
        case kNameKind800: type = 6; break;
        case kNameConstData: type = 4; break;
        default: break;
        }
        b.Name(e->name);
        b.Word(static_cast<uint16_t>(off));
        b.Index(type);
    }
    if (open) WriteRecordTo(b, true);
    for (const CallList& c : tables.callLists) {
        b.Begin(kRecCallList);
        b.Index(c.section);
        for (const CallEntry& ce : c.callees) {
            if (!ce.callee) {
                // A pragma's name counts only as a data section at 0 of exactly that name.
                for (size_t i = 0; i < tables.sections.size(); ++i) {
                    const Section& s = tables.sections[i];
                    if (s.classIndex == kClassData && s.address == 0 && s.name == ce.made) {
                        b.Byte(0);
                        b.Index(static_cast<uint32_t>(i + 1));
                        break;
                    }
                }
                continue;
            }
            const NameEntry* e = ce.callee;
            if (e->procSection) {
                b.Byte(0);
                b.Index(e->procSection);
            } else if (e->label.kind == kLabelExternal && e->kind != kNameUndefined) {
                b.Byte(1);
                b.Index(e->label.section);
            }
        }
        WriteRecordTo(b, true);
    }
}

} // namespace mnemox
