// The chip commands of the Tools menu on the real main window: the smart-programming settings
// through the suite's programmer library (bound again after a failure, the settings file saved at
// the project's .SPC path), and the on-chip-debug mode switch's dialog and option-word reading.
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QMenu>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "chipinfo/bodyinfo.h"
#include "machine/ocdcontrol.h"
#include "platform/fs.h"
#include "shelllib/chipattrs.h"
#include "project/project.h"
#include "machine/ocdcontrol.h"
#include "hardware/smartprogramming.h"
#include "shelltest/debugwindow.h"
#include "testing/relaymachine.h"
#include "testing/env.h"

namespace {

using namespace shellapp;

TEST(OcdsMode, ThePageOfTheModeByEvProgrammingIndex) {
    const std::pair<uint8_t, std::optional<uint16_t>> cases[] = {
        {0x13, 2}, {0x14, 2}, {0x1B, 2}, {0x1C, 2}, {0x1E, 4}, {0x20, 2},
        {0x00, std::nullopt}, {0x12, std::nullopt}, {0x1D, std::nullopt}, {0x1F, std::nullopt}, {0x21, std::nullopt},
    };
    for (const auto& [index, page] : cases) EXPECT_EQ(hw::OcdsAddressPointer(index), page) << int(index);
}

TEST(OcdsMode, TheOptionByteAndTheDialog) {
    // Address 0x0F: the word at word address 7, bit 5 of its high byte.
    EXPECT_EQ(OcdsModeFromOptionWord(0x0F, 0x20, 0x2000), 1);
    EXPECT_EQ(OcdsModeFromOptionWord(0x0F, 0x20, 0x0020), 0);
    EXPECT_EQ(OcdsModeFromOptionWord(0x0E, 0x20, 0x0020), 1);
    // Only the mask's low byte counts.
    EXPECT_EQ(OcdsModeFromOptionWord(0x0E, 0x0100, 0x00FF), 0);

    COCDSModeDlg dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "OCDS Mode");
    dialog.m_nMode = 1;
    dialog.OnInitDialog();
    EXPECT_TRUE(dialog.IcButton()->isChecked());
    EXPECT_FALSE(dialog.OcdsButton()->isChecked());
    dialog.m_nMode = 7;
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.IcButton()->isChecked());
    EXPECT_FALSE(dialog.OcdsButton()->isChecked());
    dialog.accept();
    EXPECT_EQ(dialog.m_nMode, 0);
    dialog.IcButton()->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.m_nMode, 1);
    dialog.OcdsButton()->setChecked(true);
    EXPECT_FALSE(dialog.IcButton()->isChecked());
}

class ChipCommandTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        OpenWindow({"simulator.so"});
        if (IsSkipped()) return;
        bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
        ASSERT_EQ(frame_->OpenProject(SampleProject("QX66X50")), 1u) << ::testing::PrintToString(messages_.texts());
        messages_.Clear();
        UnloadSmartProgrammingLibrary();
        chipinfo::CChipInfo& chip = frame_->BuildChip();
        chip.m_bOtpOnly = 1;
        chip.m_nFlashValue2 = 0;
        chip.m_nEepromKind = 0;
    }
    void TearDown() override {
        UnloadSmartProgrammingLibrary();
        DebugWindowTest::TearDown();
    }
};

// The programmer library's settings window, when it shows: `act` runs on it, the chosen
// operations are noted, then it closes with OK or Cancel.
void OnSettingsWindow(std::function<void(QDialog*)> act, bool ok, std::vector<QString>* chosen = nullptr) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(25);
    QObject::connect(timer, &QTimer::timeout, [timer, act, ok, chosen, tries = 0]() mutable {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == "CLotwiseDlg" && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(d);
                if (chosen) {
                    auto* list = d->findChild<QListWidget*>("ctl1031");
                    for (int i = 0; list && i < list->count(); ++i) chosen->push_back(list->item(i)->text());
                }
                if (ok) d->accept();
                else d->reject();
                return;
            }
        if (++tries > 400) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

TEST_F(ChipCommandTest, SmartProgrammingSettingsAreSavedAtTheProjectsSpcPath) {
    const std::string spc = frame_->GetCurrentProject()->GetOutputFilePath("SPC");
    std::remove(spc.c_str());
    {
        // No library: told, and the next use tries again.
        bltest::ScopedEnv nowhere("QXBIN", dir_.path().c_str());
        ASSERT_TRUE(Choose(kToolsSmartProgramming));
        EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Failed to load smart programming dll."});
    }
    // The suite's programmer library: Program chosen in its window, OK writes the project's file.
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    messages_.Clear();
    bool shown = false;
    OnSettingsWindow(
        [&shown](QDialog* d) {
            shown = true;
            auto* available = d->findChild<QListWidget*>("ctl1027");
            ASSERT_NE(available, nullptr);
            const auto program = available->findItems("Program", Qt::MatchExactly);
            ASSERT_EQ(program.size(), 1);
            available->setCurrentItem(program.front());
            d->findChild<QPushButton*>("ctl1028")->click();
        },
        true);
    ASSERT_TRUE(Choose(kToolsSmartProgramming));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    const std::string saved = dir_.Read(spc);
    const std::string chip = frame_->BuildChip().m_sMcuName;
    ASSERT_GT(saved.size(), 21u + 98u);
    EXPECT_EQ(saved.substr(0, 5), "V1.02");
    EXPECT_EQ(saved.substr(5, chip.size()), chip);
    EXPECT_EQ(uint8_t(saved[21 + 2]), 0x0C) << "Program and Verify";
    uint16_t sum = 0;
    for (size_t i = 0; i + 2 < saved.size(); ++i) sum = uint16_t(sum + uint8_t(saved[i]));
    EXPECT_EQ(uint16_t(sum + (uint8_t(saved[saved.size() - 2]) | uint8_t(saved[saved.size() - 1]) << 8)), 0);

    // The file is handed over and shown again; Cancel leaves it as it was.
    std::vector<QString> chosen;
    OnSettingsWindow([](QDialog*) {}, false, &chosen);
    ASSERT_TRUE(Choose(kToolsSmartProgramming));
    EXPECT_EQ(chosen, (std::vector<QString>{"Program", "Verify"}));
    EXPECT_EQ(dir_.Read(spc), saved);

    // A damaged file is refused (the library says so) and the window opens without its operations.
    std::string damaged = saved;
    damaged.back() = char(damaged.back() ^ 0x40);
    ASSERT_TRUE(plat::WriteFileAtomic(spc, damaged));
    chosen.clear();
    OnSettingsWindow([](QDialog*) {}, false, &chosen);
    ASSERT_TRUE(Choose(kToolsSmartProgramming));
    EXPECT_TRUE(chosen.empty()) << chosen.size();

    // A chip with external flash has no smart programming.
    frame_->BuildChip().m_nFlashValue2 = 1;
    EXPECT_FALSE(Choose(kToolsSmartProgramming));
}

// The on-chip-debug target's option space: the word that Control 146 reads.
class OptionTarget : public bltest::RelayMachine {
public:
    using RelayMachine::RelayMachine;
    uint16_t word = 0;
    uint32_t readAddress = 0xFFFFFFFF;
    int32_t answer = 1;
    hw::IceIdVersion identity{};
    int32_t ReadIdVersion(hw::IceIdVersion* out) override {
        *out = identity;
        return 1;
    }
    // The codes in the order asked, and the address-pointer requests.
    std::vector<int32_t> codes;
    std::vector<hw::OcdRequestRecord> requests;
    int32_t Control(int32_t code, void* data) override {
        codes.push_back(code);
        if (code == hw::kControlOcdRequest) {
            requests.push_back(*static_cast<hw::OcdRequestRecord*>(data));
            return 1;
        }
        if (code == hw::kControlReadDebugRegister) {
            const auto* r = static_cast<hw::DebugRegisterRecord*>(data);
            return r->reg == hw::kOcdStatusRegister && r->bits == hw::kOcdStatusBits ? int32_t(hw::kOcdReadyBit) : 0;
        }
        if (code != 146) return RelayMachine::Control(code, data);
        auto* r = static_cast<uint8_t*>(data);
        readAddress = uint32_t(r[3] | r[4] << 8 | r[5] << 16 | r[6] << 24);
        r[1] = uint8_t(word);
        r[2] = uint8_t(word >> 8);
        return answer;
    }
};

TEST_F(ChipCommandTest, TheModeSwitchReadsTheOptionWordAndAsksTheAdapter) {
    // The option editor's stand-in puts the selection at offset 0x12, mask 0x04.
    const std::string folders = std::string(BL_TEST_DIR) + "/optionmodules;" + bltest::BinDir();
    std::optional<bltest::ScopedEnv> bin;
    bin.emplace("QXBIN", folders.c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    // The programming data of the build's tool folder (the program's here is the test's).
    chipinfo::CBodyInfo bodies(bltest::BinDir());
    shell::ToolChainChipAttributes timings;
    ASSERT_TRUE(timings.LoadFile(bltest::BinDir() + "/QXIDE.xml"));
    std::unique_ptr<OptionTarget> target;
    // The session lets go of what lives here however the test ends.
    struct Release {
        DebugSession* s;
        shelltest::MainWindow* f;
        ~Release() {
            s->Connection().wrapTarget = nullptr;
            s->Connection().bodies = nullptr;
            s->Connection().shiftTimings = nullptr;
            f->Monitor().m_bConnected = false;
        }
    } release{session_, frame_.get()};
    session_->Connection().bodies = &bodies;
    session_->Connection().shiftTimings = &timings;
    session_->Connection().EnsureTarget();
    session_->Connection().wrapTarget = [&target](hw::CMachine* bound) -> hw::CMachine* {
        if (!target) target = std::make_unique<OptionTarget>(bound);
        target->kind = 5;
        return target.get();
    };
    frame_->BuildChip().m_bOcdsSelectable = 1;
    frame_->Settings().m_nExecMode = 1;
    frame_->Settings().m_nConnectKind = 5;
    frame_->Monitor().m_bConnected = true;
    ASSERT_NE(session_->Target(), nullptr);
    target->word = 0x0004;
    // The chip's EV programming index decides whether its options are kept in pages.
    ASSERT_TRUE(bodies.loaded() || bodies.LoadAll());
    auto* body = const_cast<chipinfo::BODYRECORD*>(bodies.FindBody(frame_->BuildChip().m_sMcuName));
    ASSERT_NE(body, nullptr);
    const uint8_t index = body->evProgrammingIndex;
    body->evProgrammingIndex = 0;

    // The option word cannot be read: told, and no dialog.
    target->answer = 0;
    ASSERT_TRUE(Choose(kToolsSwitchOcdsMode));
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Unable to upload data"});
    EXPECT_EQ(target->readAddress, 0x09u);
    EXPECT_EQ(target->codes, std::vector<int32_t>{146}) << "a chip without option pages";

    // A chip of EV programming index 1EH keeps its mode in page 4: the MTP timing, the address
    // pointer and the adapter ready, then the option word.
    body->evProgrammingIndex = 0x1E;
    target->codes.clear();
    messages_.Clear();
    ASSERT_TRUE(Choose(kToolsSwitchOcdsMode));
    EXPECT_EQ(target->codes, (std::vector<int32_t>{10, hw::kControlOcdRequest, hw::kControlReadDebugRegister, 146}));
    EXPECT_EQ(target->requests.size(), 1u);
    for (const hw::OcdRequestRecord& r : target->requests) {
        // Copied out of the packed record before they are compared.
        const uint8_t sub = r.sub;
        const uint16_t word = r.word;
        const uint32_t value = r.value;
        EXPECT_EQ(sub, 2);
        EXPECT_EQ(word, 4);
        EXPECT_EQ(value, 0x80u);
    }
    body->evProgrammingIndex = index;

    // The dialog shows the stored mode (bit 2 of the low byte: I/O); Cancel asks nothing more.
    target->answer = 1;
    messages_.Clear();
    int shownMode = -1;
    auto answer = [&shownMode](bool ok) {
        QTimer::singleShot(0, [&shownMode, ok] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == "COCDSModeDlg" && d->isVisible()) {
                    auto* dialog = static_cast<COCDSModeDlg*>(d);
                    shownMode = dialog->IcButton()->isChecked() ? 1 : dialog->OcdsButton()->isChecked() ? 0 : -1;
                    dialog->OcdsButton()->setChecked(true);
                    if (ok) dialog->accept();
                    else dialog->reject();
                }
        });
    };
    answer(false);
    ASSERT_TRUE(Choose(kToolsSwitchOcdsMode));
    EXPECT_EQ(shownMode, 1);
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());

    // OK: iceport switches through the adapter, which is not there.
    answer(true);
    ASSERT_TRUE(Choose(kToolsSwitchOcdsMode));
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Unable to execute 'switch'"});
    EXPECT_FALSE(frame_->MonitorBusy());

    // The suite's option editor: the sample chip has no such option item.
    bin.reset();
    bin.emplace("QXBIN", bltest::BinDir().c_str());
    messages_.Clear();
    target->readAddress = 0;
    ASSERT_TRUE(Choose(kToolsSwitchOcdsMode));
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"failed to get address of 'OCDS or IO Selection' from cfg file"});
    EXPECT_EQ(target->readAddress, 0u);

    // Without the option editor nothing is read.
    bin.reset();
    bin.emplace("QXBIN", dir_.path().c_str());
    messages_.Clear();
    target->readAddress = 0;
    ASSERT_TRUE(Choose(kToolsSwitchOcdsMode));
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Unable to load 'fusecfg.DLL'"});
    EXPECT_EQ(target->readAddress, 0u);
}

TEST_F(ChipCommandTest, TheModeSwitchWaitsForAnAdapterConnectionInEmulation) {
    QAction* a = frame_->Action(kToolsSwitchOcdsMode);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), "S&witch OCDS Mode");
    EXPECT_TRUE(frame_->Menu("&Tools")->actions().contains(a));
    frame_->BuildChip().m_bOcdsSelectable = 1;
    EXPECT_FALSE(Choose(kToolsSwitchOcdsMode));
    frame_->Settings().m_nExecMode = 1;
    frame_->Settings().m_nConnectKind = 5;
    frame_->Monitor().m_bConnected = true;
    frame_->UpdateCommandUi();
    EXPECT_TRUE(a->isEnabled());
    frame_->BuildChip().m_bOcdsSelectable = 0;
    frame_->UpdateCommandUi();
    EXPECT_FALSE(a->isEnabled());
    frame_->Monitor().m_bConnected = false;
}

} // namespace

namespace {

// The list of limited boards against an on-chip-debug target: the chip id it reports must be one
// the chip accepts, and a version below the list's minimum is told, once in a run.
class RecallTest : public ChipCommandTest {
protected:
    void SetUp() override {
        ChipCommandTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        session_->Connection().EnsureTarget();
        session_->Connection().wrapTarget = [this](hw::CMachine* bound) -> hw::CMachine* {
            if (!target_) target_ = std::make_unique<OptionTarget>(bound);
            target_->kind = 5;
            return target_.get();
        };
        ASSERT_NE(session_->Target(), nullptr);
        const std::string chip = frame_->BuildChip().m_sMcuName;
        // Six numbers: two records, the second of another board.
        dir_.Write("recall.ini", "[QX-ICE]\n" + chip + "=0,0x1111,9\n[OCDS]\n" + chip + "=0,0x4810,3, 1,0x4810,7\n");
        session_->Connection().recallFile = dir_ / "recall.ini";
        frame_->BuildChip().m_nEvChipId.fill(0xFFFF);
        frame_->BuildChip().m_nEvChipId[0] = 0x48030010;  // id 4810H
        target_->identity.traceType = 0x10;
        target_->identity.traceVersion = 0x48;
    }
    void TearDown() override {
        if (session_) {
            session_->Connection().wrapTarget = nullptr;
            session_->Connection().recallFile.clear();
        }
        ChipCommandTest::TearDown();
    }
    static constexpr const char* kLimited =
        "This ICE is a function-limited version \nPlease contact with our local office to make a replacement.";
    bltest::ScopedEnv bin_{"QXBIN", (std::string(BL_TEST_DIR) + "/optionmodules;" + bltest::BinDir()).c_str()};
    bltest::ScopedEnv cfg_{"QXCFG", bltest::ChipsDir().c_str()};
    std::unique_ptr<OptionTarget> target_;
};

TEST_F(RecallTest, AnOldBoardIsToldOnce) {
    target_->identity.ioBoard[0].type = 2;
    EXPECT_EQ(session_->Connection().CheckRecall(), 1);
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{kLimited});
    EXPECT_EQ(session_->Connection().CheckRecall(), 1);
    EXPECT_EQ(messages_.texts().size(), 1u);
}

TEST_F(RecallTest, AnotherProjectsChipIsCheckedAfresh) {
    target_->identity.ioBoard[0].type = 2;
    EXPECT_EQ(session_->Connection().CheckRecall(), 1);
    frame_->LoadProjectChip(false, true);
    frame_->BuildChip().m_nEvChipId.fill(0xFFFF);
    frame_->BuildChip().m_nEvChipId[0] = 0x48030010;
    session_->Connection().CheckRecall();
    EXPECT_EQ(messages_.texts(), (std::vector<std::string>{kLimited, kLimited}));
}

TEST_F(RecallTest, AFullBoardIsNotTold) {
    target_->identity.ioBoard[0].type = 3;
    EXPECT_EQ(session_->Connection().CheckRecall(), 1);
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

TEST_F(RecallTest, AChipIdTheChipDoesNotAcceptEndsTheCheck) {
    target_->identity.traceType = 0x22;
    target_->identity.ioBoard[0].type = 1;
    EXPECT_EQ(session_->Connection().CheckRecall(), 0);
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    // Not made again in this run.
    EXPECT_EQ(session_->Connection().CheckRecall(), 1);
}

} // namespace
