// The on-chip debug protocol and the on-chip debug target as iceport drives them: the exact
// commands on the adapter's HID link, the acknowledge and resynchronisation rounds, the connect
// sequences' supply search, and a debug session on a simulated chip behind the virtual adapter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <cmath>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "adapter.h"
#include "cocds.h"
#include "links.h"
#include "ocd.h"
#include "machine/ocdcontrol.h"
#include "machine/rammonitor.h"
#include "platform/msgbox.h"
#include "platform/sync.h"
#include "simcore/chip.h"
#include "testing/tempdir.h"
#include "virtual/tapbridge.h"

namespace {

using Bytes = std::vector<uint8_t>;
using iceport::Adapter;
constexpr uint16_t kVendor = hw::kMakerVendorId, kProduct = hw::kAdapterProductId;

std::string Hex(const Bytes& bytes) {
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%s%02X", s.empty() ? "" : " ", v);
        s += b;
    }
    return s;
}

// A scripted device: every command is recorded; replies come from the script.
struct Script {
    std::vector<Bytes> sent;
    int replies = 0;
    std::function<bool(const Bytes& last, uint8_t* out, size_t n)> answer;
};

class ScriptLink : public plat::HidLink {
public:
    explicit ScriptLink(std::shared_ptr<Script> s) : s_(std::move(s)) {}
    bool Command(const uint8_t* d, size_t n) override {
        s_->sent.emplace_back(d, d + n);
        return true;
    }
    bool Reply(uint8_t* d, size_t n) override {
        ++s_->replies;
        return s_->answer && s_->answer(s_->sent.empty() ? Bytes{} : s_->sent.back(), d, n);
    }
    bool ReadData(uint8_t*, size_t) override { return false; }
    bool WriteData(const uint8_t*, size_t) override { return false; }

private:
    std::shared_ptr<Script> s_;
};

int Count(const std::vector<Bytes>& sent, uint8_t code) {
    int n = 0;
    for (const Bytes& b : sent) n += !b.empty() && b[0] == code;
    return n;
}

// The supply voltages the commands asked for, in order (0 for the off forms), as kind 0 codes them.
std::vector<double> SuppliesOf(const std::vector<Bytes>& sent) {
    std::vector<double> v;
    for (const Bytes& b : sent) {
        if (b.size() != 8 || b[0] != 0x04) continue;
        double level = b[1] == 0x02 ? (b[4] | b[5] << 8) / (0.4137931034482759 * 409.6) : 0;
        v.push_back(std::round(level * 10) / 10);
    }
    return v;
}

class OcdTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new bltest::TempDir;
        std::filesystem::create_directories(*dir_ / "run");
        chmod((*dir_ / "run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (*dir_ / "run").c_str(), 1);
        mutex_ = new plat::NamedMutex("Mutex_For_ShareMemory");
        iceport::SetOcdSleep([](int) {});
    }
    static void TearDownTestSuite() {
        iceport::SetOcdSleep(nullptr);
        delete mutex_;
        delete dir_;
    }
    void SetUp() override {
        shared_ = {};
        shared_.waitAck = 1;
        iceport::BindAdapter(mutex_, &shared_);
        Adapter().pollingVendorId = Adapter().pollingProductId = 0;
        Adapter().externalSupply = 0;
        Adapter().partialLock = {};
        Adapter().eepromPageSize = 0;
    }
    void TearDown() override {
        iceport::CloseAdapter(-1);
        virt::AttachTapbridge(kVendor, kProduct, nullptr);
        iceport::BindAdapter(nullptr, nullptr);
    }

    // The virtual adapter, with the chip as its target when asked, opened by this process.
    void AttachDevice(bool withChip) {
        std::optional<simcore::ChipModel> chip;
        if (withChip) {
            std::string error;
            chip = simcore::LoadChip("QX48C10", bltest::BinDir() + "/chips", &error);
            ASSERT_TRUE(chip) << error;
        }
        dev_ = std::make_shared<virt::Tapbridge>(std::move(chip));
        virt::AttachTapbridge(kVendor, kProduct, dev_);
        ASSERT_EQ(iceport::OpenAdapter(kVendor, kProduct, nullptr, -1), 1);
    }
    std::shared_ptr<Script> AttachScript() {
        auto s = std::make_shared<Script>();
        plat::AttachVirtualHid(kVendor, kProduct, [s] { return std::make_unique<ScriptLink>(s); });
        EXPECT_EQ(iceport::OpenAdapter(kVendor, kProduct, nullptr, -1), 1);
        return s;
    }
    void Connect(iceport::COCDSEmulator& t) {
        ASSERT_EQ(t.Connect(hw::kKindOnChipDebug), 1);
        ASSERT_TRUE(dev_->DebugConnected());
        dev_->ClearRecords();
    }

    static inline bltest::TempDir* dir_ = nullptr;
    static inline plat::NamedMutex* mutex_ = nullptr;
    hw::IceportShared shared_{};
    std::shared_ptr<virt::Tapbridge> dev_;
};

TEST_F(OcdTest, AcknowledgeAndResynchronisationRounds) {
    auto s = AttachScript();
    // Never ready: the poll gives up after exactly 30 requests of one byte each.
    s->answer = [](const Bytes&, uint8_t* out, size_t) { return out[0] = 0, true; };
    EXPECT_EQ(iceport::WaitAdapterAck(), 0);
    EXPECT_EQ(Count(s->sent, 0x8E), 30);
    EXPECT_EQ(s->sent.front(), Bytes{0x8E});
    // Ready at the third request.
    s->sent.clear();
    int round = 0;
    s->answer = [&](const Bytes&, uint8_t* out, size_t) { return out[0] = ++round == 3 ? 0xAA : 0, true; };
    EXPECT_EQ(iceport::WaitAdapterAck(), 1);
    EXPECT_EQ(Count(s->sent, 0x8E), 3);
    // A failed read ends the poll at once.
    s->sent.clear();
    s->answer = [](const Bytes&, uint8_t*, size_t) { return false; };
    EXPECT_EQ(iceport::WaitAdapterAck(), 0);
    EXPECT_EQ(s->sent.size(), 1u);
    // Resynchronisation: 10 00… and 8E 00…, then at most 10 replies read.
    s->sent.clear();
    s->replies = 0;
    EXPECT_EQ(iceport::ResyncAdapter(), 0);
    EXPECT_EQ(s->replies, 10);
    ASSERT_EQ(s->sent.size(), 2u);
    EXPECT_EQ(Hex(s->sent[0]), "10 00 00 00 00 00 00 00");
    EXPECT_EQ(Hex(s->sent[1]), "8E 00 00 00 00 00 00 00");
}

TEST_F(OcdTest, IdentifyLooksOnlyAtTheSignatureBytes) {
    auto s = AttachScript();
    struct Case {
        Bytes reply;
        int32_t connected;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, '8', 'X', 'Q', 0}, 1},
        {{0xFF, 0xFF, 0xFF, 0xFF, '8', 'X', 'Q', 0xFF}, 1},
        {{'8', 'X', 'Q', 0, 0, 0, 0, 0}, 0},
        {{0, 0, 0, 0, '8', 'X', 'q', 0}, 0},
        {{0, 0, 0, 0, 'Q', 'X', '8', 0}, 0},
    };
    shared_.waitAck = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.reply));
        s->answer = [&](const Bytes&, uint8_t* out, size_t n) {
            std::memcpy(out, c.reply.data(), n);
            return true;
        };
        s->sent.clear();
        EXPECT_EQ(iceport::IdentifyAdapter(), c.connected);
        EXPECT_EQ(Hex(s->sent.at(0)), "83 00 00 00 00 00 00 00");
        EXPECT_EQ(s->sent.size(), 1u) << "no acknowledge poll without the flag";
    }
}

TEST_F(OcdTest, VoltageReadingPollsOnlyWithTheFlag) {
    auto s = AttachScript();
    // The acknowledge answers first; the reading is the reply after it.
    bool acked = false;
    s->answer = [&](const Bytes& last, uint8_t* out, size_t n) {
        std::memset(out, 0, n);
        if (last[0] == 0x8E && !acked) {
            acked = true;
            out[0] = 0xAA;
        } else {
            out[0] = 0x3A, out[1] = 0x02;  // 570 / 169.5 = 3.36 V
        }
        return true;
    };
    shared_.waitAck = 0;
    EXPECT_NEAR(iceport::ReadTargetVolts(false), 570 / 169.5, 1e-9);
    EXPECT_EQ(Count(s->sent, 0x8E), 0);
    s->sent.clear();
    shared_.waitAck = 1;
    shared_.adapterKind = 3;
    EXPECT_NEAR(iceport::ReadTargetVolts(false), 570 / 513.6, 1e-9);
    ASSERT_EQ(s->sent.size(), 2u);
    EXPECT_EQ(s->sent[0][0], 0x85);
    EXPECT_EQ(s->sent[1][0], 0x8E);
}

TEST_F(OcdTest, ASilentTargetIsGivenFourSuppliesThenLeftUnpowered) {
    AttachDevice(true);
    dev_->SetTargetPresent(false);
    iceport::COCDSEmulator t;
    EXPECT_EQ(t.Connect(hw::kKindOnChipDebug), 0);
    std::vector<Bytes> sent = dev_->Commands();
    // The power-aware connect starts at 1.8 V; then 1.7, 2.7, 3.7 and 4.7 V, never 5.7 V; then 0 V.
    EXPECT_EQ(SuppliesOf(sent), (std::vector<double>{1.8, 1.7, 2.7, 3.7, 4.7, 0}));
    EXPECT_EQ(Hex(sent.back()), "04 00 00 02 00 00 00 00");
    EXPECT_DOUBLE_EQ(dev_->SupplyVolts(), 0);
    char handle[16];
    std::snprintf(handle, sizeof handle, "%x", unsigned(Adapter().handle));
    EXPECT_EQ(std::string(getenv("QXUICE")), handle) << "the handle, in lowercase hexadecimal";
    EXPECT_TRUE(dev_->Violations().empty());
}

TEST_F(OcdTest, AnOutsideSupplyIsKeptAndNeverDriven) {
    AttachDevice(true);
    dev_->SetOutsideSupply(3.3);
    plat::MessageRecorder boxes;
    iceport::COCDSEmulator t;
    EXPECT_EQ(t.Connect(hw::kKindOnChipDebug), 1);
    std::vector<Bytes> sent = dev_->Commands();
    EXPECT_EQ(Adapter().externalSupply, 1);
    EXPECT_EQ(Count(sent, 0x04), 2) << "04 01, then the single byte 04";
    EXPECT_EQ(sent.end(), std::find(sent.begin(), sent.end(), Bytes{0x04, 0x02})) << "no supply-on";
    EXPECT_NE(sent.end(), std::find(sent.begin(), sent.end(), Bytes{0x04}));
    EXPECT_EQ(iceport::HasExternalVdd(), 1);
    // Switching the supply on against it fails without a message.
    EXPECT_EQ(iceport::SetTargetSupplyChecked(5.0, false, false, false), 0);
    EXPECT_TRUE(boxes.messages().empty());
    // With the warning asked for, the user is told.
    EXPECT_LT(iceport::ReadTargetVolts(true), 0);
    ASSERT_EQ(boxes.messages().size(), 1u);
    EXPECT_EQ(boxes.messages()[0].caption, "ERROR");
    EXPECT_EQ(boxes.messages()[0].text, iceport::kOutsideSupplyText);
}

TEST_F(OcdTest, TheFirmwareGateOfTheOlderAdapter) {
    struct Case {
        uint16_t version;
        int32_t waitAck;
    };
    for (Case c : {Case{0x0607, 0}, Case{0x0608, 1}, Case{0x0100, 0}}) {
        SCOPED_TRACE(c.version);
        auto dev = std::make_shared<virt::Tapbridge>();
        dev->SetFirmwareVersion(c.version);
        virt::AttachTapbridge(kVendor, 0x8019, dev);
        shared_.waitAck = 1 - c.waitAck;
        ASSERT_EQ(iceport::OpenAdapter(kVendor, 0x8019, nullptr, -1), 1);
        EXPECT_EQ(shared_.waitAck, c.waitAck);
        iceport::CloseAdapter(-1);
        virt::AttachTapbridge(kVendor, 0x8019, nullptr);
    }
}

TEST_F(OcdTest, TargetOperationsSendTheirCommands) {
    AttachDevice(true);
    iceport::COCDSEmulator t;
    Connect(t);
    struct Case {
        const char* what;
        std::function<void()> run;
        std::vector<const char*> commands;  // without the acknowledge requests
    };
    const std::vector<Case> cases = {
        {"WritePc(0x0923)", [&] { t.WritePc(0x0923); }, {"0C 43 10 23 69 00 00 01"}},
        {"ReadPc", [&] { t.ReadPc(); }, {"8D 42 10"}},
        {"ReadCode(5)", [&] { t.ReadCode(5); }, {"87 00 04 00 00 00 04 00"}},
        {"WriteCode(5)", [&] { t.WriteCode(5, 0x1234); }, {"08 00 04 00 00 00 04 00"}},
        {"ReadRam", [&] { t.ReadRam(0x123); }, {"87 01 23 01 00 00 01 00"}},
        {"ReadStackPointer", [&] { t.ReadStackPointer(); }, {"8D 26 05"}},
        {"WriteCycleCount", [&] { t.WriteCycleCount(0x10); }, {"0C 25 20 10 00 00 00 00"}},
        {"StartEmulation", [&] { t.StartEmulation(); t.StopEmulation(); }, {"02 02 01", "02 02 00"}},
        {"SoftwareReset", [&] { t.SoftwareReset(); }, {"02 00 00"}},
        {"breakpoint 2, condition 0", [&] {
             const char reg[10] = {0x34, 0x7F, 0x12, 0x7F, 0, 0, 0x05, 0x06, 0x07, 0x08};
             t.SetBreakpoint(2, 1, 0, reg);
         },
         {"0C 50 10 05 07 00 00 00", "0C 51 10 06 08 00 00 00", "06 02 04 34 12 7F 7F 00"}},
        {"breakpoint off", [&] {
             const char reg[10] = {};
             t.SetBreakpoint(7, 0, 3, reg);
         },
         {"0C 69 10 00 00 00 00 00", "0C 6A 10 00 00 00 00 00", "06 07 00 00 00 00 00 00"}},
        {"OCDS option write", [&] { iceport::OcdWriteRegister(36, 12, 0x41, 0); }, {"0C 24 0C 41 00 00 00 00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dev_->ClearRecords();
        c.run();
        std::vector<std::string> got;
        for (const Bytes& b : dev_->Commands())
            if (b[0] != 0x8E) got.push_back(Hex(b));
        EXPECT_EQ(got, std::vector<std::string>(c.commands.begin(), c.commands.end()));
        EXPECT_TRUE(dev_->Violations().empty());
    }
    t.WritePc(0x0123);
    EXPECT_EQ(dev_->RegisterValue(66), 0x0124u) << "the jump to 123H set the counter, one ahead";
}

TEST_F(OcdTest, CodeGroupsOfFourAndTheDownloadCache) {
    AttachDevice(true);
    iceport::COCDSEmulator t;
    Connect(t);
    const uint16_t group[4] = {0x104, 0x105, 0x106, 0x107};
    ASSERT_TRUE(iceport::OcdWriteMemory(group, iceport::kOcdProgram, 4, 8, true));
    // ReadCode gives the word of the group; WriteCode writes its group with zeros beside.
    EXPECT_EQ(t.ReadCode(5), 0x105);
    EXPECT_EQ(t.ReadCode(7), 0x107);
    ASSERT_EQ(t.WriteCode(5, 0x0ABC), 1);
    EXPECT_EQ(dev_->CodeWord(4), 0);
    EXPECT_EQ(dev_->CodeWord(5), 0x0ABC);
    EXPECT_EQ(dev_->CodeWord(6), 0);
    EXPECT_EQ(dev_->CodeWord(7), 0);
    EXPECT_EQ(t.ReadCode(5), 0x0ABC);

    // 96 words: block 0 set, block 1 (words 32-63) zero, block 2 set: two runs.
    std::vector<uint16_t> image(96, 0);
    for (int i = 0; i < 32; ++i) image[i] = uint16_t(0x1000 + i), image[64 + i] = uint16_t(0x2000 + i);
    dev_->ClearRecords();
    ASSERT_EQ(t.DownloadCode(96, reinterpret_cast<const char*>(image.data())), 1);
    std::vector<std::string> writes;
    for (const Bytes& b : dev_->Commands())
        if (b[0] == 0x08) writes.push_back(Hex(b));
    EXPECT_EQ(writes, (std::vector<std::string>{"08 00 00 00 00 00 20 00", "08 00 40 00 00 00 20 00"}));
    std::vector<uint16_t> cached(96, 0xEEEE);
    ASSERT_EQ(t.CopyCachedCode(96, reinterpret_cast<char*>(cached.data())), 1);
    EXPECT_EQ(cached, image) << "zeros where the block was skipped";
    EXPECT_EQ(t.CopyCachedCode(97, reinterpret_cast<char*>(cached.data())), 0) << "more than cached";
    // A single zero block is not written and keeps the cache.
    std::vector<uint16_t> zero(32, 0);
    dev_->ClearRecords();
    EXPECT_EQ(t.DownloadCode(32, reinterpret_cast<const char*>(zero.data())), 1);
    EXPECT_EQ(Count(dev_->Commands(), 0x08), 0);
    EXPECT_EQ(t.cachedWords(), 96);
}

TEST_F(OcdTest, FlashAndEepromProgrammingSteps) {
    AttachDevice(true);
    iceport::COCDSEmulator t;
    Connect(t);
    // 200 bytes, 64-127 blank: two runs, 0-63 and 128-199.
    std::vector<char> data(200 + 5, 0);
    for (int i = 0; i < 200; ++i) data[i] = char(i < 64 || i >= 128 ? i + 1 : 0xFF);
    ASSERT_EQ(t.DownloadFlashRom(0, 200, data.data()), 1) << "1 for success";
    std::vector<std::string> writes;
    for (const Bytes& b : dev_->Commands())
        if (b[0] == 0x08 || b[0] == 0x09) writes.push_back(Hex(b));
    EXPECT_EQ(writes, (std::vector<std::string>{"09 03 01 00 00 00 00 00", "08 03 00 00 00 00 40 00",
                                                "08 03 80 00 00 00 48 00"}));
    // The erase record after the image.
    dev_->ClearRecords();
    const uint8_t record[5] = {0x00, 0x01, 0x00, 0x00, 0x07};
    std::memcpy(data.data() + 200, record, 5);
    ASSERT_EQ(t.DownloadFlashRom(3, 200, data.data()), 1);
    EXPECT_EQ(Hex(dev_->Commands().at(2)), "09 03 01 00 01 00 00 07");
    // A target that never reports ready fails the erase: 2, given as 0 by the flash kind, and
    // nothing is written.
    dev_->InjectFault(virt::Fault::Busy, -1);
    dev_->ClearRecords();
    EXPECT_EQ(t.ProgramFlash(data.data(), 200, nullptr), 2);
    EXPECT_EQ(t.DownloadFlashRom(0, 200, data.data()), 0);
    EXPECT_EQ(Count(dev_->Commands(), 0x08), 0);
    dev_->InjectFault(virt::Fault::None, 0);

    // EEPROM: 0 for success; a zero page step is refused as an erase failure.
    std::vector<uint16_t> ee(16);
    for (int i = 0; i < 16; ++i) ee[i] = uint16_t(0x3000 + i);
    EXPECT_EQ(t.DownloadFlashRom(4, 32, reinterpret_cast<const char*>(ee.data())), 2);
    Adapter().eepromPageSize = 8;
    EXPECT_EQ(t.DownloadFlashRom(4, 32, reinterpret_cast<const char*>(ee.data())), 0);
    EXPECT_EQ(dev_->EepromWord(15), 0x300F);
    std::vector<uint16_t> back(16, 0);
    EXPECT_EQ(t.DownloadFlashRom(5, 32, reinterpret_cast<const char*>(back.data())), 0);
    EXPECT_EQ(back, ee);

    // Control 146: the option word at the address into record bytes 1-2.
    ASSERT_EQ(iceport::OcdWriteMemory("\x34\x12", 2, 0x20, 2, true), true);
    uint8_t rec[7] = {0xEE, 0, 0, 0x20, 0, 0, 0};
    EXPECT_EQ(t.Control(146, rec), 1);
    EXPECT_EQ(rec[1], 0x34);
    EXPECT_EQ(rec[2], 0x12);
    EXPECT_EQ(rec[0], 0xEE);
    EXPECT_TRUE(dev_->Violations().empty());
}

// The option area's layouts: where each 32-byte block of the caller's buffer lives on the chip.
struct OptionLayoutCase {
    uint8_t layout;
    int32_t length;
    std::vector<std::pair<uint16_t, uint16_t>> blocks;  // option page, first word
    int kept;                                           // the block a write leaves alone, or -1
};
const std::vector<OptionLayoutCase> kOptionLayouts = {
    {0, 128, {{0, 0}, {0, 16}, {0, 32}, {0, 48}}, -1},
    {19, 192, {{2, 0}, {2, 16}, {2, 32}, {0, 0}, {0, 16}, {0, 32}}, -1},
    {32, 128, {{2, 0}, {2, 16}, {0, 0}, {0, 16}}, -1},
    {30, 128, {{6, 0}, {4, 0}, {2, 0}, {0, 0}}, 1},
};

class OptionLayoutTest : public OcdTest {
protected:
    // Every page the layouts use holds (page << 8) | word index.
    void FillPages(iceport::COCDSEmulator& t) {
        for (uint16_t page : {0, 2, 4, 6}) {
            std::vector<uint16_t> words(64);
            for (uint16_t i = 0; i < 64; ++i) words[i] = uint16_t(page << 8 | i);
            ASSERT_EQ(t.SelectOptionPage(page), 1);
            ASSERT_EQ(t.WriteMemory(words.data(), iceport::kOcdOption, 0, 128, 1), 1);
        }
        ASSERT_EQ(t.SelectOptionPage(0), 1);
    }
    // The 16 words of a block on the chip.
    std::vector<uint16_t> Block(std::pair<uint16_t, uint16_t> at) {
        std::vector<uint16_t> w;
        for (uint16_t i = 0; i < 16; ++i) w.push_back(dev_->OptionWord(at.second + i, at.first));
        return w;
    }
    static std::vector<uint16_t> WordsOf(const std::vector<char>& bytes, size_t block) {
        std::vector<uint16_t> w(16);
        std::memcpy(w.data(), bytes.data() + 32 * block, 32);
        return w;
    }
};

TEST_F(OptionLayoutTest, ReadingGathersTheBlocksFromTheirPages) {
    AttachDevice(true);
    iceport::COCDSEmulator t;
    Connect(t);
    FillPages(t);
    for (const OptionLayoutCase& c : kOptionLayouts) {
        SCOPED_TRACE(int(c.layout));
        t.SetOptionLayout(c.layout);
        std::vector<char> got(size_t(c.length), 0);
        ASSERT_EQ(t.ReadResourceOption(c.length, got.data()), 1);
        for (size_t b = 0; b < c.blocks.size(); ++b) EXPECT_EQ(WordsOf(got, b), Block(c.blocks[b])) << "block " << b;
        EXPECT_EQ(dev_->OptionPage(), 0u) << "page 0 is selected again";
    }
    // A buffer shorter than the four pages gets what fits, and nothing beyond it is written.
    t.SetOptionLayout(30);
    std::vector<char> shortBuffer(40, char(0xEE));
    ASSERT_EQ(t.ReadResourceOption(32, shortBuffer.data()), 1);
    EXPECT_EQ(WordsOf(shortBuffer, 0), Block({6, 0}));
    EXPECT_EQ(shortBuffer[32], char(0xEE));
    EXPECT_TRUE(dev_->Violations().empty());
}

TEST_F(OptionLayoutTest, WritingErasesByWhatTheChipHoldsAndFillsThePages) {
    AttachDevice(true);
    iceport::COCDSEmulator t;
    Connect(t);
    const char* kWhole = "09 00 01 00 00 00 00 00";
    const char* kFlash = "09 03 01 00 00 00 00 00";
    const char* kPage = "09 02 02 00 00 00 00 00";
    struct Case {
        uint8_t layout;
        uint16_t first, second;  // bytes 96-99 of the area on the chip before the write
        std::vector<const char*> erases;
    };
    const std::vector<Case> cases = {
        {30, 0x0000, 0x0000, {kPage, kPage, kPage}},
        {30, 0x0001, 0x0000, {kWhole, kPage, kPage, kPage}},
        {30, 0x0002, 0x0000, {kFlash, kPage, kPage, kPage}},
        {30, 0x0000, 0x0500, {kWhole, kPage, kPage, kPage}},
        {19, 0x0000, 0x0000, {kPage, kPage}},
        {19, 0x0000, 0x0007, {kWhole, kPage, kPage}},
        {32, 0xFF02, 0x0000, {kFlash, kPage, kPage}},
        {0, 0x0000, 0x0000, {kWhole}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.layout) << " " << c.first << " " << c.second);
        const OptionLayoutCase& l =
            *std::find_if(kOptionLayouts.begin(), kOptionLayouts.end(), [&](auto& x) { return x.layout == c.layout; });
        FillPages(t);
        // Bytes 96-99 begin block 3.
        const uint16_t decide[2] = {c.first, c.second};
        ASSERT_EQ(t.SelectOptionPage(l.blocks[3].first), 1);
        ASSERT_EQ(t.WriteMemory(decide, iceport::kOcdOption, l.blocks[3].second, 4, 1), 1);
        ASSERT_EQ(t.SelectOptionPage(0), 1);
        t.SetOptionLayout(c.layout);
        std::vector<char> data(size_t(l.length));
        for (size_t i = 0; i < data.size(); ++i) data[i] = char(0x40 + i);
        dev_->ClearRecords();
        ASSERT_EQ(t.WriteResourceOption(l.length, data.data()), 1);
        std::vector<std::string> erases;
        for (const Bytes& b : dev_->Commands())
            if (b[0] == 0x09) erases.push_back(Hex(b));
        EXPECT_EQ(erases, std::vector<std::string>(c.erases.begin(), c.erases.end()));
        bool whole = !c.erases.empty() && std::string(c.erases[0]) == kWhole;
        for (size_t b = 0; b < l.blocks.size(); ++b) {
            if (int(b) != l.kept) {
                EXPECT_EQ(Block(l.blocks[b]), WordsOf(data, b)) << "block " << b;
                continue;
            }
            std::vector<uint16_t> before(16, 0xFFFF);
            if (!whole)
                for (uint16_t i = 0; i < 16; ++i) before[i] = uint16_t(l.blocks[b].first << 8 | i);
            EXPECT_EQ(Block(l.blocks[b]), before) << "the kept block";
        }
        EXPECT_EQ(dev_->OptionPage(), 0u);
        EXPECT_TRUE(dev_->Violations().empty());
    }

    // The four pages need the whole buffer; a target that never gets ready is not written to.
    t.SetOptionLayout(30);
    std::vector<char> data(128, 0x11);
    dev_->ClearRecords();
    EXPECT_EQ(t.WriteResourceOption(64, data.data()), 0);
    EXPECT_TRUE(dev_->Commands().empty());
    for (uint8_t layout : {19, 30}) {
        t.SetOptionLayout(layout);
        dev_->InjectFault(virt::Fault::Busy, -1);
        dev_->ClearRecords();
        EXPECT_EQ(t.WriteResourceOption(128, data.data()), 0);
        EXPECT_EQ(Count(dev_->Commands(), 0x08), 0);
        dev_->InjectFault(virt::Fault::None, 0);
    }
}

TEST_F(OcdTest, ADebugSessionOnTheSimulatedChip) {
    AttachDevice(true);
    iceport::COCDSEmulator t;
    Connect(t);
    // goto 1; goto 2; goto 0.
    const uint16_t program[4] = {0x2801, 0x2802, 0x2800, 0};
    ASSERT_EQ(t.DownloadCode(4, reinterpret_cast<const char*>(program)), 1);
    // The counter reads one ahead of the address, as on the ICEs.
    ASSERT_EQ(t.WritePc(0), 1);
    EXPECT_EQ(t.ReadPc(), 1);
    EXPECT_EQ(t.Step(), 2);
    EXPECT_EQ(t.Step(), 3);
    EXPECT_EQ(t.Step(), 1);
    // A program address break at 2 stops a run there.
    const char reg[10] = {0x02, char(0xFF), 0x00, char(0xFF), 0, 0, 0, 0, 0, 0};
    t.SetBreakpoint(0, 1, 0, reg);
    ASSERT_EQ(t.StartEmulation(), 1);
    for (int i = 0; i < 200 && !dev_->Halted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    hw::IceConnectStatus status{};
    ASSERT_EQ(t.ReadConnectStatus(&status), 1);
    EXPECT_EQ(status.controlPort & 4, 0) << "halted";
    EXPECT_EQ(t.ReadPc(), 3);
    // RAM and the identity record.
    ASSERT_EQ(t.WriteRam(0x40, 0x5A), 1);
    EXPECT_EQ(t.ReadRam(0x40), 0x5A);
    EXPECT_EQ(dev_->DataByte(0x40), 0x5A);
    hw::IceIdVersion id{};
    ASSERT_EQ(t.ReadIdVersion(&id), 1);
    const uint8_t* r = reinterpret_cast<const uint8_t*>(&id);
    EXPECT_EQ(r[0] | r[1] << 8, 0x0610) << "firmware version";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r) + 6, 3), "8XQ");
    t.WriteBreakStatus(0);
    EXPECT_TRUE(dev_->Violations().empty());
}

TEST_F(OcdTest, ReadAndWriteFaultsFailTheOperation) {
    AttachDevice(true);
    iceport::COCDSEmulator t;
    Connect(t);
    dev_->InjectFault(virt::Fault::Timeout, -1);
    EXPECT_EQ(t.ReadPc(), 0);
    int32_t ok = 7;
    t.ReadDebugRegister(66, 16, &ok);
    EXPECT_EQ(ok, 0);
    hw::IceConnectStatus status{};
    EXPECT_EQ(t.ReadConnectStatus(&status), 0);
    dev_->InjectFault(virt::Fault::Busy, -1);
    EXPECT_EQ(t.WritePc(4), 0) << "never acknowledged";
    dev_->InjectFault(virt::Fault::None, 0);
    EXPECT_EQ(t.WritePc(4), 1);
}

TEST_F(OcdTest, TheRamMonitorMirrorsItsAreasWhileTheProgramRuns) {
    AttachDevice(true);
    iceport::COCDSEmulator t;
    Connect(t);
    for (uint16_t a = 0x40; a < 0x50; ++a) ASSERT_EQ(t.WriteRam(a, 0x10 + (a - 0x40)), 1);
    // Two areas through the IDE's records: 0x44-0x47 at mirror 0, 0x40-0x41 at mirror 4.
    hw::RamMonitorAreaRecord a0{0, 0x44, 4, 0}, a1{1, 0x40, 2, 4};
    dev_->ClearRecords();
    EXPECT_EQ(t.Control(hw::kControlRamMonitorArea, &a0), 1);
    EXPECT_EQ(t.Control(hw::kControlRamMonitorArea, &a1), 1);
    EXPECT_EQ(Hex(dev_->Commands().at(0)), "0B 00 44 00 04 00 00 00");
    EXPECT_EQ(Hex(dev_->Commands().at(1)), "0B 01 40 00 02 04 00 00");
    uint8_t mirror[8] = {};
    hw::RamMonitorFetchRecord fetch;
    fetch.destination = mirror;
    fetch.offset = 0;
    fetch.length = 6;
    // While the target runs.
    const uint16_t loop[2] = {0x2800, 0x2800};
    ASSERT_EQ(t.DownloadCode(2, reinterpret_cast<const char*>(loop)), 1);
    ASSERT_EQ(t.WritePc(0), 1);
    ASSERT_EQ(t.StartEmulation(), 1);
    EXPECT_EQ(t.Control(hw::kControlRamMonitorFetch, &fetch), 1);
    EXPECT_EQ(Hex(Bytes(mirror, mirror + 6)), "14 15 16 17 10 11");
    EXPECT_EQ(Hex(dev_->Commands().back()), "87 05 00 00 00 00 06 00");
    // An area switched off mirrors nothing.
    a0.length = 0;
    EXPECT_EQ(t.Control(hw::kControlRamMonitorArea, &a0), 1);
    EXPECT_EQ(t.Control(hw::kControlRamMonitorFetch, &fetch), 1);
    EXPECT_EQ(Hex(Bytes(mirror, mirror + 6)), "00 00 00 00 10 11");
    t.StopEmulation();
    EXPECT_TRUE(dev_->Violations().empty());
}

// The address-pointer step of the IDE's mode switch, through the target's Control codes: the page
// request, then the status register until the adapter is ready, 10 ms apart and ten times at most.
TEST_F(OcdTest, TheAddressPointerStepWaitsForTheAdapter) {
    AttachDevice(true);
    iceport::COCDSEmulator t;
    Connect(t);
    std::vector<int> sleeps;
    auto sleep = [&sleeps](int ms) { sleeps.push_back(ms); };
    auto sent = [&] {
        std::vector<std::string> got;
        for (const Bytes& b : dev_->Commands())
            if (b[0] != 0x8E) got.push_back(Hex(b));
        return got;
    };
    // Halted: ready at the first reading.
    EXPECT_EQ(hw::SetAddressPointer(t, 4, sleep), 1);
    EXPECT_EQ(sent(), (std::vector<std::string>{"11 02 80 00 00 00 04 00", "8D 40 0B"}));
    EXPECT_TRUE(sleeps.empty());
    // The option word is read from that page.
    EXPECT_EQ(dev_->OptionPage(), 4u);
    ASSERT_TRUE(iceport::OcdWriteMemory("\x21\x43", 2, 0x07, 2, true));
    uint8_t record[7] = {0, 0, 0, 0x07, 0, 0, 0};
    EXPECT_EQ(t.Control(146, record), 1);
    EXPECT_EQ(record[1] | record[2] << 8, 0x4321);
    EXPECT_EQ(dev_->OptionWord(0x07, 4), 0x4321);
    EXPECT_EQ(dev_->OptionWord(0x07, 0), 0);
    // Running: never ready; the request stands.
    const uint16_t loop[2] = {0x2800, 0x2800};
    ASSERT_EQ(t.DownloadCode(2, reinterpret_cast<const char*>(loop)), 1);
    ASSERT_EQ(t.WritePc(0), 1);
    ASSERT_EQ(t.StartEmulation(), 1);
    dev_->ClearRecords();
    EXPECT_EQ(hw::SetAddressPointer(t, 2, sleep), 1);
    std::vector<std::string> expected = {"11 02 80 00 00 00 02 00"};
    expected.insert(expected.end(), 10, "8D 40 0B");
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(sleeps, std::vector<int>(10, 10));
    EXPECT_EQ(dev_->OptionPage(), 2u);
    t.StopEmulation();
    // The adapter never acknowledges: the request failed.
    dev_->InjectFault(virt::Fault::Busy, -1);
    EXPECT_EQ(hw::SetAddressPointer(t, 2, sleep), 0);
    dev_->InjectFault(virt::Fault::None, 0);
    EXPECT_TRUE(dev_->Violations().empty());
}

} // namespace
