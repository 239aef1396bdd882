// Voice project files (.VTP): the checksum, the open with its source records and sentences (a
// record's saved files are there for the first names the input gives), and what the open project
// then makes: its file again, the ROM layout and the free-space text.
#include <string>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "support.h"
#include "voice/project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        fuzz::QuietOutput();
        for (const char* dir : {"/tool/HEDFile", "/prj/Source", "/prj/Code", "/prj/Temp"})
            plat::MakeDirectories(fuzz::ScratchDir() + dir);
        fuzz::WriteScratch("tool/VMCUInfo.INI", fuzz::ReadSource("tools/voice/data/VMCUInfo.INI"));
        fuzz::WriteScratch("tool/HEDFile/QX48R30.HED", fuzz::ReadSource("tools/voice/data/HEDFile/QX48R30.HED"));
        return true;
    }();
    (void)once;
    // An open may delete a code file whose source it does not find: every input starts from the same files.
    fuzz::WriteScratch("prj/Source/HELLO.WAV", "RIFF");
    fuzz::WriteScratch("prj/Code/HELLO.COD", std::string(40, '\x11'));
    fuzz::WriteScratch("prj/Source/TABLE.BIN", std::string(20, '\x22'));
    fuzz::WriteScratch("prj/Code/TABLE.COD", std::string(32, '\x22'));
    plat::MessageRecorder messages;
    const std::string file = fuzz::WriteScratch("prj/demo.VTP", fuzz::Bytes(data, size));
    voice::ChecksumOk(fuzz::Bytes(data, size));
    voice::VoiceProject p(fuzz::ScratchDir() + "/tool");
    if (!p.info.Load()) return 0;
    if (p.Open(file)) {
        p.Serialize();
        voice::RomLayout layout;
        p.Layout(layout);
        p.FreeSpaceText();
        for (int i = 0; i < p.sentences.Count(); ++i) p.editor.Rows(i);
    }
    return 0;
}
