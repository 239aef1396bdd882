/*
 * Tests the pin block record and the plain setters of the device base, with a small two-pin device
 * and a file held in memory. Each PinBlock test saves a device, then checks the bytes by offset or
 * loads them into another device and compares the pins. Pin 0 is linked and pin 1 is not, so both
 * block lengths occur in one file, and a wrong length for the first block would shift everything
 * read from the second.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "periph/memoryfile.h"
#include "simulator/peripheral_device.h"

namespace {

using sim::PeripheralPin;

// A device of two pins whose record is only its pin blocks.
class TwoPinDevice : public sim::CPeripheralDevice {
public:
    // m_pPins points at this object's own array, so the device has to stay where it was built.
    explicit TwoPinDevice(const char* name) {
        SetName(name);
        std::strcpy(m_szTypeName, "Two");
        m_nPinCount = 2;
        m_pPins = pins_;
        std::strcpy(pins_[0].name, "IN");
        std::strcpy(pins_[1].name, "OUT");
        for (auto& p : pins_) std::strcpy(p.label, p.name), p.usableBits = 1;
    }
    int Draw(sim::DeviceContext*) override { return 0; }
    void Properties() override {}
    int Simulate(sim::DeviceContext*, int, int) override { return 0; }
    void Save(sim::DeviceFile& f) override {
        for (auto& p : pins_) sim::SavePinBlock(f, p);
    }
    void Load(sim::DeviceFile& f) override {
        for (auto& p : pins_) sim::LoadPinBlock(f, p);
    }
    PeripheralPin pins_[2] = {};
};

// The fields add up to 151 bytes. A linked pin appends its peer device's 64-byte name, which makes
// 215, so pin 1's block starts at offset 215 in these tests.
constexpr size_t kUnlinkedBlock = 64 + 1 + 1 + 1 + 1 + 16 + 1 + 1 + 1 + 64;
constexpr size_t kLinkedBlock = kUnlinkedBlock + 64;

TEST(PinBlock, WritesTheFieldsInFileOrderAndTheLinkedDevicesCurrentName) {
    TwoPinDevice port("CPU");
    TwoPinDevice led("LED_0");
    PeripheralPin& in = led.pins_[0];
    in.value = 1;
    in.nextValue = 0;
    in.reserved1 = 0x5A;
    in.reserved2[15] = 0xA5;
    in.peerDevice = &port;
    in.peerPin = &port.pins_[1];
    in.bit = 6;
    std::strcpy(in.peerPinName, "OUT");
    std::strcpy(in.peerDeviceName, "old name");
    // Renaming after the link was recorded shows which name counts: saving takes the peer's
    // present name and also refreshes peerDeviceName, which held "old name".
    port.SetName("Renamed_1");

    periph::MemoryFile f;
    led.Save(f);
    const std::string& b = f.bytes();
    ASSERT_EQ(b.size(), kLinkedBlock + kUnlinkedBlock);
    EXPECT_STREQ(b.c_str(), "IN");
    EXPECT_EQ(b[64], 1);         // value
    EXPECT_EQ(b[65], 1);         // usableBits
    EXPECT_EQ(b[66], 0);         // nextValue
    EXPECT_EQ(b[67], 0x5A);      // reserved byte
    // The 16 reserved bytes fill offsets 68 to 83, so this is the last one. Without the cast a
    // signed char would compare as -91.
    EXPECT_EQ(static_cast<uint8_t>(b[83]), 0xA5);
    EXPECT_EQ(b[84], 1);         // peer-device marker
    EXPECT_EQ(b[85], 1);         // peer-pin marker
    EXPECT_EQ(b[86], 6);         // bit
    EXPECT_STREQ(b.c_str() + 87, "OUT");
    EXPECT_STREQ(b.c_str() + 151, "Renamed_1");
    EXPECT_STREQ(in.peerDeviceName, "Renamed_1");
    // The unlinked pin writes no device name.
    EXPECT_STREQ(b.c_str() + kLinkedBlock, "OUT");
    EXPECT_EQ(b[kLinkedBlock + 84], 0);
    EXPECT_EQ(b[kLinkedBlock + 85], 0);
}

TEST(PinBlock, RoundTripKeepsMarkersUntilResolvedAndSavesTheRecordedNameAgain) {
    TwoPinDevice port("CPU");
    TwoPinDevice saved("Gate_2");
    saved.pins_[0].value = 1;
    saved.pins_[0].peerDevice = &port;
    saved.pins_[0].peerPin = &port.pins_[1];
    saved.pins_[0].bit = 3;
    std::strcpy(saved.pins_[0].peerPinName, "OUT");
    saved.pins_[1].nextValue = 1;
    periph::MemoryFile out;
    saved.Save(out);

    TwoPinDevice loaded("Gate_9");
    std::strcpy(loaded.pins_[1].peerDeviceName, "kept");
    // The label is not a stored field; loading has to set it from the name, which the loss of this
    // text proves.
    std::strcpy(loaded.pins_[0].label, "stale");
    periph::MemoryFile in(out.bytes());
    loaded.Load(in);
    EXPECT_FALSE(in.failed());
    EXPECT_TRUE(in.atEnd());

    const PeripheralPin& a = loaded.pins_[0];
    EXPECT_STREQ(a.name, "IN");
    EXPECT_STREQ(a.label, "IN");
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(a.usableBits, 1);
    // The file stores only that a link existed, so after loading the pointers hold marker values
    // that must not be dereferenced until the link is resolved.
    EXPECT_TRUE(sim::IsLinkMarker(a.peerDevice));
    EXPECT_TRUE(sim::IsLinkMarker(a.peerPin));
    EXPECT_EQ(a.bit, 3);
    EXPECT_STREQ(a.peerPinName, "OUT");
    EXPECT_STREQ(a.peerDeviceName, "CPU");
    const PeripheralPin& b = loaded.pins_[1];
    EXPECT_EQ(b.peerDevice, nullptr);
    EXPECT_EQ(b.peerPin, nullptr);
    EXPECT_EQ(b.nextValue, 1);
    EXPECT_STREQ(b.peerDeviceName, "kept");  // not in the file, left as it was

    // Saved again before resolution: the same bytes.
    periph::MemoryFile again;
    // peerDevice is only a marker here, so the name written has to come from peerDeviceName,
    // "CPU".
    loaded.Save(again);
    EXPECT_EQ(again.bytes(), out.bytes());
}

TEST(PinBlock, ShortOrHostileInputFailsTheFileAndStaysInBounds) {
    TwoPinDevice saved("Gate_0");
    saved.pins_[0].peerDevice = &saved;
    saved.pins_[0].peerPin = &saved.pins_[1];
    periph::MemoryFile out;
    saved.Save(out);
    std::string bytes = out.bytes();

    // The full file has 366 bytes. The cuts leave nothing, part of the first name, pin 0 without
    // its device name (151), five bytes of pin 1 (220), and all but the last byte (365).
    for (size_t cut : {size_t{0}, size_t{10}, kUnlinkedBlock, kLinkedBlock + 5, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        TwoPinDevice d("X_0");
        periph::MemoryFile in(bytes.substr(0, cut));
        d.Load(in);
        EXPECT_TRUE(in.failed());
    }

    // Names without their NUL and a bit beyond the port's width.
    std::string hostile(bytes.size(), 'A');
    // These markers keep the layout of one linked and one unlinked block, so the 366 bytes are
    // exactly enough and the load succeeds although the contents are nonsense.
    hostile[84] = 1;
    hostile[85] = 1;
    hostile[86] = static_cast<char>(0xFF);
    hostile[kLinkedBlock + 84] = 0;
    hostile[kLinkedBlock + 85] = 0;
    TwoPinDevice d("X_1");
    periph::MemoryFile in(hostile);
    d.Load(in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(std::strlen(d.pins_[0].name), 63u);
    EXPECT_EQ(std::strlen(d.pins_[0].peerPinName), 63u);
    EXPECT_EQ(std::strlen(d.pins_[0].peerDeviceName), 63u);
    EXPECT_LT(d.pins_[0].bit, 8);
}

TEST(DeviceBase, NameSelectionAndPositionFollowTheContract) {
    TwoPinDevice d("Gate_0");
    // The result counts the stored bytes with the NUL: 3 + 1 here, and 64 for the name of 100 that
    // is cut to 63.
    EXPECT_EQ(d.SetName("Abc"), 4u);
    EXPECT_STREQ(d.GetName(), "Abc");
    std::string longName(100, 'n');
    EXPECT_EQ(d.SetName(longName.c_str()), 64u);
    EXPECT_EQ(std::strlen(d.GetName()), 63u);
    // Any nonzero argument is stored as 1, so 7 reads back as 1.
    EXPECT_TRUE(d.SetSelected(7));
    EXPECT_EQ(d.IsSelected(), 1);
    EXPECT_FALSE(d.SetSelected(0));
    d.SetX(12);
    d.SetY(-3);
    EXPECT_EQ(d.GetX(), 12);
    EXPECT_EQ(d.GetY(), -3);
    EXPECT_EQ(d.GetPinCount(), 2);
    EXPECT_EQ(d.GetPins(), d.pins_);
    EXPECT_STREQ(d.GetTypeName(), "Two");
}

} // namespace
