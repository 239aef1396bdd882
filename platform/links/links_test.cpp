// The device links: an attached virtual device answers for its description or driver name, and
// without one nothing answers.
#include <gtest/gtest.h>

#include "links.h"

namespace {

// Holds just the last packet written. A read copies from its front and leaves it in place, so a
// second read gives the same bytes again, and the timeout plays no part.
class Echo : public plat::ByteLink {
public:
    bool Write(const uint8_t* data, size_t size) override {
        last_.assign(data, data + size);
        return true;
    }
    int Read(uint8_t* data, size_t size, int) override {
        // The smaller of the two sizes bounds the copy on both sides: three bytes held and room
        // for four give 3, and before the first write the answer is 0.
        size_t n = std::min(size, last_.size());
        std::copy(last_.begin(), last_.begin() + static_cast<long>(n), data);
        return static_cast<int>(n);
    }

private:
    std::vector<uint8_t> last_;
};

// Walks one description through its life: nothing found, attached, opened and used, detached,
// nothing found again. Detaching at the end matters because an attachment outlives the link opened
// from it and would still answer in later tests of the same process.
TEST(Links, VirtualDevicesAnswerUntilDetached) {
    EXPECT_EQ(plat::OpenByDescription("Links Test Device"), nullptr);
    EXPECT_EQ(plat::OpenDriver("LinksTestDriver"), nullptr);
    plat::AttachVirtualByteLink("Links Test Device", [] { return std::make_unique<Echo>(); });
    // The letter case differs from the attached description on purpose: a virtual device has to be
    // found regardless of it.
    auto link = plat::OpenByDescription("links test device");
    ASSERT_NE(link, nullptr);
    uint8_t out[3] = {1, 2, 3}, in[4] = {};
    EXPECT_TRUE(link->Write(out, 3));
    // Asks for more than was written, so the count must be the 3 bytes that came and not the 4
    // asked for.
    EXPECT_EQ(link->Read(in, 4, 0), 3);
    EXPECT_EQ(in[2], 3);
    plat::AttachVirtualByteLink("Links Test Device", nullptr);
    EXPECT_EQ(plat::OpenByDescription("Links Test Device"), nullptr);
}

} // namespace

namespace {

// Overrides only what HidLink leaves pure virtual. Status, the feature reports, Attributes and
// ReportLengths stay with the base class, which lets the test below check the base class's own
// answers.
class Loop : public plat::HidLink {
public:
    bool Command(const uint8_t* data, size_t size) override {
        last_.assign(data, data + size);
        return true;
    }
    bool Reply(uint8_t* data, size_t size) override {
        // A reply is all or nothing: asking for more bytes than the last command had fails and
        // leaves the caller's buffer untouched.
        if (size > last_.size()) return false;
        std::copy(last_.begin(), last_.begin() + static_cast<long>(size), data);
        return true;
    }
    bool ReadData(uint8_t*, size_t) override { return false; }
    bool WriteData(const uint8_t*, size_t) override { return false; }

private:
    std::vector<uint8_t> last_;
};

TEST(Links, HidDevicesByIdsVirtualFirst) {
    // Ids no device on a test machine carries: the HID backend finds none.
    constexpr uint16_t kVendor = 0xFFF1, kProduct = 0x7FF3;
    EXPECT_EQ(plat::OpenHid(kVendor, kProduct), nullptr);
    plat::AttachVirtualHid(kVendor, kProduct, [] { return std::make_unique<Loop>(); });
    auto link = plat::OpenHid(kVendor, kProduct);
    ASSERT_NE(link, nullptr);
    // With one device attached, the neighbouring product id must still find nothing, so both ids
    // take part in the match.
    EXPECT_EQ(plat::OpenHid(kVendor, kProduct + 1), nullptr) << "only those ids";
    const uint8_t cmd[3] = {0x8F, 1, 2};
    uint8_t reply[3] = {};
    EXPECT_TRUE(link->Command(cmd, 3));
    EXPECT_TRUE(link->Reply(reply, 3));
    EXPECT_EQ(reply[2], 2);
    // What a device does not offer fails rather than answering with nothing.
    uint8_t status = 0x55, feature[8] = {};
    uint16_t v = 0, p = 0, n = 0;
    EXPECT_FALSE(link->Status(&status));
    EXPECT_FALSE(link->GetFeature(feature, 8));
    EXPECT_FALSE(link->SetFeature(feature, 8));
    EXPECT_FALSE(link->Attributes(&v, &p, &n));
    EXPECT_FALSE(link->ReportLengths(&v, &p));
    plat::AttachVirtualHid(kVendor, kProduct, nullptr);
    EXPECT_EQ(plat::OpenHid(kVendor, kProduct), nullptr);
}

// Covers the list of virtual devices kept for one pair of ids: adding extends it, attaching
// replaces it with one, and an empty opener clears it.
TEST(Links, SeveralHidDevicesOfOneIdInTheOrderAttached) {
    constexpr uint16_t kVendor = 0xFFF1, kProduct = 0x7FF4;
    EXPECT_TRUE(plat::OpenHidAll(kVendor, kProduct).empty());
    // Records which openers ran and in what order. They hold this vector by reference, so they
    // must be replaced before it goes out of scope, which the AttachVirtualHid call further down
    // does.
    std::vector<int> opened;
    for (int n : {1, 2, 3})
        plat::AddVirtualHid(kVendor, kProduct, [&opened, n]() -> std::unique_ptr<plat::HidLink> {
            opened.push_back(n);
            return n == 2 ? nullptr : std::make_unique<Loop>();  // the second is gone
        });
    EXPECT_EQ(plat::OpenHidAll(kVendor, kProduct).size(), 2u) << "only the devices that open";
    // Opener 2 gives nullptr, yet 3 still ran: a device that fails to open is left out of the
    // result without ending the walk.
    EXPECT_EQ(opened, (std::vector<int>{1, 2, 3}));
    plat::AttachVirtualHid(kVendor, kProduct, [] { return std::make_unique<Loop>(); });
    EXPECT_EQ(plat::OpenHidAll(kVendor, kProduct).size(), 1u) << "attaching replaces the list";
    plat::AttachVirtualHid(kVendor, kProduct, nullptr);
    EXPECT_TRUE(plat::OpenHidAll(kVendor, kProduct).empty());
}

} // namespace

namespace {

// A byte queue: writes append at the end and reads take from the front, so blocks come back in
// order and each byte only once. The timeouts are ignored.
class BulkLoop : public plat::BulkLink {
public:
    bool Write(const uint8_t* data, size_t size, int) override {
        held_.insert(held_.end(), data, data + size);
        return true;
    }
    bool Read(uint8_t* data, size_t size, int) override {
        // Too few bytes held means failure with nothing consumed, in keeping with the interface's
        // rule that a read succeeds only with exactly the size asked for.
        if (held_.size() < size) return false;
        std::copy(held_.begin(), held_.begin() + static_cast<long>(size), data);
        held_.erase(held_.begin(), held_.begin() + static_cast<long>(size));
        return true;
    }

private:
    std::vector<uint8_t> held_;
};

TEST(Links, BulkPipesByIdsVirtualFirst) {
    constexpr uint16_t kVendor = 0xFFF1, kProduct = 0x7FF4;
    EXPECT_EQ(plat::OpenBulk(kVendor, kProduct), nullptr);
    EXPECT_EQ(plat::OpenBulk(0, 0), nullptr) << "no ids match no device";
    plat::AttachVirtualBulk(kVendor, kProduct, [] { return std::make_unique<BulkLoop>(); });
    auto link = plat::OpenBulk(kVendor, kProduct);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(plat::OpenBulk(kVendor, kProduct + 1), nullptr);
    uint8_t block[64], back[64] = {};
    // The values run 0, 3, 6 up to 189 without wrapping. The last one is not zero, so the check on
    // back[63] cannot pass on the zeros that `back` starts with.
    for (int i = 0; i < 64; ++i) block[i] = static_cast<uint8_t>(i * 3);
    EXPECT_TRUE(link->Write(block, sizeof block, 500));
    EXPECT_TRUE(link->Read(back, sizeof back, 2000));
    EXPECT_EQ(back[63], block[63]);
    // The read before took all 64 bytes, so even a single byte more has to fail.
    EXPECT_FALSE(link->Read(back, 1, 10)) << "nothing more came";
    EXPECT_FALSE(link->Control(0x40, 1, 0, 0, block, 8, 10)) << "a device without control requests";
    plat::AttachVirtualBulk(kVendor, kProduct, nullptr);
    EXPECT_EQ(plat::OpenBulk(kVendor, kProduct), nullptr);
}

} // namespace

namespace {

// The report lengths of a descriptor as the system counts them: the longest report of a kind over
// its report ids, in whole bytes, with the id byte in front.
TEST(Links, ReportLengthsOfADescriptor) {
    // One descriptor with the expected answer. When `ok` is false the two lengths are placeholders
    // and are not compared.
    struct Case {
        const char* what;
        std::vector<uint8_t> descriptor;
        bool ok;
        uint16_t input, output;
    };
    // Usage page (vendor), usage, collection (application) ... end collection.
    const std::vector<uint8_t> open = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01}, close = {0xC0};
    // Puts the body inside the common opening and closing items. The two cut cases go without it,
    // because bytes appended after them would be taken as the missing data of the cut item.
    auto wrap = [&](std::vector<uint8_t> body) {
        std::vector<uint8_t> d = open;
        d.insert(d.end(), body.begin(), body.end());
        d.insert(d.end(), close.begin(), close.end());
        return d;
    };
    // Report size 8, count 64, input; the same for output.
    const std::vector<uint8_t> in64 = {0x75, 0x08, 0x95, 0x40, 0x81, 0x02};
    const std::vector<uint8_t> out64 = {0x75, 0x08, 0x95, 0x40, 0x91, 0x02};
    // Takes `a` by value, so the shared in64 and out64 stay as they are for the other cases.
    auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Expected lengths are data bytes plus one. Nine 1-bit fields need 2 bytes and give 3; 64
    // bytes and one more in the same report give 66; reports of 8 and 16 bytes under different ids
    // give 17, the longer one, not the sum. After the pop the count is 4 again, hence 5 for input,
    // while the output declared before it keeps 65.
    const std::vector<Case> cases = {
        {"64 bytes each way", wrap(join(in64, out64)), true, 65, 65},
        {"32 bytes in, none out", wrap({0x75, 0x08, 0x95, 0x20, 0x81, 0x02}), true, 33, 1},
        {"bits round up to a byte", wrap({0x75, 0x01, 0x95, 0x09, 0x81, 0x02, 0x75, 0x08, 0x95, 0x02, 0x91, 0x02}),
         true, 3, 3},
        {"items add up within one report", wrap(join(join(in64, {0x95, 0x01, 0x81, 0x02}), out64)), true, 66, 65},
        {"the longest report id counts",
         wrap({0x85, 0x01, 0x75, 0x08, 0x95, 0x08, 0x81, 0x02, 0x85, 0x02, 0x95, 0x10, 0x81, 0x02}), true, 17, 1},
        {"feature reports do not count", wrap({0x75, 0x08, 0x95, 0x08, 0xB1, 0x02}), true, 1, 1},
        {"push and pop keep the globals",
         wrap({0x75, 0x08, 0x95, 0x04, 0xA4, 0x95, 0x40, 0x91, 0x02, 0xB4, 0x81, 0x02}), true, 5, 65},
        {"a long item is stepped over", wrap(join({0xFE, 0x02, 0x10, 0xAA, 0xBB}, in64)), true, 65, 1},
        {"a four-byte count", wrap({0x75, 0x08, 0x97, 0x40, 0x00, 0x00, 0x00, 0x81, 0x02}), true, 65, 1},
        {"huge sizes are capped", wrap({0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02}),
         true, 0xFFFF, 1},
        {"cut inside an item", {0x06, 0x00}, false, 0, 0},
        {"cut inside a long item", {0xFE, 0x04, 0x10, 0x00}, false, 0, 0},
        {"empty", {}, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint16_t in = 0, out = 0;
        // The empty case passes size 0 with a pointer that may be null, so the parser must not
        // read through it.
        ASSERT_EQ(plat::HidReportLengths(c.descriptor.data(), c.descriptor.size(), &in, &out), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(in, c.input);
        EXPECT_EQ(out, c.output);
    }
}

} // namespace

namespace {

// A bootloader's report waited for in steps: a report that comes within the last step is taken,
// one that comes later is not, and the caller's messages are handled after every empty step.
TEST(Links, AReportWaitedForInSteps) {
    // Each row scripts a read that comes back empty `emptyWaits` times and then gives `answer`.
    struct Case {
        const char* what;
        int emptyWaits;  // waits that end without a report before the read's answer
        int answer;      // the byte count then (negative: the read failed)
        int result, betweens;
    } cases[] = {
        {"at once", 0, 64, 64, 0},
        {"in the last of 50 waits", 49, 64, 64, 49},
        {"after 50 waits", 50, 64, -1, 50},
        {"a failed read ends the wait", 3, -5, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int waits = 0, betweens = 0;
        std::vector<int> asked;
        const int got = plat::WaitForReport(
            [&](int ms) {
                asked.push_back(ms);
                // The counter goes up after the comparison, so with 49 empty waits calls 1 to 49
                // give 0 and call 50 gives 64, just inside the limit. With 50 the answer would
                // come on call 51, which is not made.
                return waits++ < c.emptyWaits ? 0 : c.answer;
            },
            50, 50, [&] { ++betweens; });
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(betweens, c.betweens);
        // Checks both the number of waits and their length. Three empty waits and the failing one
        // make 4 calls; 50 empty ones make 50, not 51, and each call is given the full 50 ms.
        EXPECT_EQ(asked, std::vector<int>(size_t(std::min(c.emptyWaits + 1, 50)), 50));
    }
}

} // namespace
