// CDisview: the disassembly listing of a linked program. It reads the image of a task file, has
// the host decode it when asked, lets CDasm build the lines and writes the listing into its text
// buffer: the instructions with their addresses and words, the source lines that produced them as
// comments before them, and a data section that declares the program's variables.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "disview/dasm.h"
#include "disview/textbuffer.h"

namespace disview {

// What the host supplies once for every document of the process.
using NeedToEncodeFn = int32_t (*)();
using DecodeFn = void (*)(uint16_t* words, int32_t count);
debugger::CDebugInfo* SetDebugInfo(debugger::CDebugInfo* info);
const chipinfo::CChipInfo* SetChipInfo(const chipinfo::CChipInfo* info);
NeedToEncodeFn SetFntNeedToEncode(NeedToEncodeFn fn);
DecodeFn SetFntDecode(DecodeFn fn);

// One per listing line. The document sets only `comment`; the rest is the host's.
struct DASMINFO {
    std::array<int32_t, 12> words{};
    std::unique_ptr<std::vector<uint8_t>> blocks[2];
    int32_t comment = 0;  // 1: the line shows no instruction
};

class CDisview : public CDebugDoc {
public:
    class CDisassemblyBuffer : public CDebugTextBuffer {
    public:
        explicit CDisassemblyBuffer(CDisview* owner) : CDebugTextBuffer(owner), view_(owner) {}
        CDisview* document() const { return view_; }

    private:
        CDisview* view_;
    };

    CDisview();
    ~CDisview() override;
    CDisview(const CDisview&) = delete;
    CDisview& operator=(const CDisview&) = delete;

    void DeleteContents() override;
    bool OnNewDocument() override;
    // Builds the listing of the task file; false (the buffer as it was) when it cannot be read.
    virtual bool OnOpenDocument(const std::string& taskPath);

    void EnsureLineCount(int count) override { buffer_.EnsureLineCount(count); }
    void SetLineText(int index, const std::string& text) override { buffer_.SetLineText(index, text); }
    std::string GetLineText(int index) const override { return buffer_.GetLineText(index); }

    // Every line and a carriage return and line feed after it.
    virtual bool SaveListing(const std::string& path) const;
    // The program image of a task file: 1, or 0 when it cannot be read whole.
    virtual int LoadTaskFile(const std::string& path);
    virtual bool IsInstructionText(std::string_view text) const { return IsInstructionLine(text); }
    virtual void ResetListing();
    virtual bool LoadSourceFile(const std::string& path, std::unique_ptr<SourceCodes>* out) const;
    virtual int GetLineCount() const { return buffer_.GetLineCount(); }
    // Whether a source line begins with one of the core's instruction keywords.
    static bool IsInstructionLine(std::string_view text);

    const std::vector<uint16_t>& image() const { return image_; }
    int32_t wordCount() const { return static_cast<int32_t>(image_.size()); }
    const std::vector<DASMINFO>& lineInfo() const { return info_; }
    // The listing line of a program address; -1 when none.
    int LineOfAddress(int32_t address) const;
    const std::unordered_map<int32_t, int32_t>& addressLines() const { return addressLines_; }
    CDisassemblyBuffer& buffer() { return buffer_; }
    const CDasm& dasm() const { return dasm_; }
    int32_t state = 0;  // the host's

private:
    std::vector<uint16_t> image_;
    std::map<std::string, std::unique_ptr<SourceCodes>> sourceFiles_;
    std::vector<DASMINFO> info_;
    std::unordered_map<int32_t, int32_t> addressLines_;
    CDisassemblyBuffer buffer_;
    CDasm dasm_;
};

// A new document after its OnNewDocument; the caller owns it.
std::unique_ptr<CDisview> GetDisview();

} // namespace disview
