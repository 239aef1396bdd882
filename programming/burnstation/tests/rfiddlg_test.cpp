// The RFID window's model: the shown value's check, the save prompt, switching ICs, new settings,
// .rop files saved and loaded, the data image downloaded and read back, and what it hands to the
// main window.
#include <gtest/gtest.h>

#include "burnstation/app.h"
#include "burnstation/mainpanelhost.h"
#include "burnstation/mainwnd.h"
#include "burnstation/rfiddlg.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

RfidOptionDef Option(const char* key, int kind, uint32_t width, uint32_t editable = 1) {
    RfidOptionDef o;
    o.key = key;
    o.label = std::string("the ") + key;
    o.kind = kind;
    o.width = width;
    o.editable = editable;
    if (kind == 0)
        for (uint32_t i = 0; i < width; ++i) o.choices.emplace_back(0x10 + i, "choice " + std::to_string(i));
    return o;
}

class RfidDlgTest : public ::testing::Test {
protected:
    RfidDlgTest() {
        RfidChipDef a;
        a.name = "QX6740";
        for (RfidOptionDef o : {Option("AgentID", 1, 8), Option("CustomerID", 1, 32), Option("CategoryID", 1, 16, 0),
                                Option("Modal", 0, 3)})
            a.options[o.key] = o;
        a.options["CategoryID"].value = 0xBEEF;
        a.checksumWidth = 16;
        RfidChipDef b = a;
        b.name = "QX672B";
        dlg_.chips = {{"QX6740", a}, {"QX672B", b}};
        dlg_.current = "QX6740";
        dlg_.ShowOption(0);
        block_.runMode = 2;
    }
    bltest::TempDir dir_;
    CProgrammerApp app_{dir_.path(), plat::Settings(dir_ / "registry.ini")};
    programming::ProgrammerStateBlock block_;
    CWriterMainDlg main_{app_, &block_};
    MainPanelHost host_{main_};
    CRfidDlg dlg_{app_, host_};
};

TEST_F(RfidDlgTest, TheShownValueIsCheckedAgainstItsWidth) {
    EXPECT_EQ(dlg_.EditableKeys(), (std::vector<std::string>{"AgentID", "CustomerID", "Modal"}));
    EXPECT_EQ(dlg_.FixedText(), "CategoryID: BEEFH\n");
    EXPECT_EQ(dlg_.status, "the AgentID");
    EXPECT_EQ(dlg_.typed, "00");
    dlg_.typed = "1FF";
    {
        plat::MessageRecorder box;
        dlg_.ShowOption(1);
        EXPECT_EQ(box.texts(), std::vector<std::string>{"Please enter a number between 0 ~ FFh"});
        EXPECT_EQ(dlg_.option, 0) << "the option stays";
    }
    dlg_.typed = "5A";
    dlg_.ShowOption(1);
    EXPECT_EQ(dlg_.chips["QX6740"].options["AgentID"].value, 0x5Au);
    EXPECT_TRUE(dlg_.changed);
    EXPECT_EQ(dlg_.typed, "00-00-00-00") << "32 bits in pairs";
    dlg_.typed = "12345678";
    ASSERT_TRUE(dlg_.CheckShownValue());
    EXPECT_EQ(dlg_.typed, "12-34-56-78") << "a checked value is shown in pairs";
    dlg_.ShowOption(2);
    EXPECT_EQ(dlg_.chips["QX6740"].options["CustomerID"].value, 0x12345678u);
    // A list's choice becomes the value.
    dlg_.chosen = 2;
    ASSERT_TRUE(dlg_.CheckShownValue());
    EXPECT_EQ(dlg_.chips["QX6740"].options["Modal"].value, 0x12u);
    for (const char* bad : {"G1", "1-2-3-4-5-6-7-8-9-A-B-C-D-E-F-0-1"}) {
        dlg_.option = 0;
        dlg_.typed = bad;
        plat::MessageRecorder box;
        EXPECT_FALSE(dlg_.CheckShownValue()) << bad;
    }
}

TEST_F(RfidDlgTest, TheSavePromptGuardsAChangedSetting) {
    dlg_.typed = "01";
    // Cancel stops the switch; No switches and the old IC's values go back to 0.
    {
        plat::MessageRecorder box({plat::IDCANCEL});
        EXPECT_FALSE(dlg_.SwitchIc("QX672B"));
        EXPECT_EQ(box.messages().at(0).caption, "Save Prompt");
        EXPECT_EQ(dlg_.current, "QX6740");
    }
    {
        plat::MessageRecorder box({plat::IDNO});
        EXPECT_TRUE(dlg_.SwitchIc("qx672b"));
        EXPECT_EQ(dlg_.current, "QX672B");
        EXPECT_EQ(dlg_.chips["QX6740"].options["AgentID"].value, 0u);
        EXPECT_EQ(dlg_.chips["QX6740"].options["CategoryID"].value, 0xBEEFu) << "identification codes stay";
        EXPECT_FALSE(dlg_.changed);
    }
    // Yes saves; a cancelled file choice counts as Cancel.
    dlg_.typed = "02";
    dlg_.CheckShownValue();
    {
        plat::MessageRecorder box({plat::IDYES});
        EXPECT_FALSE(dlg_.NewSetting());
    }
    const std::string path = dir_ / "setting";
    dlg_.askSavePath = [&] { return path; };
    {
        plat::MessageRecorder box({plat::IDYES});
        EXPECT_TRUE(dlg_.NewSetting());
    }
    EXPECT_TRUE(plat::FileExists(path + ".rop"));
    EXPECT_EQ(dlg_.current, "QX672B") << "a new setting starts on the first IC of the list";
    EXPECT_EQ(plat::FileNameOf(app_.currentFile), "Untitle.OPN");
    // A setting sent to the writer asks nothing.
    dlg_.typed = "03";
    dlg_.CheckShownValue();
    dlg_.transferred = true;
    plat::MessageRecorder box;
    EXPECT_TRUE(dlg_.SwitchIc("QX6740"));
    EXPECT_EQ(box.count(), 0u);
}

TEST_F(RfidDlgTest, OptionFilesSaveAndLoad) {
    dlg_.typed = "7E";
    dlg_.countMode = 2;
    const std::string path = dir_ / "a.rop";
    ASSERT_TRUE(dlg_.Save(path));
    EXPECT_FALSE(dlg_.changed);
    dlg_.NewSetting();
    dlg_.SwitchIc("QX672B");
    ASSERT_TRUE(dlg_.Load(path));
    EXPECT_EQ(dlg_.current, "QX6740");
    EXPECT_EQ(dlg_.countMode, 2);
    EXPECT_EQ(dlg_.chips["QX6740"].options["AgentID"].value, 0x7Eu);
    EXPECT_EQ(dlg_.title, app_.swName() + " for RFID  -  a.rop");
    // A file of values the IC does not have sets nothing and says so; the window stays as it was.
    RfidChipDef other;
    other.name = "QX6740";
    other.options["ProductID"] = Option("ProductID", 1, 8);
    const std::vector<uint8_t> bytes = BuildRopFile("Corvane", other, 1);
    const std::string wrong = dir_.Write("b.rop", std::string(bytes.begin(), bytes.end()));
    dlg_.SwitchIc("QX672B");
    plat::MessageRecorder box;
    EXPECT_FALSE(dlg_.Load(wrong));
    EXPECT_EQ(box.texts(), std::vector<std::string>{"ERR_0004: Invalid file format or failed to find driver !"});
    EXPECT_EQ(dlg_.current, "QX672B");
    EXPECT_EQ(dlg_.countMode, 2);
    // Another kind of file goes to the main window.
    EXPECT_TRUE(dlg_.Open(dir_ / "x.OTP", true));
    EXPECT_EQ(dlg_.handMode, CRfidDlg::kModeOpenDownload);
    EXPECT_EQ(dlg_.handText, dir_ / "x.OTP");
    EXPECT_TRUE(dlg_.closing);
}

TEST_F(RfidDlgTest, DownloadAndUploadTheDataImage) {
    // No writer answered: the download says so and nothing is marked as sent.
    {
        plat::MessageRecorder box;
        EXPECT_FALSE(dlg_.Download());
        EXPECT_EQ(box.texts(), std::vector<std::string>{"ERR_0026: Download driver failed !"});
        EXPECT_FALSE(dlg_.transferred);
    }
    // A writer that takes the setting: the packed image goes in as the data area.
    std::vector<std::vector<int>> calls;
    static std::vector<std::vector<int>>* seen;
    seen = &calls;
    main_.link.funOperate = [](int op, int a, int b, int c, int d, int e) {
        seen->push_back({op, a, b, c, d, e});
        return 0;
    };
    main_.firmwareAccepted = 1;
    dlg_.typed = "A5";
    dlg_.CheckShownValue();
    dlg_.chips["QX6740"].options["CustomerID"].value = 0x01020304;
    ASSERT_TRUE(dlg_.Download());
    // The whole driver and file (the operation reads no offset).
    EXPECT_EQ(calls, (std::vector<std::vector<int>>{{7, 255, 0, 0, 0, 0}}));
    EXPECT_TRUE(dlg_.transferred);
    const std::vector<uint8_t> packed = PackRfidImage(dlg_.chips["QX6740"]);
    ASSERT_EQ(main_.image.areaSize(Area::Data), packed.size());
    EXPECT_EQ(std::vector<uint8_t>(main_.image.area(Area::Data), main_.image.area(Area::Data) + packed.size()), packed);
    EXPECT_EQ(block_.dataBuffer, main_.image.area(Area::Data)) << "the sequencer sends the image's data area";
    // The programming context holds the same data image, without being asked again.
    EXPECT_EQ(main_.context.dataImage, main_.image.area(Area::Data));
    EXPECT_EQ(main_.context.dataImageSize, int32_t(packed.size()));
    // Read back after the values were cleared: the fields come back, changed and transferred.
    dlg_.chips["QX6740"].options["AgentID"].value = 0;
    dlg_.chips["QX6740"].options["CustomerID"].value = 0;
    dlg_.changed = dlg_.transferred = false;
    ASSERT_TRUE(dlg_.Upload());
    EXPECT_EQ(dlg_.chips["QX6740"].options["AgentID"].value, 0xA5u);
    EXPECT_EQ(dlg_.chips["QX6740"].options["CustomerID"].value, 0x01020304u);
    EXPECT_TRUE(dlg_.changed && dlg_.transferred);
    EXPECT_FALSE(dlg_.closing);
    // The data image the context holds is what Upload unpacks.
    RfidChipDef read = dlg_.chips["QX6740"];
    read.options["AgentID"].value = 0x3C;
    host_.ReplaceDataImage(PackRfidImage(read));
    ASSERT_TRUE(dlg_.Upload());
    EXPECT_EQ(dlg_.chips["QX6740"].options["AgentID"].value, 0x3Cu);
    // A chip the RFID window does not know is handed to the main window to select.
    EXPECT_TRUE(dlg_.SelectIc("QX48C10"));
    EXPECT_EQ(dlg_.handMode, CRfidDlg::kModeSelectIc);
    EXPECT_EQ(dlg_.handText, "QX48C10");
    main_.link.funOperate = nullptr;
}

}  // namespace
