// Tool > Code Edit of the programmer window on a real X server (Xvfb), opened with real keys and
// a real click: the chip's code word width gives the warning, security mode hides the content,
// the option tab comes with "To Modify Option?" and its edit asks for a download; the mouse resting on a control shows its help balloon.
// Skipped where Xvfb or xdotool is not installed.
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include "burnstation/codeeditwindow.h"
#include "burnstation/hovertip.h"
#include "burnstation/mainmenu.h"
#include "burnstation/mainwindow.h"
#include "controls/hexedit.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "guihelpers.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/qtwait.h"
#include "testing/xvfb.h"
#include "xvfbwindow.h"

namespace {

using namespace burnstation;

class CodeEditXvfb : public bstest::ProgrammerXvfb {};

TEST_F(CodeEditXvfb, TheToolMenuOpensItWithTheWindowsSettings) {
    ASSERT_NO_FATAL_FAILURE(Open(2900, nullptr, "ddfstub", 0));
    CProgrammerApp& app = *app_;
    CWriterMainDlg& dlg = *dlg_;
    WriterMainWindow& window = *window_;
    plat::MessageRecorder& box = *box_;
    ASSERT_NO_FATAL_FAILURE(Activate());
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1) << testing::PrintToString(box.texts());
    app.driverTable().currentBody()->romWidth = 15;
    dlg.securityMode = true;
    BL_ASSERT_WAIT(window.Action(kCmdCodeEdit)->isEnabled(), 5000);

    // The menu opened from its key, its item clicked where it stands.
    QString warning;
    QStringList captions;
    char16_t placeholder = 0;
    bool clicked = false, editOption = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* edit = dynamic_cast<CodeEditWindow*>(QApplication::activeModalWidget())) {
            warning = edit->warning()->text();
            placeholder = edit->editor()->Model().placeholder;
            captions.clear();
            for (int i = 0; i < edit->tabBar()->count(); ++i) captions << edit->tabBar()->tabText(i);
            if (!editOption) {
                edit->reject();
                return;
            }
            // The option tab's first word typed over, then OK.
            edit->tabBar()->setCurrentIndex(1);
            edit->editor()->setFocus();
            QTest::keyClicks(edit->editor(), "A5");
            edit->accept();
            return;
        }
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || clicked) return;
        const QRect r = menu->actionGeometry(window.Action(kCmdCodeEdit));
        if (!r.isValid()) return;
        clicked = true;
        const QPoint at = menu->mapToGlobal(r.center());
        bltest::Xdotool(display, {"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
    });
    watch.start(50);
    bltest::Xdotool(display, {"key", "--delay", "60", "alt+t"});
    BL_ASSERT_WAIT(!warning.isEmpty(), 15000);
    watch.stop();
    EXPECT_EQ(warning, "Warning: Current IC storage cell is 15bits, the largest data cannot be more than 7FFF!");
    EXPECT_EQ(placeholder, u'*') << "security mode hides the content";
    EXPECT_EQ(captions, QStringList{"Code"}) << "no option tab while options may not be modified";
    dlg.securityMode = false;

    // Internal Functions' "To Modify Option?" Yes offers the option tab; an option edit
    // kept with OK reaches the image and asks for a download.
    dlg.optionEditable = 1;
    ASSERT_NE(dlg.image.area(Area::Option), nullptr);
    const uint8_t before = dlg.image.area(Area::Option)[0];
    warning.clear();
    clicked = false;
    editOption = true;
    BL_ASSERT_WAIT(!QApplication::activeModalWidget() && !QApplication::activePopupWidget(), 5000);
    ASSERT_NO_FATAL_FAILURE(Activate());
    watch.start(50);
    bltest::Xdotool(display, {"key", "--delay", "60", "alt+t"});
    BL_ASSERT_WAIT(!warning.isEmpty() && !QApplication::activeModalWidget(), 15000);
    watch.stop();
    EXPECT_EQ(captions, (QStringList{"Code", "Option"}));
    EXPECT_NE(dlg.image.area(Area::Option)[0], before);
    EXPECT_EQ(dlg.image.area(Area::Option)[0], 0xA5) << "the typed option byte";
    const std::vector<std::string> texts = box.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "You need to execute 'Menu/File/Download' to download your setting to writer"),
              texts.end())
        << testing::PrintToString(texts);

    // The mouse resting on a control of the panel shows its help text in the balloon.
    QWidget* blank = window.findChild<QWidget*>("ctl1001");
    ASSERT_NE(blank, nullptr);
    ASSERT_NO_FATAL_FAILURE(Activate());
    const QPoint at = blank->mapToGlobal(blank->rect().center());
    bltest::Xdotool(display, {"mousemove", std::to_string(at.x()), std::to_string(at.y())});
    bltest::Xdotool(display, {"mousemove_relative", "--", "2", "1"});
    ASSERT_NE(window.hoverTip(), nullptr);
    BL_ASSERT_WAIT(window.hoverTip()->isVisible(), 5000);
    EXPECT_EQ(window.hoverTip()->shownText(), "Check if IC is blank");
}

// Setting > Download Setting > Convert to DIP on a real X server: the menu opened from its key and
// its entries clicked, the package chosen in the dialog with the arrow key and taken with Return.
TEST_F(CodeEditXvfb, ConvertToDipIsChosenFromTheSettingMenu) {
    ASSERT_NO_FATAL_FAILURE(Open(3500, "8007", "ddfstub", 1));
    CWriterMainDlg& dlg = *dlg_;
    WriterMainWindow& window = *window_;
    plat::MessageRecorder& box = *box_;
    ASSERT_NO_FATAL_FAILURE(Activate());
    BL_ASSERT_WAIT(dlg.writerInitialised == 1, 20000);
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1) << testing::PrintToString(box.texts());
    BL_ASSERT_WAIT(dlg.busy == 0, 20000);
    QAction* convert = window.Action(kCmdConvertToDip);
    BL_ASSERT_WAIT(convert->isEnabled(), 5000);

    QStringList packages;
    bool keyed = false;
    QAction* clickedOn = nullptr;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->objectName() == "CConvertToDipDlg") {
            if (keyed) return;
            auto* list = modal->findChild<QComboBox*>("ctlPackage");
            if (!list || !list->hasFocus()) return;
            for (int i = 0; i < list->count(); ++i) packages << list->itemText(i);
            keyed = true;
            bltest::Xdotool(display, {"key", "--delay", "80", "Down", "Return"});
            return;
        }
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        // The entry itself, or the submenu that holds it.
        QAction* target = nullptr;
        for (QAction* a : menu->actions())
            if (a == convert || (a->menu() && a->menu()->actions().contains(convert))) target = a;
        if (!target || target == clickedOn) return;
        const QRect r = menu->actionGeometry(target);
        if (!r.isValid()) return;
        clickedOn = target;
        const QPoint at = menu->mapToGlobal(r.center());
        bltest::Xdotool(display, {"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
    });
    watch.start(50);
    bltest::Xdotool(display, {"key", "--delay", "60", "alt+s"});
    BL_ASSERT_WAIT(dlg.packageName == "SOP16", 15000) << testing::PrintToString(box.texts());
    watch.stop();
    EXPECT_EQ(packages, (QStringList{"DIP16", "SOP16"}));
    EXPECT_EQ(dlg.body()->selectedPackage, 1u);
    BL_ASSERT_WAIT(dlg.busy == 0, 20000);
    size_t warned = 0;
    EXPECT_EQ(bstest::Besides202(box.texts(), &warned), std::vector<std::string>{});
    EXPECT_EQ(warned, 1u) << "the download on the Plus writer";
}

}  // namespace
