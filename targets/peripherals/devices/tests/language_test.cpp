// The devices' settings dialogs and the gate's refusals in the language the system selects:
// Simplified Chinese on a Simplified Chinese system, English on a Traditional Chinese or any other.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "periph/digitlamp.h"
#include "periph/dotpanel.h"
#include "periph/gatedevice.h"
#include "periph/gatedialog.h"
#include "periph/keygrid.h"
#include "periph/squarewave.h"
#include "periph/switchbank.h"
#include "periph/switchbankdialog.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "testing/qtapp.h"

namespace {

// The other tests of these devices read their dialogs in English, whatever the machine's locale.
class English : public ::testing::Environment {
public:
    // Runs once before the first test of a run, not before each test, so a test that switches the
    // language has to switch it back itself.
    void SetUp() override { plat::SetUiLanguage(plat::kLangEnglish); }
};
// Registration happens while the binary's globals are initialised, before the tests run. The test
// framework takes ownership of the object, so nothing here deletes it, and the variable exists
// only for that side effect.
[[maybe_unused]] const auto* const kEnglish = ::testing::AddGlobalTestEnvironment(new English);

// Every button's text of a dialog, in the order they were made.
QStringList Buttons(const QDialog& dlg) {
    // The search goes down through nested widgets too, and text() keeps the "&" of a mnemonic,
    // which is why an expected text such as "&Cancel" includes it.
    QStringList texts;
    for (const QPushButton* b : dlg.findChildren<QPushButton*>()) texts << b->text();
    return texts;
}

// Holds copies of the texts, so they can be compared after the dialog and its device are gone.
struct Shown {
    QString title;
    QStringList buttons;
};

// Each instantiation has the same signature, which lets one table hold six different dialogs.
// Every call builds a new dialog, so the language has to be set before the call.
template <class Device, class Dialog>
Shown Show() {
    // Declared before the dialog so that it is destroyed after it; the dialog is built on this
    // device.
    Device device("dev_0", 0, 0);
    Dialog dlg(device, nullptr);
    return {dlg.windowTitle(), Buttons(dlg)};
}

class DeviceDialogLanguage : public ::testing::Test {
protected:
    // Also runs when a test stops at a fatal failure, so the tests that follow find English again.
    void TearDown() override { plat::SetUiLanguage(plat::kLangEnglish); }
};

TEST_F(DeviceDialogLanguage, TitlesAndButtonsFollowTheLanguage) {
    struct Case {
        const char* kind;
        std::function<Shown()> show;
        const char* english;
        QStringList englishButtons;
        const char* simplified;
        QStringList simplifiedButtons;
    };
    // The kinds differ in more than wording: 7-Segment has a single button, and boolcell's Cancel
    // carries a mnemonic in both languages, in brackets after the Chinese word because that has no
    // letter C.
    const Case cases[] = {
        {"dotpanel", Show<periph::CDotpanelDevice, periph::DotpanelDialog>, "dotpanel Config.", {"OK", "Cancel"},
         "LED 矩阵配置", {"确定", "取消"}},
        {"keygrid", Show<periph::CKeygridDevice, periph::KeygridDialog>, "keygrid Config.", {"OK", "Cancel"},
         "矩阵开关配置", {"确定", "取消"}},
        {"7-Segment", Show<periph::CDigitlampDevice, periph::DigitlampDialog>, "7-Seg Config Dialog", {"EXIT"}, "配置",
         {"确定"}},
        {"pulsesource", Show<periph::CSquareWaveDevice, periph::SquareWaveDialog>, "pulsesource Config.",
         {"OK", "Cancel"}, "方波发生器配置", {"确定", "取消"}},
        {"boolcell", Show<periph::CGateDevice, periph::GateDialog>, "Configuration", {"OK", "&Cancel"}, "配置",
         {"确定", "取消(&C)"}},
        {"togglebank", Show<periph::CSwitchBankDevice, periph::SwitchBankDialog>, "togglebank Config.",
         {"OK", "Cancel"}, "拨码开关配置", {"确定", "取消"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Traditional Chinese shares the English expectations; only Simplified Chinese has texts
        // of its own.
        for (plat::LangId lang : {plat::kLangEnglish, plat::kLangTraditionalChinese}) {
            plat::SetUiLanguage(lang);
            Shown s = c.show();
            EXPECT_EQ(s.title, QString::fromUtf8(c.english)) << lang;
            EXPECT_EQ(s.buttons, c.englishButtons) << lang;
        }
        plat::SetUiLanguage(plat::kLangSimplifiedChinese);
        Shown s = c.show();
        EXPECT_EQ(s.title, QString::fromUtf8(c.simplified));
        EXPECT_EQ(s.buttons, c.simplifiedButtons);
    }
}

// The colour and the idle-level choices carry the texts the dialogs give them in both languages.
TEST_F(DeviceDialogLanguage, ChoicesOfTheLedMatrixAndTheKeyMatrix) {
    // Set ahead of both dialogs, since they are expected to come up in Chinese as built.
    plat::SetUiLanguage(plat::kLangSimplifiedChinese);
    periph::CDotpanelDevice panel("LED_0", 0, 0);
    periph::DotpanelDialog dots(panel, nullptr);
    EXPECT_EQ(dots.colour(0)->text(), "红");
    EXPECT_EQ(dots.colour(1)->text(), "绿");
    EXPECT_EQ(dots.colour(2)->text(), "黄");
    periph::CKeygridDevice grid("MKey_0", 0, 0);
    periph::KeygridDialog keys(grid, nullptr);
    // The radio buttons are found by object name, "1002" for idle level 0 and "1003" for 1.
    EXPECT_EQ(keys.findChild<QRadioButton*>("1002")->text(), "断开时为 '0'");
    EXPECT_EQ(keys.findChild<QRadioButton*>("1003")->text(), "断开时为 '1'");
}

TEST_F(DeviceDialogLanguage, TheGateRefusesACountInTheLanguage) {
    struct Case {
        plat::LangId lang;
        const char* notOne;
        const char* outOfRange;
    };
    const Case cases[] = {
        {plat::kLangEnglish, "Port Num must be 1.", "Port Num must be between 2 ~ 8"},
        {plat::kLangTraditionalChinese, "Port Num must be 1.", "Port Num must be between 2 ~ 8"},
        {plat::kLangSimplifiedChinese, "引脚数必须为 1。", "引脚数必须在 2 ~ 8 之间"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        plat::SetUiLanguage(c.lang);
        periph::CGateDevice gate("LOGIC_0", 0, 0);
        periph::GateDialog dlg(gate, nullptr);
        auto* field = dlg.findChild<QLineEdit*>("PinNumber");
        // A new recorder for each language, so the list compared below holds the messages of this
        // round alone.
        plat::MessageRecorder rec;
        dlg.findChild<QRadioButton*>("1005")->click();  // NOT
        // Set after the click, so whatever choosing a gate does to the field is overwritten. NOT
        // takes exactly one input, so 2 is refused with the first text.
        field->setText("2");
        dlg.Ok();
        dlg.findChild<QRadioButton*>("1000")->click();  // AND
        // One above the range of 2 to 8 that applies to AND. The same dialog is used again after
        // its first refusal.
        field->setText("9");
        dlg.Ok();
        // Compares the whole list, so each Ok must give exactly one message, in this order.
        EXPECT_EQ(rec.texts(), (std::vector<std::string>{c.notOne, c.outOfRange}));
        EXPECT_EQ(gate.gateType(), periph::kGateAnd) << "nothing stored";
    }
}

} // namespace
