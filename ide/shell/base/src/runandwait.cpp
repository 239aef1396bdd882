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
    // The window stays alive while the program runs; what it writes is not kept.
    for (;;) {
        const plat::ReadResult r = child.ReadSome(plat::Process::kMaxRead, 1);
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (r.status == plat::ReadStatus::Eof || r.status == plat::ReadStatus::Error) break;
    }
    child.Wait(-1);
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
