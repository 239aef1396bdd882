#include "shellapp/runandwait.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/process.h"
#include "shellapp/idemsgbox.h"

namespace shellapp {

int RunAndWait(QWidget* window, const std::vector<std::string>& argv) {
    plat::Process child;
    if (!child.Start(argv)) {
        ShowSystemErrorBox(child.errorNumber(), window);
        return 0;
    }
    // The disabled window gives up its keys: the widget that had them takes them back after.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    window->setEnabled(false);
    // The window stays alive while the program runs; what it writes is not kept. A program that
    // closes its output runs on: the wait is for its end, not for its output's.
    for (bool output = true;;) {
        if (output) {
            const plat::ReadResult r = child.ReadSome(plat::Process::kMaxRead, 1);
            output = r.status != plat::ReadStatus::Eof && r.status != plat::ReadStatus::Error;
        }
        if (!output && child.Wait(1)) break;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    BackToWindow(window);
    if (focus) focus->setFocus(Qt::OtherFocusReason);
    return 1;
}

void BackToWindow(QWidget* window) {
    window->setEnabled(true);
    window->raise();
    window->activateWindow();
    QTimer::singleShot(100, window, [window] {
        if (!window->isActiveWindow()) window->activateWindow();
    });
}

} // namespace shellapp
