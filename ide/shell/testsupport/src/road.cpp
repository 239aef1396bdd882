#include "shelltest/road.h"

#include <QApplication>
#include <QClipboard>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <csignal>
#include <unistd.h>

#include "platform/fs.h"
#include "testing/xvfb.h"

namespace road {

namespace {

long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string Tail(const std::string& s, size_t n) { return s.size() <= n ? s : "..." + s.substr(s.size() - n); }

// The top-level windows of the X server as a plain client sees them.
class XClient {
public:
    explicit XClient(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(c_) == 0) {
            root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
            utf8_ = Atom("UTF8_STRING");
            wmState_ = Atom("WM_STATE");
            stacking_ = Atom("_NET_CLIENT_LIST_STACKING");
            netName_ = Atom("_NET_WM_NAME");
            windowType_ = Atom("_NET_WM_WINDOW_TYPE");
            splash_ = Atom("_NET_WM_WINDOW_TYPE_SPLASH");
        }
    }
    ~XClient() { xcb_disconnect(c_); }
    // The viewable windows the window manager never sees: the programs' drop-down lists, menus
    // and tips (override-redirect), with their place on the screen.
    std::vector<Window> Popups() {
        std::vector<Window> out;
        for (xcb_window_t id : ViewableTopLevels(true)) {
            Window w;
            w.id = id;
            if (auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w.id), nullptr)) {
                w.rect = QRect(g->x, g->y, g->width, g->height);
                free(g);
            }
            out.push_back(w);
        }
        return out;
    }

    std::vector<Window> Viewable() {
        std::vector<Window> out;
        for (xcb_window_t top : ViewableTopLevels(false)) {
            // A window manager puts each window into a frame of its own: the program's window is
            // the frame's child that carries the window state.
            xcb_window_t id = top;
            if (!HasProperty(id, wmState_))
                if (xcb_window_t client = ClientOf(id)) id = client;
            // The splash screen is no window of the user's: it goes by itself.
            if (IsSplash(id)) continue;
            Window w;
            w.id = id;
            w.title = Text(id, netName_, utf8_);
            if (w.title.empty()) w.title = Text(id, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
            auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, id), nullptr);
            auto* at = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, id, root_, 0, 0), nullptr);
            if (g) w.rect = QRect(at ? at->dst_x : g->x, at ? at->dst_y : g->y, g->width, g->height);
            free(g);
            free(at);
            // Without a window manager the splash goes untyped: it is the window of the product's
            // bare name and the brand's bitmap size.
            if (w.title == "Benchline" && w.rect.size() == QSize(420, 240)) continue;
            out.push_back(w);
        }
        return out;
    }

    // The root's children on screen, either the override-redirect ones (menus, lists, tips) or
    // the ones the window manager sees.
    std::vector<xcb_window_t> ViewableTopLevels(bool overrideRedirect) {
        std::vector<xcb_window_t> out;
        if (!root_) return out;
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
        if (!tree) return out;
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* attr = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, kids[i]), nullptr);
            if (attr && attr->map_state == XCB_MAP_STATE_VIEWABLE && bool(attr->override_redirect) == overrideRedirect)
                out.push_back(kids[i]);
            free(attr);
        }
        free(tree);
        return out;
    }

    // Whether a window manager says on the root window that it keeps `name`.
    bool Supports(const char* name) {
        if (!root_) return false;
        const xcb_atom_t wanted = Atom(name);
        auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, root_, Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
                                         nullptr);
        if (!r) return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        bool found = false;
        for (int i = 0; i < xcb_get_property_value_length(r) / 4 && !found; ++i) found = atoms[i] == wanted;
        free(r);
        return found;
    }
    // The window manager's stacking of the program windows, the lowest first; empty without one.
    std::vector<uint32_t> Stacking() {
        std::vector<uint32_t> out;
        if (!root_) return out;
        auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, root_, stacking_, XCB_ATOM_WINDOW, 0, 1024), nullptr);
        if (!r) return out;
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
        out.assign(ids, ids + xcb_get_property_value_length(r) / 4);
        free(r);
        return out;
    }

private:
    bool HasProperty(xcb_window_t w, xcb_atom_t property) {
        auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
        const bool has = r && r->type != XCB_NONE;
        free(r);
        return has;
    }
    xcb_window_t ClientOf(xcb_window_t frame) {
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, frame), nullptr);
        if (!tree) return 0;
        xcb_window_t found = 0;
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
            if (HasProperty(kids[i], wmState_)) found = kids[i];
        free(tree);
        return found;
    }
    bool IsSplash(xcb_window_t w) {
        auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, windowType_, XCB_ATOM_ATOM, 0, 16), nullptr);
        if (!r) return false;
        const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        bool splash = false;
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i) splash = splash || types[i] == splash_;
        free(r);
        return splash;
    }
    xcb_atom_t Atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }
    std::string Text(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
        auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, type, 0, 1024), nullptr);
        if (!r) return {};
        std::string text(static_cast<const char*>(xcb_get_property_value(r)),
                         static_cast<size_t>(xcb_get_property_value_length(r)));
        free(r);
        return text;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_atom_t utf8_ = 0, netName_ = 0, windowType_ = 0, splash_ = 0, wmState_ = 0, stacking_ = 0;
};

} // namespace

void RoadTest::SetUp() {
    if (!plat::FileExists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/deps installs it)";
    if (!plat::FileExists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/deps installs it)";
    // A display of its own, beside the other X tests that run at the same time.
    display_ = bltest::StartXvfb(server_, 1100 + static_cast<int>(getpid() % 400) * 2, 1, screen_);
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The test's own client of the display: its screenshots and its reading of the clipboard.
    app_ = std::make_unique<QApplication>(argc_, argv_);
    for (const char* d : {"home/.config", "run", "tmp", "work"}) plat::MakeDirectories(dir_ / d, 0700);
    std::error_code ec;
    std::filesystem::remove_all(ArtifactDir(), ec);
    plat::MakeDirectories(ArtifactDir());
}

void RoadTest::TearDown() {
    // The last step's screenshot, as the steps before it have theirs.
    if (!shotTaken_ && server_) Shot();
    if (bench_ && bench_->running()) {
        Shot("left-running");
        bench_->Kill(2000);
    }
    if (other_ && other_->running()) other_->Kill(2000);
    if (manager_ && manager_->running()) manager_->Kill(2000);
    Pump();
    if (HasFailure() && !output_.empty()) std::fprintf(stderr, "mcubench said:\n%s\n", Tail(output_, 4000).c_str());
    if (HasFailure() && !otherOutput_.empty()) std::fprintf(stderr, "the other program said:\n%s\n", Tail(otherOutput_, 4000).c_str());
    bench_.reset();
    other_.reset();
    manager_.reset();
    app_.reset();
    if (server_) server_->Kill();
}

std::string RoadTest::ArtifactDir() const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(BL_TEST_DIR) + "/artifacts/road/" + (info ? info->name() : "road");
}

std::string RoadTest::CopyExample(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::copy(std::string(BL_SOURCE_DIR) + "/examples/" + from, Work(to),
                          std::filesystem::copy_options::recursive, ec);
    EXPECT_FALSE(ec) << "copying the example " << from << ": " << ec.message();
    return Work(to);
}

plat::SpawnOptions RoadTest::ProgramOptions(const std::string& workDir) const {
    plat::SpawnOptions o;
    o.workDir = workDir.empty() ? dir_ / "work" : workDir;
    o.env = {{"DISPLAY", display_},
             {"QT_QPA_PLATFORM", "xcb"},
             {"HOME", dir_ / "home"},
             {"XDG_CONFIG_HOME", dir_ / "home/.config"},
             {"XDG_RUNTIME_DIR", dir_ / "run"},
             {"TMPDIR", dir_ / "tmp"},
             // Real message boxes, as a user meets them, their texts also said on the output.
             {"QXMSGBOX", "show"},
             {"LC_ALL", "C.UTF-8"}};
    o.env.insert(o.env.end(), benchEnv_.begin(), benchEnv_.end());
    return o;
}

Window RoadTest::StartBench(const std::vector<std::string>& args, const std::string& workDir) {
    bench_ = std::make_unique<plat::Process>();
    output_.clear();
    boxesSeen_ = 0;
    const plat::SpawnOptions o = ProgramOptions(workDir);
    std::vector<std::string> argv{std::string(BL_BIN_DIR) + "/mcubench"};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!bench_->Start(argv, o)) {
        Fail("mcubench did not start: " + bench_->error());
        return {};
    }
    main_ = {};
    // The main frame: a large window titled with the product's name (the splash is small).
    WaitUntil(
        [&] {
            for (const Window& w : Windows())
                if (w.title.starts_with("Benchline") && w.rect.width() > 600) main_ = w;
            return static_cast<bool>(main_);
        },
        "the main window of mcubench");
    if (main_) Focus(main_);
    return main_;
}

Window RoadTest::StartProgram(const std::vector<std::string>& args, const std::string& title) {
    other_ = std::make_unique<plat::Process>();
    otherOutput_.clear();
    std::vector<std::string> argv = args;
    argv[0] = std::string(BL_BIN_DIR) + "/" + argv[0];
    if (!other_->Start(argv, ProgramOptions({}))) {
        Fail(args[0] + " did not start: " + other_->error());
        return {};
    }
    return WaitWindow(title);
}

void RoadTest::DocumentShot(const std::string& name, const QRect& area) {
    const QImage picture = Screen().copy(area);
    picture.save(QString::fromStdString(ArtifactDir() + "/" + name + ".png"));
    const char* folder = std::getenv("BL_DOC_SHOTS");
    if (folder == nullptr || *folder == 0) return;
    const std::string path = std::string(folder) + "/" + name + ".png";
    if (!picture.save(QString::fromStdString(path))) ADD_FAILURE() << "could not write " << path;
}

bool RoadTest::Answer(const Window& box, const std::string& key) {
    const auto shown = [&] { return Shown(box); };
    // A key that a busy box missed is pressed again, as a user would; not once the box has gone
    // (the key would land in the window below it).
    for (int attempt = 0; attempt < 3; ++attempt) {
        Focus(box);
        if (!shown()) break;
        Key(key);
        for (int i = 0; i < 60 && shown(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!shown()) break;
    }
    return WaitGone(box);
}

bool RoadTest::WaitBenchEnds(int ms) {
    if (!bench_) return true;
    return WaitUntil([&] { return !bench_->running(); }, "mcubench to end", ms);
}

bool RoadTest::KillBench() {
    if (!bench_ || !bench_->running()) return false;
    ::kill(bench_->pid(), SIGKILL);
    return WaitBenchEnds();
}

std::vector<Window> RoadTest::Windows() { return XClient(display_).Viewable(); }

std::vector<Window> RoadTest::Popups() { return XClient(display_).Popups(); }

std::vector<uint32_t> RoadTest::Stacking() { return XClient(display_).Stacking(); }

bool RoadTest::StartWindowManager() {
    if (!plat::FileExists("/usr/bin/openbox")) return false;
    manager_ = std::make_unique<plat::Process>();
    plat::SpawnOptions o;
    o.env = {{"DISPLAY", display_}, {"HOME", dir_ / "home"}, {"XDG_CONFIG_HOME", dir_ / "home/.config"}};
    if (!manager_->Start({"/usr/bin/openbox", "--sm-disable"}, o)) return false;
    // It manages the screen once it has said so on the root window (mcubench need not run).
    for (int i = 0; i < 400; ++i) {
        if (XClient(display_).Supports("_NET_CLIENT_LIST_STACKING")) return true;
        if (!manager_->running()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Fail("the window manager did not take the screen");
    return false;
}

bool RoadTest::Shown(const Window& w) {
    for (const Window& o : Windows())
        if (o.id == w.id) return true;
    return false;
}

Window RoadTest::WaitWindow(const std::string& part, uint32_t other, int ms) {
    Window found;
    WaitUntil(
        [&] {
            for (const Window& w : Windows())
                if (w.id != other && w.title.find(part) != std::string::npos) found = w;
            return static_cast<bool>(found);
        },
        "a window titled \"" + part + "\"", ms);
    return found;
}

Window RoadTest::WaitLasting(const std::function<bool(const Window&)>& fits, const std::string& what, int ms) {
    Window found;
    const long long end = NowMs() + ms;
    const auto left = [&] { return static_cast<int>(std::max(0LL, end - NowMs())); };
    // A window that passes by as the program starts or a step ends (its splash, a window made
    // again) is not the one waited for: once drawn, the one found must still be there, else it is
    // looked for again.
    while (!found) {
        WaitUntil(
            [&] {
                for (const Window& w : Windows())
                    if (fits(w)) found = w;
                return static_cast<bool>(found);
            },
            what, left());
        if (!found) return found;
        WaitScreenChange(QImage(), found.rect, what + " to be drawn", left());
        if (!Shown(found)) {
            if (NowMs() > end) {
                Fail("the window \"" + found.title + "\" went before it could take keys");
                return {};
            }
            found = {};
        }
    }
    return found;
}

Window RoadTest::WaitDialog(int ms) {
    const auto dialog = [&](const Window& w) { return w.id != main_.id && w.rect.width() > 60; };
    Window found = WaitLasting(dialog, "a dialog", ms);
    // It takes the keys, as a window manager would give them to it, once it is drawn: keys before
    // that may be lost.
    if (found) Focus(found);
    return found;
}

Window RoadTest::WaitBox(const std::string& part, uint32_t other) {
    const auto box = [&](const Window& w) { return w.id != other && w.title.find(part) != std::string::npos; };
    return WaitLasting(box, "a box titled \"" + part + "\"", kWaitMs);
}

bool RoadTest::WaitGone(const Window& w, int ms) {
    bool gone = WaitUntil(
        [&] {
            for (const Window& o : Windows())
                if (o.id == w.id) return false;
            return true;
        },
        "the window \"" + w.title + "\" to close", ms);
    // The main window takes the keys again, as a window manager would give them back (none runs).
    // It may be ending: then there is nothing to give them to.
    if (gone && w.id != main_.id) Xdotool({"windowfocus", "--sync", std::to_string(main_.id)}, true);
    return gone;
}

bool RoadTest::WaitTitle(const std::string& part, int ms) {
    return WaitUntil(
        [&] {
            for (const Window& w : Windows())
                if (w.id == main_.id) {
                    main_ = w;
                    return w.title.find(part) != std::string::npos;
                }
            return false;
        },
        "the main window's title to hold \"" + part + "\" (it is \"" + main_.title + "\")", ms);
}

bool RoadTest::WaitUntil(const std::function<bool()>& done, const std::string& what, int ms, bool quiet) {
    const long long end = NowMs() + ms;
    for (int round = 0;; ++round) {
        Pump();
        if (done()) return true;
        if (bench_ && bench_->started() && !bench_->running() && what.find("to end") == std::string::npos) {
            Fail("mcubench ended (code " + std::to_string(bench_->exitCode()) + ") while waiting for " + what);
            return false;
        }
        if (NowMs() > end) break;
        // The test's own client keeps up with the clipboard while it waits.
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(round < 20 ? 25 : 100));
    }
    if (!quiet) Fail("waited " + std::to_string(ms / 1000) + " s for " + what);
    return false;
}

std::string RoadTest::Xdotool(const std::vector<std::string>& args, bool quiet, bool* ok) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    plat::RunOptions o;
    o.spawn.env = {{"DISPLAY", display_}};
    o.timeoutMs = 10000;
    plat::RunResult r = plat::Run(argv, o);
    const bool done = r.outcome == plat::RunOutcome::Exited && r.exitCode == 0;
    if (ok) *ok = done;
    if (!quiet && !done) {
        std::string line;
        for (const std::string& a : args) line += " " + a;
        ADD_FAILURE() << "xdotool" << line << " failed: " << r.output;
    }
    return r.output;
}

void RoadTest::Key(const std::string& keys) { Xdotool({"key", "--delay", "40", keys}); }

void RoadTest::Type(const std::string& text) { Xdotool({"type", "--delay", "15", text}); }

void RoadTest::Click(int x, int y, int count, int button) {
    // A move with --sync waits for the pointer to move: where it already stands there is none.
    const std::string at = Xdotool({"getmouselocation", "--shell"}, true);
    const bool there = at.find("X=" + std::to_string(x) + "\n") != std::string::npos &&
                       at.find("Y=" + std::to_string(y) + "\n") != std::string::npos;
    std::vector<std::string> args{"mousemove", "--sync", std::to_string(x), std::to_string(y)};
    if (there) args.clear();
    args.insert(args.end(), {"click", "--repeat", std::to_string(count), "--delay", "60", std::to_string(button)});
    Xdotool(args);
}

void RoadTest::MouseDown(int x, int y) {
    Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "mousedown", "1"});
}

void RoadTest::MouseUp() { Xdotool({"mouseup", "1"}); }

void RoadTest::Drag(QPoint from, QPoint to, const std::string& holding) {
    std::vector<std::string> args{"mousemove", "--sync", std::to_string(from.x()), std::to_string(from.y())};
    if (!holding.empty()) args.insert(args.end(), {"keydown", holding});
    args.insert(args.end(), {"mousedown", "1", "sleep", "0.2"});
    // A few short moves first: the press becomes a drag once it has gone far enough.
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i) {
        const QPoint at = from + (to - from) * i / kSteps;
        args.insert(args.end(), {"mousemove", std::to_string(at.x()), std::to_string(at.y()), "sleep", "0.08"});
    }
    args.insert(args.end(), {"sleep", "0.3", "mouseup", "1"});
    if (!holding.empty()) args.insert(args.end(), {"keyup", holding});
    Xdotool(args);
}

void RoadTest::Focus(const Window& w) {
    // A window can close between its finding and its focus (a box that took its answer late, a
    // dialog that was only passing): the focus fails then, and the wait that follows tells what is
    // missing. While it is still there, a failed focus is the test's failure.
    const std::vector<std::string> focus{"windowfocus", "--sync", std::to_string(w.id)};
    bool done = false;
    const std::string said = Xdotool(focus, true, &done);
    if (done) return;
    if (Shown(w) || said.find("BadWindow") == std::string::npos) ADD_FAILURE() << "xdotool windowfocus failed: " << said;
}

void RoadTest::Raise(const Window& w) { Xdotool({"windowraise", std::to_string(w.id)}); }

void RoadTest::Move(const Window& w, int x, int y) {
    Xdotool({"windowmove", "--sync", std::to_string(w.id), std::to_string(x), std::to_string(y)}, true);
}

void RoadTest::Resize(const Window& w, int width, int height) {
    Xdotool({"windowsize", "--sync", std::to_string(w.id), std::to_string(width), std::to_string(height)}, true);
}

bool RoadTest::WaitFocus(const Window& w, int ms) {
    const std::vector<std::string> focus{"windowfocus", "--sync", std::to_string(w.id)};
    return WaitUntil(
        [&] {
            bool done = false;
            Xdotool(focus, true, &done);
            return done;
        },
        "the window to take the focus", ms);
}

std::string RoadTest::BoxText(const Window& box) {
    // mcubench says each box's text on its output (QXMSGBOX=show): the last one said.
    (void)box;
    std::string text;
    WaitUntil(
        [&] {
            size_t at = output_.rfind("MessageBox:");
            if (at == std::string::npos || at < boxesSeen_) return false;
            size_t end = output_.find('\n', at);
            if (end == std::string::npos) return false;
            text = output_.substr(at + 11, end - at - 11);
            boxesSeen_ = end;
            return true;
        },
        "the message box's text on mcubench's output");
    return text;
}

std::string RoadTest::StatusBar() const {
    const size_t at = output_.rfind("StatusBar: ");
    if (at == std::string::npos) return {};
    const size_t end = output_.find('\n', at);
    return end == std::string::npos ? std::string() : output_.substr(at + 11, end - at - 11);
}

std::string RoadTest::ActiveWindow() const {
    const size_t at = output_.rfind("ActiveWindow: ");
    if (at == std::string::npos) return {};
    const size_t end = output_.find('\n', at);
    return end == std::string::npos ? std::string() : output_.substr(at + 14, end - at - 14);
}

void RoadTest::GoToLine(QPoint inSource, int line) {
    Click(inSource.x(), inSource.y());
    ASSERT_TRUE(WaitFocus(main_));
    Key("ctrl+g");
    Window go = WaitDialog();
    ASSERT_TRUE(go);
    Type(std::to_string(line));
    Key("Return");
    ASSERT_TRUE(WaitGone(go));
    ASSERT_TRUE(WaitStatus("Ln " + std::to_string(line) + ","));
}

Window RoadTest::StartLcdSimulation(const std::string& panelTitle) {
    Key("alt+t");
    Key("s");
    Window sim = WaitWindow(panelTitle);
    if (!sim) return {};
    WaitScreenChange(QImage(), sim.rect, "panelsim's window to be drawn");
    Step("start simulate");
    // The tool bar's Start simulate, after New, Open, Save, Cut, Copy, Paste and Project information.
    Click(sim.rect.left() + 485, sim.rect.top() + 33);
    return WaitWindow("Running Simulation...");
}

bool RoadTest::WaitStatus(const std::string& part, int ms) {
    return WaitUntil([&] { return StatusBar().find(part) != std::string::npos; },
                     "the status bar to show \"" + part + "\" (it shows \"" + StatusBar() + "\")", ms);
}

std::string RoadTest::CopyFrom(QPoint at, bool all, bool mayBeEmpty) {
    Click(at.x(), at.y());
    return CopyKeys(all, mayBeEmpty);
}

std::string RoadTest::CopyKeys(bool all, bool mayBeEmpty) {
    // The test owns the clipboard first, so that what mcubench copies is told from what was there.
    const QString mark = QStringLiteral("(nothing copied)");
    QApplication::clipboard()->setText(mark);
    if (all) Key("ctrl+a");
    Key("ctrl+c");
    QString text;
    // An empty answer is a request of the clipboard that the busy owner did not serve in time.
    const auto copied = [&] {
        text = QApplication::clipboard()->text();
        return text != mark && !text.isEmpty();
    };
    if (mayBeEmpty) {
        for (int i = 0; i < 20 && !copied(); ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    } else {
        WaitUntil(copied, "the pane's text on the clipboard", 5000);
    }
    return text == mark ? std::string() : text.toStdString();
}

bool RoadTest::OpenProjectFromMenu(const std::string& path) {
    Key("alt+p");
    Key("o");
    Window dialog = WaitDialog();
    if (!dialog) return false;
    Type(path);
    Key("Return");
    return WaitGone(dialog) && WaitTitle(path);
}

bool RoadTest::ExitAnswering(const std::string& name, const std::string& key) {
    Key("alt+f");
    Key("x");
    Window box = WaitDialog();
    if (!box) return false;
    const std::string text = BoxText(box);
    // A source is asked about by its path.
    EXPECT_EQ(text.rfind("Save changes to ", 0), 0u) << text;
    EXPECT_NE(text.find("/" + name + "?"), std::string::npos) << text;
    Shot("asked");
    return Answer(box, key);
}

bool RoadTest::NoBoxShown() {
    // A window that goes by itself within seconds (the splash as the start ends) is no question.
    std::string shown;
    for (int i = 0; i < 100; ++i) {
        shown.clear();
        for (const Window& w : Windows())
            if (w.id != main_.id)
                shown += " \"" + w.title + "\" (" + std::to_string(w.rect.width()) + "x" +
                         std::to_string(w.rect.height()) + ")";
        if (shown.empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Fail("a window is shown:" + shown);
    return false;
}

void RoadTest::Step(const std::string& name) {
    if (!shotTaken_) Shot();
    step_ = name;
    ++stepNo_;
    shotTaken_ = false;
}

QImage RoadTest::Screen() {
    QScreen* screen = QApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

std::vector<std::pair<int, int>> RoadTest::ChangedRows(const QImage& a, const QImage& b, const QRect& area) {
    std::vector<std::pair<int, int>> bands;
    if (a.size() != b.size() || a.format() != b.format() || a.depth() != 32) return bands;
    const QRect r = area.intersected(a.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        bool differs = false;
        for (int x = r.left(); x <= r.right() && !differs; ++x) differs = ra[x] != rb[x];
        if (!differs) continue;
        if (!bands.empty() && bands.back().second >= y - 1)
            bands.back().second = y;
        else
            bands.emplace_back(y, y);
    }
    return bands;
}

QImage RoadTest::WaitScreenChange(const QImage& before, const QRect& area, const std::string& what, int ms) {
    QImage now, last;
    WaitUntil(
        [&] {
            last = now;
            now = Screen();
            const bool changed = before.isNull() || !ChangedRows(before, now, area).empty();
            return changed && !last.isNull() && ChangedRows(last, now, area).empty();
        },
        what, ms);
    return now;
}

bool RoadTest::OpenTreeRow(QPoint inTree, int downs) {
    // A busy machine may draw the selection late: the row is looked for again.
    for (int attempt = 1;; ++attempt) {
        if (OpenTreeRowOnce(inTree, downs, attempt < 3)) return true;
        if (attempt == 3) return false;
    }
}

bool RoadTest::OpenTreeRowOnce(QPoint inTree, int downs, bool retry) {
    // The tree's side of the window, away from a text cursor's blinking.
    const QRect area(main_.rect.left(), main_.rect.top(), inTree.x() - main_.rect.left() + 100, main_.rect.height());
    Click(inTree.x(), inTree.y());
    QImage clicked = WaitScreenChange(QImage(), area, "the click in the tree");
    Key("Home");
    QImage first = WaitScreenChange(clicked, area, "the tree's first row to be selected");
    auto bands = ChangedRows(clicked, first, area);
    if (bands.empty()) return false;
    const int top = bands.front().first;
    // The tree's rows are of one height, the first row's selection band: the chosen row lies
    // `downs` of them lower. A busy machine draws the keys one by one, and a screen that stands
    // still between two of them is not yet the chosen row (a double click there would fold a
    // folder), so the selection is waited for where it must end.
    const int height = bands.front().second - top + 1;
    const int want = top + downs * height;
    std::vector<std::string> keys{"key", "--delay", "40"};
    keys.insert(keys.end(), static_cast<size_t>(downs), "Down");
    Xdotool(keys);
    const bool chosen = WaitUntil(
        [&] {
            bands = ChangedRows(first, Screen(), area);
            return !bands.empty() && std::abs(bands.back().first - want) <= 1;
        },
        "the selection to move down the tree to its row " + std::to_string(downs) + " below the first", kWaitMs,
        retry);
    if (!chosen) return false;
    // The middle of the new row, at the tree's point of the first click.
    const int y = (bands.back().first + bands.back().second) / 2;
    Click(inTree.x(), y, 2);
    return true;
}

std::string RoadTest::Shot(const std::string& suffix) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", stepNo_);
    std::string name = std::string(number) + "-" + (step_.empty() ? "start" : step_);
    for (char& c : name)
        if (c == ' ' || c == '/') c = '-';
    if (!suffix.empty()) name += "-" + suffix;
    std::string path = ArtifactDir() + "/" + name + ".png";
    if (suffix.empty()) shotTaken_ = true;
    return Screen().save(QString::fromStdString(path)) ? path : std::string("(no screenshot)");
}

void RoadTest::Fail(const std::string& what) {
    std::string shot = Shot("failed");
    ADD_FAILURE() << "step " << stepNo_ << " \"" << step_ << "\": " << what << "\n  screenshot: " << shot
                  << "\n  mcubench's last output: " << Tail(output_, 1500);
}

void RoadTest::Pump() {
    // Both programs' output is read as it comes, so that neither waits on a full pipe.
    for (auto [process, output] : {std::pair{bench_.get(), &output_}, std::pair{other_.get(), &otherOutput_}}) {
        if (!process || !process->started()) continue;
        for (int i = 0; i < 64; ++i) {
            plat::ReadResult r = process->ReadSome(plat::Process::kMaxRead, 0);
            if (r.status != plat::ReadStatus::Data) break;
            *output += r.data;
        }
    }
}

} // namespace road
