// targetflash's window on a real X server (Xvfb), driven by the keyboard and the pointer: the
// controls follow the transport, an update over the virtual target's serial line locks them
// until it ends, and without a language file every text is its key. Skipped where Xvfb or
// xdotool is not installed.
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "about.h"
#include "bodylist.h"
#include "bridgefw.h"
#include "dialog.h"
#include "files.h"
#include "image.h"
#include "ispset.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "session.h"
#include "testing/env.h"
#include "testing/records.h"
#include "testing/tempdir.h"
#include "testing/xvfb.h"
#include "testing/qtwait.h"

using namespace targetflash;

namespace {

class DialogXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!plat::FileExists("/usr/bin/Xvfb") || !plat::FileExists("/usr/bin/xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps installs them)";
        display_ = bltest::StartXvfb(server_, 1700 + static_cast<int>(getpid() % 300) * 2, 1, "1024x768x24");
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        SetUpFiles(BL_BIN_DIR, 1033);
        ASSERT_TRUE(LoadIspDescriptions(BL_BIN_DIR));
        ASSERT_TRUE(BindOptdigest(BL_BIN_DIR));
        ASSERT_TRUE(LoadBodyList(BL_BIN_DIR));
        CMachineThread::periodMs = 200;
        Pauses() = {50, 10};
    }
    void TearDown() override {
        FreeIspDescriptions();
        app_.reset();
        if (server_) server_->Kill();
    }
    // The input goes through the X server: its caller waits for what it does.
    void Xdotool(const std::vector<std::string>& args) { bltest::Xdotool(display_, args); }
    void Click(QWidget* w) {
        const QPoint at = w->mapToGlobal(w->rect().center());
        // A move with --sync waits for the pointer to move: where it already stands there is none.
        Xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "sleep", "0.2", "click", "1"});
    }
    void Shoot(QWidget* w, const std::string& name) {
        const std::string folder = std::string(BL_TEST_DIR) + "/artifacts";
        plat::MakeDirectories(folder);
        EXPECT_TRUE(w->screen()->grabWindow(0).save(QString::fromStdString(folder + "/" + name)));
    }

    bltest::TempDir dir_;
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", (dir_ / "config").c_str()};
    bltest::ScopedEnv target_{"QXVIAP", "QX48R30"};
    bltest::ScopedEnv fault_{"QXVIAP_FAULT", nullptr};
    std::unique_ptr<plat::Process> server_;
    std::string display_;
    int argc_ = 1;
    char name_[16] = "dialog_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

TEST_F(DialogXvfb, ControlsFollowTheTransportAndWaitForTheUpdate) {
    plat::MessageRecorder messages;
    CTargetflashDlg d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ASSERT_EQ(d.mode->count(), 3);
    EXPECT_EQ(d.mode->currentText(), "UART");
    EXPECT_TRUE(d.port->isVisible() && d.baud->isVisible());
    EXPECT_FALSE(d.iicAddress->isVisible());
    EXPECT_EQ(d.baud->currentText(), "9600");
    EXPECT_FALSE(d.update->isEnabled()) << "no file yet";

    // The keys walk the transport list: SPI hides the serial controls, I2C shows its address.
    d.activateWindow();
    d.mode->setFocus();
    Xdotool({"key", "Down"});
    BL_ASSERT_WAIT_EQ(d.mode->currentText(), QString("SPI"), 5000);
    EXPECT_FALSE(d.port->isVisible() || d.baud->isVisible() || d.iicAddress->isVisible());
    Xdotool({"key", "Down"});
    BL_ASSERT_WAIT_EQ(d.mode->currentText(), QString("IIC"), 5000);
    EXPECT_TRUE(d.iicAddress->isVisible() && d.iicLabel->isVisible());
    EXPECT_FALSE(d.port->isVisible());
    EXPECT_EQ(d.iicAddress->text().size(), 4);
    // An address typed, then a click on the window's own background: the address is applied.
    d.iicAddress->setFocus();
    Xdotool({"key", "Home"});
    Xdotool({"type", "--delay", "30", "00A6"});
    BL_ASSERT_WAIT_EQ(d.iicAddress->text(), QString("00A6"), 5000);
    QPoint bare(-1, -1);
    for (int y = d.height() / 4; y < d.height() * 3 / 4 && bare.x() < 0; y += 4)
        for (int x = 4; x < d.width() - 4 && bare.x() < 0; x += 4)
            if (!d.childAt(x, y)) bare = QPoint(x, y);
    ASSERT_GE(bare.x(), 0) << "no bare spot on the window";
    const QPoint spot = d.mapToGlobal(bare);
    Xdotool({"mousemove", std::to_string(spot.x()), std::to_string(spot.y()), "sleep", "0.2", "click", "1"});
    BL_ASSERT_WAIT_EQ(IicTransport().iicAddress, uint16_t(0xA6), 5000);
    EXPECT_FALSE(d.iicAddress->hasFocus());
    d.mode->setFocus();
    Xdotool({"key", "Up", "Up"});
    BL_ASSERT_WAIT_EQ(d.mode->currentText(), QString("UART"), 5000);
    ASSERT_TRUE(d.port->isVisible());
    ASSERT_GT(d.port->count(), 0) << "the virtual target's line is a port";

    // A program past the boot code: once the target answers, Update goes.
    std::string program(0x800 + 0x200, '\0');
    for (size_t i = 0; i < program.size(); ++i) program[i] = char(i * 3);
    bltest::Rec head = bltest::Rec(0xC0).W(0x0483).W(1).D(0x8010).W(0xFFFF).W(0x0483).D(0x8011).W(0x3FFF).W(1);
    const std::string file = dir_.Write("r.mtp", bltest::Records({head, bltest::Rec(0x65).D(0).Raw(program)}));
    // The file dropped on the window.
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &drop);
    delete mime;
    for (int i = 0; i < 60 && d.checksum->text().isEmpty(); ++i) QTest::qWait(50);
    EXPECT_EQ(d.checksum->text().size(), 4) << "the dropped file is loaded";
    for (int i = 0; i < 100 && !d.update->isEnabled(); ++i) QTest::qWait(50);
    ASSERT_TRUE(d.update->isEnabled()) << "the target answers";
    d.address->setFocus();
    Xdotool({"key", "Home"});
    Xdotool({"type", "--delay", "30", "0400"});
    BL_ASSERT_WAIT_EQ(d.address->text(), QString("0400"), 5000);

    bool ended = false;
    std::string said;
    d.onEnded = [&](bool failed, const std::string& text) {
        ended = true;
        said = failed ? "failed: " + text : text;
    };
    Click(d.update);
    BL_ASSERT_WAIT(d.Updating(), 5000);
    for (QWidget* w : std::initializer_list<QWidget*>{d.open, d.update, d.port, d.power})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString() << " is locked during the update";
    d.close();
    EXPECT_TRUE(d.isVisible()) << "no closing while it runs";
    QTest::qWait(300);
    Shoot(&d, "targetflash-updating-xvfb.png");
    for (int i = 0; i < 400 && !ended; ++i) QTest::qWait(50);
    ASSERT_TRUE(ended);
    EXPECT_EQ(said, "The target's application was updated.");
    EXPECT_FALSE(d.Updating());
    EXPECT_TRUE(d.open->isEnabled() && d.update->isEnabled() && d.port->isEnabled());
    EXPECT_EQ(d.status->text(), "Ready");
    ASSERT_FALSE(messages.texts().empty());
    EXPECT_EQ(messages.texts().back(), "The target's application was updated.");
    EXPECT_EQ(messages.messages().back().flags & plat::MB_ICONMASK, plat::MB_ICONINFORMATION)
        << "a success is told without an error's icon";

    // An empty start address starts nothing.
    d.address->clear();
    Click(d.update);
    BL_ASSERT_WAIT_EQ(messages.texts().back(), std::string("Enter the address first."), 5000);
    EXPECT_FALSE(d.Updating());

    // SPI's description does not name the file's chip: the update ends saying so, not in an empty box.
    d.address->setFocus();
    Xdotool({"key", "Home"});
    Xdotool({"type", "--delay", "30", "0400"});
    BL_ASSERT_WAIT_EQ(d.address->text(), QString("0400"), 5000);
    ASSERT_TRUE(BindBridgeLibrary(BL_BIN_DIR));
    d.mode->setFocus();
    Xdotool({"key", "Down"});
    BL_ASSERT_WAIT_EQ(d.mode->currentText(), QString("SPI"), 5000);
    for (int i = 0; i < 100 && !d.update->isEnabled(); ++i) QTest::qWait(50);
    ASSERT_TRUE(d.update->isEnabled()) << "the target answers behind the bridge";
    ended = false;
    Click(d.update);
    for (int i = 0; i < 200 && !ended; ++i) QTest::qWait(50);
    ASSERT_TRUE(ended);
    EXPECT_EQ(messages.texts().back(), "The chip \"QX48R30\" is not described for this transport.");
    EXPECT_EQ(messages.messages().back().flags & plat::MB_ICONMASK, plat::MB_ICONERROR);
}

TEST_F(DialogXvfb, WithoutALanguageFileEveryTextIsItsKey) {
    bltest::TempDir bare;
    SetUpFiles(bare.path(), 1033);
    CTargetflashDlg d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.windowTitle(), "IDS_IDENTIFY_APPNAME");
    EXPECT_EQ(d.open->text(), "IDC_BTN_OPEN");
    EXPECT_EQ(d.update->text(), "IDC_BTN_UPDATE");
    EXPECT_EQ(d.portLabel->text(), "IDC_STATIC_PORT");
    EXPECT_EQ(d.baudLabel->text(), "IDC_STATIC_BAUDRATE");
    EXPECT_EQ(d.power->itemText(2), "IDC_MODE_POWER2");
    EXPECT_EQ(d.status->text(), "IDS_PROMPT_READY");
    Shoot(&d, "targetflash-keys-xvfb.png");
}

// The about box opens from the window's menu; a serial device plugged while the window is open (a
// pseudo-terminal appearing in the folder the port list watches) joins the list, and leaves it
// when unplugged, without a restart.
TEST_F(DialogXvfb, AboutOpensAndPluggedPortsJoinTheList) {
    bltest::TempDir ports;
    CTargetflashDlg d(nullptr, ports.path());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ASSERT_EQ(d.mode->currentText(), "UART");
    const int before = d.port->count();
    const QString kept = d.port->currentText();

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string plugged = ports.path() + "/ttyUSB7";
    ASSERT_EQ(symlink(ptsname(master), plugged.c_str()), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.port->findText(QString::fromStdString(plugged)) >= 0; }, 5000));
    EXPECT_EQ(d.port->count(), before + 1);
    EXPECT_EQ(d.port->currentText(), kept) << "the port in use stays chosen";
    Shoot(&d, "targetflash-plugged-xvfb.png");
    ASSERT_EQ(unlink(plugged.c_str()), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.port->findText(QString::fromStdString(plugged)) < 0; }, 5000));
    ::close(master);

    // Tool, then its last item: the about box.
    QMenuBar* bar = d.findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QMenu* tool = d.findChild<QMenu*>("ToolMenu");
    ASSERT_NE(tool, nullptr);
    const QPoint at = bar->mapToGlobal(bar->actionGeometry(tool->menuAction()).center());
    Xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "sleep", "0.2", "click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool->isVisible(); }, 3000));
    // The box runs modally inside the click: it is looked at and closed from its own event loop.
    std::string title, version;
    int tries = 0;
    std::function<void()> look = [&] {
        CAboutDlg* box = d.findChild<CAboutDlg*>();
        if (!box || !box->isVisible()) {
            if (++tries < 100) QTimer::singleShot(50, look);
            return;
        }
        if (!QTest::qWaitForWindowExposed(box)) ADD_FAILURE() << "the about box is not drawn";
        title = box->windowTitle().toStdString();
        if (QLabel* v = box->findChild<QLabel*>("Version")) version = v->text().toStdString();
        Shoot(box, "targetflash-about-xvfb.png");
        box->activateWindow();
        Xdotool({"key", "Return"});
    };
    QTimer::singleShot(50, look);
    const QPoint item = tool->mapToGlobal(tool->actionGeometry(d.about).center());
    Xdotool({"mousemove", std::to_string(item.x()), std::to_string(item.y()), "sleep", "0.2", "click", "1"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !version.empty() && !d.findChild<CAboutDlg*>(); }, 5000));
    EXPECT_EQ(title, d.windowTitle().toStdString());
    EXPECT_EQ(version, "QX8_IAP, Version 1.3.3");
}

// Tools > Update Firmware: the bridge tool's folder from the settings, its adapter manager, the
// newest bridge image written into the virtual adapter, the status shown as its key's text.
TEST_F(DialogXvfb, TheBridgeFirmwareIsWrittenThroughTheToolsManager) {
    plat::MessageRecorder messages;
    bltest::TempDir program;
    program.Write("targetflash.lang", "[En]\nIDS_FWMSG_SUCCESS=Bridge updated.\nIDS_ERR_INSTALL_BRIDGE=No tool.\n");
    SetUpFiles(program.path(), 1033);
    {
        UpdateFWDlg none;
        EXPECT_FALSE(none.Ready());
        ASSERT_FALSE(messages.texts().empty());
        EXPECT_EQ(messages.texts().back(), "No tool.");
    }
    // The tool's folder: its manager with iceport and the adapter table, and two images.
    bltest::TempDir tool;
    const std::string bin = BL_BIN_DIR, update = tool / "bin/UpdateFW";
    plat::MakeDirectories(update + "/FW");
    for (const char* f : {"probeflash.so", "iceport.so", "QXCommon.so", "evboot.so", "Tapbridge.ini"})
        ASSERT_EQ(symlink((bin + "/" + f).c_str(), (update + "/" + f).c_str()), 0) << f;
    tool.Write("bin/UpdateFW/FW/QX_USB_Bridge_00FF.hex", ":00000001FF\n");
    tool.Write("bin/UpdateFW/FW/QX_USB_Bridge_0101.hex", ":04120000C0DEF00D4F\n:00000001FF\n");
    program.Write("targetflashConfin.ini", "[USBBridgeTool]\nDir=" + tool.path() + "\n");
    bltest::ScopedEnv adapter("QXVTAP", "0F1E:800C");
    UpdateFWDlg d;
    ASSERT_TRUE(d.Ready()) << ::testing::PrintToString(messages.texts());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    Click(d.start);
    for (int i = 0; i < 200 && d.text->text() != "Bridge updated."; ++i) QTest::qWait(50);
    EXPECT_EQ(d.text->text(), "Bridge updated.") << "0101 was written: 00FF, an empty image, would fail";
    EXPECT_EQ(d.progress->value(), d.progress->maximum());
}

} // namespace
