// The engine's dialog as DownloadMTPFile shows it, driven through its widgets: Start programs the
// virtual adapter's chip over iceport's connection and the status line ends with the engine's
// text; after a failure Start runs again; Quit closes it, and the entry answers 1 either way.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "icpapi/icpengine.h"
#include "machine/iceport.h"
#include "platform/module.h"
#include "records/record.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/tempdir.h"

namespace {

namespace ex = icpengine::exports;

// EXPECT rather than ASSERT, because gtest's fatal checks return without a value and cannot stand
// in a function that returns a string.
std::string Rec(uint8_t type, std::string payload) {
    std::string out;
    EXPECT_TRUE(chipdata::AppendRecord(out, type, payload));
    return out;
}

// Hidden windows do not count, so null also covers a dialog that exists but is not shown yet.
QWidget* Dialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "IcpDialog" && w->isVisible()) return w;
    return nullptr;
}

// Waits (the dialog's loop runs meanwhile) until `done` holds; false after ten seconds.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        QTest::qWait(10);
    }
    return false;
}

TEST(IcpDialogWindow, StartProgramsTheChipAndRunsAgainAfterAFailure) {
    bltest::TempDir dir;
    bltest::ScopedEnv adapter("QXVTAP", "QX48R30");
    // Set for the first run only; the loop below removes it so that the second can succeed.
    bltest::ScopedEnv fault("QXVTAP_FAULT", "timeout@program");
    bltest::ScopedEnv home("XDG_DATA_HOME", dir.path().c_str());
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    std::string program;
    // The step of 5 is odd, so the byte values 2, 7, 12 and on repeat only after 256 bytes.
    for (int i = 0; i < 300; ++i) program += char(i * 5 + 2);
    // The explicit lengths matter: built from the bare literal, the string would end at its first
    // zero byte and come out empty.
    const std::string address0(4, '\0'), option = std::string("\x00\x80\x00\x00", 4) + std::string(16, '\0');
    const std::string file = dir.Write("demo.OTP", Rec(0xC0, std::string("\x83\x04\x01\x00\x11\0\0\0\xFF\x3F\x01\0", 12)) +
                                                       Rec(0x65, address0 + program) + Rec(0x65, option));
    plat::LoadOptions where;
    where.ownDir = bltest::BinDir();
    plat::Module iceport, engine;
    ASSERT_TRUE(iceport.Load("iceport.dll", where)) << iceport.errorText();
    ASSERT_TRUE(engine.Load(ex::kModuleName, where)) << engine.errorText();
    auto open = iceport.Symbol<int32_t (*)(uint16_t, uint16_t, void**, int32_t)>("OpenTapbridge");
    auto close = iceport.Symbol<int32_t (*)(int32_t)>("CloseTapbridge");
    auto show = engine.Symbol<ex::DownloadMTPFileFn>("DownloadMTPFile");
    auto setDevice = engine.Symbol<ex::SetDeviceIDFn>("SetDeviceID");
    ASSERT_TRUE(open && close && show && setDevice);
    void* handle = nullptr;
    ASSERT_TRUE(open(hw::kMakerVendorId, hw::kAdapterProductId, &handle, 5000));
    setDevice(hw::kAdapterProductId, hw::kMakerVendorId);

    std::vector<std::string> seen;
    bool drove = false;
    // Queued before the dialog is opened, because show() below does not return until the dialog
    // closes; the timer fires once an event loop runs. Capturing by reference works since the
    // locals outlive that call.
    QTimer::singleShot(0, [&] {
        QWidget* d = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (d = Dialog()) != nullptr; }));
        auto* status = d->findChild<QLabel*>("icpStatus");
        auto* start = d->findChild<QPushButton*>("icpStart");
        auto* quit = d->findChild<QPushButton*>("icpQuit");
        ASSERT_TRUE(status && start && quit);
        EXPECT_EQ(d->windowTitle(), "ICP");
        seen.push_back(status->text().toStdString());
        EXPECT_TRUE(start->isEnabled());
        for (int run = 0; run < 2; ++run) {
            QTest::mouseClick(start, Qt::LeftButton);
            // WaitFor tests before it first waits, so this relies on the click having disabled a
            // button by the time it returns. Otherwise the wait would end at once and the old
            // status text would be recorded.
            EXPECT_TRUE(WaitFor([&] { return start->isEnabled() && quit->isEnabled(); })) << "the run did not end";
            seen.push_back(status->text().toStdString());
            qunsetenv("QXVTAP_FAULT");
        }
        // After the good run the bar is full; every check box says what it does.
        auto* bar = d->findChild<QProgressBar*>("icpProgress");
        ASSERT_TRUE(bar);
        // Without this an untouched bar with both value and maximum at 0 would pass the next
        // check.
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), bar->maximum());
        for (QCheckBox* box : d->findChildren<QCheckBox*>()) EXPECT_FALSE(box->text().isEmpty()) << box->objectName().toStdString();
        QTest::mouseClick(quit, Qt::LeftButton);
        // Reached only if no ASSERT above left the lambda early; such an exit leaves the lambda,
        // not the test, which is why the flag is checked after show().
        drove = true;
    });
    EXPECT_EQ(show(file.c_str(), handle, 1252, 0, 1, 0xBF, 0), 1);
    EXPECT_TRUE(drove);
    // Three texts in order: before any click, after the run with the fault, and after the run
    // without it.
    EXPECT_EQ(seen, (std::vector<std::string>{"Press \"Start\" key to program", "Command Timeout",
                                              "Download OK and IC is locked!"}));
    close(1000);
}

} // namespace
