// The USB ICE exports' operations and CUEmulator against the virtual USB ICE: the exact commands,
// the pieces of long transfers, the opener count, the derived values, and a debug session on the
// simulated chip.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "adapter.h"
#include "cuemulator.h"
#include "machine/iceport.h"
#include "lcd.h"
#include "links.h"
#include "simcore/chip.h"
#include "testing/tempdir.h"
#include "uif.h"
#include "virtual/usbice.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace uif = iceport::uif;

std::string Hex(const Bytes& bytes) {
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%s%02X", s.empty() ? "" : " ", v);
        s += b;
    }
    return s;
}

class UsbIceTest : public ::testing::Test {
protected:
    void SetUp() override {
        shared_ = {};
        iceport::BindAdapter(nullptr, &shared_);
    }
    void TearDown() override {
        uif::ForgetLink();
        virt::AttachUsbIce(nullptr);
        iceport::BindAdapter(nullptr, nullptr);
    }
    void Attach(bool withChip, const char* chipName = "QX48C10") {
        std::optional<simcore::ChipModel> chip;
        if (withChip) {
            std::string error;
            chip = simcore::LoadChip(chipName, bltest::BinDir() + "/chips", &error);
            ASSERT_TRUE(chip) << error;
        }
        ice_ = std::make_shared<virt::UsbIce>(std::move(chip));
        virt::AttachUsbIce(ice_);
        ASSERT_EQ(uif::Connect(), 1);
        ice_->ClearRecords();
    }
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        for (const Bytes& b : ice_->Commands()) out.push_back(Hex(b));
        return out;
    }

    hw::IceportShared shared_{};
    std::shared_ptr<virt::UsbIce> ice_;
};

TEST_F(UsbIceTest, LongTransfersGoInPiecesOf65534) {
    Attach(false);
    std::vector<uint8_t> buffer(70000);
    struct Case {
        int32_t address, length;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {0, 0, {"82 00 00 00 00 00 00 00"}},
        {0, 65534, {"82 00 00 00 00 00 FE FF", "82 00 FE FF 00 00 00 00"}},
        {0x100, 70000, {"82 00 00 01 00 00 FE FF", "82 00 FE 00 01 00 72 11"}},
        {0x20, 3, {"82 00 20 00 00 00 03 00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ice_->ClearRecords();
        EXPECT_EQ(uif::ReadXSpace(uif::kCode, c.address, c.length, buffer.data()), 1);
        EXPECT_EQ(Sent(), c.commands);
    }
    ice_->ClearRecords();
    EXPECT_EQ(uif::WriteXSpace(uif::kCode, 0x100, 70000, buffer.data()), 1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"43 00 00 01 00 00 FE FF", "43 00 FE 00 01 00 72 11"}));
    EXPECT_TRUE(ice_->Violations().empty());
}

TEST_F(UsbIceTest, CommandsAndDerivedValues) {
    Attach(false);
    EXPECT_EQ(uif::WritePc(0x1234), 1);
    EXPECT_EQ(Sent().back(), "0A 34 AA 00 00 00 00 00");
    EXPECT_EQ(uif::ReadPc(), 0x1234);
    // The system supply code and its reading.
    EXPECT_EQ(uif::SetSysVolt(6.0, 1), 1);
    EXPECT_EQ(ice_->OptionByte(2), 0xE1);
    EXPECT_EQ(ice_->OptionByte(67), 4);
    EXPECT_DOUBLE_EQ(uif::GetSysVolt(), 5.8);
    EXPECT_EQ(uif::SetSysVolt(5.0, 0), 1);
    EXPECT_EQ(ice_->OptionByte(2), 0xB6);
    EXPECT_DOUBLE_EQ(uif::GetSysVolt(), 4.975);
    // The instruction before the counter in the circular program memory.
    for (uint32_t w : {4u, 4095u}) uif::WriteCode(int32_t(w), int32_t(0x100 + w));
    uif::SetProgramSize(4096);
    uif::WritePc(0);
    EXPECT_EQ(uif::ReadExecutingInstruction(), 0x100 + 4095);
    uif::WritePc(5);
    EXPECT_EQ(uif::ReadExecutingInstruction(), 0x100 + 4);
    // Capture areas: above 3 refused before any exchange; other windows at 255.
    ice_->ClearRecords();
    EXPECT_EQ(uif::SetArea(4, true), 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(uif::SetAreaAddress(6, 1, 2, 3), 1);
    EXPECT_EQ(Sent().back(), "43 05 FF 00 00 00 03 00");
    EXPECT_EQ(uif::SetArea(2, true), 1);
    EXPECT_EQ(ice_->OptionByte(6), 0x04);
    ice_->Capture(2, 0x5A, 0x31);
    uint8_t kind = 9, value = 0, index = 0;
    EXPECT_EQ(uif::ReadAreaBuffer(2, &kind, &value, &index), 1);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(index, 0x31);
    EXPECT_EQ(uif::ReadAreaBuffer(2, &kind, nullptr, nullptr), 1);
    EXPECT_EQ(kind, 0) << "empty";
    EXPECT_TRUE(ice_->Violations().empty());
}

TEST_F(UsbIceTest, OpenersAreCountedAcrossConnects) {
    Attach(false);
    EXPECT_EQ(shared_.usbIceOpeners, 1);
    EXPECT_EQ(uif::Connected(), 1);
    // A second process joins: the count says so.
    shared_.usbIceOpeners = 2;
    EXPECT_EQ(uif::Disconnect(), 1);
    EXPECT_EQ(uif::Connected(), 1) << "kept open for the other";
    EXPECT_EQ(uif::Disconnect(), 1);
    EXPECT_EQ(uif::Connected(), 1) << "only the share this process took is given back";
    EXPECT_EQ(shared_.usbIceOpeners, 1);
    // This process connects again and the other leaves: the last one closes it.
    ASSERT_EQ(uif::Connect(), 1);
    EXPECT_EQ(shared_.usbIceOpeners, 2);
    shared_.usbIceOpeners = 1;
    EXPECT_EQ(uif::Disconnect(), 1);
    EXPECT_EQ(uif::Connected(), 0) << "the last one closes it";
    EXPECT_EQ(uif::Disconnect(), 1) << "nothing to drop";
    EXPECT_EQ(shared_.usbIceOpeners, 0);
    // Without a handle nothing reaches the device.
    ice_->ClearRecords();
    EXPECT_EQ(uif::ReadPc(), 0);
    EXPECT_EQ(uif::GetSysVolt(), -1.0);
    EXPECT_TRUE(Sent().empty());
    // Closing at once leaves the count.
    ASSERT_EQ(uif::Connect(), 1);
    shared_.usbIceOpeners = 3;
    EXPECT_EQ(uif::Close(), 1);
    EXPECT_EQ(shared_.usbIceOpeners, 3);
    EXPECT_EQ(uif::Close(), 0);
}

TEST_F(UsbIceTest, TheTargetObjectOnTheIce) {
    Attach(false);
    iceport::CUEmulator e;
    ++shared_.usbIceOpeners;  // the object's own share, dropped by its destructor
    hw::IceIdVersion id{};
    ASSERT_EQ(e.ReadIdVersion(&id), 1);
    const uint8_t* r = reinterpret_cast<const uint8_t*>(&id);
    EXPECT_EQ(Hex(Bytes(r, r + 12)), "80 02 A0 01 10 02 20 02 00 00 00 00");
    EXPECT_EQ(e.IsIceAlive(), 1);
    ice_->SetOptionByte(0, 0x81);
    EXPECT_EQ(e.IsIceAlive(), 0);
    ice_->SetOptionByte(9, 9);
    EXPECT_EQ(e.GetStackLevels(), 8);
    e.SetStackLevels(8);
    EXPECT_EQ(ice_->OptionByte(9), 9);
    // A break at 0x0123 sets bit 3 of map word 0x12 and keeps the others; clearing all clears it.
    ice_->SetBreakWord(0x12, 0x8001);
    const char reg[10] = {0x23, 0, 0x01, 0, 0, 0, 0, 0, 0, 0};
    e.SetBreakpoint(5, 1, 2, reg);
    EXPECT_EQ(ice_->BreakWord(0x12), 0x8009);
    e.SetBreakpoint(5, 0, 2, reg);
    EXPECT_EQ(ice_->BreakWord(0x12), 0x8001);
    e.WriteBreakStatus(0x55);
    EXPECT_EQ(ice_->BreakWord(0x12), 0);
    uint16_t count = 7, pointer = 7;
    e.ReadTracePointers(&count, &pointer);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(ice_->Violations().empty());
}

// The USB ICE has no writable stack, core control, cycle counter or instruction register: the
// target object answers those at once, sends nothing, and the chip keeps its stack.
TEST_F(UsbIceTest, TheTargetObjectSendsNothingForWhatTheIceCannotWrite) {
    Attach(false);
    iceport::CUEmulator e;
    ++shared_.usbIceOpeners;
    const int32_t level0 = e.ReadStack(0);
    ice_->ClearRecords();
    EXPECT_EQ(e.WriteStack(0, level0 ^ 0x0123), 0);
    const uint8_t all[4] = {0x11, 0x00, 0x22, 0x01};
    e.WriteAllStack(2, reinterpret_cast<const char*>(all));
    EXPECT_EQ(e.ReadCoreControl(), 0);
    EXPECT_EQ(e.WriteCoreControl(5), 0);
    EXPECT_EQ(e.WriteCycleCount(0x12345), 0);
    EXPECT_EQ(e.WriteExecutingInstruction(0x2805), 1);
    EXPECT_TRUE(Sent().empty()) << testing::PrintToString(Sent());
    EXPECT_EQ(e.ReadStack(0), level0);
    EXPECT_TRUE(ice_->Violations().empty());
}

TEST_F(UsbIceTest, ADebugSessionOnTheSimulatedChip) {
    Attach(true);
    ++shared_.usbIceOpeners;
    iceport::CUEmulator e;
    const uint16_t program[4] = {0x2801, 0x2802, 0x2800, 0};
    ASSERT_EQ(e.DownloadCode(4, reinterpret_cast<const char*>(program)), 1);
    EXPECT_EQ(ice_->CodeWord(1), 0x2802);
    // The counter runs one ahead of the instruction the ICE executes.
    ASSERT_EQ(e.WritePc(0), 1);
    EXPECT_EQ(e.ReadPc(), 1);
    EXPECT_EQ(e.ReadExecutingInstruction(), 0x2801);
    EXPECT_EQ(e.Step(), 2);
    EXPECT_EQ(e.Step(), 3);
    EXPECT_EQ(e.ReadPc(), 3);
    EXPECT_EQ(e.ReadExecutingInstruction(), 0x2800);
    ASSERT_EQ(e.PowerOnReset(), 1);
    EXPECT_EQ(e.ReadPc(), 1) << "after reset";
    const char reg[10] = {0x01, 0, 0x00, 0, 0, 0, 0, 0, 0, 0};
    e.SetBreakpoint(0, 1, 0, reg);
    ASSERT_EQ(e.StartEmulation(), 1);
    for (int i = 0; i < 200 && ice_->Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(e.ReadControlPort() & 1, 1) << "halted";
    EXPECT_EQ(e.ReadPc(), 2) << "the break at 1";
    ASSERT_EQ(e.WriteRam(0x40, 0xA5), 1);
    EXPECT_EQ(e.ReadRam(0x40), 0xA5);
    hw::IceConnectStatus status{};
    EXPECT_EQ(e.ReadConnectStatus(&status), 1);
    EXPECT_EQ(status.coreType, 0x80);
    EXPECT_TRUE(ice_->Violations().empty());
}

// The LCD RAM through a capture area: the window the IDE opens on the chip's LCD memory collects
// the program's writes there, and the reader puts each at its place in the LCD simulator's copy.
TEST_F(UsbIceTest, LcdRamThroughACaptureArea) {
    Attach(true, "QX48R30");
    ++shared_.usbIceOpeners;
    iceport::CUEmulator e;
    // Bank 1 through IAR1: AAH at 41H (LCD memory), 55H at 60H (beyond the window).
    const uint16_t program[] = {0x0F01, 0x0084, 0x0F41, 0x0083, 0x0FAA, 0x0082,
                                0x0F60, 0x0083, 0x0F55, 0x0082, 0x280A};
    ASSERT_EQ(e.DownloadCode(11, reinterpret_cast<const char*>(program)), 1);
    ASSERT_EQ(e.WritePc(0), 1);
    ice_->ClearRecords();
    EXPECT_EQ(iceport::lcd::InitUsbIceCapture(1, 1, 0x40, 0x5F), 1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"82 03 06 00 00 00 01 00", "43 03 06 00 00 00 01 00",
                                                "43 05 04 00 00 00 03 00"}));
    EXPECT_EQ(ice_->OptionByte(6), 0x02);
    EXPECT_EQ(shared_.lcdArea, 1);
    EXPECT_EQ(shared_.lcdFirst, 0x40);
    EXPECT_EQ(shared_.lcdLast, 0x5F);
    EXPECT_EQ(shared_.lcdBank, 1);

    uint8_t lcd[32];
    std::fill(std::begin(lcd), std::end(lcd), 0xEE);
    EXPECT_EQ(iceport::lcd::ReadCapturedLcdRam(sizeof lcd, lcd, 32), 1) << "nothing written yet";
    EXPECT_EQ(lcd[1], 0xEE);
    for (int i = 0; i < 11; ++i) e.Step();
    EXPECT_EQ(e.ReadRam(0x141), 0xAA);
    EXPECT_EQ(e.ReadRam(0x160), 0x55);
    EXPECT_EQ(iceport::lcd::ReadCapturedLcdRam(sizeof lcd, lcd, 32), 1);
    for (size_t i = 0; i < sizeof lcd; ++i) EXPECT_EQ(lcd[i], i == 1 ? 0xAA : 0xEE) << i;

    // Entries below the window's first address or beyond the copy are taken, and counted.
    ice_->Capture(1, 0x11, 0x3F);
    ice_->Capture(1, 0x22, 0x60);
    ice_->Capture(1, 0x33, 0x42);
    EXPECT_EQ(iceport::lcd::ReadCapturedLcdRam(sizeof lcd, lcd, 2), 1);
    EXPECT_EQ(lcd[2], 0xEE) << "its turn has not come";
    EXPECT_EQ(iceport::lcd::ReadCapturedLcdRam(sizeof lcd, lcd, 5), 1);
    EXPECT_EQ(lcd[2], 0x33);
    EXPECT_EQ(lcd[0], 0xEE);

    ice_->ClearRecords();
    EXPECT_EQ(iceport::lcd::DeInitUsbIceCapture(), 1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"82 03 06 00 00 00 01 00", "43 03 06 00 00 00 01 00"}));
    EXPECT_EQ(ice_->OptionByte(6), 0);
    EXPECT_EQ(shared_.lcdArea | shared_.lcdFirst | shared_.lcdLast | shared_.lcdBank, 0);
    // An area the ICE has not got: it is not opened, and its reading reports the failure.
    EXPECT_EQ(iceport::lcd::InitUsbIceCapture(5, 1, 0x40, 0x5F), 0);
    EXPECT_EQ(iceport::lcd::ReadCapturedLcdRam(sizeof lcd, lcd, 1), 0);
    EXPECT_TRUE(ice_->Violations().empty());
}

TEST_F(UsbIceTest, FaultsFailTheExchange) {
    Attach(false);
    ice_->InjectFault(virt::Fault::Timeout, -1);
    EXPECT_EQ(uif::GetSysVolt(), -1.0);
    EXPECT_EQ(uif::SetSysVolt(5.0, 1), 0);
    ice_->InjectFault(virt::Fault::Busy, 2);
    // A command the ICE does not take is sent once more after a pause.
    EXPECT_EQ(uif::Control(0, 0), 0);
    ice_->InjectFault(virt::Fault::Busy, 1);
    EXPECT_EQ(uif::Control(0, 0), 1);
    // A reply changed on its way names no live ICE: the connection status is not taken.
    hw::IceConnectStatus status{};
    EXPECT_EQ(uif::ReadConnectStatus(&status), 1);
    ice_->InjectFault(virt::Fault::BadChecksum, 2);  // the command and its data
    EXPECT_EQ(uif::ReadConnectStatus(&status), 0);
    EXPECT_EQ(uif::ReadConnectStatus(&status), 1) << "the next reply is whole again";
}

// Another process (the self-test beside the IDE) closes the ICE while this one is inside an
// exchange: the exchange ends on the link it began on, and the next one finds the ICE closed.
class ClosedMidwayLink : public plat::HidLink {
public:
    ClosedMidwayLink(std::unique_ptr<plat::HidLink> inner, hw::IceportShared* shared)
        : inner_(std::move(inner)), shared_(shared) {}
    bool Command(const uint8_t* data, size_t size) override {
        bool sent = inner_->Command(data, size);
        shared_->usbIceHandle = 0;
        return sent;
    }
    bool Reply(uint8_t* data, size_t size) override { return inner_->Reply(data, size); }
    bool ReadData(uint8_t* data, size_t size) override { return inner_->ReadData(data, size); }
    bool WriteData(const uint8_t* data, size_t size) override { return inner_->WriteData(data, size); }

private:
    std::unique_ptr<plat::HidLink> inner_;
    hw::IceportShared* shared_;
};

TEST_F(UsbIceTest, AnIceClosedByAnotherProcessMidExchangeEndsIt) {
    ice_ = std::make_shared<virt::UsbIce>(std::nullopt);
    std::weak_ptr<virt::UsbIce> weak = ice_;
    hw::IceportShared* shared = &shared_;
    plat::AttachVirtualHid(hw::kMakerVendorId, hw::kUsbIceProductId,
                           [weak, shared]() -> std::unique_ptr<plat::HidLink> {
                               auto p = weak.lock();
                               return p ? std::make_unique<ClosedMidwayLink>(p->Open(), shared) : nullptr;
                           });
    struct Exchange {
        const char* name;
        std::function<int32_t()> run;
    };
    uint8_t buffer[64] = {};
    const Exchange exchanges[] = {
        {"read of a space", [&] { return uif::ReadXSpace(uif::kRam, 0x40, 4, buffer); }},
        {"write of a space", [&] { return uif::WriteXSpace(uif::kRam, 0x40, 4, buffer); }},
        {"command with a reply",
         [&] {
             const uint8_t status[2] = {0x84, 0};
             return uif::SendReply(status, 2, buffer, 1) ? 1 : 0;
         }},
        {"area block", [&] { return uif::ReadAreaBlock(0, buffer); }},
    };
    for (const Exchange& e : exchanges) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(uif::Connect(), 1);
        EXPECT_EQ(e.run(), 1);
        EXPECT_EQ(uif::Connected(), 0);
        EXPECT_EQ(uif::ReadXSpace(uif::kRam, 0x40, 4, buffer), 0) << "the ICE is closed now";
        uif::ForgetLink();
    }
}

} // namespace
