// The bootloader option dialogs: what the controls allow, the refusal of an empty own file, and
// the USB identities taken back.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "controls/hexedit.h"
#include "platform/msgbox.h"
#include "projectfeature/bootloaderdlg.h"

namespace {

using namespace shellapp;

template <class T>
T* Child(QWidget* w, const char* name) {
    return w->findChild<T*>(name);
}

TEST(BootloaderDialogs, OptionsFollowTheChecksAndAnOwnFileIsRequired) {
    plat::MessageRecorder messages;
    // A chip without a bootloader: nothing can be switched on.
    CBTLInfoDlg none(nullptr, {}, "QX48C10", 0);
    EXPECT_FALSE(Child<QCheckBox>(&none, "Use")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(&none, "Ids")->isEnabled());
    EXPECT_FALSE(none.IdShown());  // no standard bootloader files here

    BootloaderSettings s;
    s.use = 1;
    s.mode = 2;
    s.useStandardIds = 0;
    s.vendorId = 0x1234;
    CBTLInfoDlg dlg(nullptr, s, "QX48C10", 0x200);
    auto* use = Child<QCheckBox>(&dlg, "Use");
    auto* custom = Child<QCheckBox>(&dlg, "Custom");
    auto* mode = Child<QComboBox>(&dlg, "Mode");
    EXPECT_TRUE(use->isChecked());
    EXPECT_EQ(mode->count(), 2);
    EXPECT_EQ(mode->currentText(), "Start at User mode");
    EXPECT_FALSE(custom->isChecked());
    EXPECT_FALSE(Child<QPushButton>(&dlg, "Browse")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(&dlg, "Ids")->isEnabled());

    // An own bootloader: Browse, no identities (they return to the standard ones), a file needed.
    custom->click();
    EXPECT_TRUE(Child<QPushButton>(&dlg, "Browse")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(&dlg, "Ids")->isEnabled());
    dlg.accept();
    ASSERT_FALSE(messages.texts().empty());
    EXPECT_EQ(messages.texts().back(), "BootLoader file can not be empty");
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    dlg.chooseFile = [] { return std::string("/boards/own.MTP"); };
    Child<QPushButton>(&dlg, "Browse")->click();
    EXPECT_EQ(Child<QLineEdit>(&dlg, "File")->text(), "/boards/own.MTP");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Settings().customFile, "/boards/own.MTP");
    EXPECT_EQ(dlg.Settings().mode, 2);
    EXPECT_EQ(dlg.Settings().useStandardIds, 1);
    EXPECT_EQ(dlg.Settings().vendorId, 0);

    // Switched off: no mode, no own file.
    CBTLInfoDlg off(nullptr, dlg.Settings(), "QX48C10", 0x200);
    Child<QCheckBox>(&off, "Use")->click();
    EXPECT_EQ(Child<QComboBox>(&off, "Mode")->count(), 0);
    EXPECT_FALSE(Child<QCheckBox>(&off, "Custom")->isEnabled());
    off.accept();
    EXPECT_EQ(off.Settings().use, 0);
    EXPECT_EQ(off.Settings().customFile, "");
    EXPECT_EQ(off.Settings().mode, 0);
}

TEST(BootloaderDialogs, IdentitiesAndUsage) {
    plat::MessageRecorder messages;
    BootloaderSettings s;
    s.customUsage = 1;
    s.usagePage = 0xFF34;
    s.usage = 0x56;
    // The chip is not in the body database here: the standard ids stay 0 after the message.
    CDlgBootloaderID dlg(nullptr, s, "NOSUCHCHIP", 0x200, {});
    ASSERT_FALSE(messages.texts().empty());
    EXPECT_EQ(messages.texts().back(),
              "Drv file is not include information of NOSUCHCHIP,reinstall 'NOSUCHCHIP' patch can solve the problem");
    auto* page = Child<controls::CHexIDEdit>(&dlg, "UsagePage");
    auto* usage = Child<controls::CHexIDEdit>(&dlg, "Usage");
    EXPECT_EQ(page->text(), "34");
    EXPECT_EQ(usage->text(), "56");
    EXPECT_TRUE(Child<QRadioButton>(&dlg, "Standard")->isChecked());
    EXPECT_FALSE(Child<controls::CHexIDEdit>(&dlg, "Vid")->isEnabled());
    // Custom ids start from the standard ones.
    Child<QRadioButton>(&dlg, "Custom")->click();
    EXPECT_TRUE(Child<controls::CHexIDEdit>(&dlg, "Vid")->isEnabled());
    EXPECT_EQ(Child<controls::CHexIDEdit>(&dlg, "Vid")->text(), "0000");
    Child<controls::CHexIDEdit>(&dlg, "Vid")->setText("1D50");
    Child<controls::CHexIDEdit>(&dlg, "Pid")->setText("6018");
    page->setText("12");
    dlg.accept();
    EXPECT_EQ(dlg.Settings().useStandardIds, 0);
    EXPECT_EQ(dlg.Settings().vendorId, 0x1D50);
    EXPECT_EQ(dlg.Settings().productId, 0x6018);
    EXPECT_EQ(dlg.Settings().usagePage, 0xFF12);
    EXPECT_EQ(dlg.Settings().usage, 0x56);

    // Unchecking the custom usage gives the defaults.
    CDlgBootloaderID again(nullptr, dlg.Settings(), "NOSUCHCHIP", 0x200, {});
    Child<QCheckBox>(&again, "CustomUsage")->click();
    again.accept();
    EXPECT_EQ(again.Settings().customUsage, 0);
    EXPECT_EQ(again.Settings().usagePage, 0xFF00);
    EXPECT_EQ(again.Settings().usage, 0x20);
}

} // namespace
