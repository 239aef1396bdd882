// The device links: an attached virtual device answers for its description or driver name, and
// without one nothing answers.
#include <gtest/gtest.h>

#include "links.h"

namespace {

class Echo : public plat::ByteLink {
public:
    bool Write(const uint8_t* data, size_t size) override {
        last_.assign(data, data + size);
        return true;
    }
    int Read(uint8_t* data, size_t size, int) override {
        size_t n = std::min(size, last_.size());
        std::copy(last_.begin(), last_.begin() + static_cast<long>(n), data);
        return static_cast<int>(n);
    }

private:
    std::vector<uint8_t> last_;
};

TEST(Links, VirtualDevicesAnswerUntilDetached) {
    EXPECT_EQ(plat::OpenByDescription("Links Test Device"), nullptr);
    EXPECT_EQ(plat::OpenDriver("LinksTestDriver"), nullptr);
    plat::AttachVirtualByteLink("Links Test Device", [] { return std::make_unique<Echo>(); });
    auto link = plat::OpenByDescription("links test device");
    ASSERT_NE(link, nullptr);
    uint8_t out[3] = {1, 2, 3}, in[4] = {};
    EXPECT_TRUE(link->Write(out, 3));
    EXPECT_EQ(link->Read(in, 4, 0), 3);
    EXPECT_EQ(in[2], 3);
    plat::AttachVirtualByteLink("Links Test Device", nullptr);
    EXPECT_EQ(plat::OpenByDescription("Links Test Device"), nullptr);
}

} // namespace
