// .PND program files for the voice tests: a file of a chip of a tool folder's writer driver with
// its program ROM and (when the chip has one) its voice ROM filled with patterns, and a tool folder
// of the built files whose newest driver gives QX48R30 a voice ROM. The programmer module and
// voiceload take the folder they are in for their own, so those two are hard copies there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "burnstation/progfile.h"
#include "drvtable/drvtable.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "records/cfgcodec.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace voicetest {

struct PndFile {
    std::string path;
    std::string program;  // the program ROM's bytes
    std::string voice;    // the voice ROM's bytes (empty when the chip has none)
};

inline PndFile WritePnd(const std::string& toolDir, const std::string& chip, const std::string& path) {
    PndFile f{path, {}, {}};
    drvtable::CDriverTable table(toolDir, plat::DirOf(path));
    EXPECT_TRUE(table.Load()) << table.LoadMessage();
    const std::unique_ptr<drvtable::DriverBody> body = table.LoadBody(chip);
    EXPECT_NE(body, nullptr) << chip;
    if (!body) return f;
    burnstation::CBurnData image;
    image.SetArea(burnstation::Area::Program, 2 * body->romWords);
    for (uint32_t i = 0; i < image.areaSize(burnstation::Area::Program); ++i)
        image.area(burnstation::Area::Program)[i] = uint8_t(i * 7 + i / 251);
    image.SetArea(burnstation::Area::Option, body->optionWords ? 64 : 0);
    image.SetArea(burnstation::Area::Voice, body->extraSize);
    for (uint32_t i = 0; i < image.areaSize(burnstation::Area::Voice); ++i)
        image.area(burnstation::Area::Voice)[i] = uint8_t(i * 13 + 5);
    std::string bytes;
    EXPECT_TRUE(burnstation::WriteRecordBytes(bytes, *body, image, {}, false, false));
    EXPECT_TRUE(plat::WriteFileAtomic(path, bytes));
    auto area = [&](burnstation::Area a) {
        return std::string(reinterpret_cast<const char*>(image.area(a)), image.areaSize(a));
    };
    f.program = area(burnstation::Area::Program);
    f.voice = area(burnstation::Area::Voice);
    return f;
}

// The voice ROM QX48R30 gets in the tool folder's driver.
inline constexpr uint32_t kVoiceRomBytes = 0x1000;

inline std::string ToolFolderWithVoiceRom(const bltest::TempDir& dir) {
    namespace fs = std::filesystem;
    const std::string tools = dir / "tools";
    fs::create_directories(tools);
    for (const fs::directory_entry& e : fs::directory_iterator(bltest::BinDir())) {
        const std::string name = e.path().filename();
        const std::string to = tools + "/" + name;
        if (name == "voiceload" || name == "burnstation.so") {
            std::error_code ec;
            fs::create_hard_link(e.path(), to, ec);
            if (ec) fs::copy_file(e.path(), to);
        } else {
            fs::create_symlink(e.path(), to);
        }
    }
    auto plain = plat::ReadFileBytes(bltest::ChipsDir() + "/plain/DriverMCU_2026_1.drv.txt");
    EXPECT_TRUE(plain);
    std::string text = plain.value_or("");
    const std::string line = "body2=QX48R30,2,0x0483,0x0001,0,0x4000,0x8000,8,0,0,0,0,";
    const size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        text.replace(at, line.size(), "body2=QX48R30,2,0x0483,0x0001,0,0x4000,0x8000,8,0,0,0x300000," + std::to_string(kVoiceRomBytes) + ",");
    EXPECT_TRUE(plat::WriteFileAtomic(tools + "/DriverMCU_2026_2.drv", chipdata::EncodeCfgBytes(text)));
    return tools;
}

} // namespace voicetest
