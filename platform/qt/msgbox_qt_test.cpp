// The Qt message box shows the buttons the flags name and answers with the one pressed.
#include "msgbox_qt.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <gtest/gtest.h>

#include "testing/qtapp.h"

namespace {

// Runs the box; `act` gets it once it is up and presses something.
int ShowBox(uint32_t flags, const std::function<void(QMessageBox*)>& act, QStringList* shown = nullptr,
        QString* def = nullptr) {
    // The box blocks inside its own event loop, so the timer is set beforehand and fires from
    // within that loop. The captured references stay valid because ShowQtMessageBox() has not
    // returned by then.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Texts and default are read before `act`, which closes the box.
        if (shown)
            for (QAbstractButton* b : box->buttons()) *shown << b->text();
        if (def && box->defaultButton()) *def = box->defaultButton()->text();
        act(box);
    });
    return plat::ShowQtMessageBox({"Connection to USB Fail,\nTry Again?", "", flags});
}

// Clicks the button whose text matches exactly, shortcut ampersand included: "&Yes", not "Yes".
void Press(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return b->click();
    ADD_FAILURE() << "no button " << text.toStdString();
    // Closes the box even so; otherwise its event loop would go on and the test would hang.
    box->reject();
}

// Each row gives the flags, the buttons expected, the default among them, the one to press and the
// answer due. Several rows press a button other than the default, so an answer that merely repeats
// the default would be noticed.
TEST(QtMessageBox, ShowsTheFlagsButtonsAndAnswersTheOnePressed) {
    struct Case {
        uint32_t flags;
        QStringList buttons;
        QString def;
        QString press;
        int answer;
    } cases[] = {
        {plat::MB_OK, {"OK"}, "OK", "OK", plat::IDOK},
        {plat::MB_YESNO, {"&Yes", "&No"}, "&Yes", "&Yes", plat::IDYES},
        {plat::MB_YESNO | plat::MB_DEFBUTTON2, {"&Yes", "&No"}, "&No", "&No", plat::IDNO},
        {plat::MB_OKCANCEL, {"OK", "Cancel"}, "OK", "Cancel", plat::IDCANCEL},
        {plat::MB_YESNOCANCEL | plat::MB_DEFBUTTON3, {"&Yes", "&No", "Cancel"}, "Cancel", "&No", plat::IDNO},
        {plat::MB_RETRYCANCEL, {"&Retry", "Cancel"}, "&Retry", "&Retry", plat::IDRETRY},
        {plat::MB_ABORTRETRYIGNORE, {"&Abort", "&Retry", "&Ignore"}, "&Abort", "&Ignore", plat::IDIGNORE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press.toStdString());
        QStringList shown;
        QString def;
        const int answer = ShowBox(c.flags, [&](QMessageBox* box) { Press(box, c.press); }, &shown, &def);
        // Both lists are sorted because the order of the buttons in a Qt box depends on the
        // platform's style.
        std::sort(shown.begin(), shown.end());
        QStringList want = c.buttons;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(shown, want);
        EXPECT_EQ(def, c.def);
        EXPECT_EQ(answer, c.answer);
    }
}

TEST(QtMessageBox, EscapeIsCancelOrNo) {
    const auto escape = [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); };
    // Yes and No have no Cancel, so Escape means No; with all three it means Cancel; OK alone
    // answers for itself.
    EXPECT_EQ(ShowBox(plat::MB_YESNO, escape), plat::IDNO);
    EXPECT_EQ(ShowBox(plat::MB_YESNOCANCEL, escape), plat::IDCANCEL);
    EXPECT_EQ(ShowBox(plat::MB_OK, escape), plat::IDOK);
}

// A box asked for on a worker thread is shown on the application's thread, and the worker gets
// the answer.
TEST(QtMessageBox, ABoxFromAnotherThreadIsShownOnTheApplicationsThread) {
    bool onAppThread = false;
    plat::GuiSink sink = plat::OnGuiThread([&](const plat::MessageRequest& r) {
        // No box is shown here: the sink only notes the thread it runs on, and answers by the
        // flags so that the two calls below can be told apart.
        onAppThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        return r.flags == plat::MB_YESNO ? plat::IDNO : plat::IDOK;
    });
    // 0 stands for no answer yet.
    std::atomic<int> answer{0};
    std::thread worker([&] { answer = sink({"text", "caption", plat::MB_YESNO}); });
    // qWait() runs the event loop, which the worker's queued call needs. Joining at once would
    // deadlock, each thread waiting for the other. The wait is limited to about 5 seconds, in
    // steps of 10 ms.
    for (int waited = 0; waited < 5000 && answer == 0; waited += 10) QTest::qWait(10);
    worker.join();
    EXPECT_EQ(answer, plat::IDNO);
    EXPECT_TRUE(onAppThread);
    EXPECT_EQ(sink({"text", "caption", plat::MB_OK}), plat::IDOK) << "the application's own thread calls it directly";
}

} // namespace
