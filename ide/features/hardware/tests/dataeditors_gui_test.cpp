// The Tools menu's data editors on the real main window: the EEPROM data editor's fills, its
// memory file and its exit, the emulated-EEPROM editor's word mask, and the transfers over the
// on-chip debug adapter (its own EEPROM commands, or the in-circuit engine) and the virtual
// classic ICE.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "builddriver/vendor.h"
#include "debuggerfeature/adapters.h"
#include "project/projecthost.h"
#include "records/cfgcodec.h"
#include "shelllib/chipattrs.h"
#include "machine/iceport.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "shellapp/commands.h"
#include "shellapp/ideprofile.h"
#include "shellapp/outputpane.h"
#include "hardware/dataeditors.h"
#include "hardware/voicetools.h"
#include "shelltest/debugwindow.h"
#include "shelltest/shelltest.h"
#include "testing/relaymachine.h"
#include "testing/env.h"
#include "testing/toolrun.h"

namespace {

using namespace shellapp;

QAction* MenuAction(QMenu* menu, uint32_t id) {
    for (QAction* a : menu->actions()) {
        if (a->data().toUInt() == id) return a;
        if (a->menu())
            if (QAction* inner = MenuAction(a->menu(), id)) return inner;
    }
    return nullptr;
}

class DataEditorTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        frame_ = shelltest::ShownWindow(ide_);
        ASSERT_NE(frame_, nullptr);
        ASSERT_EQ(frame_->OpenProject(SampleProject("QX66X50")), 1u) << ::testing::PrintToString(messages_.texts());
    }
    void TearDown() override { frame_.reset(); }
    QAction* Command() {
        frame_->UpdateCommandUi();
        return frame_->Action(kToolsDataEditor);
    }
    void Choose(uint32_t id, QMenu* menu) {
        QAction* a = MenuAction(menu, id);
        ASSERT_NE(a, nullptr) << id;
        ASSERT_TRUE(a->isEnabled()) << id;
        a->trigger();
    }
    static void Gone() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    bltest::ScopedEnv cfg_{"QXCFG", bltest::ChipsDir().c_str()};
    std::unique_ptr<shelltest::MainWindow> frame_;
    plat::MessageRecorder messages_;
};

TEST_F(DataEditorTest, FillSaveAndExitOfTheEepromEditor) {
    chipinfo::CChipInfo& chip = frame_->BuildChip();
    chip.m_nEepromSize = 0;
    chip.m_nEmulatedEeprom = 0;
    ASSERT_NE(Command(), nullptr);
    EXPECT_FALSE(Command()->isEnabled());
    // A chip with EEPROM of another data kind has the editor only when its program memory is flash.
    chip.m_nEepromSize = 64;
    chip.m_nEepromKind = -1;
    std::vector<chipinfo::FMCUBody>& flash = VoiceTablesOf(&frame_->Window()).flash.m_arrBodies;
    flash.clear();
    EXPECT_FALSE(Command()->isEnabled());
    flash.push_back({.m_sName = "QX66X50", .m_nValue1 = 32 * 1024, .m_nValue2 = 64});
    EXPECT_TRUE(Command()->isEnabled());
    flash.clear();
    chip.m_nEepromKind = 0;
    ASSERT_TRUE(Command()->isEnabled());
    EXPECT_EQ(Command()->text(), "D&ata Editor");
    EXPECT_EQ(Command()->statusTip(), "&Data Editor");
    Command()->trigger();
    CDataEditorBase* editor = OpenDataEditor(frame_->Services());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), "Data Editor");
    ASSERT_EQ(editor->Buffer().size(), 64u);
    const uint8_t blank = editor->Buffer()[0];
    EXPECT_TRUE(std::all_of(editor->Buffer().begin(), editor->Buffer().end(), [&](uint8_t b) { return b == blank; }));
    // A second Data Editor brings the open one forward.
    Command()->trigger();
    EXPECT_EQ(OpenDataEditor(frame_->Services()), editor);

    // Fill Memory opens on the caret cell; start 10 after end F is refused and changes nothing.
    std::unique_ptr<QMenu> menu(editor->BuildContextMenu());
    Choose(38314, menu.get());
    CFillMemoryDlg* fill = editor->FillDialog();
    ASSERT_NE(fill, nullptr);
    EXPECT_TRUE(fill->isVisible());
    EXPECT_EQ(fill->StartEdit()->text(), "0");
    EXPECT_EQ(fill->EndEdit()->text(), "0");
    fill->StartEdit()->setText("10");
    fill->EndEdit()->setText("F");
    fill->DataEdit()->setText("5a");
    fill->findChild<QPushButton*>("Set")->click();
    ASSERT_FALSE(messages_.texts().empty());
    EXPECT_EQ(messages_.texts().back(), "Start address must be less than or equal end address");
    EXPECT_FALSE(editor->Modified());
    fill->EndEdit()->setText("1f");
    fill->findChild<QPushButton*>("Set")->click();
    EXPECT_TRUE(fill->isVisible());
    EXPECT_TRUE(editor->Modified());
    for (int i = 0; i < 64; ++i) EXPECT_EQ(editor->Buffer()[size_t(i)], i >= 0x10 && i <= 0x1F ? 0x5A : blank) << i;
    // A decimal sequence wraps at 256.
    fill->Button(1307)->click();
    fill->Button(kFillSequence)->click();
    fill->StartEdit()->setText("20");
    fill->EndEdit()->setText("22");
    fill->DataEdit()->setText("254");
    fill->findChild<QPushButton*>("Set")->click();
    EXPECT_EQ(editor->Buffer()[0x20], 254);
    EXPECT_EQ(editor->Buffer()[0x21], 255);
    EXPECT_EQ(editor->Buffer()[0x22], 0);

    // A selection gives the dialog its range.
    editor->Edit()->SetSelection(4, 2, false);
    menu.reset(editor->BuildContextMenu());
    Choose(38314, menu.get());
    EXPECT_EQ(fill->StartEdit()->text(), "2");
    EXPECT_EQ(fill->EndEdit()->text(), "4");

    // Save writes the bytes and their sum; 66 bytes for 64.
    editor->findChild<QPushButton*>("Save")->click();
    EXPECT_FALSE(editor->Modified());
    const std::string path = editor->MemoryFilePath();
    auto saved = plat::ReadFileBytes(path);
    ASSERT_TRUE(saved) << path;
    ASSERT_EQ(saved->size(), 66u);
    EXPECT_EQ(std::string(saved->data(), 64), std::string(editor->Buffer().begin(), editor->Buffer().end()));

    // Reset Memory, then Exit answered No: the window goes and the file keeps the saved bytes.
    menu.reset(editor->BuildContextMenu());
    Choose(38313, menu.get());
    EXPECT_TRUE(editor->Modified());
    EXPECT_EQ(editor->Buffer()[0x10], blank);
    messages_.QueueAnswer(plat::IDNO);
    const size_t before = messages_.texts().size();
    editor->findChild<QPushButton*>("Exit")->click();
    ASSERT_EQ(messages_.texts().size(), before + 1);
    EXPECT_EQ(messages_.texts().back(), "Buffer has been modified. Do you want to save ?");
    Gone();
    EXPECT_EQ(OpenDataEditor(frame_->Services()), nullptr);
    EXPECT_EQ(plat::ReadFileBytes(path), saved);

    // Opened again it shows the file; without an ICE Download reports and leaves the data.
    Command()->trigger();
    editor = OpenDataEditor(frame_->Services());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Buffer()[0x10], 0x5A);
    editor->findChild<QPushButton*>("Download")->click();
    ASSERT_FALSE(messages_.texts().empty());
    EXPECT_NE(messages_.texts().back(), "Download OK!");
    EXPECT_EQ(editor->Buffer()[0x10], 0x5A);
    EXPECT_FALSE(editor->Modified());

    // Another project whose chip has no EEPROM closes the editor.
    ASSERT_EQ(frame_->OpenProject(SampleProject("QX48C10")), 1u) << ::testing::PrintToString(messages_.texts());
    Gone();
    EXPECT_EQ(OpenDataEditor(frame_->Services()), nullptr);
    EXPECT_FALSE(Command()->isEnabled());
}

TEST_F(DataEditorTest, EmulatedEditorKeepsWordsInTheirWidth) {
    chipinfo::CChipInfo& chip = frame_->BuildChip();
    chip.m_nEepromSize = 0;
    chip.m_nEmulatedEeprom = 4;
    chip.m_wRomWidth = 12;
    ASSERT_TRUE(Command()->isEnabled());
    EXPECT_EQ(Command()->text(), "&Emulated EEPROM");
    EXPECT_EQ(Command()->statusTip(), "&Emulated EEPROM");
    // iceport takes no emulated-EEPROM page size: the editor does not open.
    Command()->trigger();
    ASSERT_FALSE(messages_.texts().empty());
    EXPECT_EQ(messages_.texts().back(), "Unable to get function 'EmulatedRomPageSize' from 'iceport.dll'!");
    EXPECT_EQ(OpenDataEditor(frame_->Services()), nullptr);

    // The editor itself over a memory file with a word 0xF123: a 12-bit word shows 0x0123.
    auto* editor = new CEmulatedEditor(frame_->Services());
    const std::string path = editor->MemoryFilePath();
    delete editor;
    ASSERT_TRUE(plat::WriteFileAtomic(path, std::string("\x23\xF1\xFF\xFF\x00\x00\x34\x12\x00\x00", 10)));
    editor = new CEmulatedEditor(frame_->Services());
    editor->show();
    EXPECT_EQ(editor->windowTitle(), "Emulated EEPROM");
    EXPECT_EQ(editor->Mask(), 0x0FFF);
    EXPECT_EQ(editor->Buffer(), (std::vector<uint8_t>{0x23, 0x01, 0xFF, 0x0F, 0x00, 0x00, 0x34, 0x02}));

    // F typed into the word's top nibble stays 0; the next digit lands.
    editor->Edit()->setFocus();
    QTest::keyClicks(editor->Edit(), "F5");
    EXPECT_EQ(editor->Buffer()[1], 0x05);
    EXPECT_EQ(editor->Buffer()[0], 0x23);
    EXPECT_TRUE(editor->Modified());

    // A fill of 0xFFFF over words 0-3 stores 0x0FFF.
    std::unique_ptr<QMenu> menu(editor->BuildContextMenu());
    ASSERT_NE(MenuAction(menu.get(), 38327), nullptr);
    EXPECT_EQ(MenuAction(menu.get(), 38327)->text(), "8 Word");
    Choose(38314, menu.get());
    CFillMemoryDlg* fill = editor->FillDialog();
    ASSERT_NE(fill, nullptr);
    fill->StartEdit()->setText("0");
    fill->EndEdit()->setText("3");
    fill->DataEdit()->setText("ffff");
    fill->findChild<QPushButton*>("Set")->click();
    EXPECT_EQ(editor->Buffer(), (std::vector<uint8_t>{0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F}));
    // Word 4 lies beyond the emulated EEPROM.
    fill->EndEdit()->setText("4");
    fill->findChild<QPushButton*>("Set")->click();
    EXPECT_EQ(messages_.texts().back(), "End Address must between 0x0 and 0x3");

    // Without the on-chip debug adapter nothing is transferred.
    editor->Download();
    EXPECT_NE(messages_.texts().back(), "Download OK!");
    EXPECT_EQ(editor->Buffer()[1], 0x0F);
    messages_.QueueAnswer(plat::IDNO);
    editor->close();
    Gone();
}

} // namespace

namespace {

using namespace shellapp;

// The on-chip debug adapter's EEPROM commands behind DownloadFlashRom: what it was given, and
// what it answers.
class EepromAdapter : public bltest::RelayMachine {
public:
    using RelayMachine::RelayMachine;
    struct Call {
        int32_t kind, length;
        std::string data;
    };
    std::vector<Call> calls;
    std::string chip = std::string(8, '\x5A');
    int32_t answer = 1;
    int32_t DownloadFlashRom(int32_t k, int32_t length, const char* data) override {
        calls.push_back({k, length, std::string(data, size_t(length))});
        if (k == 1 || k == 5) std::copy(chip.begin(), chip.begin() + std::min<int32_t>(length, int32_t(chip.size())),
                                        const_cast<char*>(data));
        return answer;
    }
};

class DataEditorAdapterTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override { OpenWindow({"simulator.so"}); }
    void TearDown() override {
        if (session_) session_->Connection().wrapTarget = nullptr;
        DebugWindowTest::TearDown();
    }
    // QX66X50's sample with an EEPROM of 8 bytes of kind 0, not emulated.
    void OpenWithAnEeprom() {
        ASSERT_EQ(frame_->OpenProject(SampleProject("QX66X50")), 1u) << ::testing::PrintToString(messages_.texts());
        chipinfo::CChipInfo& chip = frame_->BuildChip();
        chip.m_nEepromSize = 8;
        chip.m_nEepromKind = 0;
        chip.m_nEmulatedEeprom = 0;
    }
    // The frame as the status monitor leaves it with the adapter connected and stopped.
    EepromAdapter* Connect() {
        session_->Connection().EnsureTarget();
        session_->Connection().wrapTarget = [this](hw::CMachine* bound) -> hw::CMachine* {
            if (!adapter_) {
                adapter_ = std::make_unique<EepromAdapter>(bound);
                adapter_->kind = 5;
            }
            return adapter_.get();
        };
        frame_->Settings().m_nExecMode = 1;
        frame_->Settings().m_nConnectKind = 5;
        frame_->Monitor().m_bConnected = true;
        frame_->Monitor().m_bRunning = false;
        return session_->Target() ? adapter_.get() : nullptr;
    }
    std::unique_ptr<EepromAdapter> adapter_;
};

// The table starts from the chip's blank byte when the editor opens, and from 0xFF when the
// project or its chip changes under the open editor.
TEST_F(DataEditorAdapterTest, AProjectChangeStartsTheTableFromFF) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_NO_FATAL_FAILURE(OpenWithAnEeprom());
    ASSERT_TRUE(toolBodies_.LoadAll());
    auto* body = const_cast<chipinfo::BODYRECORD*>(toolBodies_.FindBody("QX66X50"));
    ASSERT_NE(body, nullptr);
    body->eepromBlank = 0x00;
    frame_->UpdateCommandUi();
    frame_->Action(kToolsDataEditor)->trigger();
    CDataEditorBase* editor = OpenDataEditor(frame_->Services());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Buffer(), std::vector<uint8_t>(8, 0x00));
    // As the frame tells the open editor when the project is set up again.
    NotifyDataEditor(frame_->Services(), 0);
    ASSERT_EQ(OpenDataEditor(frame_->Services()), editor);
    EXPECT_EQ(editor->Buffer(), std::vector<uint8_t>(8, 0xFF));
    body->eepromBlank = 0xFF;
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DataEditorAdapterTest, DownloadAndUploadOverTheOnChipDebugAdapter) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    ASSERT_NO_FATAL_FAILURE(OpenWithAnEeprom());
    chipinfo::CChipInfo& chip = frame_->BuildChip();
    EepromAdapter* adapter = Connect();
    ASSERT_NE(adapter, nullptr);
    frame_->UpdateCommandUi();
    frame_->Action(kToolsDataEditor)->trigger();
    CDataEditorBase* editor = OpenDataEditor(frame_->Services());
    ASSERT_NE(editor, nullptr);
    std::fill(editor->Buffer().begin(), editor->Buffer().end(), uint8_t(0x11));

    // The adapter's firmware is not read through iceport here: the write of the older firmware.
    editor->Download();
    ASSERT_EQ(adapter->calls.size(), 1u);
    EXPECT_EQ(adapter->calls[0].kind, 0);
    EXPECT_EQ(adapter->calls[0].data, std::string(8, '\x11'));
    EXPECT_EQ(messages_.texts().back(), "Download OK!");
    adapter->answer = 0;
    editor->Download();
    EXPECT_EQ(messages_.texts().back(), "Unable to download data");

    // Upload reads the adapter's bytes into the table; a failed one leaves them.
    adapter->answer = 1;
    editor->Upload();
    EXPECT_EQ(adapter->calls.back().kind, 1);
    EXPECT_EQ(messages_.texts().back(), "Upload OK!");
    EXPECT_EQ(editor->Buffer(), std::vector<uint8_t>(8, 0x5A));
    adapter->chip = std::string(8, '\x22');
    adapter->answer = 0;
    editor->Upload();
    EXPECT_EQ(messages_.texts().back(), "Unable to upload data");

    // Without the adapter's connection, and in simulation, nothing is sent.
    const size_t sent = adapter->calls.size();
    frame_->Monitor().m_bConnected = false;
    editor->Download();
    EXPECT_EQ(messages_.texts().back(), "Unable to connect to Varnel ICE.");
    frame_->Monitor().m_bConnected = true;
    frame_->Settings().m_nExecMode = 0;
    editor->Download();
    EXPECT_EQ(messages_.texts().back(), "ICE not connected");
    EXPECT_EQ(adapter->calls.size(), sent);
    frame_->Settings().m_nExecMode = 1;
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The emulated EEPROM: erased and written with kind 4, read with kind 5, codes as texts.
    chip.m_nEepromSize = 0;
    chip.m_nEmulatedEeprom = 4;
    chip.m_wRomWidth = 12;
    auto* emulated = new CEmulatedEditor(frame_->Services());
    emulated->show();
    std::fill(emulated->Buffer().begin(), emulated->Buffer().end(), uint8_t(0x0F));
    adapter->answer = 0;
    emulated->Download();
    EXPECT_EQ(adapter->calls.back().kind, 4);
    EXPECT_EQ(adapter->calls.back().length, 8);
    EXPECT_EQ(messages_.texts().back(), "Download OK!");
    adapter->answer = 2;
    emulated->Download();
    EXPECT_EQ(messages_.texts().back(), "Failed to Erase!");
    adapter->answer = 0;
    adapter->chip = std::string("\x34\xF2\x00\x00\xFF\xFF\x01\x00", 8);
    emulated->Upload();
    EXPECT_EQ(adapter->calls.back().kind, 5);
    EXPECT_EQ(messages_.texts().back(), "Upload OK!");
    EXPECT_EQ(emulated->Buffer(), (std::vector<uint8_t>{0x34, 0x02, 0x00, 0x00, 0xFF, 0x0F, 0x01, 0x00}));
    // Another device than the adapter: message 198, nothing sent.
    const size_t before = adapter->calls.size();
    frame_->Settings().m_nConnectKind = 4;
    emulated->Download();
    EXPECT_EQ(messages_.texts().back(), "The current device does not support EmulatedData, please use Tapbridge");
    EXPECT_EQ(adapter->calls.size(), before);
    messages_.QueueAnswer(plat::IDNO);
    emulated->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

namespace {

using namespace shellapp;


// The EEPROM data editor on the virtual classic ICE, whose board carries the chip's internal
// EEPROM: a build connects the session, then Tools > Data Editor writes the table into the
// EEPROM and reads it back.
class EepromOverIceTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override { CopyExample("QX66X50/c", "emu", {"demo.pjtx", "demo.c", "demo.opt"}); }

    // The session in emulation on connection kind `kind`, stopped after the build's download.
    void Connect(int32_t kind) {
        OpenWindow({"kcc2", "binder", "simulator.so", "flashfeed.so", "MATH6.LIB", "eeport.so"});
        if (HasFatalFailure() || IsSkipped()) return;
        plat::ini::WriteString(ide_.Stores().iniPath, "connect", "mode", "EMULATION", plat::IniEncoding::Utf16Le);
        ASSERT_TRUE(ChooseConnection(iceport_, kind));
        ASSERT_EQ(frame_->OpenProject(dir_ / "emu/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
        ASSERT_TRUE(Choose(cmd::kBuild));
        ASSERT_TRUE(session_->Run().m_bDebugReady) << ::testing::PrintToString(messages_.texts()) << Output();
        ASSERT_TRUE(session_->Run().monitor.connected);
        ASSERT_FALSE(session_->Run().monitor.running);
    }
    CEEDataEditor* OpenEditor() {
        EXPECT_TRUE(Choose(kToolsDataEditor));
        return dynamic_cast<CEEDataEditor*>(OpenDataEditor(frame_->Services()));
    }
    // Tools > Data Editor in a session on connection kind `kind`, with the virtual ICE that
    // `iceVar` attaches and a chip folder whose QX66X50 file carries `lines`.
    CEEDataEditor* Start(const char* lines, const char* iceVar, int32_t kind, bool usbIce = false) {
        const std::string chips = dir_ / "chips";
        shelltest::WriteChipFolder(chips, lines, usbIce ? std::optional<uint16_t>(0x2010) : std::nullopt);
        if (HasFatalFailure()) return nullptr;
        cfg_.emplace("QXCFG", chips.c_str());
        // Read when iceport loads: the emulator's wire leads to the virtual ICE.
        ice_.emplace(iceVar, "QX66X50");
        Connect(kind);
        if (HasFatalFailure() || IsSkipped()) return nullptr;
        return OpenEditor();
    }
    void CloseEditor(CEEDataEditor* editor) {
        messages_.QueueAnswer(plat::IDNO);
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Click(CDataEditorBase* editor, const char* button) { editor->findChild<QPushButton*>(button)->click(); }
    std::string Output() {
        std::string out;
        for (const QString& l : frame_->BuildOutput()->Lines()) out += l.toStdString() + "\n";
        return out;
    }

    bltest::ScopedEnv bin_{"QXBIN", bltest::BinDir().c_str()};
    bltest::ScopedEnv lib_{"QXLIB", bltest::BinDir().c_str()};
    plat::Module iceport_;
    std::optional<bltest::ScopedEnv> cfg_, ice_;
};

TEST_F(EepromOverIceTest, TheTableGoesIntoTheEepromAndComesBack) {
    CEEDataEditor* editor = Start("EEDATA, 64, 0, 0, 0\nEEDP, 40H, 41H, 42H\n", "QXVICE", 0);
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->EeportBound()) << ::testing::PrintToString(messages_.texts());
    ASSERT_EQ(editor->Buffer().size(), 64u);
    std::vector<uint8_t> pattern(64);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + 3);
    editor->Buffer() = pattern;
    Click(editor, "Download");
    EXPECT_EQ(messages_.texts().back(), "Download OK!");
    // The table blanked, then read back from the EEPROM.
    std::unique_ptr<QMenu> menu(editor->BuildContextMenu());
    QAction* reset = MenuAction(menu.get(), 38313);
    ASSERT_NE(reset, nullptr);
    reset->trigger();
    EXPECT_EQ(editor->Buffer(), std::vector<uint8_t>(64, 0xFF));
    Click(editor, "Upload");
    EXPECT_EQ(messages_.texts().back(), "Upload OK!");
    EXPECT_EQ(editor->Buffer(), pattern);
    // The debugger's view of the chip is as before: the EEPROM's registers were put back.
    EXPECT_TRUE(session_->Run().monitor.connected);
    CloseEditor(editor);
}

// A serial 93C46 on the chip's port: the library clocks the table into it bit by bit and back.
TEST_F(EepromOverIceTest, ASerialEepromTakesTheTableThroughThePort) {
    CEEDataEditor* editor = Start("EEDATA, 128, 0, 6, 0\nEEDS, 14H\n", "QXVICE", 0);
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_NE(editor, nullptr);
    std::vector<uint8_t> pattern(128);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(255 - i * 3);
    editor->Buffer() = pattern;
    Click(editor, "Download");
    EXPECT_EQ(messages_.texts().back(), "Download OK!");
    std::unique_ptr<QMenu> menu(editor->BuildContextMenu());
    MenuAction(menu.get(), 38313)->trigger();
    Click(editor, "Upload");
    EXPECT_EQ(messages_.texts().back(), "Upload OK!");
    EXPECT_EQ(editor->Buffer(), pattern);
    CloseEditor(editor);
}

// Behind the FTDI adaptor the transfer is the adaptor's; the virtual one's cable is version 1,
// older than the transfers need: the editor says so and sends nothing.
TEST_F(EepromOverIceTest, AnOldAdaptorCableIsRefused) {
    CEEDataEditor* editor = Start("EEDATA, 64, 0, 0, 0\nEEDP, 40H, 41H, 42H\n", "QXVICE", hw::kKindFtdi);
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_NE(editor, nullptr);
    editor->Buffer().assign(64, 0x42);
    for (const char* button : {"Download", "Upload"}) {
        Click(editor, button);
        EXPECT_EQ(messages_.texts().back(), "Not support USB currently! (f/w ver: 01h)") << button;
    }
    EXPECT_EQ(editor->Buffer(), std::vector<uint8_t>(64, 0x42));
    CloseEditor(editor);
}

// A serial EEPROM of an unknown type is refused before anything is sent.
TEST_F(EepromOverIceTest, ASerialEepromOfAnUnknownTypeIsRefused) {
    CEEDataEditor* editor = Start("EEDATA, 64, 0, 5, 0\nEEDS, 14H\n", "QXVICE", 0);
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_NE(editor, nullptr);
    editor->Buffer().assign(64, 0x42);
    Click(editor, "Download");
    EXPECT_EQ(messages_.texts().back(), "Unknown MTP type!");
    Click(editor, "Upload");
    EXPECT_EQ(messages_.texts().back(), "Unknown MTP type!");
    EXPECT_EQ(editor->Buffer(), std::vector<uint8_t>(64, 0x42));
    CloseEditor(editor);
}

// On the USB ICE the helper program runs once per byte; the program words it took are the
// user's again afterwards.
TEST_F(EepromOverIceTest, TheUsbIceRunsTheHelperProgramForEachByte) {
    CEEDataEditor* editor = Start("EEDATA, 16, 0, 0, 0\nEEDP, 40H, 41H, 42H\n", "QXVUICE", hw::kKindUsbIce, true);
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_NE(editor, nullptr);
    // As the application's: the option check reports to it.
    ASSERT_TRUE(frame_->RegisterChannel("QXBenchTest"));
    hw::CMachine* m = session_->Target();
    ASSERT_NE(m, nullptr);
    std::string program(18, '\0');
    m->UploadCode(9, program.data());
    std::vector<uint8_t> pattern(16);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(0xA0 + i);
    editor->Buffer() = pattern;
    Click(editor, "Download");
    EXPECT_EQ(messages_.texts().back(), "Download OK!") << ::testing::PrintToString(messages_.texts());
    std::vector<std::string> out;
    for (const QString& l : frame_->BuildOutput()->Lines()) out.push_back(l.toStdString());
    EXPECT_NE(std::find(out.begin(), out.end(), "Download option..."), out.end()) << ::testing::PrintToString(out);
    std::unique_ptr<QMenu> menu(editor->BuildContextMenu());
    MenuAction(menu.get(), 38313)->trigger();
    Click(editor, "Upload");
    EXPECT_EQ(messages_.texts().back(), "Upload OK!");
    EXPECT_EQ(editor->Buffer(), pattern);
    m = session_->Target();
    ASSERT_NE(m, nullptr);
    std::string after(18, '\0');
    m->UploadCode(9, after.data());
    EXPECT_EQ(after, program);
    CloseEditor(editor);
}

} // namespace

namespace {

using namespace shellapp;

// A chip whose EEPROM the in-circuit engine reaches (the tool chains' EEDataUSEICP list), in a
// session on the virtual adapter: Tools > Data Editor binds the engine of the tool folder, whose
// EEPROM job writes the table into the chip and reads it back; Exit gives the adapter back.
class EepromInCircuitTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        CopyExample("QX48R30/c", "icp", {"demo.pjtx", "demo.c", "demo.opt"});
        ASSERT_EQ(CProbeflash::The().Load(nullptr), 1) << ::testing::PrintToString(messages_.texts());
        dir_.Write("QXIDE.xml", "<?xml version=\"1.0\"?>\n<QXIDE><EEDataUSEICP><Chip Name=\"QX48R30\"/></EEDataUSEICP></QXIDE>\n");
        ASSERT_TRUE(Attributes().LoadFile(dir_ / "QXIDE.xml"));
    }
    void TearDown() override {
        frame_.reset();
        Attributes().LoadFile(build::ToolChainSettingsPath(project::DefaultHost().ToolsFolder()));
        CProbeflash::The().Unload();
        DebugWindowTest::TearDown();
    }
    static shell::ToolChainChipAttributes& Attributes() {
        return const_cast<shell::ToolChainChipAttributes&>(shell::ToolChainChips());
    }
    // Started as the application starts in emulation: the adapter found and connected; the chip
    // given a 40-byte EEPROM.
    void Start() {
        OpenWindow({"simulator.so", "probeflash.so", "icpengine.so", "iceport.so", "eeport.so"});
        if (HasFatalFailure() || IsSkipped()) return;
        plat::ini::WriteString(ide_.Stores().iniPath, "connect", "mode", "EMULATION", plat::IniEncoding::Utf16Le);
        ASSERT_EQ(frame_->OpenProject(dir_ / "icp/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
        session_->Connection().StartupConnect();
        ASSERT_EQ(frame_->Settings().m_nConnectKind, hw::kKindOnChipDebug);
        ASSERT_TRUE(session_->Run().monitor.connected);
        chipinfo::CChipInfo& chip = frame_->BuildChip();
        chip.m_nEepromSize = 40;
        chip.m_nEepromKind = 0;
        chip.m_nEmulatedEeprom = 0;
        chip.m_byEepromPortKind = 0;
        messages_.Clear();
    }
    CEEDataEditor* OpenEditor() {
        EXPECT_TRUE(Choose(kToolsDataEditor));
        return dynamic_cast<CEEDataEditor*>(OpenDataEditor(frame_->Services()));
    }
    void Click(CDataEditorBase* editor, const char* button) { editor->findChild<QPushButton*>(button)->click(); }

    // The option editor's stand-in (the option file's supply), then the tool folder.
    bltest::ScopedEnv bin_{"QXBIN", ((std::string(BL_TEST_DIR) + "/optionmodules;") + bltest::BinDir()).c_str()};
    bltest::ScopedEnv cfg_{"QXCFG", bltest::ChipsDir().c_str()};
    bltest::ScopedEnv lib_{"QXLIB", bltest::BinDir().c_str()};
    // Read when iceport loads: the adapter's target is the chip.
    bltest::ScopedEnv adapter_{"QXVTAP", "QX48R30"};
    bltest::ScopedEnv fault_{"QXVTAP_FAULT", nullptr};
    std::optional<bltest::ScopedEnv> volt_{std::in_place, "BL_TEST_FUSECFG_SYSVOLT", "5"};
};

TEST_F(EepromInCircuitTest, TheEngineWritesTheTableIntoTheChipAndReadsItBack) {
    Start();
    if (HasFatalFailure() || IsSkipped()) return;
    CEEDataEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->IcpBound()) << ::testing::PrintToString(messages_.texts());
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    // The engine holds the adapter while the editor is open.
    EXPECT_TRUE(frame_->MonitorBusy());
    ASSERT_EQ(editor->Buffer().size(), 40u);
    std::vector<uint8_t> pattern(40);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(0x60 + i * 5);
    editor->Buffer() = pattern;
    // The engine's progress reaches the editor's bar.
    auto* bar = editor->findChild<QProgressBar*>("Progress");
    ASSERT_NE(bar, nullptr);
    std::vector<int> positions;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { positions.push_back(v); });
    Click(editor, "Download");
    ASSERT_FALSE(messages_.texts().empty());
    EXPECT_EQ(messages_.texts().back(), "Download OK!") << ::testing::PrintToString(messages_.texts());
    EXPECT_NE(std::find_if(positions.begin(), positions.end(), [](int v) { return v > 0; }), positions.end())
        << ::testing::PrintToString(positions);
    std::unique_ptr<QMenu> menu(editor->BuildContextMenu());
    MenuAction(menu.get(), 38313)->trigger();
    ASSERT_NE(editor->Buffer(), pattern);
    Click(editor, "Upload");
    EXPECT_EQ(messages_.texts().back(), "Upload OK!") << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(editor->Buffer(), pattern);
    EXPECT_FALSE(bar->isVisible());

    // Exit: the connection is chosen again (the adapter still), the monitor polls again.
    messages_.QueueAnswer(plat::IDNO);
    Click(editor, "Exit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenDataEditor(frame_->Services()), nullptr);
    EXPECT_FALSE(frame_->MonitorBusy());
    EXPECT_EQ(frame_->Settings().m_nConnectKind, hw::kKindOnChipDebug);
}

// A chip that leaves EEPROM bytes unverified has the engine told which on a download, as Tools >
// ICP tells it; a chip that names none has every byte verified.
TEST_F(EepromInCircuitTest, TheEngineIsToldTheBytesTheChipLeavesUnverified) {
    const std::string modules = std::string(BL_TEST_DIR) + "/icpmodules";
    bltest::ScopedEnv engineFirst("QXBIN", (modules + ";" + BL_TEST_DIR + "/optionmodules;" + bltest::BinDir()).c_str());
    bltest::ScopedEnv succeeds("BL_TEST_ICP_RESULT", "1");
    Start();
    if (HasFatalFailure() || IsSkipped()) return;
    plat::Module engine;
    ASSERT_TRUE(engine.Load(modules + "/icpengine.so")) << engine.errorText();
    auto skipped = engine.Symbol<int32_t (*)(int32_t)>("BlTestEeSkip");
    ASSERT_NE(skipped, nullptr);
    chipinfo::CChipInfo& chip = frame_->BuildChip();
    const struct {
        std::vector<uint8_t> unverified;
        std::vector<int32_t> answers;  // for bytes 0-3; -1: no question installed
    } cases[] = {{{0, 0, 1, 1}, {0, 0, 1, 1}}, {{}, {-1, -1, -1, -1}}};
    for (const auto& c : cases) {
        chip.m_pNoVerifyMap = c.unverified;
        if (!c.unverified.empty()) chip.m_pNoVerifyMap.resize(40, 0);
        messages_.Clear();
        CEEDataEditor* editor = OpenEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->IcpBound()) << ::testing::PrintToString(messages_.texts());
        Click(editor, "Download");
        ASSERT_FALSE(messages_.texts().empty());
        EXPECT_EQ(messages_.texts().back(), "Download OK!") << ::testing::PrintToString(messages_.texts());
        std::vector<int32_t> answers;
        for (int32_t i = 0; i < 4; ++i) answers.push_back(skipped(i));
        EXPECT_EQ(answers, c.answers);
        messages_.QueueAnswer(plat::IDNO);
        Click(editor, "Exit");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    chip.m_pNoVerifyMap.clear();
}

// The option file's supply decides: none readable refuses the engine at opening (and its
// transfers say why again); 0 V asks for the target's own supply, which it does not have.
TEST_F(EepromInCircuitTest, TheSupplyOfTheOptionFileIsCheckedFirst) {
    struct Case {
        const char* volts;
        std::vector<std::string> opening, download;
    } cases[] = {
        {nullptr, {"failed to get 'SysVolt' form option file"}, {"failed to get 'SysVolt' form option file"}},
        {"0", {}, {"External power setting is selected, but the voltage value of VDD is not detected.  Check target "
                   "board power, please",
                   "Unable to download data"}},
    };
    Start();
    if (HasFatalFailure() || IsSkipped()) return;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volts ? c.volts : "none");
        volt_.reset();
        if (c.volts) volt_.emplace("BL_TEST_FUSECFG_SYSVOLT", c.volts);
        messages_.Clear();
        CEEDataEditor* editor = OpenEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(messages_.texts(), c.opening);
        EXPECT_EQ(editor->IcpBound(), c.volts != nullptr);
        EXPECT_EQ(frame_->MonitorBusy(), c.volts != nullptr);
        editor->Buffer().assign(40, 0x42);
        messages_.Clear();
        Click(editor, "Download");
        EXPECT_EQ(messages_.texts(), c.download);
        EXPECT_EQ(editor->Buffer(), std::vector<uint8_t>(40, 0x42));
        messages_.QueueAnswer(plat::IDNO);
        Click(editor, "Exit");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(frame_->MonitorBusy());
    }
}

} // namespace
