// The key pad example (examples/QX48R30/keypad) in a debug session on the simulator, as a user
// works it: the project built, Tools > Virtual Peripherals, the example's layout opened in the
// manager's File > Open dialog and switched to Running, Debug > Go; then keys pressed with the
// mouse in the manager's view and the digit read off the view's pixels.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "debuggerfeature/adapters.h"
#include "shelltest/debugwindow.h"
#include "shellapp/commands.h"
#include "testing/env.h"

namespace shelltest {

class KeypadSessionTest : public DebugWindowTest {
protected:
    static constexpr uint32_t kPeripherals = 32826, kGo = 32799, kStop = 32804;
    // The manager's commands (its actions are named by their ids).
    static constexpr const char *kManagerOpen = "57601", *kManagerMode = "32774";
    // Where keypad.dav places the key matrix (30 pixels a key) and the digit.
    static constexpr int kKeysX = 20, kKeysY = 20, kDigitX = 180, kDigitY = 52;
    // The program's key number in RAM.
    static constexpr uint32_t kKeyAddress = 0x40;

    void OpenTools() {
        // The manager writes its placement beside itself, in the build's tool folder, when it closes:
        // the user's file there is kept as it was found.
        placement_ = plat::ReadFileBytes(PlacementFile());
        OpenWindow({"simulator.so", "periphhub.so", "keygrid.so", "digitlamp.so", "mnemox", "binder"});
    }
    static std::string PlacementFile() { return bltest::BinDir() + "/periphhub.ini"; }

    static QWidget* Manager() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "VPMCLASS") return w;
        return nullptr;
    }
    static QWidget* ManagerViewport() {
        QWidget* m = Manager();
        QWidget* view = m ? m->findChild<QWidget*>("DAVView") : nullptr;
        return view ? view->findChild<QWidget*>("qt_scrollarea_viewport") : nullptr;
    }
    static QAction* ManagerAction(const char* id) {
        QWidget* m = Manager();
        return m ? m->findChild<QAction*>(id) : nullptr;
    }

    // The example built into a debug session, the manager open on its layout in Running mode and
    // the program going.
    void StartExample() {
        bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str()), cfg("QXCFG", bltest::ChipsDir().c_str());
        // mcubench binds the adapter manager at start and turns its own boxes off; the build's
        // option step asks it for an adapter.
        ASSERT_EQ(shellapp::CProbeflash::The().Load(nullptr), 1) << ::testing::PrintToString(messages_.texts());
        const std::string from = std::string(BL_SOURCE_DIR) + "/examples/QX48R30/keypad";
        for (const char* f : {"demo.pjtx", "demo.asm", "demo.opt", "keypad.dav"}) {
            auto bytes = plat::ReadFileBytes(from + "/" + f);
            ASSERT_TRUE(bytes) << f;
            dir_.Write(std::string("keypad/") + f, *bytes);
        }
        ASSERT_EQ(frame_->OpenProject(dir_ / "keypad/demo.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
        ASSERT_TRUE(Choose(shellapp::cmd::kBuild)) << ::testing::PrintToString(messages_.texts());
        ASSERT_TRUE(session_->Run().m_bDebugReady) << frame_->BuildOutput()->Lines().join("\n").toStdString()
                                                    << ::testing::PrintToString(messages_.texts());

        ASSERT_TRUE(Choose(kPeripherals));
        ASSERT_TRUE(QTest::qWaitFor([] { return Manager() && Manager()->isVisible(); }, 10000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Manager()));
        ASSERT_NE(ManagerAction(kManagerOpen), nullptr);
        bool answered = false;
        const std::string layout = dir_ / "keypad/keypad.dav";
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr) << "File > Open shows a file dialog";
            dlg->selectFile(QString::fromStdString(layout));
            static_cast<QDialog*>(dlg)->accept();
            answered = true;
        });
        ManagerAction(kManagerOpen)->trigger();
        ASSERT_TRUE(answered);
        ASSERT_EQ(Manager()->windowTitle(), "keypad.dav - DAV") << ::testing::PrintToString(messages_.texts());
        ManagerAction(kManagerMode)->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(Choose(kGo)) << ::testing::PrintToString(messages_.texts());
        ASSERT_TRUE(QTest::qWaitFor([&] { return session_->Run().monitor.running; }, 10000));
    }

    // Segments a to g of the digit as the view shows them (bit 0 a ... bit 6 g), yellow lit.
    static int ShownSegments() {
        static constexpr int kCentres[7][2] = {{20, 8}, {30, 18}, {30, 39}, {20, 50}, {10, 39}, {10, 18}, {20, 29}};
        QWidget* viewport = ManagerViewport();
        if (!viewport) return -1;
        const QImage shot = viewport->grab().toImage();
        int lit = 0;
        for (int s = 0; s < 7; ++s)
            if (shot.pixelColor(kDigitX + kCentres[s][0], kDigitY + kCentres[s][1]) == QColor(255, 255, 0)) lit |= 1 << s;
        return lit;
    }
    // The segments of a hexadecimal digit, as a reader of a seven-segment display expects them.
    static int Glyph(int digit) {
        static constexpr int kGlyphs[16] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07,
                                            0x7F, 0x6F, 0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71};
        return kGlyphs[digit];
    }

    // Holds the key in `row`, `column` with the left button (as a user keeps it down until the
    // digit appears), then lets it go. True when the digit showed the key's number meanwhile.
    bool PressKey(int row, int column) {
        QWidget* viewport = ManagerViewport();
        if (!viewport) return false;
        const QPoint at(kKeysX + 30 * column + 15, kKeysY + 30 * row + 15);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        const int want = Glyph(row * 4 + column);
        const bool shown = QTest::qWaitFor([&] { return ShownSegments() == want; }, 10000);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        return shown;
    }

    // Debug > Stop, then the program's key number.
    int StopAndReadKey() {
        if (!Choose(kStop)) return -1;
        debugger::CRunControl& run = session_->Run();
        if (!QTest::qWaitFor([&] { return !run.monitor.running && !run.monitor.runStarted; }, 10000)) return -1;
        return session_->Memory().ReadRamByte(kKeyAddress, true);
    }

    // The manager closed (the layout is unchanged: nothing to save).
    void CloseManager() {
        if (!Manager()) return;
        Manager()->close();
        EXPECT_TRUE(QTest::qWaitFor([] { return Manager() == nullptr; }, 10000)) << "closed, the manager goes";
        if (placement_)
            plat::WriteFileAtomic(PlacementFile(), *placement_);
        else
            std::remove(PlacementFile().c_str());
    }

    std::optional<std::string> placement_;
};

} // namespace shelltest
