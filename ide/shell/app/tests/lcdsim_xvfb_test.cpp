// The LCD simulator beside a debug session, on a real X server (Xvfb): the LCD sample built and
// debugged on the simulator, Tools > LCD Simulator starts panelsim once, its Start simulate
// button floats the panel, Go makes the program light its digits there, a new build ends the run
// (message 1634), and screenshots of the panel are kept among the tests' artifacts.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#include "shelltest/debugwindow.h"
#include "panelsim/gui/mainframe.h"  // to measure where its tool bar puts Start simulate
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/window.h"
#include "shellapp/commands.h"
#include "shellapp/splash.h"
#include "panelsim/src/state.h"
#include "testing/env.h"
#include "testing/toolrun.h"
#include "testing/xvfb.h"

namespace {

constexpr uint32_t kLcdSimulator = 32825, kGo = 32799, kStop = 32804, kStartSimulate = 32782;
constexpr int kPanelLeft = 900, kPanelTop = 80;
// Long enough for a program to start and draw on a machine busy with builds and other tests.
constexpr int kWaitMs = 60000;

// The panelsim programs this process started that still run (not yet reaped ones excluded).
int RunningPanelsims() {
    int count = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        std::ifstream stat(e.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: the name may hold blanks, so the fields after it are read from its ')'.
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > line.size()) continue;
        const std::string comm = line.substr(open + 1, close - open - 1);
        const char state = line[close + 2];
        const long ppid = std::strtol(line.c_str() + close + 4, nullptr, 10);
        if (comm == "panelsim" && ppid == getpid() && state != 'Z' && state != 'X') ++count;
    }
    return count;
}

std::string Sample(const std::string& name) {
    return plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/examples/QX48R30/" + name).value_or("");
}

// A plain client of the X server: finds panelsim's window by its title and clicks in it as the
// mouse would.
class XClient {
public:
    explicit XClient(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(c_) == 0) root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~XClient() { xcb_disconnect(c_); }
    xcb_window_t FindTitled(const std::string& ending) {
        xcb_window_t found = 0;
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
        if (!tree) return 0;
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            auto* name = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, kids[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
            if (!name) continue;
            const std::string title(static_cast<const char*>(xcb_get_property_value(name)),
                                    static_cast<size_t>(xcb_get_property_value_length(name)));
            if (title.size() >= ending.size() && title.compare(title.size() - ending.size(), ending.size(), ending) == 0)
                found = kids[i];
            free(name);
        }
        free(tree);
        return found;
    }
    // The window's rectangle on the screen.
    QRect Geometry(xcb_window_t w) {
        QRect r;
        auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
        if (!g) return r;
        auto* t = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr);
        if (t) r = QRect(t->dst_x, t->dst_y, g->width, g->height);
        free(t);
        free(g);
        return r;
    }
    void Click(xcb_window_t w, int x, int y) {
        for (bool press : {true, false}) {
            xcb_button_press_event_t e{};
            e.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
            e.detail = 1;
            e.root = root_;
            e.event = w;
            e.event_x = static_cast<int16_t>(x);
            e.event_y = static_cast<int16_t>(y);
            e.state = press ? 0 : XCB_BUTTON_MASK_1;
            e.same_screen = 1;
            xcb_send_event(c_, 0, w, 0, reinterpret_cast<const char*>(&e));
        }
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
};

class LcdSimulatorXvfbTest : public shelltest::DebugWindowTest {
protected:
    void SetUp() override {
        if (!plat::FileExists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/deps installs it)";
        for (const char* tool : {"panelsim", "mnemox", "binder", "simulator.so"})
            if (!plat::FileExists(bltest::BinDir() + "/" + tool)) GTEST_SKIP() << "needs " << tool;
        display_ = bltest::StartXvfb(server_, 100 + static_cast<int>(getpid() % 400) * 2 + 1, 2, "1280x800x24");
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        OpenWindow({});
        if (IsSkipped()) return;
        shellapp::CSplashWnd::HideSplashScreen();
        ASSERT_TRUE(frame_->RegisterChannel("Oakmere"));
    }
    void TearDown() override {
        if (plat::Hwnd sim = plat::FindChannelWindow("panelsim", "")) {
            plat::PostChannelMessage(sim, plat::WM_CLOSE, 0, 0);
            EXPECT_TRUE(QTest::qWaitFor([] { return plat::FindChannelWindow("panelsim", "") == 0; }, kWaitMs));
        }
        DebugWindowTest::TearDown();
        app_.reset();
        if (server_) server_->Kill();
    }
    // Where panelsim's tool bar shows Start simulate in a window of its size: its own frame laid out
    // here, on the same server, with the same style and fonts.
    QPoint StartButtonAt(QSize size) {
        panelsim::Shared().m_szAppDataPath = dir_ / "measure";
        panelsim::CMainFrame measure;
        measure.resize(size);
        measure.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&measure));
        auto* bar = measure.findChild<QToolBar*>("toolbar");
        QWidget* button = bar ? bar->widgetForAction(measure.action(kStartSimulate)) : nullptr;
        return button ? button->mapTo(&measure, button->rect().center()) : QPoint();
    }
    // The dark pixels of the floating panel on the screen.
    int DarkPixelsOfPanel(const QRect& panel, const QString& shotName) {
        QPixmap shot = QApplication::primaryScreen()->grabWindow(0);
        if (!shotName.isEmpty()) {
            const std::string folder = std::string(BL_TEST_DIR) + "/artifacts";
            plat::MakeDirectories(folder);
            EXPECT_TRUE(shot.save(QString::fromStdString(folder) + "/" + shotName));
        }
        const QImage img = shot.toImage();
        int dark = 0;
        for (int y = panel.top(); y <= panel.bottom(); ++y)
            for (int x = panel.left(); x <= panel.right(); ++x)
                if (img.valid(x, y) && qGray(img.pixel(x, y)) < 40) ++dark;
        return dark;
    }
    // Chooses `id` once it is enabled, as a user waits for a command that a busy target grays.
    bool ChooseWhenEnabled(uint32_t id) {
        return QTest::qWaitFor([&] { return Choose(id); }, kWaitMs);
    }
    // Waits until `window` is where `at` and as large as `size` say (when given) and its pixels hold
    // still over two looks a moment apart: drawn, laid out and no longer moving.
    bool WaitDrawn(XClient& x, xcb_window_t window, std::optional<QPoint> at, std::optional<QSize> size = std::nullopt) {
        QImage last;
        return QTest::qWaitFor(
            [&] {
                const QRect r = x.Geometry(window);
                if (r.isEmpty() || (at && r.topLeft() != *at) || (size && r.size() != *size)) return false;
                const QImage now = QApplication::primaryScreen()->grabWindow(0).toImage().copy(r);
                const bool still = !last.isNull() && now == last;
                last = now;
                if (!still) QTest::qWait(100);
                return still;
            },
            kWaitMs);
    }

    std::unique_ptr<plat::Process> server_;
    std::string display_;
    int argc_ = 1;
    char name_[16] = "lcdsim_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

TEST_F(LcdSimulatorXvfbTest, TheSamplesDigitsLightInPanelsimWhileTheProgramRuns) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    // The LCD example as it ships: the project, its program and its panel (the project's name in
    // lower case with .lcd) with the bar patterns.
    for (const char* f : {"digits.pjtx", "digits.opt", "digits.asm", "digits.lcd", "hbar.bmp", "vbar.bmp"})
        dir_.Write(std::string("lcd/") + f, Sample(std::string("lcd/") + f));
    // panelsim's window and its floating panel where the screenshot looks for them.
    const std::string ini = ide_.Stores().appDataFolder + "/panelsim.ini";
    for (auto [key, value] : {std::pair{"flags", "0"}, {"showCmd", "1"}, {"NormalLeft", "20"}, {"NormalTop", "20"},
                              {"NormalRight", "820"}, {"NormalBottom", "620"}})
        plat::ini::WriteString(ini, "Window", key, value);
    plat::ini::WriteString(ini, "Panel", "left", std::to_string(kPanelLeft).c_str());
    plat::ini::WriteString(ini, "Panel", "top", std::to_string(kPanelTop).c_str());
    const QPoint start = StartButtonAt(QSize(800, 600));
    ASSERT_FALSE(start.isNull());

    ASSERT_EQ(frame_->OpenProject(dir_ / "lcd/digits.pjtx"), 1u) << ::testing::PrintToString(messages_.texts());
    ASSERT_TRUE(ChooseWhenEnabled(shellapp::cmd::kBuild));
    ASSERT_TRUE(session_->Run().m_bDebugReady) << ::testing::PrintToString(messages_.texts());

    // Tools > LCD Simulator, twice: one panelsim. The second start finds the first and ends.
    ASSERT_TRUE(ChooseWhenEnabled(kLcdSimulator));
    ASSERT_TRUE(QTest::qWaitFor([] { return plat::FindChannelWindow("panelsim", "") != 0; }, kWaitMs));
    const plat::Hwnd sim = plat::FindChannelWindow("panelsim", "");
    ASSERT_EQ(RunningPanelsims(), 1);
    ASSERT_TRUE(ChooseWhenEnabled(kLcdSimulator));
    EXPECT_TRUE(QTest::qWaitFor([] { return RunningPanelsims() == 1; }, kWaitMs)) << RunningPanelsims() << " run";
    EXPECT_EQ(plat::FindChannelWindow("panelsim", ""), sim);
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());

    XClient x(display_);
    xcb_window_t window = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window = x.FindTitled("digits.lcd - panelsim")) != 0; }, kWaitMs));
    ASSERT_TRUE(WaitDrawn(x, window, std::nullopt, QSize(800, 600))) << "panelsim's window is not drawn at its size";
    // panelsim shows the sample's panel docked above its grid.
    DarkPixelsOfPanel(x.Geometry(window), "panelsim-docked-xvfb.png");
    x.Click(window, start.x(), start.y());
    ASSERT_TRUE(QTest::qWaitFor([] { return plat::FindChannelWindow("AfxWnd42s", "Varnel LCD Simulator") != 0; }, kWaitMs));
    xcb_window_t floating = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (floating = x.FindTitled("Running Simulation...")) != 0; }, kWaitMs));
    EXPECT_TRUE(WaitDrawn(x, floating, QPoint(kPanelLeft, kPanelTop)))
        << "the floating panel is at " << x.Geometry(floating).x() << "," << x.Geometry(floating).y();
    const QRect panel = x.Geometry(floating);
    EXPECT_EQ(panel.topLeft(), QPoint(kPanelLeft, kPanelTop));
    // The panel floats as it was docked, all on; its first refresh shows the LCD memory, all off
    // before the program runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return DarkPixelsOfPanel(panel, {}) == 0; }, kWaitMs));
    EXPECT_EQ(DarkPixelsOfPanel(panel, "panelsim-before-go-xvfb.png"), 0) << "the LCD is off before the program runs";

    ASSERT_TRUE(ChooseWhenEnabled(kGo));
    EXPECT_TRUE(QTest::qWaitFor([&] { return DarkPixelsOfPanel(panel, {}) > 100; }, kWaitMs));
    EXPECT_GT(DarkPixelsOfPanel(panel, "panelsim-digits-xvfb.png"), 100);

    // Building again stops the refresh (message 1634): the floating panel goes. Build is grayed while
    // the program runs, so the program is stopped first; that leaves the panel up.
    ASSERT_TRUE(ChooseWhenEnabled(kStop));
    EXPECT_NE(plat::FindChannelWindow("AfxWnd42s", "Varnel LCD Simulator"), 0u);
    ASSERT_TRUE(ChooseWhenEnabled(shellapp::cmd::kBuild));
    EXPECT_TRUE(QTest::qWaitFor([] { return plat::FindChannelWindow("AfxWnd42s", "Varnel LCD Simulator") == 0; }, kWaitMs));
    EXPECT_EQ(plat::FindChannelWindow("panelsim", ""), sim);
    // Closing it tells the IDE, which answers at once.
    plat::PostChannelMessage(sim, plat::WM_CLOSE, 0, 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return plat::FindChannelWindow("panelsim", "") == 0; }, kWaitMs));
}

} // namespace
