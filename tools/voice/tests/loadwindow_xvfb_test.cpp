// voiceload's dialogs on a real X server (Xvfb) with real keys: the menu item that stands for the
// system menu's About item, reached from the keyboard, opens the About box of either dialog.
// Skipped where Xvfb or xdotool is not installed.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include "loadwindows.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "testing/qtwait.h"
#include "testing/xvfb.h"
#include "testing/xvfbapp.h"

namespace {

// Opens the About box with Alt+V, A and reads it, then closes it with its OK; an empty list when
// it did not open.
std::vector<std::string> AboutByKeys(const std::string& display, QDialog& dialog) {
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    EXPECT_TRUE(bltest::WaitedFor("the dialog active", [&] { return QApplication::activeWindow() == &dialog; }, 5000));
    // The box runs its own loop inside the menu's command: it is read and closed from a timer.
    std::vector<std::string> seen;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible() || !seen.empty()) return;
        seen.push_back(box->windowTitle().toStdString());
        for (auto* l : box->findChildren<QLabel*>())
            if (!l->text().isEmpty()) seen.push_back(l->text().toStdString());
        if (auto* ok = box->findChild<QPushButton*>()) QTest::keyClick(ok, Qt::Key_Space);
    });
    answer.start(20);
    bltest::Xdotool(display, {"key", "--delay", "80", "alt+v", "a"});
    EXPECT_TRUE(bltest::WaitedFor("the About box", [&] { return !seen.empty(); }, 5000));
    EXPECT_TRUE(bltest::WaitedFor("the box closed by its OK", [&] { return !QApplication::activeModalWidget(); }, 5000));
    dialog.hide();
    return seen;
}

TEST(VoiceloadXvfb, AboutFromTheMenuKeys) {
    if (!plat::FileExists("/usr/bin/Xvfb") || !plat::FileExists("/usr/bin/xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps installs them)";
    bltest::XvfbQtApp xvfb("voiceload_xvfb", 3500);
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    const std::string& display = xvfb.display();
    {
        voice::HardwareLink link;  // not bound: the About box needs no hardware
        voice::TransferEngine engine(link);
        voice::TransferJob job;
        const std::vector<std::string> want{"About voiceload", "Voice Download Tool (voiceload)", "Ver1.07 Build20100817"};
        voiceload::CVoiceloadDlg main(engine, job);
        EXPECT_EQ(AboutByKeys(display, main), want);
        voiceload::CFileProgrammerDlg programmer(engine, job);
        EXPECT_EQ(AboutByKeys(display, programmer), want);
    }
}

} // namespace
