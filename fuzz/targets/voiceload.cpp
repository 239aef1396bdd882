// voiceload's readers of outside text: its command line, the chip check's chip lists and voice
// template file, and the programmer modules' status messages. The input's first line is the
// command line, the rest the template file (and, in turn, the voice chip list); the whole input is
// also the bytes of each status message.
#include "support.h"
#include "voice/transfer.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    const std::string_view input = fuzz::Bytes(data, size);
    const size_t eol = input.find('\n');
    const std::string_view line = input.substr(0, eol);
    const std::string_view rest = eol == std::string_view::npos ? std::string_view() : input.substr(eol + 1);
    voice::TransferJob job = voice::ParseLoadCommandLine(line);
    const std::string tools = fuzz::ScratchDir() + "/bin";
    std::filesystem::create_directories(tools);
    std::filesystem::create_directories(fuzz::ScratchDir() + "/VoiceBIN");
    fuzz::WriteScratch("VoiceBIN/QX-VOICETEM.INI", rest);
    (void)voice::CheckBody(tools, job);
    fuzz::WriteScratch("bin/VMCUInfo.INI", rest);
    (void)voice::CheckBody(tools, job);
    std::filesystem::remove(tools + "/VMCUInfo.INI");
    (void)voice::UploadPathOf(job.file);
    for (uint32_t code : {256u, 272u, 273u, 512u, 513u}) (void)voice::ReadProgrammerStatus(code, input);
    return 0;
}
