// The IC manager stand-in as the engine binds it: the checksum of the image lands in the option
// words that hold it in the chip's option model, and an option without such words, or of a chip
// the MTP file library does not know, comes back as it was given.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "icpengine/outside.h"
#include "platform/module.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

namespace im = icpengine::icmanager;

TEST(IcManager, TheImageChecksumGoesIntoTheOption) {
    bltest::TempDir home;
    bltest::ScopedEnv config{"XDG_CONFIG_HOME", home.path().c_str()};
    bltest::ScopedEnv bin{"QXBIN", BL_BIN_DIR};
    plat::LoadOptions o;
    o.ownDir = BL_BIN_DIR;
    plat::Module manager;
    ASSERT_TRUE(manager.Load(im::kModule, o)) << manager.errorText();
    auto initial = manager.Symbol<im::InitialFn>("IMD_InitialIC_Manager");
    auto newFile = manager.Symbol<im::NewFileFn>("IMD_NewFile");
    auto update = manager.Symbol<im::UpdateCoverDataFn>("IMD_UpdateCoverData");
    auto release = manager.Symbol<im::ReleaseDataFn>("IMD_ReleaseData");
    ASSERT_TRUE(initial && newFile && update && release);
    ASSERT_EQ(initial("", 7, 0, BL_BIN_DIR), 0);

    // Program bytes of 1 and option word 0 of 1: the sum of type 2 (program and option) is 0x0801.
    struct Case {
        const char* chip;
        uint32_t optionWords;
        bool checksum;
    } cases[] = {{"QX48C10", 32, true}, {"QX48C10", 8, false}, {"QXNONE", 32, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " " + std::to_string(c.optionWords));
        im::Body body{};
        std::strcpy(body.chip, c.chip);
        body.programWords = 0x400;
        body.optionWords = c.optionWords;
        im::Request request;
        request.fileKind = 2;
        intptr_t handle = -1;
        ASSERT_EQ(newFile(&handle, &body, &request), 0);
        im::Buffers& b = *request.buffers;
        ASSERT_EQ(b.programLength, 0x800);
        std::memset(b.program, 1, size_t(b.programLength));
        std::vector<uint8_t> option(size_t(b.optionLength), 0);
        option[0] = 1;
        std::memcpy(b.option, option.data(), option.size());
        ASSERT_EQ(update(2, &request), 0);
        std::vector<uint8_t> result(b.resultOption, b.resultOption + b.optionLength);
        auto word = [&](size_t w) { return uint16_t(result[2 * w] | result[2 * w + 1] << 8); };
        if (c.checksum) {
            const uint32_t sum = (word(20) >> 8 & 3) << 14 | (word(21) >> 8 & 0x3F) << 8 | (word(22) >> 8 & 0x3F) << 2 |
                                 (word(23) >> 12 & 3);
            EXPECT_EQ(sum, 0x0801u);
            EXPECT_EQ(word(20) >> 10 & 3, 2);  // the checksum type
            EXPECT_EQ(word(0), 1);
        } else {
            EXPECT_EQ(result, option);
        }
        EXPECT_EQ(release(2, &request), 0);
        EXPECT_EQ(request.buffers, nullptr);
    }
}

} // namespace
