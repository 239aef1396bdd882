// The disassembly library: a chip format file, a task file and a debug file, split at the
// separator lines (fuzz::Part), then a text file for the debug documents' buffer. The format is
// read, every word of the image decoded by it and by the IDE's own decoder, the whole listing
// built, saved and read back.
#include "chipinfo/chipinfo.h"
#include "debugger/debuginfo.h"
#include "disview/disview.h"
#include "disview/instrdecode.h"
#include "support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), setenv("QXCFG", fuzz::ScratchDir().c_str(), 1), true);
    (void)quiet;
    std::string_view input = fuzz::Bytes(data, size);
    fuzz::WriteScratch("QXF.fmt", fuzz::Part(input, 0));
    std::string task = fuzz::WriteScratch("in.tsk", fuzz::Part(input, 1));
    std::string dbg = fuzz::WriteScratch("in.dbg", fuzz::Part(input, 2));

    chipinfo::CChipInfo chip;
    chip.m_sMcuName = "QXF";
    chip.m_listRegisters = {{"ACC", 0x05, {}}, {"STATUS", 0x0A, {"C", "AC", "Z", "OV", {}, {}, {}, {}}}};
    debugger::CDebugInfo debug;
    if (debug.Load(dbg) != 0) debug.Clear();
    disview::SetChipInfo(&chip);
    disview::SetDebugInfo(&debug);

    std::unique_ptr<disview::CDisview> doc = disview::GetDisview();
    if (doc->OnOpenDocument(task)) {
        const std::vector<uint16_t>& words = doc->image();
        disview::CDasm dasm(&chip, &debug);
        std::string m, o;
        for (size_t i = 0; i < words.size() && i < 4096; ++i) {
            uint16_t next = i + 1 < words.size() ? words[i + 1] : 0;
            dasm.DecodeWord(words[i], nullptr);
            dasm.DecodeDoubleWord(words[i], next, nullptr);
            for (int width : {12, 13, 16}) disview::DecodeInstructionAt(width, words[i], next, m, o);
        }
        for (int i = 0; i < doc->GetLineCount(); ++i) disview::CDisview::IsInstructionLine(doc->GetLineText(i));
        doc->SaveListing(fuzz::ScratchDir() + "/out.lst");
    }
    std::string text = fuzz::WriteScratch("in.txt", fuzz::Part(input, 3));
    disview::CDebugTextBuffer buffer;
    if (buffer.LoadText(text)) {
        buffer.SetLineTail(0, "tail", 1);
        buffer.SetLineText(buffer.GetLineCount() + 2, "x");
        buffer.SaveText(fuzz::ScratchDir() + "/out.txt");
    }
    return 0;
}
