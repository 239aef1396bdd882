// The plug-in list and the layout file: DAV.INI's lines as the manager takes them, the libraries
// it loads, and layouts written and read back with their links re-made by name.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "periph/document.h"
#include "periph/layout.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "testing/simengine.h"
#include "testing/tempdir.h"

namespace {

using periph::PluginListText;
using sim::PeripheralPin;

// Each row feeds one text to ParsePluginList. The count is the hexadecimal number after the last
// "=" of the first line, so "1A" gives 26 and "@a=b=2" gives 2. A stray character, as in "1A " or
// "2g", makes it 0 without making the list invalid; a first line that lacks "@" or "=" does make
// it invalid, as does a count above 0x10000.
TEST(PluginList, LinesAsTheManagerReadsThem) {
    using S = PluginListText::Status;
    struct Case {
        const char* text;
        S status;
        // The declared count, not the number of lines found: "@DAV=1A" alone gives 26 with no
        // lines. Lines past the count are not taken, so with a count of 2 the third entry,
        // "C=c.dll", is left out.
        size_t count;
        // Name and path as split at the last "=" of a line, so "K=1=lib/k.dll" has the name "K=1".
        // An empty name is kept.
        std::vector<std::pair<std::string, std::string>> lines;
    };
    const std::string longName(300, 'n');
    const Case cases[] = {
        {"", S::Empty, 0, {}},
        {"@DAV=0\nLED=dotpanel.dll\n", S::Ok, 0, {}},
        {"@DAV=1A\n", S::Ok, 26, {}},
        {"@DAV=1a\r\nA=a.dll\r\nB=b.dll\r\n", S::Ok, 26, {{"A", "a.dll"}, {"B", "b.dll"}}},
        {"@DAV=1A \nA=a.dll\n", S::Ok, 0, {}},
        {"@DAV=\nA=a.dll\n", S::Ok, 0, {}},
        {"@DAV=2g\nA=a.dll\n", S::Ok, 0, {}},
        {"@a=b=2\nA=a.dll\nB=b.dll\nC=c.dll\n", S::Ok, 2, {{"A", "a.dll"}, {"B", "b.dll"}}},
        {"@=3\nK=1=lib/k.dll\n=empty.dll\nnoequals\nD=d.dll", S::Ok, 3, {{"K=1", "lib/k.dll"}, {"", "empty.dll"}}},
        {"@=2\nA=a.dll\nlast=z.dll", S::Ok, 2, {{"A", "a.dll"}, {"last", "z.dll"}}},
        {"DAV=1\nA=a.dll\n", S::Invalid, 0, {}},
        {"@DAV 1\nA=a.dll\n", S::Invalid, 0, {}},
        {"\n@=1\n", S::Invalid, 0, {}},
        {"@=10000\n", S::Ok, 0x10000, {}},
        {"@=10001\n", S::Invalid, 0, {}},
        {"@=FFFFFFFFFFFFFFFFFFFF\n", S::Invalid, 0, {}},
    };
    for (const Case& c : cases) {
        PluginListText list = periph::ParsePluginList(c.text);
        EXPECT_EQ(list.status, c.status) << c.text;
        EXPECT_EQ(list.count, c.count) << c.text;
        EXPECT_EQ(list.lines, c.lines) << c.text;
    }
    // Past 254 characters a line is cut: here the "=" goes with the rest.
    PluginListText cut = periph::ParsePluginList("@=2\n" + longName + "=x.dll\nA=" + longName + "\n");
    // The count is 2, yet the well-formed "A=" line after the cut one is not taken either: a line
    // without "=" ends the list.
    ASSERT_EQ(cut.lines.size(), 0u);
    cut = periph::ParsePluginList("@=1\nA=" + longName + "\n");
    ASSERT_EQ(cut.lines.size(), 1u);
    // Of the 254 characters kept, "A=" takes two, which leaves 252 for the path.
    EXPECT_EQ(cut.lines[0].second, longName.substr(0, 252));
}

TEST(PluginList, LoadingShowsWhatIsMissingAndKeepsEveryDeclaredEntry) {
    bltest::TempDir dir;
    {
        // Each recorder sits in a block of its own, so the texts compared are those of a single
        // load.
        plat::MessageRecorder rec;
        EXPECT_TRUE(periph::LoadPluginList(dir / "DAV.INI", BL_BIN_DIR).empty());
        EXPECT_EQ(rec.texts(), std::vector<std::string>{"Cannot find 'DAV.ini.'"});
    }
    {
        plat::MessageRecorder rec;
        EXPECT_TRUE(periph::LoadPluginList(dir.Write("bad.ini", "[DAV]\nA=a.dll\n"), BL_BIN_DIR).empty());
        EXPECT_EQ(rec.texts(), std::vector<std::string>{"DAV.ini is invalid."});
    }
    {
        plat::MessageRecorder rec;
        EXPECT_TRUE(periph::LoadPluginList(dir.Write("empty.ini", ""), BL_BIN_DIR).empty());
        // An empty list file is accepted without a message, unlike a missing or a malformed one.
        EXPECT_TRUE(rec.texts().empty());
    }
    plat::MessageRecorder rec;
    // periphhub stands in for a library that loads but has no factory.
    auto entries = periph::LoadPluginList(dir.Write("DAV.INI", "@DAV=3\nHub=periphhub.dll\nGone=nowhere.dll\n"),
                                          BL_BIN_DIR);
    // A library that loads but has no factory is not reported here. That comes out when a layout
    // needs the kind, as ReadingStopsAtAKindWithoutFactoryOrADeviceThatCannotBeMade checks.
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"nowhere.dll doesn't exist."});
    // Three are declared and two lines are given: the result is filled up to the count with a
    // blank entry, and the library that failed to load keeps its place and its path.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "Hub");
    EXPECT_TRUE(entries[0].module.loaded());
    EXPECT_EQ(entries[0].Factory(), nullptr);
    EXPECT_EQ(entries[1].path, "nowhere.dll");
    EXPECT_FALSE(entries[1].module.loaded());
    EXPECT_EQ(entries[2].name, "");
}

// A device kind of the test's own: a record of position, name and pin blocks, pins "In", "Out".
int gProbeCounter = 0;
// Makes MakeProbe return null, to stand for a device that cannot be made. The fixture's SetUp
// turns it off again for each LayoutTest.
bool gProbeFails = false;
// The base class reaches the pins through m_pPins, which points into this object's own array, and
// linked devices point there too. A Probe must therefore stay at one address while it is in use:
// it is made on the heap and handed on by pointer.
class Probe : public sim::CPeripheralDevice {
public:
    Probe(const char* name, int x, int y) {
        SetName(name);
        std::strcpy(m_szTypeName, "Probe");
        m_x = x, m_y = y, m_nWidth = 30, m_nHeight = 20;
        m_nPinCount = 2;
        m_pPins = pins_;
        std::strcpy(pins_[0].name, "In");
        std::strcpy(pins_[1].name, "Out");
        for (auto& p : pins_) p.usableBits = 1;
    }
    int Draw(sim::DeviceContext*) override { return 0; }
    void Properties() override {}
    int Simulate(sim::DeviceContext*, int, int) override { return 0; }
    // Writes 8 bytes of position, 64 of name and then the two pin blocks. The kind's name that
    // comes first in a record is not written here but by WriteLayout. The test of the scrolled
    // layout counts on this exact size.
    void Save(sim::DeviceFile& f) override {
        uint8_t b[8];
        plat::PutU32LE(b, static_cast<uint32_t>(m_x));
        plat::PutU32LE(b + 4, static_cast<uint32_t>(m_y));
        f.Write(b, 8);
        f.Write(m_szName, 64);
        for (auto& p : pins_) sim::SavePinBlock(f, p);
    }
    // Must read the fields in the order and sizes that Save writes them, or the next record would
    // start at the wrong byte.
    void Load(sim::DeviceFile& f) override {
        uint8_t b[8];
        f.Read(b, 8);
        m_x = static_cast<int>(plat::GetU32LE(b));
        m_y = static_cast<int>(plat::GetU32LE(b + 4));
        f.Read(m_szName, 64);
        // The 64 bytes come from the file and need not hold a terminator, so the last one is
        // forced to zero before the name is used as a string.
        m_szName[63] = 0;
        for (auto& p : pins_) sim::LoadPinBlock(f, p);
    }
    // Sets the pointers for the live link and also the two names, since a pointer means nothing in
    // a file: ResolveLinks finds the peer again by name. The names are copies taken now, so a test
    // can change one side afterwards. The peer must already have its own name and pins.
    void Link(int pin, sim::CPeripheralDevice* peer, int peerPin, int bit) {
        PeripheralPin& p = pins_[pin];
        p.peerDevice = peer;
        p.peerPin = peer->GetPins() + peerPin;
        p.bit = static_cast<uint8_t>(bit);
        std::strcpy(p.peerPinName, p.peerPin->name);
        std::strcpy(p.peerDeviceName, peer->GetName());
    }
    PeripheralPin pins_[2] = {};
};
// The factory put into the plug-in entry. The caller owns the result. The counter goes up even
// when null is returned, so it counts the calls made and not the devices.
sim::CPeripheralDevice* MakeProbe(int x, int y) {
    char name[32];
    std::snprintf(name, sizeof name, "Probe_%d", gProbeCounter++);
    return gProbeFails ? nullptr : new Probe(name, x, y);
}

PeripheralPin gPorts[2];
// Clears the ports on each call but returns the same array, so addresses such as &gPorts[0] hold
// good across layouts. The lambdas become plain function pointers and can capture nothing, which
// is why the ports are global.
periph::EngineEntries FakeEngine() {
    std::memset(gPorts, 0, sizeof gPorts);
    std::strcpy(gPorts[0].name, "PA");
    std::strcpy(gPorts[1].name, "PB");
    gPorts[0].usableBits = gPorts[1].usableBits = 0xFF;
    return {[] { return gPorts; }, [] { return 2; }, [] { return 0u; }};
}

// Holds a hub on the fake ports and a list of two kinds: "Other", which has no factory, and
// "PROBE", which makes a Probe. The capitals differ from the "Probe" written in records, so the
// tests also show that kinds are matched without regard to case.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        gProbeCounter = 0;
        gProbeFails = false;
        plugins_.resize(2);
        plugins_[0].name = "Other";
        plugins_[1].name = "PROBE";
        plugins_[1].builtIn = MakeProbe;
        hub_.NewLayout(FakeEngine());
    }
    // The hub owns the device and the pointer returned is just for access. It must not be used
    // after Read, which starts a new layout and drops the old devices.
    Probe* Add(int x, int y) {
        auto* p = static_cast<Probe*>(MakeProbe(x, y));
        hub_.Add(std::unique_ptr<sim::CPeripheralDevice>(p));
        return p;
    }
    // Index 0 is the chip device, which is no Probe, so the cast holds from 1 up.
    Probe* At(size_t i) { return static_cast<Probe*>(hub_.devices().at(i).get()); }
    // Reads a layout into a fresh hub and resolves its links; the messages shown.
    std::vector<std::string> Read(const std::string& bytes) {
        plat::MessageRecorder rec;
        hub_.NewLayout(FakeEngine());
        periph::MemoryFile file(bytes);
        // Placement carries on from one device to the next, so it is reset here to make each
        // reading start from the first position.
        place_ = {};
        periph::ReadLayoutRecords(file, plugins_, hub_, place_);
        // Links are resolved after the last record, because a name may belong to a device that
        // stands further on in the file.
        periph::ResolveLinks(hub_.devices(), false);
        return rec.texts();
    }

    std::vector<periph::PluginEntry> plugins_;
    periph::Hub hub_;
    periph::Placement place_;
};

TEST_F(LayoutTest, AnEmptyLayoutIsAnEmptyFileAndReadsBackToTheChipDeviceAlone) {
    // The chip device gets no record, and the scroll offsets add nothing of their own to the file.
    EXPECT_EQ(periph::WriteLayout(hub_, 3, 3), "");
    EXPECT_TRUE(Read("").empty());
    ASSERT_EQ(hub_.devices().size(), 1u);
    EXPECT_STREQ(hub_.cpu()->GetName(), "CPU");
}

TEST_F(LayoutTest, WrittenWhileScrolledReadBackAtTheSavedCoordinatesWithLinksRemade) {
    Probe* a = Add(10, 10);
    Probe* b = Add(40, 30);
    a->Link(0, hub_.cpu(), 0, 6);  // PA.6
    b->Link(0, a, 1, 0);
    b->Link(1, hub_.cpu(), 1, 2);  // PB.2
    a->pins_[1].value = 1;
    a->pins_[1].nextValue = 1;
    // A byte that no other check looks at, set to show that the pin block keeps its reserved part
    // through the file.
    a->pins_[0].reserved2[5] = 0x5A;
    a->SetName("Renamed");  // after linking: the file holds the name as it is now
    // Each scroll step counts for five units: the first device at (10,10) is saved at (10+15,
    // 10+10) = (25,20), and the second one's x of 40 becomes 55.
    std::string bytes = periph::WriteLayout(hub_, 3, 2);
    EXPECT_EQ(a->GetX(), 10) << "positions are put back after writing";
    constexpr size_t kRecord = 64 + 8 + 64 + 2 * 151;
    // A record without links is 64 + 8 + 64 + 302 = 438 bytes. Two of them make 876, and the three
    // linked pins add a 64-byte name each, 1068 in total.
    ASSERT_EQ(bytes.size(), 2 * kRecord + 3 * 64) << "names of linked devices follow their pin blocks";
    EXPECT_EQ(bytes.substr(0, 6), std::string("Probe\0", 6));
    EXPECT_EQ(plat::GetU32LE(reinterpret_cast<const uint8_t*>(bytes.data()) + 64), 25u);
    EXPECT_EQ(plat::GetU32LE(reinterpret_cast<const uint8_t*>(bytes.data()) + 68), 20u);
    // The name copied at linking was "Probe_0"; writing has brought the live pin up to date as
    // well as the file.
    EXPECT_STREQ(b->pins_[0].peerDeviceName, "Renamed");

    EXPECT_TRUE(Read(bytes).empty());
    ASSERT_EQ(hub_.devices().size(), 3u);
    Probe* a2 = At(1);
    Probe* b2 = At(2);
    EXPECT_EQ(a2->GetX(), 25);
    EXPECT_EQ(a2->GetY(), 20);
    EXPECT_EQ(b2->GetX(), 55);
    EXPECT_STREQ(a2->GetName(), "Renamed");
    EXPECT_EQ(a2->pins_[0].peerDevice, hub_.cpu());
    EXPECT_EQ(a2->pins_[0].peerPin, &gPorts[0]);
    EXPECT_EQ(a2->pins_[0].bit, 6);
    EXPECT_EQ(a2->pins_[1].value, 1);
    EXPECT_EQ(a2->pins_[0].reserved2[5], 0x5A);
    EXPECT_EQ(b2->pins_[0].peerDevice, a2);
    EXPECT_EQ(b2->pins_[0].peerPin, &a2->pins_[1]);
    EXPECT_EQ(b2->pins_[1].peerPin, &gPorts[1]);
    // Each device is made at the next position: (10,10), then on by the first one's size.
    EXPECT_EQ(gProbeCounter, 2 + 2);
    // Two devices of width 30 were placed from x = 10, so the next would go to 70, although the
    // records then moved both to their saved positions.
    EXPECT_EQ(place_.nextX, 10 + 30 + 30);
    EXPECT_EQ(place_.current, b2);
    // Written again unscrolled, the file is the same.
    EXPECT_EQ(periph::WriteLayout(hub_, 0, 0), bytes);
}

TEST_F(LayoutTest, PositionsFarOutWrapAsTheViewsCoordinatesDo) {
    Probe* far = Add(0x7FFFFFFE, -0x7FFFFFFF);
    std::string bytes = periph::WriteLayout(hub_, 3, -3);
    EXPECT_EQ(far->GetX(), 0x7FFFFFFE);
    // The sums are taken modulo 2^32: 0x7FFFFFFE + 15 gives 0x8000000D, and for y, 0x80000001 - 15
    // gives 0x7FFFFFF2. The device itself gets its exact old position back.
    EXPECT_EQ(plat::GetU32LE(reinterpret_cast<const uint8_t*>(bytes.data()) + 64), 0x8000000Du);
    EXPECT_EQ(plat::GetU32LE(reinterpret_cast<const uint8_t*>(bytes.data()) + 68), 0x7FFFFFF2u);
}

TEST_F(LayoutTest, AKindTheListLacksIsPassedOverSixtyFourBytesAtATime) {
    Add(10, 10);
    std::string probe = periph::WriteLayout(hub_, 0, 0);
    std::string unknown(64, '\0');
    std::memcpy(unknown.data(), "Gate", 4);
    unknown += std::string(128, '\0');  // a record of two blocks of zeros: no kind's name
    // The unknown record is 192 bytes, three whole blocks, so the search lands on the start of the
    // Probe record. The four bytes of "tail" are too few for a kind's name and end the reading
    // without a message.
    EXPECT_TRUE(Read(unknown + probe + "tail").empty());
    ASSERT_EQ(hub_.devices().size(), 2u);
    EXPECT_STREQ(At(1)->GetName(), "Probe_0");
}

TEST_F(LayoutTest, ReadingStopsAtAKindWithoutFactoryOrADeviceThatCannotBeMade) {
    Add(10, 10);
    Add(50, 10);
    std::string two = periph::WriteLayout(hub_, 0, 0);
    std::string other(64, '\0');
    std::memcpy(other.data(), "other", 5);
    // Neither device has a link, so their records are of equal size and half the file is exactly
    // one record.
    std::string half = two.substr(0, two.size() / 2);
    // "other" matches the entry "Other", which has no factory, so reading stops there and the
    // valid record behind it is not reached.
    EXPECT_EQ(Read(half + other + half), std::vector<std::string>{"Fail to get device export function!"});
    EXPECT_EQ(hub_.devices().size(), 2u) << "the devices read so far stay";

    gProbeFails = true;
    // A factory that returns null also ends the reading, but without a message, and just the chip
    // device is left.
    EXPECT_TRUE(Read(two).empty());
    EXPECT_EQ(hub_.devices().size(), 1u);
}

TEST_F(LayoutTest, ARecordCutShortIsDroppedAndReported) {
    Add(10, 10);
    Add(50, 10);
    std::string two = periph::WriteLayout(hub_, 0, 0);
    EXPECT_EQ(Read(two.substr(0, two.size() - 1)), std::vector<std::string>{"Unexpected file format."});
    ASSERT_EQ(hub_.devices().size(), 2u);
    // A name cut by the end of the file is no kind at all.
    EXPECT_TRUE(Read(two.substr(0, two.size() / 2 + 10)).empty());
    EXPECT_EQ(hub_.devices().size(), 2u);
}

TEST_F(LayoutTest, LinksToMissingNamesAreClearedAndReportedAndDuplicatesGoToTheFirst) {
    Probe* a = Add(10, 10);
    Probe* b = Add(10, 10);
    Probe* c = Add(10, 10);
    b->SetName("Probe_0");     // two devices of one name
    c->Link(0, b, 1, 0);       // resolves to the first "Probe_0", a
    c->Link(1, hub_.cpu(), 1, 0);
    std::strcpy(c->pins_[1].peerPinName, "PZ");  // no such port
    // The marker makes the pin count as linked while its device name stays empty, which gives the
    // message with the empty quotes.
    a->pins_[0].peerPin = sim::PinLinkMarker(1);  // a link with a pin but no device name
    std::string bytes = periph::WriteLayout(hub_, 0, 0);
    EXPECT_EQ(Read(bytes), (std::vector<std::string>{"In connected with undefined port ''",
                                                     "Out connected with undefined port 'PZ'"}));
    // Index 3 is c and index 1 is a: the link was made to b at index 2, but the search by name
    // stops at the first match.
    EXPECT_EQ(At(3)->pins_[0].peerPin, &At(1)->pins_[1]);
    EXPECT_EQ(At(3)->pins_[1].peerPin, nullptr);
    EXPECT_EQ(At(3)->pins_[1].peerDevice, nullptr);
    EXPECT_EQ(At(1)->pins_[0].peerPin, nullptr);
}

// The document on the real engine: a layout read in, then iceport leaves simulation.
TEST(LayoutDocument, AReadLayoutKeepsItsLinksThroughARebindOutsideSimulation) {
    bltest::TempDir dir;
    void* engine = nullptr;
    std::string error;
    ASSERT_NE(bltest::OpenSimulatorEngine(dir, "QX48C10", &engine, &error), nullptr) << error;
    std::string settings = dir / "Benchline/iceport.ini";
    std::string file = dir / "bench.dav";
    {
        periph::Document doc({BL_BIN_DIR, settings});
        // Puts the test's own kind in place of whatever the list held, so the document needs no
        // plug-in library for it.
        doc.plugins().resize(1);
        doc.plugins()[0].name = "Probe";
        doc.plugins()[0].builtIn = MakeProbe;
        ASSERT_TRUE(doc.NewLayout());
        auto* p = static_cast<Probe*>(MakeProbe(10, 10));
        doc.hub().Add(std::unique_ptr<sim::CPeripheralDevice>(p));
        p->Link(0, doc.hub().cpu(), 1, 4);
        // Set by hand so that the check after saving can tell that SaveLayout cleared it.
        doc.SetModified(true);
        ASSERT_TRUE(doc.SaveLayout(file, 0, 0));
        EXPECT_FALSE(doc.modified());
        EXPECT_FALSE(doc.SaveLayout(dir / "no/such/folder/x.dav", 0, 0));
    }
    periph::Document doc({BL_BIN_DIR, settings});
    doc.plugins().resize(1);
    doc.plugins()[0].name = "probe";
    doc.plugins()[0].builtIn = MakeProbe;
    EXPECT_FALSE(doc.OpenLayout(dir / "missing.dav"));
    // An empty Body takes the settings out of simulation mode. It is written after the first
    // document has made its layout and before this one opens the file.
    plat::ini::WriteString(settings, "Sim", "Body", "");
    ASSERT_TRUE(doc.OpenLayout(file)) << "opening asks nothing of iceport's settings";
    ASSERT_EQ(doc.hub().devices().size(), 2u);
    auto* p = static_cast<Probe*>(doc.hub().devices()[1].get());
    EXPECT_EQ(p->pins_[0].peerPin, doc.hub().cpu()->GetPins() + 1);
    EXPECT_FALSE(doc.modified());
    plat::MessageRecorder rec;
    doc.Rebind();
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"Benchline is not in simulation mode."});
    // The rebind was refused with a message, and the link made when the file was opened still
    // points at the engine's second port, with its bit unchanged.
    EXPECT_EQ(p->pins_[0].peerPin, doc.hub().cpu()->GetPins() + 1);
    EXPECT_EQ(p->pins_[0].bit, 4);
    dlclose(engine);
}

} // namespace
