// boolcell's gate: every type over every input count and combination through two-phase ticks,
// its pins, its settings and their checks, its dialog and its record.
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "periph/gatedevice.h"
#include "periph/gatedialog.h"
#include "periph/memoryfile.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "testing/qtapp.h"

namespace {

using periph::CGateDevice;
using sim::PeripheralPin;

// The gate with IN1 to IN8 linked to bits 0 to 7 of one port byte; the output after a tick.
struct Bench {
    CGateDevice gate{"LOGIC_0", 0, 0};
    PeripheralPin port{};
    Bench() {
        // Pin 0 is the output, so the inputs start at 1 and IN1 reads bit 0.
        for (int i = 1; i <= 8; ++i) {
            PeripheralPin& p = gate.GetPins()[i];
            p.peerDevice = &gate;
            p.peerPin = &port;
            p.bit = static_cast<uint8_t>(i - 1);
        }
    }
    // Runs both phases over one set of levels and checks on the way that phase 0 leaves the output
    // alone. Other devices can therefore read the old level throughout phase 0, whatever order the
    // devices are run in.
    int Tick(uint8_t inputs) {
        port.value = inputs;
        // The bench is reused for many combinations, so the level to compare with is the one the
        // last tick left, not 0.
        uint8_t before = gate.GetPins()[0].value;
        gate.Simulate(nullptr, 0, 0);
        EXPECT_EQ(gate.GetPins()[0].value, before) << "the output moves in phase 1 only";
        gate.Simulate(nullptr, 0, 1);
        return gate.GetPins()[0].value;
    }
};

TEST(Gate, EveryTypeOverEveryInputCountAndCombination) {
    for (int type = 0; type < periph::kGateTypes; ++type) {
        // NOT is run with its single input, the other types with 2 to 8.
        for (int k = (type == periph::kGateNot ? 1 : 2); k <= (type == periph::kGateNot ? 1 : 8); ++k) {
            Bench b;
            b.gate.Configure(type, k);
            EXPECT_EQ(b.gate.GetPinCount(), k + 1);
            // All 256 port values are driven even for small gates, so the inputs beyond k are
            // often at 1 and must not count.
            for (int in = 0; in < 256; ++in) {
                // Keeps the k inputs in use. With k = 2 and in = 0xFE the mask is 3, used is 2 and
                // ones is 1: AND expects 0, OR and XOR expect 1.
                int used = in & ((1 << k) - 1);
                int ones = __builtin_popcount(static_cast<unsigned>(used));
                int expect = 0;
                switch (type) {
                case periph::kGateAnd: expect = ones == k; break;
                case periph::kGateOr: expect = ones > 0; break;
                // XOR over more than two inputs is parity: three ones give 1, four give 0.
                case periph::kGateXor: expect = ones % 2; break;
                case periph::kGateNand: expect = ones != k; break;
                case periph::kGateNor: expect = ones == 0; break;
                case periph::kGateNot: expect = used == 0; break;
                }
                // ASSERT ends the test at the first wrong combination; EXPECT could report
                // thousands.
                ASSERT_EQ(b.Tick(static_cast<uint8_t>(in)), expect) << "type " << type << " inputs " << k << " levels " << in;
            }
        }
    }
}

TEST(Gate, ANewGateIsATwoInputAndWithUnlinkedInputsReadingZero) {
    plat::Module lib;
    ASSERT_TRUE(lib.Load("boolcell.dll", {BL_BIN_DIR})) << lib.errorText();
    auto make = lib.Symbol<sim::PeripheralFactory>("PMAIN");
    ASSERT_NE(make, nullptr);
    // The plug-in numbers its gates in the order they are made, so g has to be created before h,
    // and both have to be the first two from this library.
    std::unique_ptr<sim::CPeripheralDevice> g(make(3, 4));
    std::unique_ptr<sim::CPeripheralDevice> h(make(0, 0));
    EXPECT_STREQ(g->GetName(), "LOGIC_0");
    EXPECT_STREQ(h->GetName(), "LOGIC_1");
    EXPECT_STREQ(g->GetTypeName(), "boolcell");
    EXPECT_EQ(g->GetWidth(), 48);
    EXPECT_EQ(g->GetHeight(), 48);
    EXPECT_EQ(g->GetPinCount(), 3);
    const char* names[] = {"OUT", "IN1", "IN2", "IN3", "IN4", "IN5", "IN6", "IN7", "IN8"};
    // A two-input gate reports three pins, but the table behind GetPins() holds all nine, named
    // and usable from the start.
    for (int i = 0; i < 9; ++i) {
        EXPECT_STREQ(g->GetPins()[i].name, names[i]);
        EXPECT_STREQ(g->GetPins()[i].label, names[i]);
        EXPECT_EQ(g->GetPins()[i].value, 0);
        EXPECT_EQ(g->GetPins()[i].usableBits, 1);
    }
    // Set to 1 by hand so that the 0 after the tick is one the gate drove, not the level it
    // started with.
    g->GetPins()[0].value = 1;
    g->Simulate(nullptr, 0, 0);
    g->Simulate(nullptr, 0, 1);
    EXPECT_EQ(g->GetPins()[0].value, 0);
    // A phase other than 0 and 1 leaves the output where it is.
    g->Simulate(nullptr, 0, 2);
    EXPECT_EQ(g->GetPins()[0].value, 0);
    // A NOT whose IN1 is not linked drives 1.
    static_cast<CGateDevice&>(*g).Configure(periph::kGateNot, 1);
    g->Simulate(nullptr, 0, 0);
    g->Simulate(nullptr, 0, 1);
    EXPECT_EQ(g->GetPins()[0].value, 1);
    // OUT and IN1: the count follows the type at once.
    EXPECT_EQ(g->GetPinCount(), 2);
}

TEST(Gate, TheSettingsCheckTheCountAndKeepEachTypesOwn) {
    CGateDevice gate("LOGIC_0", 0, 0);
    // GateSettings works on its own values, taken from the gate when it is built. The gate changes
    // only when Accept() succeeds, which it reports with nullopt; otherwise it returns the message
    // to show.
    periph::GateSettings s(gate);
    EXPECT_EQ(s.field(), "2");
    // The type comes first: Choose() replaces the field with the count held for that type, so a
    // text set earlier would not belong to it.
    s.Choose(periph::kGateOr);
    s.SetField("5");
    EXPECT_EQ(s.Accept(gate), std::nullopt);
    EXPECT_EQ(gate.gateType(), periph::kGateOr);
    // Five inputs and the output.
    EXPECT_EQ(gate.GetPinCount(), 6);
    periph::GateSettings t(gate);
    EXPECT_EQ(t.field(), "5");
    t.Choose(periph::kGateAnd);
    EXPECT_EQ(t.field(), "2") << "AND shows its own count";
    t.SetField("9");
    EXPECT_EQ(t.Accept(gate), std::optional<std::string>("Port Num must be between 2 ~ 8"));
    // In turn: just below the range, zero, no leading digit, empty, and a number too large for 32
    // bits. Each has to be refused with the same message, not wrapped or read as a default.
    for (const char* bad : {"1", "0", "x4", "", "100000000000"}) {
        t.SetField(bad);
        EXPECT_EQ(t.Accept(gate), std::optional<std::string>("Port Num must be between 2 ~ 8")) << bad;
    }
    EXPECT_EQ(gate.gateType(), periph::kGateOr) << "nothing stored after a refusal";
    t.Choose(periph::kGateNot);
    EXPECT_EQ(t.field(), "1");
    // The range depends on the type: 2 is fine for an AND but not for a NOT, whose refusal has its
    // own text.
    t.SetField("2");
    EXPECT_EQ(t.Accept(gate), std::optional<std::string>("Port Num must be 1."));
    t.Choose(periph::kGateOr);
    EXPECT_EQ(t.field(), "5");
    // Only the leading digits are read, so this counts as 8.
    t.SetField("8abc");
    EXPECT_EQ(t.Accept(gate), std::nullopt);
    EXPECT_EQ(gate.inputCount(periph::kGateOr), 8);
    // The texts refused while AND was chosen have not reached its count.
    EXPECT_EQ(gate.inputCount(periph::kGateAnd), 2);
}

TEST(Gate, TheDialogShowsItsTypeAndRefusesACountOutOfRange) {
    CGateDevice gate("LOGIC_0", 0, 0);
    periph::GateDialog dlg(gate, nullptr);
    EXPECT_EQ(dlg.windowTitle(), "Configuration");
    // The buttons are named 1000 plus the type, so 1000 is AND, 1002 XOR and 1005 NOT.
    EXPECT_TRUE(dlg.findChild<QRadioButton*>("1000")->isChecked());
    // Each type's button has that type's picture beside it, each picture another.
    std::vector<QImage> pictures;
    for (int id = 1000; id <= 1005; ++id) {
        auto* label = dlg.findChild<QLabel*>("Picture" + QString::number(id));
        ASSERT_NE(label, nullptr) << id;
        pictures.push_back(label->pixmap().toImage());
        EXPECT_EQ(pictures.back().size(), QSize(48, 48)) << id;
        // The newest picture is compared with each earlier one, so after the loop every pair has
        // been checked.
        for (size_t i = 0; i + 1 < pictures.size(); ++i) EXPECT_NE(pictures[i], pictures.back()) << id;
    }
    // An AND's front is half an ellipse on its flat back: nothing of it shows behind the back.
    for (int type : {periph::kGateAnd, periph::kGateNand}) {
        // Both points lie at mid-height of the 48 pixel picture. At x = 8 the grey ground must
        // show, left of the back; a full ellipse would leave its outline there. At x = 12 the
        // black back itself is met.
        EXPECT_EQ(pictures[size_t(type)].pixel(8, 24), qRgb(0xC0, 0xC0, 0xC0)) << type;
        EXPECT_EQ(pictures[size_t(type)].pixel(12, 24), qRgb(0, 0, 0)) << type;
    }
    auto* field = dlg.findChild<QLineEdit*>("PinNumber");
    EXPECT_EQ(field->text(), "2");
    // click() sends the button's signals as a user's click does, and the field follows with the
    // count of the newly chosen type.
    dlg.findChild<QRadioButton*>("1005")->click();
    EXPECT_EQ(field->text(), "1");
    dlg.findChild<QRadioButton*>("1002")->click();
    field->setText("9");
    {
        // The recorder takes the message that Ok() raises, so the test can read the text without
        // anyone closing a box.
        plat::MessageRecorder rec;
        dlg.Ok();
        EXPECT_EQ(rec.texts(), std::vector<std::string>{"Port Num must be between 2 ~ 8"});
    }
    // QDialog's result stays 0 until the dialog is accepted.
    EXPECT_EQ(dlg.result(), 0) << "the dialog stays open";
    EXPECT_EQ(gate.gateType(), periph::kGateAnd);
    // The choice of XOR outlives the refusal; only the number needs correcting. Three inputs and
    // the output then make 4 pins.
    field->setText("3");
    dlg.Ok();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(gate.gateType(), periph::kGateXor);
    EXPECT_EQ(gate.GetPinCount(), 4);
}

TEST(Gate, TheRecordKeepsTheTypeEveryCountAndEveryPinsLink) {
    CGateDevice gate("Gate A", 30, 40);
    gate.Configure(periph::kGateOr, 6);
    // The second call makes NAND the current type but leaves OR's 6 in place, so the record has
    // two counts that differ from a new gate's.
    gate.Configure(periph::kGateNand, 7);
    PeripheralPin& in8 = gate.GetPins()[8];  // beyond NAND's seven: stored all the same
    in8.peerDevice = &gate;
    in8.peerPin = &gate.GetPins()[0];
    // The peer's device name is left empty on purpose: the name read back further down shows that
    // the record takes it from the linked device.
    std::strcpy(in8.peerPinName, "OUT");
    periph::MemoryFile file;
    gate.Save(file);
    // 1595 bytes in all. The 24 are six counts of 4 bytes, one for each type, right after the
    // first 20; all nine pins follow at 151 bytes each, used or not.
    EXPECT_EQ(file.bytes().size(), 20u + 24 + 128 + 9 * 151 + 64);
    CGateDevice back("LOGIC_9", 0, 0);
    periph::MemoryFile in(file.bytes());
    back.Load(in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(back.GetX(), 30);
    EXPECT_EQ(back.gateType(), periph::kGateNand);
    EXPECT_EQ(back.inputCount(periph::kGateOr), 6);
    EXPECT_EQ(back.inputCount(periph::kGateNand), 7);
    EXPECT_EQ(back.GetPinCount(), 8);
    EXPECT_STREQ(back.GetName(), "Gate A");
    // An address means nothing in a later run, so a loaded link is a marker plus names until it is
    // resolved.
    EXPECT_TRUE(sim::IsLinkMarker(back.GetPins()[8].peerPin));
    EXPECT_STREQ(back.GetPins()[8].peerDeviceName, "Gate A");
    // A stored type or count no dialog gives is taken as the nearest valid one.
    std::string bytes = file.bytes();
    bytes[8] = 9;                        // the type
    // The counts start at byte 20, 4 bytes each in type order. Writing the low byte alone is
    // enough, as the others are 0.
    bytes[20 + 4 * periph::kGateOr] = 40;  // OR's count
    periph::MemoryFile odd(bytes);
    back.Load(odd);
    // 9 lies past the last type, which is NOT, and 40 past the limit of 8. The pin count has to
    // follow the corrected type: one input and the output.
    EXPECT_EQ(back.gateType(), periph::kGateNot);
    EXPECT_EQ(back.inputCount(periph::kGateOr), 8);
    EXPECT_EQ(back.GetPinCount(), 2);
}

// A pin that the gate takes out of use holds its link by name only: no pointer the manager cannot
// see (and so cannot clear when the peer goes), the peer's present name, the pin and bit kept.
TEST(Gate, APinTakenOutOfUseKeepsItsLinkByNameOnly) {
    CGateDevice gate("LOGIC_0", 0, 0);
    CGateDevice peer("Peer", 0, 0);
    gate.Configure(periph::kGateOr, 5);
    PeripheralPin* pins = gate.GetPins();
    // Pin 2 remains in use with a two-input AND and pin 5 does not, so one Configure() call shows
    // both outcomes.
    for (int i : {2, 5}) {
        pins[i].peerDevice = &peer;
        pins[i].peerPin = &peer.GetPins()[0];
        pins[i].bit = 0;
        // A stale name, as after a rename of the peer; pin 5 must end up with the present one.
        std::strcpy(pins[i].peerDeviceName, "old name");
        std::strcpy(pins[i].peerPinName, "OUT");
    }
    // A name without pointers is not a link, so this pin must not be given markers.
    std::strcpy(pins[4].peerDeviceName, "unlinked");
    gate.Configure(periph::kGateAnd, 2);
    EXPECT_EQ(gate.GetPinCount(), 3);
    EXPECT_EQ(pins[2].peerDevice, &peer) << "a pin still in use keeps its link";
    EXPECT_EQ(pins[2].peerPin, &peer.GetPins()[0]);
    EXPECT_TRUE(sim::IsLinkMarker(pins[5].peerDevice));
    EXPECT_TRUE(sim::IsLinkMarker(pins[5].peerPin));
    EXPECT_STREQ(pins[5].peerDeviceName, "Peer");
    EXPECT_STREQ(pins[5].peerPinName, "OUT");
    EXPECT_EQ(pins[4].peerPin, nullptr) << "an unlinked pin stays unlinked";
    EXPECT_EQ(pins[4].peerDevice, nullptr);
    // Taken into use again, it still holds the markers for the manager to resolve.
    gate.Configure(periph::kGateOr, 5);
    // Configure() does not turn markers back into pointers; it has no way to look a device up by
    // name.
    EXPECT_TRUE(sim::IsLinkMarker(pins[5].peerPin));
    EXPECT_STREQ(pins[5].peerDeviceName, "Peer");
    // Out of use, it is stored as a layout keeps a link: the markers and the name.
    gate.Configure(periph::kGateAnd, 2);
    periph::MemoryFile file;
    gate.Save(file);
    CGateDevice back("LOGIC_1", 0, 0);
    periph::MemoryFile in(file.bytes());
    back.Load(in);
    EXPECT_TRUE(sim::IsLinkMarker(back.GetPins()[5].peerPin));
    EXPECT_STREQ(back.GetPins()[5].peerDeviceName, "Peer");
}

// What Draw paints, as bounds: every mark inside the device's box, then its name below it.
class BoundsContext : public sim::DeviceContext {
public:
    void FillRect(int x, int y, int w, int h, uint32_t) override { Box(x, y, x + w, y + h); }
    void FrameRect(int x, int y, int w, int h, uint32_t) override { Box(x, y, x + w, y + h); }
    // A line may run in either direction, so its ends are sorted before they count as corners.
    void Line(int x0, int y0, int x1, int y1, uint32_t) override { Box(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)); }
    void Ellipse(int x, int y, int w, int h, uint32_t, uint32_t) override { Box(x, y, x + w, y + h); }
    void Polygon(const int* p, int n, uint32_t, uint32_t) override {
        // The array holds x and y in turn and n counts points, not numbers; each point counts as a
        // box without size.
        for (int i = 0; i < n; ++i) Box(p[2 * i], p[2 * i + 1], p[2 * i], p[2 * i + 1]);
    }
    // Text is kept out of the bounds, since the name belongs below the box. The background mode is
    // noted as it stands at this moment.
    void TextOut(int x, int y, const char* text) override { last = {x, y, text, transparent}; }
    void SetTextColor(uint32_t) override {}
    void SetBackgroundTransparent(bool t) override { transparent = t; }
    void Box(int l, int t, int r, int b) {
        left = std::min(left, l), top = std::min(top, t), right = std::max(right, r), bottom = std::max(bottom, b);
    }
    struct Text {
        int x = 0, y = 0;
        std::string text;
        bool transparent = false;
    } last;
    bool transparent = false;
    // Starts inside out, so that the first mark sets all four edges. 1 << 30 is far beyond any
    // coordinate here and still fits an int.
    int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
};

TEST(Gate, EveryTypeDrawsInsideItsBoxWithTheNameBelow) {
    for (int type = 0; type < periph::kGateTypes; ++type) {
        CGateDevice gate("LOGIC_3", 100, 50);
        gate.Configure(type, 8);
        BoundsContext dc;
        gate.Draw(&dc);
        EXPECT_GE(dc.left, 100) << type;
        EXPECT_GE(dc.top, 50) << type;
        // The limits are the position plus 48: 100 + 48 = 148 and 50 + 48 = 98, the latter also
        // being the y of the name.
        EXPECT_LE(dc.right, 148) << type;
        EXPECT_LE(dc.bottom, 98) << type;
        EXPECT_EQ(dc.last.x, 100);
        EXPECT_EQ(dc.last.y, 98);
        EXPECT_EQ(dc.last.text, "LOGIC_3");
        EXPECT_TRUE(dc.last.transparent);
    }
}

} // namespace
