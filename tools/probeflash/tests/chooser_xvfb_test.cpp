// The adapter chooser on a real X server (Xvfb), driven by the pointer and the keyboard: it lists
// the virtual adapter, closes at once while another program holds the adapter lock, and shows
// what the adapter does once the lock is free. Skipped where Xvfb or xdotool is not installed.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/fs.h"
#include "platform/module.h"
#include "platform/process.h"
#include "platform/tempfile.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/xvfb.h"
#include "testing/qtwait.h"

namespace {

constexpr int32_t kVendor = 0x0F1E, kProduct = 0x800C;

class ChooserXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!plat::FileExists("/usr/bin/Xvfb") || !plat::FileExists("/usr/bin/xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps installs them)";
        display_ = bltest::StartXvfb(server_, 1400 + static_cast<int>(getpid() % 300) * 2, 1, "1024x768x24");
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        ASSERT_TRUE(m_.Load(std::string(BL_BIN_DIR) + "/probeflash.so")) << m_.errorText();
        m_.Symbol<void (*)(int32_t)>("ShowMsg")(0);
    }
    void TearDown() override {
        if (holder_) holder_->Kill();
        app_.reset();
        if (server_) server_->Kill();
    }

    // Runs the chooser; `drive` runs inside its event loop once it shows. How long the chooser
    // took to return after `drive` ended.
    std::chrono::milliseconds RunBox(const std::function<void(QWidget*)>& drive) {
        std::chrono::steady_clock::time_point driven;
        QTimer::singleShot(0, [&] {
            QWidget* box = nullptr;
            for (int i = 0; i < 100 && !box; ++i) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == "TapbridgeBox" && w->isVisible()) box = w;
                if (!box) QTest::qWait(50);
            }
            if (!box) {
                ADD_FAILURE() << "the chooser did not show";
                return;
            }
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
            drive(box);
            driven = std::chrono::steady_clock::now();
        });
        m_.Symbol<void (*)()>("TapbridgeBox")();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - driven);
    }

    void Xdotool(const std::vector<std::string>& args) {
        bltest::Xdotool(display_, args);
    }
    void Click(QWidget* w) {
        const QPoint at = w->mapToGlobal(w->rect().center());
        // A move with --sync waits for the pointer to move: where it already stands there is none.
        Xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "sleep", "0.2", "click", "1"});
    }
    // Waits, with the events served, until the status line reads `text`.
    static bool StatusReads(QWidget* box, const QString& text, int ms) {
        auto* status = box->findChild<QLabel*>("Status");
        for (int waited = 0; status && waited < ms; waited += 50) {
            if (status->text() == text) return true;
            QTest::qWait(50);
        }
        return status && status->text() == text;
    }

    bltest::TempDir dir_;
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", (dir_ / "config").c_str()};
    bltest::ScopedEnv adapter_{"QXVTAP", "0F1E:800C"};
    bltest::ScopedEnv fault_{"QXVTAP_FAULT", nullptr};
    std::unique_ptr<plat::Process> server_, holder_;
    std::string display_;
    int argc_ = 1;
    char name_[16] = "chooser_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
    plat::Module m_;
};

TEST_F(ChooserXvfb, ClosesWhileTheLockIsHeldAndShowsTheAdapterOnceItIsFree) {
    // Another program holds the adapter lock (iceport's named mutex is a lock file).
    holder_ = std::make_unique<plat::Process>();
    const std::string lock = plat::RuntimeDirectory() + "/Mutex_For_ShareMemory.lock";
    ASSERT_TRUE(holder_->Start({"/usr/bin/flock", lock, "/bin/sh", "-c", "echo held; exec sleep 60"}));
    ASSERT_NE(holder_->ReadSome(64, 5000).data.find("held"), std::string::npos);

    const auto closing = RunBox([&](QWidget* box) {
        auto* list = box->findChild<QListWidget*>("Products");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text(), "Tapbridge8");
        EXPECT_EQ(list->currentRow(), 0) << "the selected adapter is marked";
        // Two ticks: the probe waits for the lock, the status line stays as it was.
        EXPECT_FALSE(StatusReads(box, "No connection", 2500));
        EXPECT_EQ(box->findChild<QLabel*>("Status")->text(), "");
        Click(box->findChild<QPushButton*>("Close"));
    });
    EXPECT_LT(closing.count(), 1500) << "the chooser waited for the probe";
    holder_->Kill();
    holder_.reset();

    // With the lock free: an adapter that waits in its bootloader, then one that is unplugged.
    auto update2 = m_.Symbol<int32_t (*)(int32_t, int32_t, const char*, uint32_t)>("UpdateFW2");
    ASSERT_EQ(update2(kProduct, kVendor, (dir_ / "missing.hex").c_str(), 0), 2) << "left in its bootloader";
    RunBox([&](QWidget* box) {
        EXPECT_TRUE(StatusReads(box, "Bootloader", 3000));
        const std::string folder = std::string(BL_TEST_DIR) + "/artifacts";
        plat::MakeDirectories(folder);
        EXPECT_TRUE(box->screen()->grabWindow(0).save(QString::fromStdString(folder + "/probeflash-chooser-xvfb.png")));
        setenv("QXVTAP_FAULT", "disconnect", 1);
        EXPECT_TRUE(StatusReads(box, "No connection", 3000));
        box->activateWindow();
        EXPECT_TRUE(bltest::WaitedFor("the box active", [&] { return box->isActiveWindow(); }, 5000));
        Xdotool({"key", "Escape"});
    });
}

} // namespace
