// The Qt message box shows the buttons the flags name and answers with the one pressed.
#include "msgbox_qt.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "testing/qtapp.h"

namespace {

// Runs the box; `act` gets it once it is up and presses something.
int ShowBox(uint32_t flags, const std::function<void(QMessageBox*)>& act, QStringList* shown = nullptr,
        QString* def = nullptr) {
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (shown)
            for (QAbstractButton* b : box->buttons()) *shown << b->text();
        if (def && box->defaultButton()) *def = box->defaultButton()->text();
        act(box);
    });
    return plat::ShowQtMessageBox({"Connection to USB Fail,\nTry Again?", "", flags});
}

void Press(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return b->click();
    ADD_FAILURE() << "no button " << text.toStdString();
    box->reject();
}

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
    EXPECT_EQ(ShowBox(plat::MB_YESNO, escape), plat::IDNO);
    EXPECT_EQ(ShowBox(plat::MB_YESNOCANCEL, escape), plat::IDCANCEL);
    EXPECT_EQ(ShowBox(plat::MB_OK, escape), plat::IDOK);
}

} // namespace
