// What a USB writer sends back: its acknowledges and data reports through the writer command
// library and the operation sequencer (even first byte), and the commands and data reports as the
// virtual USB writer takes them (odd first byte).
#include <deque>
#include <memory>
#include <string>

#include "machine/iceport.h"
#include "links.h"
#include "programming/burncmd.h"
#include "programming/burnseq.h"
#include "support.h"
#include "virtual/usbwriter.h"

namespace {

// Each acknowledge or data read takes the next piece of the input.
std::deque<std::string> gReplies;

class ReplayLink : public plat::HidLink {
public:
    bool Command(const uint8_t*, size_t) override { return !gReplies.empty(); }
    bool Reply(uint8_t* data, size_t size) override { return fuzz::NextPiece(gReplies, data, size); }
    bool ReadData(uint8_t* data, size_t size) override { return fuzz::NextPiece(gReplies, data, size); }
    bool WriteData(const uint8_t*, size_t) override { return !gReplies.empty(); }
    bool SetFeature(const uint8_t*, size_t) override { return true; }
    bool GetFeature(uint8_t* data, size_t size) override { return fuzz::NextPiece(gReplies, data, size); }
};

programming::ProgrammerStateBlock gBlock;
uint8_t gProgram[100], gInfo[312], gGeneral[0xE800], gIc[32] = "QX1203";

bool gReady = [] {
    fuzz::QuietOutput();
    burncmd::SetPollDeadlineMs(20);
    burnseq::Log().SetPath(fuzz::ScratchDir() + "/UsbCmdLog.TXT");
    plat::AttachVirtualHid(hw::kMakerVendorId, 0x8009, [] { return std::make_unique<ReplayLink>(); });
    gBlock.showStatus = 1;
    gBlock.icRecord = gIc;
    gBlock.programData = {gProgram, sizeof gProgram};
    gBlock.writerInformation = {gInfo, sizeof gInfo};
    gBlock.generalBuffer = {gGeneral, sizeof gGeneral};
    burnseq::InitModule(&gBlock);
    return true;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || !gReady) return 0;
    std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    if (data[0] & 1) {
        // Each piece is a command (first byte even) or a data report written and read (odd).
        auto writer = std::make_shared<virt::UsbWriter>(0x8007, std::array<uint8_t, 4>{0, 0, 0, 1});
        for (const std::string& p : fuzz::Pieces(bytes)) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(p.data());
            uint8_t out[64] = {};
            if (p.empty() || !(b[0] & 1)) {
                writer->Command(p.empty() ? b : b + 1, p.empty() ? 0 : p.size() - 1);
                writer->Reply(out, 8);
            } else {
                writer->WriteData(b + 1, p.size() - 1);
                writer->ReadData(out, std::min<size_t>(64, p.size() - 1));
                writer->SetFeature(b + 1, p.size() - 1);
                writer->GetFeature(out, std::min<size_t>(8, p.size() - 1));
            }
        }
        return 0;
    }
    gReplies = fuzz::Pieces(bytes);
    static const int kOps[][3] = {{12, 0, 0}, {19, 0, 0}, {10, 0, 0}, {17, 0, 0}, {8, 15, 0}, {7, 1, 0},
                                  {2, 0xFF, 0}, {5, 3, 0}, {26, 0, 0}, {50, 0, 0}, {53, 0, 0}, {8, 0xFE, 0}};
    const size_t first = (data[0] >> 1) % (sizeof kOps / sizeof kOps[0]);
    burnseq::FunOperate(12, 0, 0, 0, 0, 0);
    for (size_t i = first; i < sizeof kOps / sizeof kOps[0] && !gReplies.empty(); ++i)
        burnseq::FunOperate(kOps[i][0], kOps[i][1], 0, 0, kOps[i][2], 0);
    return 0;
}
