// classviewbench: the Class View of the real main window over a generated project.
//
//   classviewbench [--runs=N] PROJECT EDITED
//
// Opens PROJECT (a .pjtx) with the class view shown and waits for its full parse; then, N times,
// changes one line of the source EDITED on disk, tells the class view that it was saved, and times
// the update until the tree holds the new name. Meanwhile a 1 ms timer on the user interface
// thread records the longest gap between its ticks: how long the interface stood still. Prints
// the full parse, the medians and worst of the updates and of the gaps; exits 1 when a run fails.
#include <QApplication>
#include <QDockWidget>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/tempfile.h"
#include "editorfeature/classview.h"
#include "shellapp/commands.h"
#include "shellapp/featureset.h"
#include "shellapp/framemenus.h"
#include "shellapp/mainframe.h"
#include "shellapp/framepanes.h"
#include "shellapp/session.h"
#include "editorfeature/sourcewindows.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace shellapp;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The event loop runs until the condition holds or the time is up; the longest gap between the
// loop's 1 ms ticks meanwhile.
struct Watch {
    Clock::time_point last = Clock::now();
    double longest = 0;
    QTimer timer;
    Watch() {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto now = Clock::now();
            longest = std::max(longest, Ms(now - last));
            last = now;
        });
    }
    template <class F>
    bool RunUntil(F done, int ms) {
        last = Clock::now();
        longest = 0;
        timer.start();
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (!done() && Clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 5);
        timer.stop();
        return done();
    }
};

bool HasItem(QTreeWidget* tree, const QString& text) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--runs=", 0) == 0)
            runs = std::max(1, std::atoi(a.c_str() + 7));
        else
            args.push_back(a);
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: classviewbench [--runs=N] PROJECT EDITED\n");
        return 2;
    }
    const std::string project = args[0], edited = args[1];
    auto original = plat::ReadFileBytes(edited);
    if (!original) {
        std::fprintf(stderr, "classviewbench: cannot read %s\n", edited.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    shellapp::IdeSession session;
    CMainFrame frame(session);
    if (!frame.Create()) {
        std::fprintf(stderr, "classviewbench: the main window was not created\n");
        return 1;
    }
    frame.resize(1280, 800);
    frame.show();
    CClassView* view = frame.Features().Sources().ClassView();
    if (!view) {
        std::fprintf(stderr, "classviewbench: the main window has no class view\n");
        return 1;
    }
    Watch watch;
    const auto opened = Clock::now();
    if (frame.Features().Projects().OpenProject(project) != 1) {
        std::fprintf(stderr, "classviewbench: %s does not open\n", project.c_str());
        return 1;
    }
    if (!frame.Panes().Pane(cmd::kPaneClassView)->isVisible()) frame.Menus().Action(cmd::kPaneClassView)->trigger();
    frame.Panes().Pane(cmd::kPaneClassView)->raise();
    view->RefreshForActiveProject();
    if (!watch.RunUntil([&] { return view->IsIdle() && view->topLevelItemCount() > 0; }, 120000)) {
        std::fprintf(stderr, "classviewbench: the full parse did not end\n");
        return 1;
    }
    const double full = Ms(Clock::now() - opened);
    const double fullGap = watch.longest;
    const int files = view->topLevelItemCount();

    std::vector<double> updates, gaps;
    for (int run = 0; run < runs; ++run) {
        const std::string name = "bench_edit_" + std::to_string(run);
        // One line changed: a declaration put in front of the file's first line.
        if (!plat::WriteFileAtomic(edited, "int " + name + ";" + *original)) {
            std::fprintf(stderr, "classviewbench: cannot write %s\n", edited.c_str());
            return 1;
        }
        const auto saved = Clock::now();
        QueueClassViewUpdate(edited);
        const QString wanted = QString::fromStdString(name);
        if (!watch.RunUntil([&] { return HasItem(view, wanted) && view->IsIdle(); }, 60000)) {
            std::fprintf(stderr, "classviewbench: the update of run %d did not end\n", run + 1);
            plat::WriteFileAtomic(edited, *original);
            return 1;
        }
        updates.push_back(Ms(Clock::now() - saved));
        gaps.push_back(watch.longest);
    }
    plat::WriteFileAtomic(edited, *original);

    std::printf("Class view: %d files parsed in %.0f ms (longest stand-still of the interface %.1f ms)\n", files,
                full, fullGap);
    std::printf("Update after a one-line edit, %d runs: median %.1f ms, worst %.1f ms\n", runs, Median(updates),
                *std::max_element(updates.begin(), updates.end()));
    std::printf("Longest stand-still of the interface during an update: median %.1f ms, worst %.1f ms\n",
                Median(gaps), *std::max_element(gaps.begin(), gaps.end()));
    return 0;
}
