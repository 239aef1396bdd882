// The road a user takes through the real mcubench: the built program started on a private X
// server (Xvfb), driven by real key and mouse events (xdotool), its windows found by their titles,
// its message boxes read from its output, the files checked on disk, and a screenshot kept
// per step among the tests' artifacts (artifacts/road/<test>/). Every wait looks for a window or a
// state, never a fixed time; a wait that runs out fails with the step's screenshot and the tail of
// the program's output.
#pragma once

#include <QApplication>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testing/tempdir.h"

namespace road {

struct Window {
    uint32_t id = 0;
    std::string title;
    QRect rect;  // on the screen
    explicit operator bool() const { return id != 0; }
};

class RoadTest : public ::testing::Test {
protected:
    static constexpr int kWaitMs = 60000;

    // The display's screen; a test whose window needs more room asks for it before SetUp.
    std::string screen_ = "1280x800x24";

    void SetUp() override;
    void TearDown() override;

    // The user's folder of projects, a copy of the example folder examples/<from> in it as <to>;
    // the copy's path.
    std::string CopyExample(const std::string& from, const std::string& to);
    std::string Work(const std::string& name) const { return dir_ / ("work/" + name); }
    std::string Read(const std::string& path) const { return dir_.Read(path); }
    // The user's settings folder.
    std::string SettingsDir() const { return dir_ / "home/.config/Benchline"; }

    // Starts mcubench with `args` from `workDir` (empty: the user's folder of projects) and waits
    // for its main window.
    Window StartBench(const std::vector<std::string>& args = {}, const std::string& workDir = {});
    // Waits for mcubench to end; false (with a failure) when it still runs after `ms`.
    bool WaitBenchEnds(int ms = kWaitMs);
    bool BenchRunning() { return bench_ && bench_->running(); }
    // Ends mcubench at once, as a crash or a power cut would (SIGKILL).
    bool KillBench();
    int BenchExitCode() const { return bench_ ? bench_->exitCode() : -1; }
    const std::string& BenchOutput() const { return output_; }
    // Starts another program of the tool folder (`args[0]` its name) on the display, with
    // mcubench's environment, and waits for its window, whose title holds `title`. It is ended
    // with the test.
    Window StartProgram(const std::vector<std::string>& args, const std::string& title);

    // The windows on the screen (mapped, top level), newest last.
    std::vector<Window> Windows();
    // The drop-down lists, menus and tips on the screen (they have no title).
    std::vector<Window> Popups();
    // A window manager (openbox) on the display from now on, as a desktop has one; false when
    // none could be started. The tests' windows are then the clients of its frames.
    bool StartWindowManager();
    // The window manager's stacking of the windows, the lowest first (empty without one).
    std::vector<uint32_t> Stacking();
    // Whether `w` is still among them.
    bool Shown(const Window& w);
    // Waits for a window whose title holds `part` (and that is not `other`); a failure names
    // `what` when none comes.
    Window WaitWindow(const std::string& part, uint32_t other = 0, int ms = kWaitMs);
    // Waits for a window other than the main one: a dialog or message box.
    Window WaitDialog(int ms = kWaitMs);
    // Waits for a box whose title holds `part` (and that is not `other`) to be drawn and to stay:
    // one that passes by as the program starts is not the box that waits for an answer.
    Window WaitBox(const std::string& part, uint32_t other);
    bool WaitGone(const Window& w, int ms = kWaitMs);
    // Answers a box with a key (its button's letter, "Escape") and waits for it to go.
    bool Answer(const Window& box, const std::string& key);
    // Waits until `done` holds; a failure names `what` when it does not within `ms` (none when
    // `quiet`: the caller tries another way).
    bool WaitUntil(const std::function<bool()>& done, const std::string& what, int ms = kWaitMs, bool quiet = false);
    // Waits until the main window's title holds `part`.
    bool WaitTitle(const std::string& part, int ms = kWaitMs);

    // Real input: keys as xdotool names them ("alt+p", "ctrl+s", "Return"), text as typed, clicks
    // at a point of the screen.
    void Key(const std::string& keys);
    void Type(const std::string& text);
    void Click(int x, int y, int count = 1, int button = 1);
    // A mouse button held down at a point, and let go.
    void MouseDown(int x, int y);
    void MouseUp();
    // A drag with the left button, in small steps as a hand moves, from one point to another;
    // `holding` a key held throughout ("alt", "ctrl+alt"; empty for none).
    void Drag(QPoint from, QPoint to, const std::string& holding = {});
    void Focus(const Window& w);
    // Brings w above the other windows, as a user's click on it does under a window manager (the
    // tests' X server has none, and a click there lands on whatever lies on top).
    void Raise(const Window& w);
    // Moves w's top left corner to a point of the screen, as a user's drag of it would.
    void Move(const Window& w, int x, int y);
    // Gives w another size, as a user's drag of its border would.
    void Resize(const Window& w, int width, int height);
    // Gives w the focus once it takes it: a window that a box has just left can refuse it for a
    // while under load.
    bool WaitFocus(const Window& w, int ms = kWaitMs);
    // The text of the message box shown last, "" (with a failure) when none was said.
    std::string BoxText(const Window& box);
    // The status bar as mcubench said it last: its message, then " | " and each field shown.
    std::string StatusBar() const;
    // Waits until the status bar holds `part`.
    bool WaitStatus(const std::string& part, int ms = kWaitMs);
    // The title of the document window mcubench said became active last ("" when none is).
    std::string ActiveWindow() const;
    // What a user copies from a pane: a click at `at`, Ctrl+A when `all`, Ctrl+C; the clipboard's
    // text ("" when nothing was copied, a failure unless `mayBeEmpty`).
    std::string CopyFrom(QPoint at, bool all, bool mayBeEmpty = false);
    // The same from the window that has the keys.
    std::string CopyKeys(bool all, bool mayBeEmpty = false);

    // Ctrl+G to a line of the source whose window lies at `inSource`; the status bar then names it.
    void GoToLine(QPoint inSource, int line);
    // Tools > LCD Simulator with the main window holding the keys, then panelsim's Start simulate:
    // the floating "Running Simulation..." window (empty, with a failure, when one did not come).
    Window StartLcdSimulation(const std::string& panelTitle);

    // Project > Open Project... with the project file's path typed into the file dialog.
    bool OpenProjectFromMenu(const std::string& path);
    // File > Exit with a changed source: its question, answered with `key`.
    bool ExitAnswering(const std::string& name, const std::string& key);
    // The main window, with no box over it.
    bool NoBoxShown();
    // A point of the main window, at its size of a first start: `x`, `y` from its top left.
    QPoint At(int x, int y) const { return main_.rect.topLeft() + QPoint(x, y); }

    // A new step: its screenshot is taken when the next step starts (and on failure).
    void Step(const std::string& name);
    QImage Screen();
    // The bands of rows (top, bottom) in which two screenshots differ inside `area`, top first.
    static std::vector<std::pair<int, int>> ChangedRows(const QImage& a, const QImage& b, const QRect& area);
    // Waits until `area` of the screen differs from `before` and then holds still; the new
    // screenshot.
    QImage WaitScreenChange(const QImage& before, const QRect& area, const std::string& what, int ms = kWaitMs);
    // Double-clicks the row of the main window's tree that keys move the selection to: a click at
    // `inTree` gives the tree the focus, Home selects its first row, `downs` times Down the row
    // wanted, found where the screen changed.
    bool OpenTreeRow(QPoint inTree, int downs);
    bool OpenTreeRowOnce(QPoint inTree, int downs, bool retry);
    // Keeps a screenshot of the screen for the current step; the file's path.
    std::string Shot(const std::string& suffix = {});
    // A failure of the current step, with its screenshot and the program's last output.
    void Fail(const std::string& what);
    // A picture for the documents: `area` of the screen saved as `name`.png into the folder that
    // BL_DOC_SHOTS names (scripts/screenshots sets it), and among the test's artifacts.
    void DocumentShot(const std::string& name, const QRect& area);

    // The environment mcubench and the other programs start with (in `workDir`, empty: the user's
    // folder of projects), and the test's display.
    plat::SpawnOptions ProgramOptions(const std::string& workDir) const;
    const std::string& Display() const { return display_; }

    Window main_;
    bltest::TempDir dir_;
    // More of mcubench's environment (a virtual device, its faults), set before StartBench.
    std::vector<std::pair<std::string, std::string>> benchEnv_;

private:
    // The first window that `fits` and is still there once drawn.
    Window WaitLasting(const std::function<bool(const Window&)>& fits, const std::string& what, int ms);
    // What xdotool said; a failure is the test's unless quiet (then *ok tells it).
    std::string Xdotool(const std::vector<std::string>& args, bool quiet = false, bool* ok = nullptr);
    void Pump();
    std::string ArtifactDir() const;

    std::unique_ptr<plat::Process> server_;
    std::unique_ptr<plat::Process> bench_;
    std::unique_ptr<plat::Process> other_;
    std::unique_ptr<plat::Process> manager_;
    std::string otherOutput_;
    std::unique_ptr<QApplication> app_;
    std::string display_;
    std::string output_;
    size_t boxesSeen_ = 0;
    std::string step_;
    int stepNo_ = 0;
    bool shotTaken_ = true;
    int argc_ = 1;
    char name_[10] = "road_test";
    char* argv_[2] = {name_, nullptr};
};

} // namespace road
