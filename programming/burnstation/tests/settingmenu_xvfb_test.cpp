// Setting > LCM > Default of the programmer window on a real X server (Xvfb), reached with the
// menu's key and real clicks: the default display is set, marked, and downloaded to the writer at
// once. Skipped where Xvfb or xdotool is not installed.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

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

class SettingMenuXvfb : public bstest::ProgrammerXvfb {};

TEST_F(SettingMenuXvfb, LcmDefaultIsChosenFromTheMenuAndDownloaded) {
    // The real device image builder: the download builds the writer's image.
    ASSERT_NO_FATAL_FAILURE(Open(3500, "8007", "", 1));
    CWriterMainDlg& dlg = *dlg_;
    WriterMainWindow& window = *window_;
    plat::MessageRecorder& box = *box_;
    BL_ASSERT_WAIT(dlg.writerInitialised == 1, 20000);
    BL_ASSERT_WAIT(window.Action(kCmdSelectIc)->isEnabled(), 5000);
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    BL_ASSERT_WAIT(dlg.busy == 0, 20000);
    const std::string file = dir / "a file/p.mtp";
    ASSERT_TRUE(plat::MakeDirectories(dir / "a file"));
    ASSERT_TRUE(dlg.SaveFile(file, false));
    ASSERT_TRUE(dlg.LoadProgrammingFile(file));
    BL_ASSERT_WAIT(window.Action(kCmdDownload)->isEnabled() && dlg.busy == 0, 20000);
    // The simple display, as its dialog leaves it.
    dlg.displayFlags = 0x1E;
    dlg.UpdateMenuState();
    window.Sync();
    QAction* lcmDefault = window.Action(kCmdLcmDefault);
    ASSERT_NE(lcmDefault, nullptr);
    EXPECT_FALSE(lcmDefault->isChecked());
    dlg.processDownloaded = 0;
    ASSERT_NO_FATAL_FAILURE(Activate());

    // Setting opened from its key; LCM, then Default clicked where they stand.
    QMenu* lcm = nullptr;
    bool overLcm = false, clicked = false;
    auto click = [&](QMenu* in, QAction* action) {
        const QRect r = in->actionGeometry(action);
        if (!r.isValid()) return false;
        const QPoint at = in->mapToGlobal(r.center());
        bltest::Xdotool(display, {"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
        return true;
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || clicked) return;
        if (lcm && menu == lcm) {
            for (QAction* a : lcm->actions())
                if (a->text().remove('&') == "Default") clicked = click(lcm, a);
            return;
        }
        if (overLcm) return;
        for (QAction* a : menu->actions())
            if (a->menu() && a->menu()->objectName() == "menu:LCM") {
                lcm = a->menu();
                overLcm = click(menu, a);
            }
    });
    watch.start(50);
    bltest::Xdotool(display, {"key", "--delay", "60", "alt+s"});
    BL_ASSERT_WAIT(clicked && dlg.displayFlags == 0x1F, 15000)
        << "over LCM " << overLcm << ", clicked " << clicked << ", popup " << (QApplication::activePopupWidget() ? QApplication::activePopupWidget()->objectName().toStdString() : "none");
    watch.stop();
    BL_ASSERT_WAIT(dlg.busy == 0 && dlg.processDownloaded, 20000);
    window.Sync();
    EXPECT_TRUE(lcmDefault->isChecked());
    EXPECT_FALSE(window.Action(kCmdLcmSimple)->isChecked());
    size_t warned = 0;
    EXPECT_EQ(bstest::Besides202(box.texts(), &warned), std::vector<std::string>{});
    EXPECT_EQ(warned, 1u) << "the download on the Plus writer";
}

// A digit typed into the hex view marks the image changed; File > 2 (the other recent file) then
// asks to save it: No keeps the window on the changed file, Yes saves it and opens the other one.
TEST_F(SettingMenuXvfb, ARecentFileAsksToSaveTheTypedChangeFirst) {
    ASSERT_NO_FATAL_FAILURE(Open(3600, "8007", "ddfstub", 0));
    CWriterMainDlg& dlg = *dlg_;
    WriterMainWindow& window = *window_;
    plat::MessageRecorder& box = *box_;
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    BL_ASSERT_WAIT(dlg.busy == 0, 20000);
    ASSERT_TRUE(plat::MakeDirectories(dir / "a file"));
    const std::string first = dir / "a file/p.mtp", other = dir / "a file/other one.mtp";
    ASSERT_TRUE(dlg.SaveFile(other, false));
    ASSERT_TRUE(dlg.SaveFile(first, false));
    dlg.app.AddRecentFile(other);
    ASSERT_TRUE(dlg.LoadProgrammingFile(first));
    window.Sync();
    ASSERT_EQ(dlg.app.recentFiles(), (std::vector<std::string>{first, other}));
    const auto saved = plat::ReadFileBytes(first);
    ASSERT_NO_FATAL_FAILURE(Activate());
    controls::CHexEdit* hex = window.hexView();
    const QPoint at = hex->mapToGlobal(QPoint(hex->width() / 2, 8));
    bltest::Xdotool(display, {"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
    BL_ASSERT_WAIT(hex->hasFocus(), 5000);
    bltest::Xdotool(display, {"type", "--delay", "60", "7"});
    BL_ASSERT_WAIT(dlg.modified, 5000);
    box.QueueAnswer(plat::IDNO);
    bltest::Xdotool(display, {"key", "--delay", "120", "alt+f", "2"});
    BL_ASSERT_WAIT(box.count() == 1, 10000);
    EXPECT_EQ(box.messages()[0].text, first + " has been changed. Do you want to save it?");
    EXPECT_EQ(dlg.app.currentFile, first);
    EXPECT_TRUE(dlg.modified);
    box.Clear();
    box.QueueAnswer(plat::IDYES);
    bltest::Xdotool(display, {"key", "--delay", "120", "alt+f", "2"});
    BL_ASSERT_WAIT(dlg.app.currentFile == other, 10000) << testing::PrintToString(box.texts());
    EXPECT_NE(plat::ReadFileBytes(first), saved) << "the typed digit was saved";
    EXPECT_EQ(box.count(), 1u) << testing::PrintToString(box.texts());
}

// A file that keeps its boot loader apart, in the writer, comes back by File > Upload without the
// question to save it: the boot block apart again and the program in its place. File > Save then
// says it saved nothing, and the title keeps its "*".
TEST_F(SettingMenuXvfb, AnUploadHoldingTheBootLoaderIsNotOfferedForSaving) {
    ASSERT_NO_FATAL_FAILURE(Open(3700, "8007", "", 1));
    CWriterMainDlg& dlg = *dlg_;
    WriterMainWindow& window = *window_;
    plat::MessageRecorder& box = *box_;
    BL_ASSERT_WAIT(dlg.writerInitialised == 1, 20000);
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    BL_ASSERT_WAIT(dlg.busy == 0, 20000);
    const uint32_t programBytes = dlg.image.areaSize(Area::Program);
    ASSERT_GE(programBytes, 2048u);
    for (uint32_t i = 0; i + 1024 < programBytes; ++i) dlg.image.area(Area::Program)[i] = uint8_t(i * 5 + 3);
    std::vector<uint8_t> boot(1024);
    for (size_t i = 0; i < boot.size(); ++i) boot[i] = uint8_t(i * 3 + 0x11);
    dlg.fileComments.bootSettings = true;
    dlg.fileComments.bootBytes[0] = 'e';
    dlg.fileComments.bootLoader = boot;
    ASSERT_TRUE(plat::MakeDirectories(dir / "a file"));
    const std::string file = dir / "a file/boot loader.mtp";
    ASSERT_TRUE(dlg.SaveFile(file, false));
    ASSERT_TRUE(dlg.LoadProgrammingFile(file));
    const std::vector<uint8_t> program(dlg.image.area(Area::Program), dlg.image.area(Area::Program) + programBytes);
    dlg.lockUpload = 0;  // the writer lets it be read back
    BL_ASSERT_WAIT(window.Action(kCmdDownload)->isEnabled() && dlg.busy == 0, 20000);
    window.Action(kCmdDownload)->trigger();
    BL_ASSERT_WAIT(dlg.busy == 0 && dlg.processDownloaded, 20000);
    box.Clear();
    ASSERT_NO_FATAL_FAILURE(Activate());

    // File opened from its key, the item clicked where it stands.
    auto choose = [&](const QString& item) {
        bool clicked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || clicked) return;
            for (QAction* a : menu->actions())
                if (a->text().remove('&') == item && a->isEnabled()) {
                    const QPoint at = menu->mapToGlobal(menu->actionGeometry(a).center());
                    bltest::Xdotool(display, {"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
                    clicked = true;
                }
        });
        watch.start(50);
        bltest::Xdotool(display, {"key", "--delay", "60", "alt+f"});
        const bool done = QTest::qWaitFor([&] { return clicked; }, 15000);
        watch.stop();
        return done;
    };
    BL_ASSERT_WAIT(window.Action(kCmdUpload)->isEnabled(), 5000);
    ASSERT_TRUE(choose("Upload"));
    BL_ASSERT_WAIT(dlg.busy == 0 && dlg.app.currentFile.find('*') != std::string::npos, 20000);
    window.Sync();
    EXPECT_EQ(dlg.uploadedImage, 1);
    size_t warned = 0;
    EXPECT_EQ(bstest::Besides202(box.texts(), &warned), std::vector<std::string>{});
    EXPECT_EQ(warned, 1u) << "the upload on the Plus writer";
    box.Clear();
    EXPECT_EQ(dlg.fileComments.bootLoader, boot);
    ASSERT_EQ(dlg.image.areaSize(Area::Program), programBytes);
    EXPECT_TRUE(std::equal(program.begin(), program.end(), dlg.image.area(Area::Program)));
    EXPECT_TRUE(window.windowTitle().contains('*'));

    ASSERT_NO_FATAL_FAILURE(Activate());
    BL_ASSERT_WAIT(window.Action(kCmdSave)->isEnabled(), 5000);
    ASSERT_TRUE(choose("Save"));
    BL_ASSERT_WAIT(box.count() == 1, 10000);
    EXPECT_EQ(box.messages()[0].text, "ERR_0024: Save file failed !");
    EXPECT_EQ(box.messages()[0].caption, "Error");
    window.Sync();
    EXPECT_TRUE(window.windowTitle().contains('*'));
    EXPECT_EQ(dlg.uploadedImage, 1);
}

}  // namespace
