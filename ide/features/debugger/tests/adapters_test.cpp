// The adapter tools' rules without a window: Tapbridge.ini's lists, the adapter's display name and
// the choice of the newest firmware file.
#include <gtest/gtest.h>

#include "platform/ini.h"
#include "platform/msgbox.h"
#include "debuggerfeature/adapters.h"
#include "debuggerfeature/icelink.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using namespace shellapp;

// Each list is read from key "0" upward and ends at the first number that is absent. Polling has
// keys 0, 1 and 3, so 601C under key 3 is dropped. Key 1 also shows that a 0x prefix, lower-case
// digits and blanks around the comma are accepted.
TEST(AdapterTable, ListsStopAtTheFirstMissingKey) {
    plat::IniFile ini;
    ini.Parse("[IDE_POLLING]\n0=1D50,6018\n1 = 0x1d50 , 601A\n3=1D50,601C\n"
              "[DO_NOT_UPDATEFW]\n0=1D50\n1=zz,12\n2=1D50,800C\n"
              "[Tip_UpdateFW]\n1=1D50,6018\n"
              "[FWPre]\n0=QX8OCDS\n1=\"QX8 Lite\"\n");
    AdapterTable t;
    t.Read(ini);
    EXPECT_EQ(t.polling, (std::vector<DeviceId>{{0x1D50, 0x6018}, {0x1D50, 0x601A}}));
    // A pair that does not read stands as 0 and keeps its index.
    EXPECT_EQ(t.doNotUpdate, (std::vector<DeviceId>{{0x1D50, 0}, {0, 0x12}, {0x1D50, 0x800C}}));
    EXPECT_TRUE(t.tipUpdate.empty());  // no key "0"
    EXPECT_TRUE(t.specialFw.empty());
    // The quotes around a value are not part of it.
    EXPECT_EQ(t.fwPre, (std::vector<std::string>{"QX8OCDS", "QX8 Lite"}));
    EXPECT_TRUE(AdapterTable::Holds(t.doNotUpdate, 0x1D50, 0x800C));
    // Vendor and product are compared in their own places, so a swapped pair does not match.
    EXPECT_FALSE(AdapterTable::Holds(t.doNotUpdate, 0x800C, 0x1D50));

    // Code 0x08 replaces the name both outside and inside the parentheses; with 0x07 the name
    // comes back unchanged.
    EXPECT_EQ(FormatAdapterName("TapbridgePro2 (TapbridgePro2)", 0x08), "Tapbridge8 Lite (Tapbridge8 Lite)");
    EXPECT_EQ(FormatAdapterName("TapbridgePro2", 0x07), "TapbridgePro2");
    EXPECT_EQ(FirmwareStatusText(1), "Failed to open Hex file!");
    EXPECT_EQ(FirmwareStatusText(12), "Update Firmware Success!");
    // Codes just outside 1 to 12 give an empty text.
    EXPECT_EQ(FirmwareStatusText(0), "");
    EXPECT_EQ(FirmwareStatusText(13), "");
}

// The manager found along QXBIN, as the start binds it, with the table it ships; without it the
// start stops after its message.
TEST(AdapterManagerBinding, LoadsTheManagerAlongQxbin) {
    bltest::TempDir dir;
    // The settings folder lies in the temporary directory, so the user's own configuration cannot
    // change the result.
    bltest::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").c_str());
    bltest::ScopedEnv adapter("QXVTAP", nullptr);
    plat::MessageRecorder rec;
    CProbeflash& manager = CProbeflash::The();
    // The manager is one shared object that an earlier test may have left loaded; unloading it
    // first makes the next Load start from nothing.
    manager.Unload();
    {
        bltest::ScopedEnv bins("QXBIN", dir.path().c_str());
        EXPECT_EQ(manager.Load(nullptr), 0);
        EXPECT_EQ(rec.texts(), std::vector<std::string>{"Cannot find 'probeflash.dll'"});
        EXPECT_FALSE(manager.Loaded());
    }
    // The "Cannot find" text of the failed load would otherwise still be there when the second
    // load is checked for messages.
    rec.Clear();
    bltest::ScopedEnv bins("QXBIN", bltest::BinDir().c_str());
    ASSERT_EQ(manager.Load(nullptr), 1);
    EXPECT_TRUE(rec.texts().empty()) << ::testing::PrintToString(rec.texts());
    EXPECT_EQ(manager.table.polling, (std::vector<DeviceId>{{0x0F1E, 0x800C}}));
    // 0 is a valid kind and -1 means not listed, so the result must not be tested as a truth
    // value.
    EXPECT_EQ(manager.AdapterKind(0x0F1E, 0x800C), 0);
    EXPECT_EQ(manager.AdapterKind(0x0F1E, 0x1234), -1);
    EXPECT_TRUE(manager.IsKnownAdapter(0x0F1E, 0x800C));
    EXPECT_FALSE(manager.IsKnownAdapter(0x800C, 0x0F1E));
    std::string prefix;
    EXPECT_TRUE(manager.GetAdapterName(0x0F1E, 0x800C, &prefix));
    EXPECT_EQ(prefix, "Tapbridge8");
    EXPECT_EQ(manager.ProductName(0x0F1E, 0x800C), "Tapbridge8");
    EXPECT_EQ(manager.ProductName(0x0F1E, 0x1234), "None");
    EXPECT_FALSE(manager.IsBootloader(0x0F1E, 0x800C)) << "no adapter attached";
    EXPECT_TRUE(rec.texts().empty()) << "the manager shows no boxes of its own";
    manager.Unload();
    // The fallback names differ: "None" for an unlisted pair while the manager is loaded,
    // "Tapbridge" once it is unloaded.
    EXPECT_EQ(manager.ProductName(0x0F1E, 0x800C), "Tapbridge");
}

// The manager bound as the start binds it, with the virtual adapter attached.
class AdapterManagerWithVirtualAdapter : public ::testing::Test {
protected:
    // Members are constructed before SetUp runs, so the whole environment is in place when the
    // manager loads.
    void SetUp() override { ASSERT_EQ(manager.Load(nullptr), 1); }
    // Must stay ahead of config, whose initializer uses it: members are constructed in order of
    // declaration and destroyed in reverse.
    bltest::TempDir dir;
    bltest::ScopedEnv config{"XDG_CONFIG_HOME", (dir / "config").c_str()};
    bltest::ScopedEnv adapter{"QXVTAP", "0F1E:800C"};
    bltest::ScopedEnv fault{"QXVTAP_FAULT", nullptr};
    bltest::ScopedEnv bins{"QXBIN", bltest::BinDir().c_str()};
    plat::MessageRecorder rec;
    CProbeflash& manager = CProbeflash::The();
};

// The firmware update goes through the manager: erase, write and sign, with its progress and
// status codes, against the virtual adapter.
TEST_F(AdapterManagerWithVirtualAdapter, UpdatesTheAdapterFirmwareThroughTheManager) {
    ASSERT_TRUE(manager.UpdatesFirmware());
    std::vector<int> statuses;
    std::vector<std::pair<int, int>> progress;
    // Clears both records first, so the codes and progress checked afterwards belong to one run
    // only.
    auto run = [&](const std::string& path) {
        statuses.clear();
        progress.clear();
        return manager.UpdateFirmware(
            0x0F1E, 0x800C, path, [&](int p, int end) { progress.push_back({p, end}); },
            [&](int s) { statuses.push_back(s); });
    };
    // The return value and the status codes are separate scales: a missing file returns 2 but
    // reports status 1, while success returns 0 and ends with status 12.
    EXPECT_EQ(run(dir / "missing.hex"), 2);
    EXPECT_EQ(statuses, std::vector<int>{1});
    const std::string image = dir.Write("QX8OCDS_0620.hex", ":04120000C0DEF00D4F\n:00000001FF\n");
    EXPECT_EQ(run(image), 0);
    EXPECT_EQ(statuses, (std::vector<int>{5, 7, 12}));
    // The 8-bit adapter writes its whole window of 59,390 bytes in units of 64.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), (std::pair<int, int>{0, 59390}));
    // 59,390 is not a multiple of 64: 927 full units make 59,328 and 62 bytes remain. The last
    // report must give the true end, not the rounded 59,392.
    EXPECT_EQ(progress.back(), (std::pair<int, int>{59390, 59390}));
    EXPECT_FALSE(manager.IsBootloader(0x0F1E, 0x800C)) << "signed: it runs its firmware";
    EXPECT_TRUE(rec.texts().empty()) << ::testing::PrintToString(rec.texts());
    manager.Unload();
}

// iceport's link finds the virtual adapter through the IDE's polling list and names it from the
// adapter table.
TEST_F(AdapterManagerWithVirtualAdapter, TheAdapterProbeFindsThePolledAdapter) {
    std::unique_ptr<IceLink> link = MakeIceportLink();
    ASSERT_TRUE(link->Ready());
    uint16_t vendor = 1, product = 1;
    ASSERT_TRUE(link->ProbeAdapter(&vendor, &product));
    EXPECT_EQ(vendor, 0x0F1E);
    EXPECT_EQ(product, 0x800C);
    EXPECT_EQ(link->AdapterName(vendor, product), "Tapbridge8");
    EXPECT_FALSE(manager.IsBootloader(vendor, product));
    link->CloseAdapter(1000);
    {
        bltest::ScopedEnv unplugged("QXVTAP_FAULT", "disconnect");
        EXPECT_FALSE(link->ProbeAdapter(&vendor, &product));
        // The ids still held the adapter found above, so the zeros show that a failed probe clears
        // them.
        EXPECT_EQ(vendor, 0);
        EXPECT_EQ(product, 0);
    }
    EXPECT_TRUE(rec.texts().empty()) << ::testing::PrintToString(rec.texts());
    manager.Unload();
}

TEST(FirmwareFiles, NewestOfTheAdapterAndMajorVersion) {
    bltest::TempDir dir;
    for (const char* name : {"QX8OCDS_0105.hex", "QX8OCDS_0110.HEX", "QX8OCDS_A105.hex", "QX8OCDS_A1FF.txt", "QX8OCDS.hex",
                             "QX8OCDS_x.hex", "Other_0200.hex", "qx8ocds_0108.hex"})
        dir.Write(name, ":00000001FF\n");
    std::string path;
    // The four hex digits after the underscore are the version, its high byte the major number.
    // With -1 the result is 0x0110 although 0xA105 is the larger number, so -1 does not simply
    // take the maximum. The extension matches in either case.
    EXPECT_EQ(FindLatestFirmwareHex(dir.path(), "QX8OCDS", -1, &path), 0x0110);
    EXPECT_EQ(path, dir / "QX8OCDS_0110.HEX");
    // QX8OCDS_A1FF.txt has the higher number but not the extension, so A105 wins.
    EXPECT_EQ(FindLatestFirmwareHex(dir.path(), "QX8OCDS", 0xA1, &path), 0xA105);
    // The only version 2 file belongs to another prefix; finding nothing returns 0 and empties the
    // path left by the call before.
    EXPECT_EQ(FindLatestFirmwareHex(dir.path(), "QX8OCDS", 2, &path), 0);
    EXPECT_EQ(path, "");
    // An empty prefix accepts any adapter's file, and the path may be null.
    EXPECT_EQ(FindLatestFirmwareHex(dir.path(), "", 2, nullptr), 0x0200);
    EXPECT_EQ(FindLatestFirmwareHex(dir / "missing", "", -1, &path), 0);
    EXPECT_EQ(path, "");
}

} // namespace

namespace {

using namespace shellapp;

// The child board as the configuration download sees it: the status bit 0 follows the commands
// after a delay, or sticks.
struct Board {
    std::vector<int> commands;
    std::string received;
    int status = 1;
    int stuckAfter = -1;  // the command after which bit 0 no longer moves
    bool accepts = true;
    // Simulated milliseconds that only sleep advances, so a timeout passes without real waiting.
    uint32_t now = 0;
    bool inConfig = false;
    // The callbacks hold a pointer to this Board, so it must outlive the port and stay where it
    // is.
    ConfigPort Port() {
        ConfigPort p;
        p.beginConfig = [this] { return inConfig = true, 1; };
        p.endConfig = [this] { return inConfig = false, 1; };
        p.writeData = [this](int address, int value) {
            EXPECT_EQ(address, 8066);
            commands.push_back(value);
            // The current command is already counted: with stuckAfter 1 the first one still moves
            // bit 0 and the second does not; with 0 none does, and -1 turns sticking off.
            const bool stuck = stuckAfter >= 0 && int(commands.size()) > stuckAfter;
            if (!stuck && value == 6) status &= ~1;
            if (!stuck && value == 7) status |= 1;
            return 1;
        };
        p.readData = [this](int address) {
            EXPECT_EQ(address, 8067);
            // Bit 1 reports the image as accepted, and only once serial data has arrived.
            return status | (accepts && !received.empty() ? 2 : 0);
        };
        p.writeSerial = [this](int address, int length, const char* data) {
            EXPECT_EQ(address, 8065);
            received.assign(data, size_t(length));
            return 1;
        };
        p.ticks = [this] { return now; };
        p.sleep = [this](uint32_t ms) { now += ms; };
        return p;
    }
};

// XOR with a constant undoes itself, so the same step scrambles and unscrambles.
std::string Scrambled(std::string text) {
    for (char& c : text) c = static_cast<char>(c ^ 0x5A);
    return text;
}

TEST(ConfigImage, HandshakesAndTheImage) {
    bltest::TempDir dir;
    const std::string hex = ":03000000A1B2C3E7\n:00000001FF\n";
    // The same image in both forms: plain as .mcs, scrambled as .hex. Both must deliver the same
    // three bytes.
    const std::string plain = dir.Write("board.mcs", hex), stored = dir.Write("board.hex", Scrambled(hex));
    for (const std::string& path : {plain, stored}) {
        Board b;
        EXPECT_EQ(IceLoadConfigImage(path, b.Port()), 0) << path;
        EXPECT_EQ(b.commands, (std::vector<int>{6, 7, 5, 1, 7})) << path;
        EXPECT_EQ(b.received, "\xA1\xB2\xC3") << path;
        EXPECT_FALSE(b.inConfig);
    }
    // A stored image read without unscrambling is no Intel HEX.
    Board raw;
    EXPECT_EQ(IceLoadConfigImage(dir.Write("raw.hex", hex), raw.Port()), 7);
    // The file is rejected before the board gets its first command.
    EXPECT_TRUE(raw.commands.empty());
    struct {
        const char* what;
        int stuckAfter;
        bool accepts;
        int result;
        std::vector<int> commands;
    } cases[] = {
        {"bit 0 stays 1 after the first command", 0, true, 4, {6}},
        {"bit 0 stays 0 after the second", 1, true, 5, {6, 7}},
        {"the board refuses the image", -1, false, 6, {6, 7, 5, 1, 7}},
    };
    for (const auto& c : cases) {
        Board b;
        b.stuckAfter = c.stuckAfter;
        b.accepts = c.accepts;
        EXPECT_EQ(IceLoadConfigImage(stored, b.Port()), c.result) << c.what;
        EXPECT_EQ(b.commands, c.commands) << c.what;
        // Configuration mode must be left on the failure paths too.
        EXPECT_FALSE(b.inConfig) << c.what;
        // Only results 4 and 5 come from waiting on bit 0, so only there must the simulated clock
        // have passed 1000 ms.
        if (c.result == 4 || c.result == 5) {
            EXPECT_GT(b.now, 1000u) << c.what;
        }
    }
    plat::MessageRecorder messages;
    Board none;
    EXPECT_EQ(IceLoadConfigImage(dir / "missing.hex", none.Port()), 1);
    EXPECT_TRUE(none.commands.empty());
}

} // namespace
