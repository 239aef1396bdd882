// The programmer's settings dialogs without their windows: the service page's enable rules and
// guards, the connection method's choices, the locked IC's checksum read and the slave IC of a
// system-in-package chip.
#include <gtest/gtest.h>

#include <cstring>

#include "burnstation/app.h"
#include "burnstation/connectmethod.h"
#include "burnstation/internalfuncs.h"
#include "burnstation/lockedsum.h"
#include "burnstation/mainwnd.h"
#include "burnstation/sipinfo.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "records/cfgcodec.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;
using D = CInternalFunctionsDlg;

class SettingsTest : public ::testing::Test {
protected:
    bltest::TempDir dir_;
    CProgrammerApp app_{dir_.path(), plat::Settings(dir_ / "registry.ini")};
};

TEST_F(SettingsTest, InternalFunctionsEnableRules) {
    struct Case {
        const char* what;
        std::function<void(D&)> set;
        int control;
        bool enabled;
    };
    const Case cases[] = {
        {"defaults", [](D&) {}, 1425, true},
        {"write protection unavailable (2)", [](D& d) { d.values[D::kWriteProtection] = 2; }, 1424, false},
        {"write protection unavailable (3)", [](D& d) { d.values[D::kWriteProtection] = 3; }, 1425, false},
        {"no trim choice", [](D& d) { d.values[D::kTrimIc] = -1; }, 1422, false},
        {"a trim choice", [](D& d) { d.values[D::kTrimIc] = 1; }, 1423, true},
        {"IC detection unavailable", [](D& d) { d.values[D::kIcDetect] = 2; }, 1265, false},
        {"power-down unavailable", [](D& d) { d.values[D::kPowerDown] = 2; }, 1266, false},
        {"parallel only: parallel", [](D& d) { d.programmingModes = 0; }, 1271, true},
        {"parallel only: serial", [](D& d) { d.programmingModes = 0; }, 1272, false},
        {"serial only: parallel", [](D& d) { d.programmingModes = 1; }, 1271, false},
        {"both: serial", [](D& d) { d.programmingModes = 2; }, 1272, true},
        {"16 option words: range", [](D& d) { d.optionCount = 16; }, 1436, false},
        {"16 option words: identify", [](D& d) { d.optionCount = 16; }, 1439, false},
        {"17 option words: identify", [](D& d) { d.optionCount = 17; }, 1440, true},
        {"no DSP: import", [](D&) {}, D::kCtlImport, false},
        {"DSP, no import offered", [](D& d) { d.dspAvailable = true; }, D::kCtlSaveBin, false},
        {"DSP and its save offered", [](D& d) { d.dspAvailable = true, d.actions = {D::kSaveBin}; }, D::kCtlSaveBin, true},
        {"an offered action", [](D&) {}, D::kCtlModifyVoltage, true},
        {"an action not offered", [](D&) {}, D::kCtlExamine, false},
    };
    for (const Case& c : cases) {
        D d(app_);
        d.optionCount = 32;
        c.set(d);
        EXPECT_EQ(d.Enabled(c.control), c.enabled) << c.what;
    }
    D d(app_);
    EXPECT_EQ(d.values[D::kWriteIdentify], 1);
    EXPECT_EQ(d.values[D::kLockDetection], 1);
    EXPECT_EQ(d.values[D::kTrimIc], -1) << "no choice until the window gives one";
}

TEST_F(SettingsTest, InternalFunctionsGuardTheProtectionAndTrim) {
    D d(app_);
    d.values[D::kTrimIc] = 1;
    // The manual trim needs the protection area written: refused, "Yes" checked again.
    {
        plat::MessageRecorder box;
        EXPECT_EQ(d.Choose(1422), 1423);
        EXPECT_EQ(d.values[D::kTrimIc], 1);
        ASSERT_EQ(box.count(), 1u);
        EXPECT_EQ(box.messages()[0].caption, "Error");
        EXPECT_EQ(box.texts()[0], "Before using the manual trim, you need to open \"write IC proteciton\"");
    }
    // "Write IT!" over a program with bits in the protected area asks to clear it.
    d.protectedArea = {{4, 0x00F0}};
    std::vector<uint16_t> words(8, 0);
    d.programWord = [&](uint32_t w) { return words[w]; };
    {
        plat::MessageRecorder box;
        EXPECT_EQ(d.Choose(1425), 1425);
        EXPECT_EQ(box.count(), 0u) << "the area is empty";
        EXPECT_FALSE(d.clearProtectedArea);
    }
    words[4] = 0x0010;
    {
        plat::MessageRecorder box({plat::IDOK});
        d.Choose(1425);
        EXPECT_EQ(box.count(), 1u);
        EXPECT_TRUE(d.clearProtectedArea);
    }
    // With the protection written the manual trim is allowed.
    EXPECT_EQ(d.Choose(1422), 1422);
    // "No~~" resets the request and puts the trim back to "Yes".
    EXPECT_EQ(d.Choose(1424), 1424);
    EXPECT_FALSE(d.clearProtectedArea);
    EXPECT_EQ(d.values[D::kTrimIc], 1);
}

TEST_F(SettingsTest, Z500NeedsTheServiceAccessCode) {
    D d(app_);
    d.accessCode = "QX.500";
    EXPECT_FALSE(d.OnZ500("QX.501"));
    EXPECT_FALSE(d.OnZ500("qx.500")) << "letter case counts";
    EXPECT_TRUE(d.OnZ500("QX.500"));
    EXPECT_TRUE(d.MasksAccessText("Q"));
    EXPECT_FALSE(d.MasksAccessText("X"));
    EXPECT_FALSE(d.MasksAccessText("QX"));
    // A code that is not of the six-character form never lets the switch on, nor does none.
    for (const char* bad : {"", "QX500", "Qx.500", "QX.50A"}) {
        d.accessCode = bad;
        EXPECT_FALSE(d.OnZ500(bad)) << bad;
    }
}

TEST_F(SettingsTest, TheMainWindowAppliesAndAnnouncesTheServicePage) {
    programming::ProgrammerStateBlock block;
    CWriterMainDlg main(app_, &block);
    D d(app_);
    main.FillInternalFunctions(d);
    EXPECT_EQ(d.values[D::kConnect], 0);
    EXPECT_EQ(d.values[D::kTrimIc], -1) << "no chip with a trimmed oscillator";
    // Unchanged settings say nothing; each changed one says what it is now.
    main.ApplyInternalFunctions(d);
    EXPECT_TRUE(main.messages.empty());
    d.values[D::kConnect] = 1;
    d.values[D::kSoftwareMode] = 1;
    d.values[D::kOptionRange] = 1;
    d.values[D::kCheckId] = 1;
    d.values[D::kIcDetect] = 2;  // unavailable: left as it is
    d.z500 = true;
    main.ApplyInternalFunctions(d);
    EXPECT_EQ(main.messages, (std::vector<std::string>{"Non-Auto Connect Mode", "S/W Debug Mode", "Show option : Full Range",
                                                      "Check ID: close", "Enter Z500 engineering mode!"}));
    EXPECT_EQ(main.autoConnect, 0);
    EXPECT_EQ(block.stepTexts, 1) << "debug mode shows every step";
    EXPECT_TRUE(main.fullRangeOption);
    EXPECT_FALSE(main.checkIdSetting);
    EXPECT_TRUE(main.engineeringMode);
    EXPECT_EQ(main.icDetect, 0);
    // Filled again, the page shows what was applied.
    D again(app_);
    main.FillInternalFunctions(again);
    EXPECT_EQ(again.values[D::kConnect], 1);
    EXPECT_EQ(again.values[D::kCheckId], 1);
    EXPECT_TRUE(again.z500);
    // In security mode engineering shows Read and leaving it hides Read again.
    main.securityMode = true;
    again.z500 = false;
    main.ApplyInternalFunctions(again);
    EXPECT_FALSE(main.shown[kCtlRead]);
    again.z500 = true;
    main.ApplyInternalFunctions(again);
    EXPECT_TRUE(main.shown[kCtlRead]);
}

// ---- the connection method ----

struct ConnectFixture {
    explicit ConnectFixture(CProgrammerApp& app, bool variants = false, int trimMode = 1)
        : dlg(app, choice, trimMode, variants) {
        dlg.writerType = 3;
        dlg.packages = {"8SOP-A", "ICP(Pinmate12A)", "ICP(Pinmate12C)", "16DIP-A"};
        dlg.selectedPosition = &selected;
        dlg.v1 = "3.3V";
        dlg.v2 = "5.0V";
        dlg.convertibleToDip = [](const std::string& name) { return name == "8SOP-A"; };
        dlg.modifyInfo = [this](const std::string& text) { sent.push_back(text); };
    }
    ConnectChoice choice;
    uint32_t selected = 0;
    std::vector<std::string> sent;
    CConnectMethodDlg dlg;
};

TEST_F(SettingsTest, ConnectMethodEnableRules) {
    const struct {
        int writerType;
        bool packages;
        bool ok, list, kind;
        const char* notice;
    } cases[] = {
        {3, true, true, true, true, ""},
        {3, false, false, false, true, "No support this IC on InkpressPro yet !"},
        {5, false, false, false, true, "No support this IC on InkpressPro yet !"},
        {1, true, false, true, false, "This writer has no this function !"},
        {0, false, false, true, false, "This writer has no this function !"},
    };
    for (const auto& c : cases) {
        ConnectFixture f(app_);
        f.dlg.writerType = c.writerType;
        if (!c.packages) f.dlg.packages.clear();
        EXPECT_EQ(f.dlg.OnInitDialog(), 0);
        EXPECT_EQ(f.dlg.okEnabled, c.ok) << c.writerType << c.packages;
        EXPECT_EQ(f.dlg.listEnabled, c.list) << c.writerType << c.packages;
        EXPECT_EQ(f.dlg.kindEnabled, c.kind) << c.writerType << c.packages;
        EXPECT_EQ(f.dlg.notice, c.notice);
    }
}

TEST_F(SettingsTest, ConnectMethodChoosesAndRemembers) {
    ConnectFixture f(app_);
    f.dlg.trimText = "1,2,3.0V,5.0V,0,1,2.4V";
    ASSERT_EQ(f.dlg.OnInitDialog(), 0);
    // The socket lists all but the second and third connectors; the first opening takes 12A.
    EXPECT_EQ(f.dlg.kinds, (std::vector<std::string>{"Sockra", "ICP"}));
    EXPECT_EQ(f.dlg.entries, (std::vector<std::string>{"8SOP-A", "ICP(Pinmate12A)", "16DIP-A"}));
    EXPECT_EQ(f.dlg.entries[size_t(f.dlg.entry)], "ICP(Pinmate12A)");
    EXPECT_TRUE(f.dlg.pictureShown);
    EXPECT_FALSE(f.dlg.PictureIsLink());
    EXPECT_EQ(f.dlg.trimItems, (std::vector<std::string>{"3.0V", "5.0V"})) << "trim mode 1 offers kind 1";
    // A package that converts to DIP shows the box, unchecked at every change.
    f.dlg.OnPackageChange(0);
    EXPECT_TRUE(f.dlg.dipShown);
    f.dlg.dipChecked = true;
    f.dlg.OnPackageChange(2);
    EXPECT_FALSE(f.dlg.dipShown);
    f.dlg.OnPackageChange(0);
    EXPECT_FALSE(f.dlg.dipChecked);
    // OK remembers the choice, selects the package and hands the trim voltage to the builder.
    ASSERT_TRUE(f.dlg.OnOk());
    EXPECT_EQ(f.sent, std::vector<std::string>{"TrimRCVDD=0768"});
    EXPECT_TRUE(f.choice.made);
    EXPECT_EQ(f.choice.kind, 0);
    EXPECT_EQ(f.choice.entry, "8SOP-A");
    EXPECT_EQ(f.selected, 0u);
    // ICP lists only connectors; remembered the socket, it takes 12C, whose picture opens the guide.
    f.dlg.OnKindChange(1);
    EXPECT_EQ(f.dlg.entries, (std::vector<std::string>{"ICP(Pinmate12A)", "ICP(Pinmate12C)"}));
    EXPECT_EQ(f.dlg.entries[size_t(f.dlg.entry)], "ICP(Pinmate12C)");
    EXPECT_TRUE(f.dlg.PictureIsLink());
    EXPECT_NE(f.dlg.GuidePath().find("Manual"), std::string::npos);
    // The next dialog starts on the remembered socket entry.
    ConnectFixture next(app_);
    next.choice = f.choice;
    next.selected = 3;
    next.dlg.OnInitDialog();
    EXPECT_EQ(next.dlg.entries[size_t(next.dlg.entry)], "16DIP-A") << "the IC's selected package";
}

TEST_F(SettingsTest, ConnectMethodVoltagesAndTheFilesPackage) {
    ConnectFixture f(app_, true);
    f.dlg.OnInitDialog();
    EXPECT_EQ(f.dlg.entries,
              (std::vector<std::string>{"8SOP-A", "ICP(Pinmate12A) 3.3V", "ICP(Pinmate12A) 5.0V", "16DIP-A"}));
    f.dlg.OnPackageChange(1);
    ASSERT_TRUE(f.dlg.OnOk());
    EXPECT_EQ(f.choice.entry, "ICP(Pinmate12A)");
    EXPECT_EQ(f.choice.voltage, 1);
    EXPECT_EQ(f.selected, 1u);
    EXPECT_TRUE(f.sent.empty()) << "no trim box";
    // A file that needs another package: the error, and nothing remembered.
    ConnectFixture g(app_);
    g.dlg.filePackage = "16DIP-A";
    g.dlg.OnInitDialog();
    EXPECT_EQ(g.selected, 3u) << "the file's package becomes the selected one";
    g.dlg.OnPackageChange(0);
    plat::MessageRecorder box;
    EXPECT_FALSE(g.dlg.OnOk());
    EXPECT_EQ(box.texts(), std::vector<std::string>{"The specified IC package for this programming file is 16DIP-A"});
    EXPECT_FALSE(g.choice.made);
    // The newer writer takes the preselected entry at once.
    ConnectFixture h(app_);
    h.dlg.writerType = 5;
    EXPECT_EQ(h.dlg.OnInitDialog(), 1);
    EXPECT_EQ(h.dlg.packageName, "ICP(Pinmate12A)");
    EXPECT_TRUE(h.choice.made);
    // Its entry refused for the file's package: the message, and the dialog ends as cancelled.
    ConnectFixture k(app_);
    k.dlg.writerType = 5;
    k.dlg.filePackage = "8SOP-A";
    box.Clear();
    EXPECT_EQ(k.dlg.OnInitDialog(), -1);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"The specified IC package for this programming file is 8SOP-A"});
    EXPECT_FALSE(k.choice.made);
}

TEST(ConnectMethodTexts, VoltagesTrimItemsAndPictures) {
    EXPECT_EQ(VoltageCodeText(1), "3.0V");
    EXPECT_EQ(VoltageCodeText(4), "3.3V");
    EXPECT_EQ(VoltageWordText(0x0505), "5.5V");
    EXPECT_EQ(TrimSettingText("3.0V"), "TrimRCVDD=0768");
    EXPECT_EQ(TrimSettingText("5.5V"), "TrimRCVDD=1285");
    EXPECT_EQ(TrimVoltageItems("1,2,3.0V,5.0V,0,1,2.4V", 2), std::vector<std::string>{"2.4V"});
    EXPECT_TRUE(TrimVoltageItems("2,1,9.9V", 1).empty()) << "other kinds never";
    EXPECT_TRUE(TrimVoltageItems("1,99", 1).empty()) << "a count past the end";
    EXPECT_TRUE(HasPackagePicture("ICP(Pinmate12C) 5.5V"));
    EXPECT_FALSE(HasPackagePicture("ICP(Pinmate12S)"));
}

// ---- the locked IC's checksum ----

TEST_F(SettingsTest, LockedChecksumReadRoads) {
    programming::ProgrammerStateBlock block;
    programming::ProgrammingContext context;
    std::vector<std::vector<int>> calls;
    int answer = 0;
    uint8_t kept = 0x7F;
    block.programData = {&kept, 1};
    CLockedChecksumDlg d(app_, block, [&](const burnseq::Call& call) {
        const int op = int(call.op), a = call.area;
        calls.push_back({op, a, call.offset, call.size, call.flag, call.part});
        // The block the writer fills is the context's upload area.
        if (op == 8 && a == 0x11) {
            EXPECT_EQ(context.uploadArea, block.programData.data);
            EXPECT_EQ(context.uploadAreaSize, block.programData.size);
        }
        // Layout C: checksum 1234H, verify code 5678H, identification "ABC".
        if (op == 8 && a == 0x11 && block.programData.size >= 0x20) {
            uint8_t* p = block.programData.data;
            p[0x18] = 0x34, p[0x1A] = 0x12, p[0x1C] = 0x78, p[0x1E] = 0x56;
            p[0x12] = 'A', p[0x14] = 'B', p[0x16] = 'C';
        }
        return answer;
    });
    d.layout = LockedLayout::C;
    d.context = &context;
    // The oldest writers cannot read it.
    for (int type : {0, 1}) {
        d.writerType = type;
        plat::MessageRecorder box;
        EXPECT_FALSE(d.Read());
        ASSERT_EQ(box.count(), 1u);
        EXPECT_EQ(box.messages()[0].caption, "Error");
    }
    EXPECT_TRUE(calls.empty());
    d.writerType = 5;
    ASSERT_TRUE(d.Read());
    EXPECT_EQ(calls, (std::vector<std::vector<int>>{{8, 0x11, 0, 0, 0, 0}}));
    EXPECT_EQ(d.shown.checksum, "1234H");
    EXPECT_EQ(d.shown.verifyCode, "5678H");
    EXPECT_EQ(d.shown.idCode, "ABC");
    EXPECT_TRUE(d.readAttempted);
    EXPECT_EQ(block.programData.data, &kept) << "the download image is back in its place";
    EXPECT_EQ(context.uploadArea, nullptr) << "the read block is gone with the read";
    // The console's checksum report writes its line from the block read.
    ASSERT_GE(d.readBlock.size(), 0x20u);
    EXPECT_EQ(d.readBlock[0x18], 0x34);
    EXPECT_FALSE(d.readFailed);
    // A failed run shows nothing.
    answer = 1;
    d.Read();
    EXPECT_EQ(d.shown.checksum, "");
    EXPECT_EQ(d.shown.result, "");
    EXPECT_TRUE(d.readBlock.empty());
    EXPECT_FALSE(d.readFailed) << "the newer writers' failed read is no error";
    // Older firmware: the download, the layout, the read and the upload; a failing step says so.
    d.writerType = 3;
    d.firmwareVersion = 0x10D;
    uint8_t settings = 0xFF;
    d.readSettings = &settings;
    calls.clear();
    d.Read();
    EXPECT_EQ(settings, 0xEF);
    EXPECT_EQ(calls, (std::vector<std::vector<int>>{{7, 0xFF, 0, 0, 0, 0}}));
    EXPECT_EQ(d.shown.result, "Read error!");
    EXPECT_TRUE(d.readFailed);
    answer = 0;
    calls.clear();
    std::vector<uint8_t> upload(0x100, 0xFF);
    d.expectedFormat = 3;  // the all-ones block carries format 3
    d.layoutUpload = [&] {
        context.uploadArea = upload.data(), context.uploadAreaSize = int32_t(upload.size());
        block.programData = {upload.data(), int32_t(upload.size())};
        return 0x40;
    };
    d.Read();
    EXPECT_EQ(calls, (std::vector<std::vector<int>>{{7, 0xFF, 0, 0, 0, 0}, {5, 0xFF, 0, 0, 0, 0}, {8, 0xFE, 0, 0, 0, 0}}));
    EXPECT_EQ(d.shown.result, "No checksum!") << "all ones from the checksum part";
    // The checksum part comes from the context's upload area, whatever the transfer field holds
    // after the upload.
    std::fill(upload.begin(), upload.end(), 0);
    upload[0x40 + 0x18] = 0x21, upload[0x40 + 0x1A] = 0x43;
    d.expectedFormat = 0;
    d.layoutUpload = [&] {
        context.uploadArea = upload.data(), context.uploadAreaSize = int32_t(upload.size());
        block.programData = {&kept, 1};
        return 0x40;
    };
    d.Read();
    EXPECT_EQ(d.shown.checksum, "4321H");
}

// ---- the slave IC ----

TEST(SipSettings, TheDriversSections) {
    plat::IniFile ini;
    ini.Parse("[Sip Setting]\nQX48S10= QX20 , 0x1 , slave.mtp\nQX48S11=QX21,0,\nQX48S12=QX22,0,s22.mtp\n"
              "QX48S13=QX23,0,s23.mtp\n"
              "[SlaveICPinConfig]\nQX20=2,3,0x0A\nQX21=1,1\nQX22=1,7\nQX23=\n"
              "[SlaveIC PinConfigTable]\nconfig3=a, 8SOP\nconfig10=b,16DIP\n[Operation]\nQX20=0x15,9\n");
    SipSettings s;
    ASSERT_EQ(ReadSipSettings(ini, "QX48S10", &s), 1);
    EXPECT_EQ(s.slaveName, "QX20");
    EXPECT_TRUE(s.ask) << "0x1 is hexadecimal 1";
    EXPECT_EQ(s.pinConfigs, (std::vector<std::string>{"8SOP", "16DIP"}));
    EXPECT_EQ(s.operationCode, 0x15u);
    EXPECT_EQ(ReadSipSettings(ini, "QX48C10", &s), 0) << "no slave";
    EXPECT_EQ(ReadSipSettings(ini, "QX48S11", &s), -1) << "no file where none is asked for";
    EXPECT_EQ(ReadSipSettings(ini, "QX48S12", &s), -1) << "a configuration without its text";
    EXPECT_EQ(ReadSipSettings(ini, "QX48S13", &s), -1) << "no pin configurations";
}

TEST(SipSettings, ThePackageGoesIntoTheSlavesImage) {
    plat::IniFile common;
    common.Parse("[SIP_COMMON]\nPack=0x0,0x0102\nASIC_PACK_OFFSET=0x5,0x2,0x0\n");
    std::vector<uint8_t> image(12, 0x10);
    ASSERT_TRUE(PlaceSlavePackage(common, 1, &image));
    EXPECT_EQ(image[5], 0x02);
    EXPECT_EQ(image[6], 0x01);
    uint16_t sum = 0;
    for (size_t i = 0; i < 10; ++i) sum = uint16_t(sum + image[i]);
    EXPECT_EQ(uint16_t(sum + (image[10] | image[11] << 8)), 0) << "the sum closes the image";
    // A field past the sum, or no value for the package, changes nothing.
    const std::vector<uint8_t> before = image;
    plat::IniFile far;
    far.Parse("[SIP_COMMON]\nPack=0x1\nASIC_PACK_OFFSET=9,2,0\n");
    EXPECT_FALSE(PlaceSlavePackage(far, 0, &image));
    EXPECT_FALSE(PlaceSlavePackage(common, 2, &image));
    EXPECT_EQ(image, before);
}

TEST(SipSettings, TheSlaveOfAProgramFolder) {
    bltest::TempDir dir;
    CProgrammerApp app(dir.path(), plat::Settings(dir / "registry.ini"));
    dir.Write("SIP/SIP.drv", chipdata::EncodeCfgBytes("[Sip Setting]\nQX48S10=QX20,0,../../outside.mtp\nQX48S11=QX21,1,\n"
                                                     "[SlaveICPinConfig]\nQX20=1,3\nQX21=1,3\n"
                                                     "[SlaveIC PinConfigTable]\nconfig3=a,8SOP\n[Operation]\nQX20=7\n"));
    CSipInfo sip(app);
    uint32_t op = 0;
    std::string slave, file;
    bool ask = false;
    ASSERT_EQ(sip.LoadSlaveSettings("QX48S10", &op, &slave, &ask, &file), 1);
    EXPECT_EQ(op, 7u);
    EXPECT_EQ(file, dir / "SIP/outside.mtp") << "the driver names a file of its own folder only";
    EXPECT_EQ(plat::ini::GetString(sip.CommonPath(), "SIP_COMMON", "SLAVE", ""), "1");
    sip.ClearSlave();
    EXPECT_EQ(plat::ini::GetString(sip.CommonPath(), "SIP_COMMON", "SLAVE", ""), "0");
    // An asked file: the warning, then the file dialog; Cancel ends with 2.
    {
        plat::MessageRecorder box;
        EXPECT_EQ(sip.LoadSlaveSettings("QX48S11", &op, &slave, &ask, &file), 2);
        EXPECT_EQ(box.texts(), std::vector<std::string>{"Open File for Slave IC"});
    }
    sip.chooseSlaveFile = [] { return std::string("/chosen.MTP"); };
    EXPECT_EQ(sip.LoadSlaveSettings("QX48S11", &op, &slave, &ask, &file), 1);
    EXPECT_EQ(file, "/chosen.MTP");
    // A package the slave does not list: the error, the image as it was.
    sip.packageNames = {"8SOP"};
    sip.deviceImage.assign(8, 0);
    plat::MessageRecorder box;
    EXPECT_FALSE(sip.LoadSlavePackage("16DIP"));
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Package not defined for Slave IC!"});
    EXPECT_EQ(sip.deviceImage, std::vector<uint8_t>(8, 0));
    // Without a driver the description is incomplete.
    bltest::TempDir empty;
    CProgrammerApp bare(empty.path(), plat::Settings(empty / "registry.ini"));
    CSipInfo none(bare);
    EXPECT_EQ(none.LoadSlaveSettings("QX48S10", &op, &slave, &ask, &file), -1);
}

}  // namespace
