/*
 * Drives an assembler instance in memory for tests, feeding it source text and handing back
 * message codes, emitted words or expression values. The constructor prepares the tables and, if
 * asked, loads the small chip description that statements are then matched against. Symbols and
 * code stay in the one assembler between calls, so the order of calls within a test matters.
 */
#include "unit_fixture.h"

namespace asmtest {

const char* const kChip = R"(%microcomputer
version 1
type word
rom 0, 1FFFh, 0FFFFh, 0
ram 0, 0FFh, 0
%register
ACC = 5, PCL
%operand
0 1 0 0FFh 0 0 0 0FFh
1 1 0 1FFFh 0 0 0 1FFFh
2 7 0 7Fh 0 0 0 7Fh
3 5 0 3FFh 0 0 7 7 0 3 0 7Fh
4 3 0 7Fh 0 0 0 7Fh
%mnemonic
1 0000h 0FFFFh NOP
1 0F00h 0FF00h MOV ACC , &0
1 0700h 0FF00h MOV ACC , &2
1 2000h 0E000h JMP &1
1 4000h 0E000h CALL &1
1 3000h 0FC00h SET &3
1 0E00h 0FF80h LIM &4
1 0C00h 0FF00h MOV &2 , &0
)";

AsmFixture::AsmFixture(bool loadChip, const mnemox::AsmFactory& make) {
    channel_ = std::make_unique<toolchan::ToolChannel>(toolchan::Tool::Assembler, 0);
    // The callback captures this, so the fixture must stay at the same address while the channel
    // can call it.
    channel_->SetDebugOutput([this](std::string_view s) { sent_.emplace_back(s); });
    mnemox::AsmEnvironment env{"/nonexistent", "/nonexistent"};
    asm_ = make ? make(*channel_, env) : std::make_unique<mnemox::Asm>(*channel_, env, plat::kLangEnglish);
    asm_->SetupTables();
    if (loadChip) mnemox::LoadChipFormat(kChip, asm_->names, asm_->chip);
}

// Returns the message left by one statement, 0 if there was none or nothing was read, and 9999 if
// assembly ended fatally.
uint32_t AsmFixture::Line(std::string_view text) {
    mnemox::Asm& a = *asm_;
    a.inputs.clear();
    mnemox::InputFile f;
    f.SetText(std::string(text) + "\n");
    f.name = "t.asm";
    a.inputs.push_back(std::move(f));
    a.currentFile = "t.asm";
    a.endOfSource = false;
    a.msg = 0;
    a.msgName.clear();
    try {
        if (!a.ReadStatement()) return 0;
        a.inStatement = true;
        a.ProcessStatement();
        a.WriteStatementRecords();
        a.inStatement = false;
    } catch (const mnemox::FatalEnd&) {
        return 9999;
    }
    return a.msg;
}

std::vector<std::pair<uint32_t, uint32_t>> AsmFixture::Source(std::string_view text) {
    mnemox::Asm& a = *asm_;
    a.inputs.clear();
    mnemox::InputFile f;
    f.SetText(std::string(text));
    f.name = "t.asm";
    a.inputs.push_back(std::move(f));
    a.currentFile = "t.asm";
    a.endOfSource = false;
    std::vector<std::pair<uint32_t, uint32_t>> got;
    try {
        while (!a.endOfSource) {
            a.msg = 0;
            a.msgName.clear();
            if (!a.ReadStatement()) break;
            a.inStatement = true;
            a.ProcessStatement();
            a.WriteStatementRecords();
            a.inStatement = false;
            if (a.msg) got.emplace_back(a.stmtLine, a.msg);
            // Cleared once recorded, so the check after the loop sees only a message from a failed
            // read or from closing a file.
            a.msg = 0;
            // The close waits until the statement's records are written.
            if (a.pendingClose) {
                a.pendingClose = false;
                a.CloseCurrentFile(false);
            }
        }
        if (a.msg) got.emplace_back(a.inputs.back().line, a.msg);
    } catch (const mnemox::FatalEnd&) {
        got.emplace_back(0, 9999);
    }
    return got;
}

std::vector<uint16_t> AsmFixture::Listed() const {
    std::vector<uint16_t> v;
    for (const auto& g : asm_->code.groups()) {
        std::span<const uint16_t> items = asm_->code.Items(g);
        v.insert(v.end(), items.begin(), items.end());
    }
    return v;
}

int AsmFixture::Eval(std::string_view text, uint8_t terminator) {
    // Held in a member so the characters outlive this call.
    text_ = std::string(text) + "\n";
    asm_->msg = 0;
    asm_->msgName.clear();
    asm_->CutTokens(text_);
    return asm_->Evaluate(terminator);
}

mnemox::NameEntry* AsmFixture::Label(std::string_view name, uint16_t section, uint32_t offset) {
    mnemox::NameEntry* e = asm_->names.Find(name, true);
    e->kind = mnemox::kNameCodeLabel;
    e->subkind = 1;
    e->label = mnemox::LabelRec{mnemox::kLabelSection, section, offset, 0};
    return e;
}

// Builds a code label first, then replaces only its kind; subkind 1 and the section record remain.
mnemox::NameEntry* AsmFixture::Data(std::string_view name, uint16_t kind, uint16_t section, uint32_t offset) {
    mnemox::NameEntry* e = Label(name, section, offset);
    e->kind = kind;
    return e;
}

} // namespace asmtest
