// What the debug adapter sends back: its replies and data through iceport's on-chip debug protocol
// under the operations that read them (identify, voltage, registers, memory, the connect
// sequences), and the commands, data and feature reports as the virtual adapter takes them.
#include <deque>
#include <memory>
#include <string>

#include "adapter.h"
#include "cocds.h"
#include "links.h"
#include "ocd.h"
#include "platform/sync.h"
#include "support.h"
#include "virtual/tapbridge.h"

namespace {

// Hands each reply or data read the next piece of the input: a length byte, then that many bytes.
std::deque<std::string> gReplies;

class ReplayLink : public plat::HidLink {
public:
    bool Command(const uint8_t*, size_t) override { return true; }
    bool Reply(uint8_t* data, size_t size) override { return fuzz::NextPiece(gReplies, data, size); }
    bool ReadData(uint8_t* data, size_t size) override { return size == 0 || fuzz::NextPiece(gReplies, data, size); }
    bool WriteData(const uint8_t*, size_t) override { return true; }
    bool Status(uint8_t* s) override { return fuzz::NextPiece(gReplies, s, 1); }
};

hw::IceportShared gShared{};
plat::NamedMutex* gMutex = nullptr;

bool gReady = [] {
    fuzz::QuietOutput();
    gMutex = new plat::NamedMutex("Mutex_For_ShareMemory");
    iceport::BindAdapter(gMutex, &gShared);
    iceport::SetOcdSleep([](int) {});
    plat::AttachVirtualHid(hw::kMakerVendorId, hw::kAdapterProductId, [] { return std::make_unique<ReplayLink>(); });
    return iceport::OpenAdapter(hw::kMakerVendorId, hw::kAdapterProductId, nullptr, -1) == 1;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || !gReady) return 0;
    std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    if (data[0] & 1) {
        // The virtual adapter's side: each piece is a command, a data block or a feature report.
        auto dev = std::make_shared<virt::Tapbridge>();
        for (const std::string& p : fuzz::Pieces(bytes)) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(p.data());
            uint8_t out[64] = {};
            switch (p.empty() ? 0 : b[0] % 4) {
            case 0: dev->Command(b + (p.empty() ? 0 : 1), p.empty() ? 0 : p.size() - 1); break;
            case 1: dev->WriteData(b + 1, p.size() - 1); break;
            case 2: dev->SetFeature(b + 1, p.size() - 1); break;
            default:
                dev->Reply(out, std::min<size_t>(8, p.size() - 1));
                dev->ReadData(out, std::min<size_t>(64, p.size() - 1));
                dev->GetFeature(out, 8);
                break;
            }
        }
        return 0;
    }
    gReplies = fuzz::Pieces(bytes);
    gShared.waitAck = data[0] & 2 ? 1 : 0;
    gShared.adapterKind = (data[0] >> 2) & 7;
    iceport::COCDSEmulator t;
    iceport::IdentifyAdapter();
    iceport::ReadTargetVolts(false);
    uint16_t version = 0;
    iceport::ReadFirmwareVersion(&version);
    hw::IceIdVersion id{};
    t.ReadIdVersion(&id);
    hw::IceConnectStatus status{};
    t.ReadConnectStatus(&status);
    t.ReadPc();
    t.ReadUcStatus();
    char buffer[256] = {};
    t.ReadAllStack(8, buffer);
    t.UploadRam(0x40, 64, buffer);
    t.ReadCode(0x13);
    t.ReadDebugWord();
    t.EnsureHalted();
    t.UploadCode(100, buffer);
    iceport::ConnectWithSupplyCheck(true);
    gReplies.clear();
    return 0;
}
