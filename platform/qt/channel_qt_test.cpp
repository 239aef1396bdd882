/*
 * Sends three messages from a plain thread to a window made on the Qt thread, and checks that the
 * handler runs on the Qt thread while its answers get back to the sender.
 */
#include "channel_qt.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/window.h"
#include "testing/tempdir.h"

using namespace plat;

TEST(ChannelQt, HandlersRunOnTheQtThread) {
    bltest::TempDir dir;
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    int argc = 1;
    char name[] = "channel_qt_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ChannelQtBridge bridge;
    Qt::HANDLE uiThread = QThread::currentThreadId();
    std::atomic<int> onUi{0}, total{0};
    Hwnd h = CreateChannelWindow("BlQt", "", [&](Hwnd, const WindowMessage& m) -> uint32_t {
        ++total;
        if (QThread::currentThreadId() == uiThread) ++onUi;
        // Quitting is left to the event loop, so the handler still returns its third answer first.
        if (total == 3) QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return m.dwData() + 1;
    });
    ASSERT_NE(h, 0u);
    std::atomic<uint32_t> sum{0};
    std::thread sender([&] {
        // Sent from a second thread because the first is busy in app.exec(). The values 0, 1 and 2
        // are answered with 1, 2 and 3, together 6.
        for (uint32_t i = 0; i < 3; ++i) sum += SendCopyData(h, 0, i, "line\n");
    });
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);  // never hang the test run
    app.exec();
    sender.join();
    EXPECT_EQ(total.load(), 3);
    EXPECT_EQ(onUi.load(), 3);
    EXPECT_EQ(sum.load(), 1u + 2u + 3u);
    DestroyChannelWindow(h);
}
