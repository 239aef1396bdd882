// The adapter manager's errors, messages and probes, against virtual adapters behind a stand-in
// for iceport's shared connection and lock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "records/cfgcodec.h"
#include "links.h"
#include "platform/strings.h"
#include "manager.h"
#include "testing/tempdir.h"
#include "virtual/tapbridge.h"

namespace {

using probeflash::Manager;

// Model 0 (8-bit): application A, bootloader B. Model 1 (range-erase kind 3): application C,
// bootloader D. Selected: A.
constexpr uint16_t kVendor = 0x0F1E, kA = 0x8001, kB = 0x7001, kOther = 0x1D50, kC = 0x8003, kD = 0x7003;

constexpr const char kTable[] = R"([TAPBRIDGE_TYPE]
0=TYPE_8BIT
1=TYPE_Ver_3_0
[BL_ID]
BL0=0F1E,7001
BL1=1D50,7003
[AP_ID]
PID=8001
VID=0F1E
[TAPBRIDGE_ID]
0=1,0F1E,8001
1=1,1D50,8003
[TAPBRIDGE_NAME]
0=Alpha
1=Gamma,second
[English]
FUN_ERR0=No adapter.
FUN_ERR6=Locked out.
TAPBRIDGE_ERR0=None there.
TAPBRIDGE_ERR1=Silent#nadapter.
TAPBRIDGE_ERR2=Bad kind.
IAP_ERR_GETINFO=No info.
[Simplified Chinese]
FUN_ERR0=没有适配器。
[Traditional Chinese]
FUN_ERR0=沒有轉接器。
)";

// iceport as the manager sees it: one shared connection per process with its ids, private links,
// and the lock, over the virtual devices attached in this process.
struct StandIn {
    int depth = 0;
    bool lockFails = false, unlockFails = false;
    std::unique_ptr<plat::HidLink> shared;
    uint16_t sharedVendor = 0, sharedProduct = 0;
    struct Own {
        std::unique_ptr<plat::HidLink> hid;
        std::unique_ptr<plat::BulkLink> bulk;
        uint16_t vendor = 0, product = 0;
    };
    std::map<uintptr_t, Own> own;
    uintptr_t next = 0x100;
    int sharedOpens = 0, ownOpens = 0, bulkOpens = 0, closes = 0, opensUnlocked = 0;
    std::vector<std::string> calls;

    probeflash::IcePort Port() {
        probeflash::IcePort p;
        p.lock = [this](int32_t) {
            if (lockFails) return 0;
            ++depth;
            return 1;
        };
        p.unlock = [this]() {
            if (depth > 0) --depth;
            return unlockFails ? 0 : 1;
        };
        p.open = [this](uint16_t v, uint16_t pr, void** h, int32_t) {
            if (depth == 0) ++opensUnlocked;
            if (shared) {
                if (v != sharedVendor || pr != sharedProduct) return 0;
            } else {
                shared = plat::OpenHid(v, pr);
                if (!shared) return 0;
                sharedVendor = v;
                sharedProduct = pr;
            }
            ++sharedOpens;
            if (h) *h = reinterpret_cast<void*>(uintptr_t(1));
            return 1;
        };
        p.close = [this](int32_t) {
            ++closes;
            const bool held = shared != nullptr;
            shared.reset();
            return held ? 1 : 0;
        };
        p.openLinks = [this](uint16_t v, uint16_t pr) {
            std::vector<void*> links;
            for (auto& link : plat::OpenHidAll(v, pr)) {
                ++ownOpens;
                own[next] = {std::move(link), nullptr, v, pr};
                links.push_back(reinterpret_cast<void*>(next++));
            }
            return links;
        };
        p.openBulk = [this](uint16_t v, uint16_t pr) -> void* {
            auto bulk = plat::OpenBulk(v, pr);
            if (!bulk) return nullptr;
            ++bulkOpens;
            own[next] = {nullptr, std::move(bulk), v, pr};
            return reinterpret_cast<void*>(next++);
        };
        p.linkInfo = [this](void* l, uint16_t* v, uint16_t* pr, uint16_t* in, uint16_t* out) {
            auto it = own.find(reinterpret_cast<uintptr_t>(l));
            if (it == own.end() || !it->second.hid) return false;
            *v = it->second.vendor;
            *pr = it->second.product;
            it->second.hid->ReportLengths(in, out);
            return true;
        };
        p.closeLink = [this](void* l) { return own.erase(reinterpret_cast<uintptr_t>(l)) ? 1 : 0; };
        p.transfer = [this](void* l, int32_t op, uint8_t* d, int32_t n) {
            plat::HidLink* link = nullptr;
            if (reinterpret_cast<uintptr_t>(l) == 1) {
                link = shared.get();
            } else if (auto it = own.find(reinterpret_cast<uintptr_t>(l)); it != own.end()) {
                if (it->second.bulk) {
                    if (op == 2) return it->second.bulk->Write(d, size_t(n), 1000) ? 1 : 0;
                    if (op == 3) return it->second.bulk->Read(d, size_t(n), 1000) ? 1 : 0;
                    return 0;
                }
                link = it->second.hid.get();
            }
            if (!link) return 0;
            switch (op) {
            case 0: return link->SetFeature(d, size_t(n)) ? 1 : 0;
            case 1: return link->GetFeature(d, size_t(n)) ? 1 : 0;
            case 2: return link->WriteData(d, size_t(n)) ? 1 : 0;
            case 3: return link->ReadData(d, size_t(n)) ? 1 : 0;
            case 7: return link->ReadDataPaced(d, size_t(n), 50, 50, {}) ? 1 : 0;
            default: return 0;
            }
        };
        p.control = [this](void* l, uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint8_t* d,
                           int32_t n) {
            auto it = own.find(reinterpret_cast<uintptr_t>(l));
            if (it == own.end() || !it->second.bulk) return 0;
            return it->second.bulk->Control(type, request, value, index, d, size_t(n), 1000) ? 1 : 0;
        };
        return p;
    }
};

class ProbeflashManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ini_ = dir_.Write("Tapbridge.ini", kTable);
        ASSERT_TRUE(m_.Start(ini_, ice_.Port()));
        m_.makerVendor = kVendor;
        m_.box = [this](const std::string& text) { boxes_.push_back(text); };
        // The adapter's pauses are for real hardware; the virtual one needs none.
        probeflash::CUsbFile::commandPause = std::chrono::milliseconds(0);
        probeflash::CFWIAP::pollPause = std::chrono::milliseconds(0);
        m_.reconnectPause = m_.reconnectRetry = std::chrono::milliseconds(0);
    }
    void TearDown() override {
        for (auto [v, p] : attached_) virt::AttachTapbridge(v, p, nullptr);
    }
    std::shared_ptr<virt::Tapbridge> Attach(uint16_t vendor, uint16_t product) {
        auto d = std::make_shared<virt::Tapbridge>();
        virt::AttachTapbridge(vendor, product, d);
        attached_.push_back({vendor, product});
        devices_.push_back(d);  // the links hold it only weakly
        return d;
    }
    // The adapter's firmware signature erased: it stays in its bootloader.
    static void EnterBootloader(virt::Tapbridge& d) {
        const uint8_t erase[8] = {0x32, uint8_t(virt::Tapbridge::kFirmwareEnd / virt::Tapbridge::kPageSize)};
        uint8_t reply[8];
        ASSERT_TRUE(d.SetFeature(erase, 8));
        ASSERT_TRUE(d.GetFeature(reply, 8));
        ASSERT_FALSE(d.SignaturePresent());
    }
    std::pair<uint32_t, uint8_t> Error() const { return {m_.Error().code, m_.Error().category}; }

    bltest::TempDir dir_;
    std::string ini_;
    StandIn ice_;
    Manager m_;
    std::vector<std::string> boxes_;
    std::vector<std::pair<uint16_t, uint16_t>> attached_;
    std::vector<std::shared_ptr<virt::Tapbridge>> devices_;
};

TEST_F(ProbeflashManagerTest, ErrorTextsFollowTheLanguage) {
    struct Case {
        int32_t codePage;
        uint32_t code;
        uint8_t category;
        const char* text;
    };
    const Case cases[] = {
        {1252, 1, 0, "No adapter."},
        {936, 1, 0, "没有适配器。"},
        {950, 1, 0, "沒有轉接器。"},
        {437, 1, 0, "No adapter."},
        {950, 8, 0, "FUN_ERR6"},            // no text in that language: the key
        {1252, 8, 0, "Locked out."},
        {1252, 5, 0, "FUN_ERR3"},
        {1252, 3, 2, "Error Code:3"},       // no key for it
        {1252, 1, 2, "Silent\nadapter."},   // "#n" is a new line
        {1252, 3, 4, "No info."},
        {1252, 12, 4, "Error Code:12"},
        {1252, 0, 0, ""},
    };
    m_.ShowMsg(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " " + std::to_string(c.category) + "/" + std::to_string(c.code));
        m_.SetLang(c.codePage);
        m_.SetError(c.code, c.category);
        EXPECT_EQ(m_.Message(), c.text);
        EXPECT_EQ(m_.Error().code, c.code);
        EXPECT_EQ(m_.Error().category, c.category);
    }
    EXPECT_TRUE(boxes_.empty()) << "message boxes are off";
    m_.ShowMsg(true);
    m_.SetLang(0);
    m_.SetError(1, 0);
    EXPECT_EQ(boxes_, std::vector<std::string>{"No adapter."});
}

TEST(ProbeflashStartTest, AMissingFileOrAKindAboveFiveRefusesTheStart) {
    bltest::TempDir dir;
    StandIn ice;
    {
        Manager m;
        EXPECT_FALSE(m.Start(dir / "Tapbridge.ini", ice.Port()));
    }
    Manager m;
    std::vector<std::string> boxes;
    m.box = [&](const std::string& t) { boxes.push_back(t); };
    const std::string ini = dir.Write("Tapbridge.ini", "[TAPBRIDGE_TYPE]\n7=TYPE_X\n[English]\nTAPBRIDGE_ERR2=Bad kind.\n");
    EXPECT_FALSE(m.Start(ini, ice.Port()));
    EXPECT_EQ(m.Error().code, 5u);
    EXPECT_EQ(m.Error().category, 2);
    EXPECT_EQ(boxes, std::vector<std::string>{"Bad kind."}) << "boxes are on at start";
}

TEST_F(ProbeflashManagerTest, NoAdapterAttached) {
    m_.ShowMsg(false);
    int32_t index = 7;
    EXPECT_EQ(m_.GetCurrentConnect(&index), 1);
    EXPECT_EQ(index, -2);
    EXPECT_EQ(m_.GetCurrentConnectName(), "None");

    int32_t present = 7;
    EXPECT_EQ(m_.ProductMatch(kVendor, kA, &present), 0);
    EXPECT_EQ(present, 0);
    EXPECT_EQ(Error(), std::make_pair(1u, uint8_t(0)));

    uint16_t state = 9;
    EXPECT_EQ(m_.GetTapbridgeType(&state), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(Error(), std::make_pair(0u, uint8_t(2)));
    EXPECT_EQ(m_.Message(), "None there.");

    uint16_t v = 1, p = 1;
    const uint16_t list[] = {0x1111};
    EXPECT_EQ(m_.ProductMatch2(&v, &p, list, 1), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(m_.Is32Bit(), 0);
    EXPECT_EQ(m_.IsInBootloader(), 0);
    EXPECT_EQ(ice_.depth, 0) << "every lock released";
}

TEST_F(ProbeflashManagerTest, TheSelectedAdapterRunningItsApplication) {
    Attach(kVendor, kA);
    int32_t index = -9;
    EXPECT_EQ(m_.GetCurrentConnect(&index), 1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(ice_.shared, nullptr) << "closed after the answer";
    EXPECT_EQ(m_.GetCurrentConnectName(), "Alpha");
    EXPECT_EQ(m_.GetCurrentConnectName2(kA, kVendor), "Alpha");
    EXPECT_EQ(m_.GetCurrentConnectName2(kB, kVendor), "None") << "bootloader ids are no application";

    int32_t present = 0;
    EXPECT_EQ(m_.ProductMatch(kVendor, kA, &present), 1);
    EXPECT_EQ(present, 1);
    present = 0;
    EXPECT_EQ(m_.ProductMatch(0, 0, &present), 0) << "presence only";
    EXPECT_EQ(present, 1);
    EXPECT_EQ(ice_.own.size(), 0u) << "private links closed";

    uint16_t state = 0;
    EXPECT_EQ(m_.GetTapbridgeType(&state), 1);
    EXPECT_EQ(state, 3);
    EXPECT_NE(ice_.shared, nullptr) << "the type probe leaves the connection open";
    EXPECT_EQ(m_.Is32Bit(), 0) << "an 8-bit kind";
    EXPECT_EQ(ice_.depth, 0);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ProbeflashManagerTest, AnotherAdapterAndThirtyTwoBitKinds) {
    Attach(kOther, kC);
    int32_t index = -9;
    EXPECT_EQ(m_.GetCurrentConnect(&index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(m_.GetCurrentConnectName(), "Gamma");
    uint16_t state = 0;
    EXPECT_EQ(m_.GetTapbridgeType(&state), 1);
    EXPECT_EQ(state, 4) << "another adapter runs its application";
    ice_.shared.reset();
    EXPECT_EQ(m_.Is32Bit(), 1) << "kind 3";
    EXPECT_GT(ice_.opensUnlocked, 0) << "Is32Bit takes no lock";
    EXPECT_NE(ice_.shared, nullptr) << "and leaves the connection open";
}

TEST_F(ProbeflashManagerTest, AnAdapterInItsBootloader) {
    auto d = Attach(kVendor, kB);
    EnterBootloader(*d);
    uint16_t state = 0;
    EXPECT_EQ(m_.GetTapbridgeType(&state), 1);
    EXPECT_EQ(state, 2);
    ice_.shared.reset();
    EXPECT_EQ(m_.IsBootloader(kB, kVendor), 1);
    EXPECT_EQ(ice_.shared, nullptr) << "the close flag is on";
    EXPECT_EQ(m_.IsInBootloader(), 1);
    EXPECT_EQ(ice_.shared, nullptr);
    const int opens = ice_.sharedOpens;
    EXPECT_EQ(m_.IsBootloader(kA, kVendor), 0) << "application ids only";
    EXPECT_EQ(ice_.sharedOpens, opens) << "without touching the device";
    EXPECT_EQ(ice_.depth, 0);
}

TEST_F(ProbeflashManagerTest, TheCloseFlagOffKeepsTheConnectionAfterIsBootloader) {
    auto d = Attach(kVendor, kB);
    m_.SetCloseFlag(false);
    EXPECT_EQ(m_.IsBootloader(kB, kVendor), 0) << "its application signature is there";
    EXPECT_NE(ice_.shared, nullptr);
    EXPECT_EQ(ice_.depth, 0);
}

TEST_F(ProbeflashManagerTest, AnAdapterThatDoesNotAnswer) {
    auto d = Attach(kVendor, kA);
    d->InjectFault(virt::Fault::Timeout);
    m_.ShowMsg(false);
    int32_t present = 0;
    EXPECT_EQ(m_.ProductMatch(kVendor, kA, &present), 0);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(Error(), std::make_pair(3u, uint8_t(4)));

    int32_t index = 0;
    EXPECT_EQ(m_.GetCurrentConnect(&index), 1);
    EXPECT_EQ(index, -2);
    EXPECT_NE(ice_.shared, nullptr) << "left open when no entry answered";

    uint16_t state = 0;
    EXPECT_EQ(m_.GetTapbridgeType(&state), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(Error(), std::make_pair(1u, uint8_t(2)));
    EXPECT_EQ(m_.Message(), "Silent\nadapter.");
}

TEST_F(ProbeflashManagerTest, TheAdapterLockRefused) {
    Attach(kVendor, kA);
    ice_.lockFails = true;
    int32_t index = 5;
    EXPECT_EQ(m_.GetCurrentConnect(&index), 0);
    EXPECT_EQ(index, -2);
    EXPECT_EQ(Error(), std::make_pair(8u, uint8_t(0)));
    EXPECT_EQ(boxes_, std::vector<std::string>{"Locked out."});
    EXPECT_EQ(m_.GetCurrentConnectName(), "");
    uint16_t state = 77;
    EXPECT_EQ(m_.GetTapbridgeType(&state), 0);
    EXPECT_EQ(state, 77) << "not written";
    EXPECT_EQ(ice_.sharedOpens, 0);

    ice_.lockFails = false;
    ice_.unlockFails = true;
    index = 5;
    EXPECT_EQ(m_.GetCurrentConnect(&index), 0) << "a failed release";
    EXPECT_EQ(index, -2);
    EXPECT_EQ(Error(), std::make_pair(8u, uint8_t(0)));
}

TEST_F(ProbeflashManagerTest, ProductMatch2TriesTheListBeforeTheTable) {
    Attach(kVendor, 0x4444);  // not in the table
    Attach(kOther, kC);
    uint16_t v = 0, p = 0;
    const uint16_t list[] = {0x3333, 0x4444};
    EXPECT_EQ(m_.ProductMatch2(&v, &p, list, 2), 1);
    EXPECT_EQ(v, kVendor);
    EXPECT_EQ(p, 0x4444);
    EXPECT_EQ(m_.ProductMatch2(&v, &p, nullptr, 5), 1) << "a null list is empty";
    EXPECT_EQ(v, kOther);
    EXPECT_EQ(p, kC);
    const uint16_t skip[] = {kC};
    EXPECT_EQ(m_.ProductMatch2(&v, &p, skip, 1), 0) << "a listed id is tried with the maker's vendor id only";
    EXPECT_EQ(ice_.own.size(), 0u);
    EXPECT_EQ(ice_.sharedOpens, 0) << "no shared connection used";
}

} // namespace

// ---------------------------------------------------------------- firmware update

namespace {

constexpr uint32_t kFirst = virt::Tapbridge::kFirmwareStart;
constexpr size_t kWindow = 0xF9FD - kFirst + 1;  // kind 0 writes this many bytes whatever the image

std::string HexLine(uint32_t address, uint8_t type, const std::vector<uint8_t>& data) {
    unsigned sum = unsigned(data.size()) + (address >> 8 & 0xFF) + (address & 0xFF) + type;
    std::string line = plat::StrPrintf(":%02X%04X%02X", unsigned(data.size()), address & 0xFFFF, type);
    for (uint8_t b : data) {
        line += plat::StrPrintf("%02X", b);
        sum += b;
    }
    return line + plat::StrPrintf("%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
}

// Sixteen bytes at the window's start and one in its last cell.
std::string SampleHex() {
    std::vector<uint8_t> head(16);
    for (size_t i = 0; i < head.size(); ++i) head[i] = uint8_t(0xA0 + i);
    return HexLine(kFirst, 0, head) + HexLine(0xF9FD, 0, {0x5C}) + ":00000001FF\n";
}

std::vector<uint8_t> SampleFirmware() {
    std::vector<uint8_t> f(kWindow, 0x00);
    for (size_t i = 0; i < 16; ++i) f[i] = uint8_t(0xA0 + i);
    f.back() = 0x5C;
    return f;
}

struct Seen {
    std::vector<std::pair<uint32_t, uint32_t>> progress;
    std::vector<uint32_t> status;
    probeflash::UpdateSink Sink() {
        probeflash::UpdateSink s;
        s.progress = [this](uint32_t p, uint32_t r) { progress.push_back({p, r}); };
        s.status = [this](uint32_t i, const std::string&) { status.push_back(i); };
        return s;
    }
};

// The first command codes of the features the adapter took, in order.
std::vector<uint8_t> Codes(const virt::Tapbridge& d) {
    std::vector<uint8_t> codes;
    for (const auto& f : d.Features()) codes.push_back(f[0]);
    return codes;
}

} // namespace

TEST_F(ProbeflashManagerTest, UpdateFwRestartsTheAdapterInItsBootloaderAndWritesTheImage) {
    auto d = Attach(kVendor, kA);
    virt::AttachTapbridge(kVendor, kB, d);  // the same adapter as its bootloader enumerates
    attached_.push_back({kVendor, kB});
    const std::string image = dir_.Write("fw.hex", SampleHex());
    Seen seen;
    EXPECT_EQ(m_.UpdateFW(image, seen.Sink()), 0);
    EXPECT_EQ(d->Firmware(), SampleFirmware());
    EXPECT_TRUE(d->SignaturePresent());
    EXPECT_TRUE(d->Violations().empty()) << d->Violations().front();
    EXPECT_EQ(seen.status, (std::vector<uint32_t>{5, 7, 12}));
    EXPECT_EQ(Error(), (std::pair<uint32_t, uint8_t>{0, 4}));

    // The bootloader ids first (the application answers), the selected adapter's information, its
    // signature page erased, the information in its bootloader, then pages 9 to 124.
    const std::vector<uint8_t> codes = Codes(*d);
    ASSERT_GE(codes.size(), 5u);
    EXPECT_EQ(std::vector<uint8_t>(codes.begin(), codes.begin() + 5), (std::vector<uint8_t>{0x31, 0x31, 0x32, 0x31, 0x32}));
    EXPECT_EQ(d->Features()[2][1], 124);
    EXPECT_EQ(d->Features()[4][1], 9);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x32), 1 + 116);
    EXPECT_EQ(std::vector<uint8_t>(codes.end() - 3, codes.end()), (std::vector<uint8_t>{0x33, 0x34, 0x35}));

    // Progress: each page of the erase over 115, then every 64-byte unit of the whole window, the
    // remaining 62 bytes and the end.
    ASSERT_EQ(seen.progress.size(), 116u + kWindow / 64 + 2);
    EXPECT_EQ(seen.progress[0], (std::pair<uint32_t, uint32_t>{9, 115}));
    EXPECT_EQ(seen.progress[115], (std::pair<uint32_t, uint32_t>{124, 115}));
    EXPECT_EQ(seen.progress[116], (std::pair<uint32_t, uint32_t>{0, kWindow}));
    EXPECT_EQ(seen.progress[117], (std::pair<uint32_t, uint32_t>{64, kWindow}));
    EXPECT_EQ(seen.progress[seen.progress.size() - 2], (std::pair<uint32_t, uint32_t>{kWindow - kWindow % 64, kWindow}));
    EXPECT_EQ(seen.progress.back(), (std::pair<uint32_t, uint32_t>{kWindow, kWindow}));
}

TEST_F(ProbeflashManagerTest, UpdateFw2Outcomes) {
    struct Case {
        const char* name;
        bool inBootloader, bootIdsAttached, flipLast, emptyImage, encoded, rangeErase;
        uint16_t product;
        int32_t result;
        uint32_t lastStatus;
        bool signed_;
    };
    const Case cases[] = {
        {"from the application", false, true, false, false, false, false, kA, 0, 12, true},
        {"already in its bootloader", true, false, false, false, false, false, kA, 0, 12, true},
        {"a bootloader with the range erase", false, true, false, false, false, true, kA, 0, 12, true},
        {"an encoded image", true, false, false, false, true, false, kA, 0, 12, true},
        {"the last byte reads back wrong", true, false, true, false, false, false, kA, 8, 10, false},
        {"never back in its bootloader", false, false, false, false, false, false, kA, 10, 2, false},
        {"an image with nothing in the window", true, false, false, true, false, false, kA, 2, 1, false},
        {"ids outside the table", false, true, false, false, false, false, 0x4242, 11, 13, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Attach(kVendor, kA);
        if (c.bootIdsAttached) {
            virt::AttachTapbridge(kVendor, kB, d);
            attached_.push_back({kVendor, kB});
        }
        if (c.inBootloader) EnterBootloader(*d);
        if (c.flipLast) d->FlipFirmwareBits(0xF9FD, 0x01);
        m_.rangeEraseBootloader = c.rangeErase ? kB : 0;
        d->ClearRecords();
        std::string text = c.emptyImage ? HexLine(0x0100, 0, {1, 2, 3}) + ":00000001FF\n" : SampleHex();
        if (c.encoded) text = chipdata::EncodeCfgBytes(text);
        const std::string image = dir_.Write("fw.hex", text);
        Seen seen;
        EXPECT_EQ(m_.UpdateFW2(c.product, kVendor, image, seen.Sink()), c.result);
        ASSERT_FALSE(seen.status.empty());
        EXPECT_EQ(seen.status.back(), c.lastStatus);
        EXPECT_EQ(Error(), (std::pair<uint32_t, uint8_t>{uint32_t(c.result), 4}));
        EXPECT_EQ(d->SignaturePresent(), c.signed_);
        const std::vector<uint8_t> codes = Codes(*d);
        if (c.result == 0) {
            EXPECT_EQ(d->Firmware(), SampleFirmware());
            // Pages 9 to 124 in one command, or one by one (after the signature page when the
            // application ran).
            EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x36), c.rangeErase ? 1 : 0);
            EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x32), (c.rangeErase ? 0 : 116) + (c.inBootloader ? 0 : 1));
        }
        // An adapter in its bootloader goes straight to the erase of page 9.
        if (c.inBootloader && codes.size() > 1 && codes[1] == 0x32) {
            EXPECT_EQ(d->Features()[1][1], 9);
        }
        // Nothing is erased for an image that cannot be written, nor for ids outside the table.
        if (c.result == 2) {
            EXPECT_EQ(codes, (std::vector<uint8_t>{0x31}));
        }
        if (c.result == 11) {
            EXPECT_TRUE(codes.empty());
        }
        if (c.result == 8) {
            EXPECT_EQ(codes.back(), 0x34);
        }
        EXPECT_EQ(ice_.depth, 0);
        EXPECT_EQ(ice_.shared, nullptr);
        TearDown();
        attached_.clear();
    }
}

TEST_F(ProbeflashManagerTest, BootloaderCommandsStopAtAWrongAcknowledge) {
    auto d = Attach(kVendor, kB);
    EnterBootloader(*d);
    probeflash::CFWIAP iap(m_.Ice());
    ASSERT_TRUE(iap.ConnectByIds(kVendor, kB));
    std::vector<uint8_t> data(130, 0x11);
    Seen seen;
    const auto sink = seen.Sink();

    // A write of 130 bytes: progress before each of its three units and at the end.
    ASSERT_TRUE(iap.WriteFW16(kFirst, 130, data.data(), &sink));
    EXPECT_EQ(seen.progress, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 130}, {64, 130}, {128, 130}, {130, 130}}));
    std::vector<uint8_t> back(130);
    ASSERT_TRUE(iap.ReadFW16(kFirst, 130, back.data()));
    EXPECT_EQ(back, data);

    // The acknowledge of 0x33 garbled: nothing of the data goes out.
    seen.progress.clear();
    d->InjectFault(virt::Fault::Busy, 2);
    EXPECT_FALSE(iap.WriteFW16(kFirst + 0x200, 130, data.data(), &sink));
    EXPECT_TRUE(seen.progress.empty());
    EXPECT_EQ(d->Firmware()[0x200], 0xFF);
    EXPECT_TRUE(d->Violations().empty());

    // The 24-bit forms put the address in bytes 1-3 and the length in 4-6.
    d->ClearRecords();
    iap.ReadFW24(0x012345, 0x0A0B0C, back.data());
    ASSERT_FALSE(d->Features().empty());
    EXPECT_EQ(d->Features()[0], (std::vector<uint8_t>{0x34, 0x45, 0x23, 0x01, 0x0C, 0x0B, 0x0A, 0x00}));
}

// An image named without a folder is the tool folder's, never the current directory's.
TEST_F(ProbeflashManagerTest, AnImageByItsBareNameIsTakenFromTheToolFolder) {
    auto d = Attach(kVendor, kA);
    EnterBootloader(*d);
    m_.ShowMsg(false);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    bltest::TempDir here;
    dir_.Write("tools/fw.hex", SampleHex());
    here.Write("fw.hex", SampleHex());
    here.Write("only.hex", SampleHex());
    ASSERT_EQ(chdir(here.path().c_str()), 0);
    m_.imageFolder = dir_ / "tools";
    Seen seen;
    EXPECT_EQ(m_.UpdateFW2(kA, kVendor, "only.hex", seen.Sink()), 2) << "not looked for in the current directory";
    EXPECT_EQ(m_.UpdateFW2(kA, kVendor, "fw.hex", seen.Sink()), 0);
    EXPECT_EQ(d->Firmware(), SampleFirmware());
    ASSERT_EQ(chdir(cwd), 0);
}

// The transport of its own: the first HID device of the ids with 65-byte reports, else the
// device's bulk interface, where commands and replies are control requests.
TEST_F(ProbeflashManagerTest, TheOwnTransportTakesAFittingHidDeviceOrTheBulkInterface) {
    auto narrow = std::make_shared<virt::Tapbridge>(), fitting = std::make_shared<virt::Tapbridge>();
    narrow->SetReportLengths(33, 33);
    fitting->SetFirmwareVersion(0x0777);
    devices_ = {narrow, fitting};
    plat::AttachVirtualHid(kVendor, kB, [narrow] { return narrow->Open(); });
    plat::AddVirtualHid(kVendor, kB, [fitting] { return fitting->Open(); });
    attached_.push_back({kVendor, kB});
    {
        probeflash::CFWIAP iap(m_.Ice());
        ASSERT_TRUE(iap.ConnectByIds(kVendor, kB));
        uint16_t a = 0, b = 0;
        ASSERT_TRUE(iap.GetDeviceInfo(&a, &b, nullptr, nullptr));
        EXPECT_EQ(b, 0x7707) << "the second device answered (its version in bytes 3-4)";
        EXPECT_TRUE(narrow->Features().empty());
        EXPECT_EQ(ice_.own.size(), 1u) << "the skipped device was let go";
    }
    EXPECT_TRUE(ice_.own.empty()) << "an own transport closes its device";

    // Only devices with other report lengths and no bulk interface: nothing opens.
    plat::AttachVirtualHid(kVendor, kB, [narrow] { return narrow->Open(); });
    {
        probeflash::CFWIAP iap(m_.Ice());
        EXPECT_FALSE(iap.ConnectByIds(kVendor, kB));
        EXPECT_FALSE(iap.Connected());
    }

    // The bulk interface alone: the whole bootloader exchange goes through it.
    auto bulkOnly = std::make_shared<virt::Tapbridge>();
    devices_.push_back(bulkOnly);
    plat::AttachVirtualHid(kVendor, kB, nullptr);
    plat::AttachVirtualBulk(kVendor, kB, [bulkOnly] { return bulkOnly->OpenBulk(); });
    EnterBootloader(*bulkOnly);
    bulkOnly->ClearRecords();
    probeflash::CFWIAP iap(m_.Ice());
    ASSERT_TRUE(iap.ConnectByIds(kVendor, kB));
    EXPECT_EQ(ice_.bulkOpens, 1);
    EXPECT_FALSE(iap.File()->Reopen()) << "the bulk interface is not found again by itself";
    std::vector<uint8_t> data(100), back(100);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 5);
    ASSERT_TRUE(iap.EraseFWPage(9));
    ASSERT_TRUE(iap.WriteFW16(kFirst, 100, data.data(), nullptr));
    ASSERT_TRUE(iap.ReadFW16(kFirst, 100, back.data()));
    EXPECT_EQ(back, data);
    ASSERT_TRUE(iap.WriteSignature());
    EXPECT_TRUE(bulkOnly->SignaturePresent());
    EXPECT_EQ(Codes(*bulkOnly), (std::vector<uint8_t>{0x32, 0x33, 0x34, 0x35}));
    EXPECT_TRUE(bulkOnly->Violations().empty()) << bulkOnly->Violations().front();
}

// A transport that wraps iceport's shared handle never closes it.
TEST_F(ProbeflashManagerTest, ATransportOnTheSharedHandleLeavesItOpen) {
    Attach(kVendor, kA);
    void* handle = nullptr;
    ASSERT_EQ(m_.Ice().open(kVendor, kA, &handle, -1), 1);
    {
        probeflash::CFWIAP iap(m_.Ice());
        iap.AttachHandle(handle);
        ASSERT_TRUE(iap.Connected());
        EXPECT_TRUE(iap.File()->Borrowed());
        EXPECT_TRUE(iap.GetDeviceInfo(nullptr, nullptr, nullptr, nullptr));
        EXPECT_TRUE(iap.File()->Close());
        EXPECT_FALSE(iap.File()->Close()) << "nothing held any more";
    }
    EXPECT_NE(ice_.shared, nullptr);
    EXPECT_EQ(ice_.closes, 0);
    m_.Ice().close(-1);
}

TEST_F(ProbeflashManagerTest, ARangeEraseKindTakesTheWideFormsAndWritesOnlyTheImage) {
    auto d = Attach(kOther, kC);
    d->SetKind(3);
    virt::AttachTapbridge(kOther, kD, d);
    attached_.push_back({kOther, kD});
    std::vector<uint8_t> head(16);
    for (size_t i = 0; i < head.size(); ++i) head[i] = uint8_t(i * 7);
    const std::string image = dir_.Write("fw32.hex", HexLine(0x2800, 0, head) + ":00000001FF\n");
    Seen seen;
    ASSERT_EQ(m_.UpdateFW2(kC, kOther, image, seen.Sink()), 0);
    EXPECT_TRUE(d->SignaturePresent());
    EXPECT_TRUE(d->Violations().empty()) << d->Violations().front();
    const std::vector<uint8_t> fw = d->Firmware();
    EXPECT_EQ(std::vector<uint8_t>(fw.begin(), fw.begin() + 16), head);
    EXPECT_EQ(fw[16], 0xFF);

    std::vector<std::vector<uint8_t>> wanted = {
        {0x32, 252, 0, 0, 0, 0, 0, 0},                 // the signature page: restart in the bootloader
        {0x36, 10, 251, 0, 0, 0, 0, 0},                // the application area in one command
        {0x33, 0x00, 0x28, 0x00, 16, 0x00, 0x00, 0},   // 24-bit address and length
        {0x34, 0x00, 0x28, 0x00, 16, 0x00, 0x00, 0},
        {0x35, 0x3D, 0xC2, 0, 0, 0, 0, 0}};
    std::vector<std::vector<uint8_t>> taken;
    for (const auto& f : d->Features())
        if (f[0] != 0x31) taken.push_back(f);
    EXPECT_EQ(taken, wanted);
    ASSERT_GE(seen.progress.size(), 2u);
    EXPECT_EQ(seen.progress[0], (std::pair<uint32_t, uint32_t>{10, 241}));
    EXPECT_EQ(seen.progress[1], (std::pair<uint32_t, uint32_t>{251, 241}));
}
