// The manager's document on the real engine: a new layout only in a simulation mode, the chip
// device bound by the engine's path, and the rebind that re-makes every link by name.
#include <dlfcn.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "periph/document.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "testing/simengine.h"
#include "testing/tempdir.h"

namespace {

using sim::PeripheralPin;

// Two pins, "In" and "Out", that a test links by hand as the manager's Connect would.
class Probe : public sim::CPeripheralDevice {
public:
    // m_pPins points into this object's own array, so a copy would still refer to the first
    // object's pins. The tests therefore hold probes in place or by pointer.
    explicit Probe(const char* name) {
        SetName(name);
        std::strcpy(m_szTypeName, "Probe");
        m_nPinCount = 2;
        m_pPins = pins_;
        std::strcpy(pins_[0].name, "In");
        std::strcpy(pins_[1].name, "Out");
        for (auto& p : pins_) p.usableBits = 1;
    }
    int Draw(sim::DeviceContext*) override { return 0; }
    void Properties() override {}
    int Simulate(sim::DeviceContext*, int, int) override { return 0; }
    void Save(sim::DeviceFile&) override {}
    void Load(sim::DeviceFile&) override {}

    // Fills both the pointers and the names, because a rebind finds the peers again by name. The
    // peer must already have its pins. A failed assertion leaves only this method, not the test
    // that called it.
    void Link(int pin, sim::CPeripheralDevice* peer, const char* peerPin, int bit) {
        PeripheralPin& p = pins_[pin];
        p.peerDevice = peer;
        for (int i = 0; i < peer->GetPinCount(); ++i)
            if (!std::strcmp(peer->GetPins()[i].name, peerPin)) p.peerPin = peer->GetPins() + i;
        ASSERT_NE(p.peerPin, nullptr);
        p.bit = static_cast<uint8_t>(bit);
        std::strcpy(p.peerDeviceName, peer->GetName());
        std::strcpy(p.peerPinName, peerPin);
    }
    PeripheralPin pins_[2] = {};
};

// Runs a document against a real engine in a temporary directory. The settings file is shared by
// both sides, so a test can change the simulation mode between two calls on the document.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        hw::CMachine* m = bltest::OpenSimulatorEngine(dir_, "QX48C10", &engine_, &error_);
        ASSERT_NE(m, nullptr) << error_;
        settings_ = dir_ / "Benchline/iceport.ini";
        doc_ = std::make_unique<periph::Document>(periph::Document::Options{BL_BIN_DIR, settings_});
    }
    // The document goes first, since its chip device points at port records inside the engine
    // library. The null check matters because TearDown also runs after SetUp has failed.
    void TearDown() override {
        doc_.reset();
        if (engine_) dlclose(engine_);
    }
    void SetBody(const char* body) { plat::ini::WriteString(settings_, "Sim", "Body", body); }

    // A layout of the chip device and two probes: A reads PA.2 and drives B's input; B drives PB.1.
    void Wire() {
        // The new layout has to come first: it makes the chip device whose PA and PB pins the
        // links below look up.
        ASSERT_TRUE(doc_->NewLayout());
        auto a = std::make_unique<Probe>("Probe_0");
        auto b = std::make_unique<Probe>("Probe_1");
        // The raw pointers are taken before the hub receives ownership. Moving a unique_ptr does
        // not move the probe, so they and the links between the probes stay valid until the hub
        // drops the device.
        a_ = a.get();
        b_ = b.get();
        a->Link(0, doc_->hub().cpu(), "PA", 2);
        b->Link(0, a_, "Out", 0);
        b->Link(1, doc_->hub().cpu(), "PB", 1);
        doc_->hub().Add(std::move(a));
        doc_->hub().Add(std::move(b));
    }

    bltest::TempDir dir_;
    void* engine_ = nullptr;
    std::string error_, settings_;
    std::unique_ptr<periph::Document> doc_;
    Probe* a_ = nullptr;
    Probe* b_ = nullptr;
};

TEST_F(DocumentTest, ANewLayoutNeedsASimulationModeAndBindsTheEngineBesideTheManager) {
    SetBody("");
    {
        // This recorder lives in its own block, so the one for the successful attempt starts with
        // no messages.
        plat::MessageRecorder rec;
        EXPECT_FALSE(doc_->NewLayout());
        EXPECT_EQ(rec.texts(), std::vector<std::string>{"Benchline is not in simulation mode."});
        EXPECT_TRUE(doc_->hub().devices().empty());
    }
    SetBody("QX48C10");
    plat::MessageRecorder rec;
    ASSERT_TRUE(doc_->NewLayout());
    EXPECT_TRUE(rec.texts().empty());
    EXPECT_EQ(doc_->enginePath(), plat::JoinPath(BL_BIN_DIR, "Simulator.dll"));
    ASSERT_EQ(doc_->hub().devices().size(), 1u);
    // The symbol is looked up through the fixture's own handle. Equal port addresses prove that
    // the document did not load a second copy of the engine with separate ports.
    auto port = reinterpret_cast<PeripheralPin* (*)()>(dlsym(engine_, "GetPort"));
    EXPECT_EQ(doc_->hub().cpu()->GetPins(), port()) << "the same loaded engine, the same port records";
    EXPECT_GE(doc_->hub().cpu()->GetPinCount(), 2);
}

TEST_F(DocumentTest, ARebindOutsideSimulationShows61205AndKeepsEveryLink) {
    Wire();
    // Running is switched on beforehand so that the check below can show the rebind stopping it
    // even though no chip device could be bound.
    doc_->hub().SetRunning(true);
    periph::CpuDevice* cpu = doc_->hub().cpu();
    SetBody("");
    plat::MessageRecorder rec;
    doc_->Rebind();
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"Benchline is not in simulation mode."});
    EXPECT_FALSE(doc_->hub().running()) << "a rebind returns to Config mode first";
    EXPECT_EQ(doc_->hub().cpu(), cpu);
    // PA is the chip's pin 0 and PB its pin 1, hence GetPins() and GetPins() + 1 in the checks.
    EXPECT_EQ(a_->pins_[0].peerPin, cpu->GetPins());
    EXPECT_EQ(b_->pins_[0].peerPin, &a_->pins_[1]);
    EXPECT_EQ(b_->pins_[1].peerPin, cpu->GetPins() + 1);
    EXPECT_FALSE(doc_->modified());
}

TEST_F(DocumentTest, ARebindMakesANewChipDeviceAndRemakesLinksByName) {
    Wire();
    // Kept only as an address to compare. The rebind replaces this device, so it must not be
    // dereferenced afterwards.
    periph::CpuDevice* old = doc_->hub().cpu();
    // The map keeps the latest text of each pane, so a check sees what the user would see at that
    // moment.
    std::map<int, std::string> panes;
    doc_->hub().SetStatusSink([&](int pane, const std::string& text) { panes[pane] = text; });
    doc_->ToggleMode();
    EXPECT_EQ(panes[1], "Running");
    plat::MessageRecorder rec;
    doc_->Rebind();
    EXPECT_TRUE(rec.texts().empty());
    // Back in Config mode, the window says what runs the devices again; Mode does.
    EXPECT_FALSE(doc_->hub().running());
    EXPECT_EQ(panes[1], "Config");
    EXPECT_NE(panes[0].find("Function > Mode"), std::string::npos) << panes[0];
    doc_->ToggleMode();
    EXPECT_EQ(panes[0], "Ready");
    doc_->ToggleMode();
    // The sink refers to the local map, which is gone by the time TearDown destroys the document.
    doc_->hub().SetStatusSink(nullptr);
    periph::CpuDevice* cpu = doc_->hub().cpu();
    EXPECT_NE(cpu, old);
    ASSERT_EQ(doc_->hub().devices().size(), 3u);
    EXPECT_EQ(a_->pins_[0].peerDevice, cpu);
    EXPECT_EQ(a_->pins_[0].peerPin, cpu->GetPins());
    // The bit is not looked up again; it is carried over while the device and pin pointers are
    // renewed.
    EXPECT_EQ(a_->pins_[0].bit, 2);
    EXPECT_EQ(b_->pins_[0].peerDevice, a_);
    EXPECT_EQ(b_->pins_[0].peerPin, &a_->pins_[1]);
    EXPECT_EQ(b_->pins_[1].peerPin, cpu->GetPins() + 1);
    EXPECT_FALSE(doc_->modified());
}

TEST_F(DocumentTest, ARebindAfterALinkedDeviceWasRenamedClearsThoseLinksAndMarksTheLayout) {
    Wire();
    // B's link still names Probe_0, which no device bears now, so its lookup fails. The message
    // gives the linking pin, In, and then the pin it wanted, Out.
    a_->SetName("Renamed");
    b_->pins_[0].bit = 0;
    plat::MessageRecorder rec;
    doc_->Rebind();
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"In connected with undefined port 'Out'"});
    EXPECT_EQ(b_->pins_[0].peerPin, nullptr);
    EXPECT_EQ(b_->pins_[0].peerDevice, nullptr);
    EXPECT_STREQ(b_->pins_[0].peerDeviceName, "Probe_0") << "the old name stays until the next save";
    EXPECT_EQ(b_->pins_[1].peerPin, doc_->hub().cpu()->GetPins() + 1) << "the other links are re-made";
    // A lost link changes the layout, unlike a rebind that restores them all, so here the document
    // counts as modified.
    EXPECT_TRUE(doc_->modified());
}

TEST_F(DocumentTest, LinksResolveWithoutRegardToCaseToTheFirstDeviceOfAName) {
    Wire();
    // The twin's name differs from A's only in case and it comes later in the list, so both match
    // probe_0 and the order has to decide.
    auto twin = std::make_unique<Probe>("PROBE_0");
    doc_->hub().Add(std::move(twin));
    std::strcpy(b_->pins_[0].peerDeviceName, "probe_0");
    std::strcpy(b_->pins_[0].peerPinName, "OUT");
    std::strcpy(a_->pins_[0].peerPinName, "pa");
    plat::MessageRecorder rec;
    doc_->Rebind();
    EXPECT_TRUE(rec.texts().empty());
    EXPECT_EQ(b_->pins_[0].peerPin, &a_->pins_[1]);
    EXPECT_EQ(a_->pins_[0].peerPin, doc_->hub().cpu()->GetPins());
}

TEST_F(DocumentTest, TheChipDeviceSaysWhichPartOfTheEngineIsMissing) {
    {
        plat::MessageRecorder rec;
        // A failed load still yields a device, with no pins and a cycle count of 0, so the caller
        // gets an object to work with rather than null.
        auto cpu = periph::BindChipDevice(dir_ / "nothing/Simulator.dll");
        EXPECT_EQ(rec.texts(), std::vector<std::string>{"CPUDLL Load Fail!"});
        EXPECT_EQ(cpu->GetPinCount(), 0);
        EXPECT_EQ(cpu->Cycle(), 0u);
    }
    // A module that is no engine: periphhub itself.
    plat::MessageRecorder rec;
    // This library loads but lacks the engine's exports, so each missing function gets its own
    // message instead of the single load failure.
    auto cpu = periph::BindChipDevice(plat::JoinPath(BL_BIN_DIR, "periphhub.dll"));
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{"CPU GetPort Export function load Fail!",
                                                     "CPU GetPortNum Export function load Fail!",
                                                     "CPU GetCycle Export function load fail!"}));
    EXPECT_EQ(cpu->GetPins(), nullptr);
    EXPECT_EQ(cpu->GetPinCount(), 0);
    EXPECT_EQ(cpu->Cycle(), 0u);
}

TEST(ManagerMessages, TextsInTheUiLanguageWithTheirInserts) {
    // The language is process-wide and other tests compare English texts, so it is saved here and
    // put back at the end. The checks are EXPECTs, which let the test reach that last line.
    plat::LangId was = plat::GetUiLanguage();
    plat::SetUiLanguage(plat::kLangEnglish);
    EXPECT_EQ(periph::MessageText(periph::kMsgUndefinedPort, {"1A", "PC"}), "1A connected with undefined port 'PC'");
    EXPECT_EQ(periph::MessageText(periph::kMsgNoPlugin, {"x/y.dll"}), "x/y.dll doesn't exist.");
    plat::SetUiLanguage(plat::kLangSimplifiedChinese);
    EXPECT_EQ(periph::MessageText(periph::kMsgUndefinedPort, {"1A", "PC"}), "1A 连接到未定义的端口 'PC'");
    plat::SetUiLanguage(plat::kLangTraditionalChinese);
    EXPECT_EQ(periph::MessageText(periph::kMsgNotSimulation), "Benchline is not in simulation mode.");
    plat::SetUiLanguage(was);
}

} // namespace

namespace {

// A device of 104 by 104 pixels, as the Add command places them.
class Square : public Probe {
public:
    Square(int x, int y) : Probe("Square") {
        m_x = x, m_y = y, m_nWidth = 104, m_nHeight = 104;
    }
};
// Plain functions that stand in for plugin factories. The second returns null, to show how Add
// handles a factory that makes nothing.
sim::CPeripheralDevice* MakeSquare(int x, int y) { return new Square(x, y); }
sim::CPeripheralDevice* MakeNothing(int, int) { return nullptr; }

TEST_F(DocumentTest, AddStepsDiagonallyAndStartsAgainAtTenPastTheView) {
    ASSERT_TRUE(doc_->NewLayout());
    doc_->plugins().resize(3);
    doc_->plugins()[0].builtIn = MakeSquare;
    doc_->plugins()[1].name = "Broken";  // its library did not load
    doc_->plugins()[2].builtIn = MakeNothing;
    std::vector<std::pair<int, int>> at;
    for (int i = 0; i < 4; ++i) {
        // Each device is placed one device size further: 10, 114, 218. The next would be 322, past
        // both 300 and 320, so both coordinates return to 10.
        sim::CPeripheralDevice* d = doc_->Add(0, 300, 320);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(doc_->placement().current, d);
        at.emplace_back(d->GetX(), d->GetY());
    }
    EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{10, 10}, {114, 114}, {218, 218}, {10, 10}}));
    EXPECT_TRUE(doc_->modified());
    // A view exactly 322 pixels high still holds the fourth below the third: only a sum past the
    // client size starts again at 10.
    ASSERT_TRUE(doc_->NewLayout());
    // Sets the next position by hand, so the second series starts from the same corner as the
    // first.
    doc_->placement().nextX = doc_->placement().nextY = 10;
    at.clear();
    for (int i = 0; i < 4; ++i) {
        sim::CPeripheralDevice* d = doc_->Add(0, 300, 322);
        ASSERT_NE(d, nullptr);
        at.emplace_back(d->GetX(), d->GetY());
    }
    // The axes wrap separately: 322 is past the width of 300, so x returns to 10, but it is not
    // past the height of 322, so y stays.
    EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{10, 10}, {114, 114}, {218, 218}, {10, 322}}));
    doc_->SetModified(false);
    plat::MessageRecorder rec;
    // Three ways to fail: a plugin without a factory, a factory that returns null, and an index
    // beyond the three plugins. None of them adds a device or marks the document as modified.
    EXPECT_EQ(doc_->Add(1, 300, 320), nullptr);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"Fail to get device export function!"});
    EXPECT_EQ(doc_->Add(2, 300, 320), nullptr);
    EXPECT_EQ(doc_->Add(7, 300, 320), nullptr);
    // The chip device and the four squares of the second layout; the first layout's squares went
    // with NewLayout.
    EXPECT_EQ(doc_->hub().devices().size(), 5u);
    EXPECT_FALSE(doc_->modified());
}

TEST_F(DocumentTest, DeleteUnlinksEveryPinThatPointedAtTheDeletedDevices) {
    Wire();  // A reads PA.2 and drives B's input; B drives PB.1
    // Links run from the chip's ports as well as towards them, so a deletion has to search the
    // chip's own pins too.
    periph::Document::Link(doc_->hub().cpu()->GetPins()[0], *b_, b_->pins_[1], 0);  // a port linked to B
    doc_->SetModified(false);
    doc_->DeleteSelected();
    EXPECT_EQ(doc_->hub().devices().size(), 3u) << "nothing selected: nothing goes";
    EXPECT_FALSE(doc_->modified());
    b_->SetSelected(1);
    // The chip device is selected too, to show that deletion skips it. B is removed from the hub
    // that owned it, so b_ must not be used after this.
    doc_->hub().cpu()->SetSelected(1);
    doc_->DeleteSelected();
    ASSERT_EQ(doc_->hub().devices().size(), 2u) << "the chip device never goes";
    EXPECT_EQ(doc_->hub().devices()[1].get(), a_);
    PeripheralPin& port = doc_->hub().cpu()->GetPins()[0];
    EXPECT_EQ(port.peerPin, nullptr);
    EXPECT_EQ(port.peerDevice, nullptr);
    // Deleting the peer clears the pin name as well, whereas Document::Unlink keeps it.
    EXPECT_STREQ(port.peerPinName, "");
    EXPECT_EQ(a_->pins_[0].peerPin, doc_->hub().cpu()->GetPins()) << "links to others stay";
    EXPECT_EQ(doc_->placement().current, a_);
    EXPECT_TRUE(doc_->modified());
    a_->SetSelected(1);
    doc_->DeleteSelected();
    // With no other device left, the chip device becomes current.
    EXPECT_EQ(doc_->placement().current, doc_->hub().cpu());
    // A rebind replaces the chip device, the current one included.
    periph::CpuDevice* old = doc_->hub().cpu();
    doc_->Rebind();
    EXPECT_NE(doc_->hub().cpu(), old);
    EXPECT_EQ(doc_->placement().current, doc_->hub().cpu());
}

TEST_F(DocumentTest, ModeNamesItselfInPaneOneAndSettlesOnceATickPerDevice) {
    Wire();
    // A list rather than a map, because this test checks the order and the number of writes.
    std::vector<std::pair<int, std::string>> panes;
    doc_->hub().SetStatusSink([&](int pane, const std::string& text) { panes.emplace_back(pane, text); });
    doc_->ToggleMode();
    EXPECT_TRUE(doc_->hub().running());
    ASSERT_FALSE(panes.empty());
    EXPECT_EQ(panes[0], std::make_pair(1, std::string("Running")));
    // The engine has not stepped: every settling tick is at cycle 0 and writes panes 3 and 4.
    EXPECT_EQ(panes.size(), 1u + 2u * 3u);
    panes.clear();
    doc_->ToggleMode();
    EXPECT_FALSE(doc_->hub().running());
    EXPECT_EQ(panes, (std::vector<std::pair<int, std::string>>{{1, "Config"}}));
}

// Link and Unlink work on bare pins, so this test needs neither an engine nor a document.
TEST(DocumentLinks, ConnectWritesEveryLinkFieldAndDisconnectClearsThePointersAndBit) {
    Probe a("Probe_0");
    Probe b("Probe_1");
    // The bit is stored as given: 5 is kept although the probe's pins have only one usable bit.
    periph::Document::Link(a.pins_[0], b, b.pins_[1], 5);
    EXPECT_EQ(a.pins_[0].peerDevice, &b);
    EXPECT_EQ(a.pins_[0].peerPin, &b.pins_[1]);
    EXPECT_EQ(a.pins_[0].bit, 5);
    EXPECT_STREQ(a.pins_[0].peerDeviceName, "Probe_1");
    EXPECT_STREQ(a.pins_[0].peerPinName, "Out");
    periph::Document::Link(a.pins_[1], a, a.pins_[0], 0);  // a pin of its own device
    EXPECT_EQ(a.pins_[1].peerDevice, &a);
    periph::Document::Unlink(a.pins_[0]);
    EXPECT_EQ(a.pins_[0].peerDevice, nullptr);
    EXPECT_EQ(a.pins_[0].peerPin, nullptr);
    EXPECT_EQ(a.pins_[0].bit, 0);
    EXPECT_STREQ(a.pins_[0].peerPinName, "Out") << "the names stay for the next connect";
}

} // namespace
