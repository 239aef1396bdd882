/*
 * Shows a message request as a modal Qt box and translates the button pressed back into its answer
 * code. A second function wraps a sink so that calls from other threads are carried over to the
 * application's thread and wait there for their answer.
 */
#include "msgbox_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <utility>
#include <vector>

namespace plat {

namespace {

struct ButtonText {
    int answer;
    const char* text;
    QMessageBox::ButtonRole role;
};

// Looked up by answer code, so the order of the rows does not matter. An ampersand marks the
// letter that serves as the button's shortcut.
constexpr ButtonText kButtons[] = {
    {IDOK, "OK", QMessageBox::AcceptRole},          {IDCANCEL, "Cancel", QMessageBox::RejectRole},
    {IDABORT, "&Abort", QMessageBox::RejectRole},   {IDRETRY, "&Retry", QMessageBox::AcceptRole},
    {IDIGNORE, "&Ignore", QMessageBox::AcceptRole}, {IDYES, "&Yes", QMessageBox::YesRole},
    {IDNO, "&No", QMessageBox::NoRole},             {IDTRYAGAIN, "&Try Again", QMessageBox::AcceptRole},
    {IDCONTINUE, "&Continue", QMessageBox::AcceptRole},
};

QMessageBox::Icon IconOf(uint32_t flags) {
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

int ShowQtMessageBox(const MessageRequest& r) {
    QMessageBox box(IconOf(r.flags), QString::fromUtf8(r.caption.data(), int(r.caption.size())),
                    QString::fromUtf8(r.text.data(), int(r.text.size())), QMessageBox::NoButton,
                    QApplication::activeWindow());
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    const int def = DefaultAnswer(r.flags);
    QAbstractButton* escape = nullptr;
    for (int answer : ButtonsOf(r.flags)) {
        for (const ButtonText& b : kButtons) {
            if (b.answer != answer) continue;
            QPushButton* button = box.addButton(QString::fromUtf8(b.text), b.role);
            buttons.emplace_back(button, answer);
            if (answer == def) box.setDefaultButton(button);
            // Cancel wins wherever it stands, and No serves only while nothing better is known:
            // with Yes, No and Cancel the escape button is first No, then Cancel.
            if (answer == IDCANCEL || (answer == IDNO && !escape)) escape = button;
        }
    }
    // A lone button, such as OK, answers Escape as well.
    if (!escape && buttons.size() == 1) escape = buttons.front().first;
    if (escape) box.setEscapeButton(escape);
    box.exec();
    for (const auto& [button, answer] : buttons)
        if (box.clickedButton() == button) return answer;
    // Closed without a button (no escape button): the box's default stands.
    return def;
}

GuiSink OnGuiThread(GuiSink sink) {
    return [sink = std::move(sink)](const MessageRequest& r) {
        QCoreApplication* app = QCoreApplication::instance();
        // On the application's own thread a blocking queued call would wait for itself forever, so
        // the sink is called directly; likewise when there is no application.
        if (!app || QThread::currentThread() == app->thread()) return sink(r);
        // Stands if the call below cannot be delivered.
        int answer = DefaultAnswer(r.flags);
        // Capturing by reference works because this thread waits until the call has run. The
        // application's event loop must be running for that to happen.
        QMetaObject::invokeMethod(app, [&] { answer = sink(r); }, Qt::BlockingQueuedConnection);
        return answer;
    };
}

} // namespace plat
