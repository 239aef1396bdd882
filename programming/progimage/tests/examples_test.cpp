// The bundled examples' MTP files, as the tools build them, through progimage.so as a host binds
// it: each loads against the bundled body database and driver, saves with its program and option
// bytes and its tool records, and what it saved loads and saves back byte for byte.
#include <dirent.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/module.h"
#include "platform/process.h"
#include "platform/text.h"
#include "progimage/access.h"
#include "progimage/exports.h"
#include "progrecords/records.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

using namespace progimage;

// Returns the names of the example folders that hold a demo.par, in whatever order the directory
// gives them. If the folder cannot be opened the list is empty, which the test treats as a
// failure, so it cannot pass without examples.
std::vector<std::string> ExampleChips() {
    std::vector<std::string> chips;
    const std::string root = std::string(BL_SOURCE_DIR) + "/examples";
    if (DIR* d = ::opendir(root.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            // The test on the first character drops "." and ".." along with hidden entries.
            if (n[0] != '.' && plat::FileExists(root + "/" + n + "/demo.par")) chips.push_back(n);
        }
        ::closedir(d);
    }
    return chips;
}

// The address records' data by address and the comment records by class.
struct FileRecords {
    std::map<uint32_t, std::string> data;
    std::map<int, std::string> comments;
};
// Reads records until one no longer loads, which is the normal end but also where a damaged file
// would stop. The test therefore requires some data before it compares anything. If an address or
// a comment class occurs twice, the later record replaces the earlier one.
FileRecords Records(const std::string& bytes) {
    FileRecords out;
    progrec::MemoryArchive ar(bytes);
    for (;;) {
        progrec::CMemRecord r;
        if (!r.Serialize(ar)) break;
        if (r.GetType() == progrec::kTypeBin) {
            progrec::CBinRecord b;
            // The general record is copied into its typed form, which gives the address and the
            // payload separately.
            b.CopyFrom(r);
            // The length is passed explicitly because program bytes may contain zeros.
            out.data[b.GetAddress()] = std::string(reinterpret_cast<const char*>(b.GetPayload()), b.GetPayloadSize());
        } else if (r.GetType() == progrec::kTypeComment) {
            progrec::CComentRecord c;
            c.CopyFrom(r);
            out.comments[c.GetClass()] = std::string(reinterpret_cast<const char*>(c.GetPayload()), c.GetPayloadSize());
        }
    }
    return out;
}

// Puts UTF-16 units into the block low byte first, without a terminating zero, so the bytes after
// the text must already be zero.
void PutWide(uint8_t* block, size_t at, const std::string& text) {
    std::u16string wide = plat::Utf8ToUtf16(text);
    for (size_t i = 0; i < wide.size(); ++i) {
        block[at + 2 * i] = uint8_t(wide[i]);
        block[at + 2 * i + 1] = uint8_t(wide[i] >> 8);
    }
}

class ProgimageExamples : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the function pointers are not null
    // when the helpers call them.
    void SetUp() override {
        ASSERT_TRUE(module_.Load("progimage.dll", {bltest::BinDir()})) << module_.errorText();
        init_ = module_.Symbol<decltype(&InitDll)>("InitDll");
        load_ = module_.Symbol<decltype(&LoadFile)>("LoadFile");
        save_ = module_.Symbol<decltype(&SaveFile)>("SaveFile");
        release_ = module_.Symbol<decltype(&ReleaseResource)>("ReleaseResource");
        ASSERT_TRUE(init_ && load_ && save_ && release_);
    }

    // Builds examples/<chip> with the tools as the IDE runs them; the MTP file's path.
    std::string Build(const std::string& chip) {
        // The sources are copied out of the source tree, and the tools then work in the temporary
        // folder, where their output stays.
        const std::string from = std::string(BL_SOURCE_DIR) + "/examples/" + chip + "/";
        const std::string to = dir_ / chip;
        EXPECT_TRUE(plat::MakeDirectories(to));
        for (const char* f : {"demo.asm", "demo.opt", "demo.par"}) {
            auto bytes = plat::ReadFileBytes(from + f);
            EXPECT_TRUE(bytes && plat::WriteFileAtomic(to + "/" + f, *bytes)) << f;
        }
        // The order matters: the first tool writes the demo.obj that the second reads, and the
        // image generator comes last, driven by demo.par. A failed step is reported but does not
        // stop the later ones; the caller checks that the MTP file exists and is not empty.
        for (const auto& [tool, text] : std::vector<std::pair<std::string, std::string>>{
                 {"mnemox", "/chip=" + chip + " demo.asm, demo.obj, demo.lst"},
                 {"binder", "/MCU=" + chip + " /MAP \"demo.obj\", \"demo.tsk\", \"demo.map\""},
                 {"imagegen", "@\"demo.par\""}}) {
            plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/" + tool, text),
                                          bltest::ToolOptions(to, text));
            EXPECT_EQ(r.exitCode, 0) << tool << "\n" << r.output << r.errorOutput;
        }
        return to + "/demo.mtp";
    }

    // Loads `path` into a fresh image and saves it to `to`; the body's name.
    std::string LoadAndSave(const std::string& path, const std::string& to) {
        // A new handle for each call keeps anything from an earlier image out of the result. The
        // checks here are the non-fatal kind because the fatal ones cannot be used in a function
        // that returns a value.
        ImageHandle h{0, nullptr, nullptr};
        EXPECT_EQ(init_(1, &h), 0);
        auto* settings = static_cast<uint8_t*>(h.pSettings);
        // The settings must be in place before the load, which finds the body through them.
        PutWide(settings, kDatabaseAt, bltest::BinDir() + "/MtpBody.db");
        PutWide(settings, kConfigurationAt, bltest::BinDir() + "/DriverMCU_2026_1.drv");
        PutWide(settings, kTableAt, "Body8");
        int index = -1;
        // Starts out blank and is filled by the load, so the name returned was found from the file
        // and not given by the test. The buffer belongs to this function and outlives the release.
        char16_t name[16] = {};
        EXPECT_EQ(load_(plat::Utf8ToUtf16(path).c_str(), &index, name, &h), 0) << path;
        EXPECT_EQ(save_(plat::Utf8ToUtf16(to).c_str(), 0, &h, 0), 0) << to;
        EXPECT_EQ(release_(&h), 0);
        return plat::Utf16zToUtf8(name);
    }

    // Must stay ahead of config_, which is initialised from its path; members are also destroyed
    // in reverse order, so the folder goes last.
    bltest::TempDir dir_;
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().c_str()};
    bltest::ScopedEnv bin_{"QXBIN", BL_BIN_DIR};
    plat::Module module_;
    decltype(&InitDll) init_ = nullptr;
    decltype(&LoadFile) load_ = nullptr;
    decltype(&SaveFile) save_ = nullptr;
    decltype(&ReleaseResource) release_ = nullptr;
};

// Each chip goes through build, load and save, then a second load and save of the first result.
// The first round is compared record by record, since the saved file may hold more than the
// generator wrote; the second must match byte for byte.
TEST_F(ProgimageExamples, EachExamplesMtpFileLoadsAndSavesBack) {
    const std::vector<std::string> chips = ExampleChips();
    ASSERT_FALSE(chips.empty());
    for (const std::string& chip : chips) {
        SCOPED_TRACE(chip);
        const std::string built = Build(chip);
        auto original = plat::ReadFileBytes(built);
        ASSERT_TRUE(original && !original->empty());
        const std::string saved = dir_ / (chip + "/saved.mtp"), again = dir_ / (chip + "/again.mtp");
        EXPECT_EQ(LoadAndSave(built, saved), chip);
        auto first = plat::ReadFileBytes(saved);
        ASSERT_TRUE(first);

        // The program bytes and the option bytes are those the generator wrote; its tool name and
        // version records travel along.
        FileRecords was = Records(*original), now = Records(*first);
        ASSERT_FALSE(was.data.empty());
        for (const auto& [address, bytes] : was.data) {
            // Looked up with count first, because indexing a missing address would insert an empty
            // entry.
            ASSERT_TRUE(now.data.count(address)) << std::hex << address;
            // Compares as many bytes as the generator wrote. A saved record may run on longer, say
            // 32 bytes for 16, but a shorter one fails.
            EXPECT_TRUE(now.data[address].compare(0, bytes.size(), bytes) == 0) << std::hex << address;
        }
        for (int cls : {2, 9, 10}) {
            // A class that is missing from both files compares equal, as two empty strings.
            EXPECT_EQ(now.comments[cls], was.comments[cls]) << cls;
        }
        // The head keeps the generator's items unchanged.
        const size_t headItems = 4 + 2 * progrec::CHeadRecord::kItemBytes;
        // Starts at offset 3, so the first three bytes of the file may differ.
        EXPECT_EQ(first->substr(3, headItems), original->substr(3, headItems));

        EXPECT_EQ(LoadAndSave(saved, again), chip);
        auto second = plat::ReadFileBytes(again);
        ASSERT_TRUE(second);
        EXPECT_TRUE(*second == *first);
    }
    // Runs after the last release, so any entry still in the work folder was left by one of the
    // loads or saves.
    for (auto& e : std::filesystem::directory_iterator(WorkFolder()))
        ADD_FAILURE() << "left behind: " << e.path().filename().string();
}

}  // namespace
