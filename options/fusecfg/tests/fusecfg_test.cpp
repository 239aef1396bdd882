// The exports of the built library, as a host calls them.
#include <gtest/gtest.h>

#include "records/cfgcodec.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

// The library keeps its own message sink: with QXMSGBOX=log its boxes are lines on standard error.
class Boxes {
public:
    Boxes() { ::testing::internal::CaptureStderr(); }
    ~Boxes() {
        if (!taken_) ::testing::internal::GetCapturedStderr();
    }
    std::vector<std::string> texts() {
        taken_ = true;
        std::string all = ::testing::internal::GetCapturedStderr();
        std::vector<std::string> out;
        for (size_t at = 0; at < all.size();) {
            size_t e = all.find('\n', at);
            std::string line = all.substr(at, e == std::string::npos ? std::string::npos : e - at);
            at = e == std::string::npos ? all.size() : e + 1;
            if (line.rfind("MessageBox:", 0) == 0) out.push_back(line.substr(11));
        }
        return out;
    }

private:
    bool taken_ = false;
};

class Fusecfg : public ::testing::Test {
protected:
    void SetUp() override {
        plat::LoadOptions opt;
        opt.ownDir = BL_BIN_DIR;
        ASSERT_TRUE(lib_.Load("fusecfg.dll", opt)) << lib_.error().text();
        save_ = lib_.Symbol<void (*)(const char*, const char*, int)>("SaveOption");
        partial_ = lib_.Symbol<int (*)(int, int)>("SetPartialInfo");
        sysVolt_ = lib_.Symbol<int (*)(const char*, const char*, double*)>("GetSysVolt");
        addr_ = lib_.Symbol<int (*)(const char*, const char*, uint16_t*, uint16_t*)>("GetOptItemAddr");
        vdd_ = lib_.Symbol<int (*)(const char*, const char*, double*)>("GetVddSelection");
        hirc_ = lib_.Symbol<int (*)(const char*, const char*, unsigned)>("SetHIRC");
        ASSERT_TRUE(save_ && partial_ && sysVolt_ && addr_ && vdd_ && hirc_ && lib_.Symbol<void*>("SetMIRC"));
        micFig_ = lib_.Symbol<int (*)(uint32_t, const char*, const char*, int)>("MicFig");
        ASSERT_NE(micFig_, nullptr);
    }
    std::string Example(const char* chip) { return std::string(BL_SOURCE_DIR) + "/examples/" + chip + "/demo.opt"; }

    plat::Module lib_;
    void (*save_)(const char*, const char*, int) = nullptr;
    int (*partial_)(int, int) = nullptr;
    int (*sysVolt_)(const char*, const char*, double*) = nullptr;
    int (*addr_)(const char*, const char*, uint16_t*, uint16_t*) = nullptr;
    int (*vdd_)(const char*, const char*, double*) = nullptr;
    int (*hirc_)(const char*, const char*, unsigned) = nullptr;
    int (*micFig_)(uint32_t, const char*, const char*, int) = nullptr;
    bltest::TempDir dir_;
};

TEST_F(Fusecfg, SaveOptionKeepsAnExampleAndMakesDefaultsForANewProject) {
    Boxes rec;
    for (const char* chip : {"QX48C10", "QX48R30", "QX66X50"}) {
        std::string original = *plat::ReadFileBytes(Example(chip));
        std::string copy = dir_.Write(std::string(chip) + ".opt", original);
        save_(chip, copy.c_str(), 0);
        EXPECT_EQ(dir_.Read(copy), original) << chip;
        // No option file yet: the chip's defaults, without a message.
        std::string fresh = dir_ / (std::string(chip) + "-new.opt");
        save_(chip, fresh.c_str(), 0);
        std::string made = dir_.Read(fresh);
        EXPECT_NE(made.find(std::string("\x0fSysFreq=4000KHz", 16)), std::string::npos) << chip;
        EXPECT_NE(made.find(std::string("\x50\x17\x00", 3)), std::string::npos) << chip;
        EXPECT_EQ(made.substr(made.find(std::string("\x50\x17\x00", 3)) + 9, 2), std::string("\x02\x00", 2)) << chip;
    }
    EXPECT_EQ(rec.texts(), std::vector<std::string>{});
}

TEST_F(Fusecfg, SaveOptionForAChipWithoutConfigurationTouchesNothing) {
    Boxes rec;
    std::string path = dir_ / "x.opt";
    save_("QX00NONE", path.c_str(), 0);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"Open .CFG error!"});
    EXPECT_FALSE(plat::FileExists(path));
    std::string other = dir_.Write("other.opt", *plat::ReadFileBytes(Example("QX48C10")));
    Boxes again;
    save_("QX00NONE", other.c_str(), 0);
    EXPECT_EQ(again.texts(), std::vector<std::string>{"Chip mismatch with OPT file!"});
    EXPECT_EQ(dir_.Read(other), *plat::ReadFileBytes(Example("QX48C10")));
}

// An option file that is there but damaged is the user's: SaveOption says so and leaves every
// byte of it, instead of writing the chip's defaults over it.
TEST_F(Fusecfg, SaveOptionLeavesADamagedOptionFileAsItIs) {
    const std::string original = *plat::ReadFileBytes(Example("QX48R30"));
    struct Damage {
        const char* name;
        std::string bytes;
    };
    const Damage damages[] = {
        {"empty", ""},
        {"cut by its last byte", original.substr(0, original.size() - 1)},
        {"cut in half", original.substr(0, original.size() / 2)},
        {"without its header", original.substr(12)},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::string path = dir_.Write("damaged.opt", d.bytes);
        Boxes rec;
        save_("QX48R30", path.c_str(), 0);
        EXPECT_EQ(rec.texts(), std::vector<std::string>{"Invalid OPT format!"});
        EXPECT_EQ(dir_.Read(path), d.bytes);
    }
}

TEST_F(Fusecfg, OptionDialogForAChipWithoutConfigurationGivesTheErrorCode) {
    Boxes rec;
    std::string path = dir_ / "x.opt";
    EXPECT_EQ(micFig_(0, "QX00NONE", path.c_str(), 0), 4);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"Open .CFG error!"}) << "no box for the missing option file";
    EXPECT_FALSE(plat::FileExists(path));
}

TEST_F(Fusecfg, SaveOptionLeavesTheFileAloneAfterAFaultyChipFile) {
    dir_.Write("chips/QXBAD.cfg", chipdata::EncodeCfgBytes("[body]\n'QXBAD', 0, 10h\n'option', 10h, 1\n"
                                                          "OPTION_CODE = 0\n'A', 0, 1, non_io_item, 1, 'a'\n"
                                                          "0, {1 ^ 2}, 'x'\n"));
    bltest::ScopedEnv cfg("QXCFG", (dir_ / "chips").c_str());
    Boxes rec;
    std::string path = dir_ / "bad.opt";
    save_("QXBAD", path.c_str(), 0);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"(Ln : 6)Expression Error!"});
    EXPECT_FALSE(plat::FileExists(path));
}

TEST_F(Fusecfg, SetHircSelectsByTheLeadingNumberAndWrites) {
    dir_.Write("chips/QXH.cfg",
               chipdata::EncodeCfgBytes("[version] 1.0, 4\n[body]\n'QXH', 0, 10h\n'option', 10h, 1\nOPTION_CODE = 0\n"
                                        "'HIRC frequency selection', 0, 3, non_io_item, 3, 'h'\n"
                                        "0, '4MHz'\n1, '8MHz'\n2, '12MHz'\n"
                                        "'MIRC frequency selection', 0, 0Ch, non_io_item, 2, 'm'\n0, '1MHz'\n4, '2MHz'\n"
                                        "'Vdd (for selections of Internal RC)', 0, 10h, non_io_item, 2, 'v'\n"
                                        "0, '3.3V'\n10h, '5V'\n"));
    bltest::ScopedEnv cfg("QXCFG", (dir_ / "chips").c_str());
    Boxes rec;
    std::string path = dir_ / "h.opt";
    save_("QXH", path.c_str(), 0);
    auto option = [&] {
        std::string b = dir_.Read(path);
        size_t at = b.find(std::string("\x50\x08\x00", 3));
        return at == std::string::npos ? -1 : static_cast<uint8_t>(b[at + 9]);
    };
    EXPECT_EQ(option(), 0x00);
    EXPECT_EQ(hirc_("QXH", path.c_str(), 12), 1);
    EXPECT_EQ(option(), 0x02);
    auto mirc = lib_.Symbol<int (*)(const char*, const char*, unsigned)>("SetMIRC");
    EXPECT_EQ(mirc("QXH", path.c_str(), 2), 1);
    EXPECT_EQ(option(), 0x06);
    EXPECT_EQ(hirc_("QXH", path.c_str(), 16), 1);  // no such selection: nothing written
    EXPECT_EQ(option(), 0x06);
    double vdd = 0;
    EXPECT_EQ(vdd_("QXH", path.c_str(), &vdd), 1);
    EXPECT_DOUBLE_EQ(vdd, 3.3);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{});
}

// A new project's defaults are selections the user is offered: an option whose first selection
// is hidden by its condition starts on the first one that is not.
TEST_F(Fusecfg, NewProjectStartsOnSelectionsTheUserIsOffered) {
    dir_.Write("chips/QXLVR.cfg",
               chipdata::EncodeCfgBytes("[version] 1.0, 4\n[body]\n'QXLVR', 0, 10h\n'option', 10h, 1\nOPTION_CODE = 0\n"
                                        "'WDT', 0, 1, non_io_item, 2, 'w'\n0, 'Disable'\n1, 'Enable'\n"
                                        "'LVR', 0, 6, non_io_item, 3, 'l'\n0, 'Off', 'WDT' = 1\n2, 'On'\n4, 'Fast'\n"));
    bltest::ScopedEnv cfg("QXCFG", (dir_ / "chips").c_str());
    Boxes rec;
    plat::MakeDirectories(dir_ / "new project");
    std::string path = dir_ / "new project/lvr.opt";
    save_("QXLVR", path.c_str(), 0);
    std::string b = dir_.Read(path);
    size_t at = b.find(std::string("\x50\x08\x00", 3));
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(static_cast<uint8_t>(b[at + 9]), 0x02) << "WDT Disable, LVR On (Off needs WDT Enable)";
    EXPECT_EQ(rec.texts(), std::vector<std::string>{});
}

TEST_F(Fusecfg, PartialLockSizeGoesIntoTheProgramArea) {
    std::string path = dir_.Write("p.opt", *plat::ReadFileBytes(Example("QX48C10")));
    EXPECT_EQ(partial_(1, 0x20), 1);
    save_("QX48C10", path.c_str(), 0);
    partial_(0, 0);
    std::string bytes = dir_.Read(path);
    EXPECT_NE(bytes.find(std::string("\x88\x0b\x00\x00\x06\x00\x01\x00\x00\x40\x00\x00\x00", 13)), std::string::npos);
}

TEST_F(Fusecfg, Queries) {
    Boxes rec;
    double volt = 0;
    EXPECT_EQ(sysVolt_("QX48C10", Example("QX48C10").c_str(), &volt), 1);
    EXPECT_DOUBLE_EQ(volt, 5.0);
    uint16_t offset = 9, mask = 9;
    EXPECT_EQ(addr_("QX48C10", "osc", &offset, &mask), 1);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(mask, 2);
    EXPECT_EQ(addr_("QX48C10", "OSC", nullptr, nullptr), 1);
    EXPECT_EQ(addr_("QX48C10", "OCDS or IO Selection", &offset, &mask), 0);
    EXPECT_EQ(addr_("QX00NONE", "OSC", &offset, &mask), 0);
    double vdd = -1;
    EXPECT_EQ(vdd_("QX48C10", Example("QX48C10").c_str(), &vdd), 1);
    EXPECT_EQ(vdd, -1);  // the chip has no such option
    std::string path = dir_.Write("h.opt", *plat::ReadFileBytes(Example("QX48C10")));
    EXPECT_EQ(hirc_("QX48C10", path.c_str(), 8000), 1);
    EXPECT_EQ(dir_.Read(path), *plat::ReadFileBytes(Example("QX48C10")));
    EXPECT_EQ(rec.texts(), std::vector<std::string>{});
    Boxes missing;
    EXPECT_EQ(sysVolt_("QX48C10", (dir_ / "none.opt").c_str(), &volt), 0);
    EXPECT_EQ(missing.texts(), std::vector<std::string>{"Open .OPT error!"});
}

} // namespace
