// The adapter manager's errors, messages and probes, against virtual adapters behind a stand-in
// for iceport's shared connection and lock.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "links.h"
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
    std::map<uintptr_t, std::unique_ptr<plat::HidLink>> own;
    uintptr_t next = 0x100;
    int sharedOpens = 0, ownOpens = 0, closes = 0, opensUnlocked = 0;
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
        p.openLink = [this](uint16_t v, uint16_t pr) -> void* {
            auto link = plat::OpenHid(v, pr);
            if (!link) return nullptr;
            ++ownOpens;
            own[next] = std::move(link);
            return reinterpret_cast<void*>(next++);
        };
        p.closeLink = [this](void* l) { return own.erase(reinterpret_cast<uintptr_t>(l)) ? 1 : 0; };
        p.transfer = [this](void* l, int32_t op, uint8_t* d, int32_t n) {
            plat::HidLink* link = nullptr;
            if (reinterpret_cast<uintptr_t>(l) == 1)
                link = shared.get();
            else if (auto it = own.find(reinterpret_cast<uintptr_t>(l)); it != own.end())
                link = it->second.get();
            if (!link) return 0;
            switch (op) {
            case 0: return link->SetFeature(d, size_t(n)) ? 1 : 0;
            case 1: return link->GetFeature(d, size_t(n)) ? 1 : 0;
            default: return 0;
            }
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
