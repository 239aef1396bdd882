// The "Set Freq" question: Internal by default, External when chosen, and no question at all where
// nobody can answer it.
#include <QApplication>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "evfuse/setfreq.h"
#include "platform/msgbox.h"
#include "testing/env.h"
#include "testing/qtapp.h"

namespace {

TEST(SetFreq, InternalUnlessExternalIsChosen) {
    evfuse::CSetFreqDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Set Freq");
    auto* internal = dlg.findChild<QRadioButton*>("Internal");
    auto* external = dlg.findChild<QRadioButton*>("External");
    ASSERT_TRUE(internal && external);
    EXPECT_TRUE(internal->isChecked());
    EXPECT_FALSE(dlg.External());
    external->click();
    EXPECT_FALSE(internal->isChecked());
    EXPECT_TRUE(dlg.External());
}

TEST(SetFreq, TheQuestionIsAskedOnlyWhereSomeoneCanAnswer) {
    // Scripted runs take the default without a dialog.
    EXPECT_FALSE(evfuse::AskExternalClock());

    bltest::ScopedEnv interactive("QXMSGBOX", nullptr);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<evfuse::CSetFreqDlg*>(QApplication::activeModalWidget());
        if (!dlg) return;
        shown = true;
        dlg->findChild<QRadioButton*>("External")->click();
        dlg->accept();
    });
    EXPECT_TRUE(evfuse::AskExternalClock());
    EXPECT_TRUE(shown);
}

TEST(EvfuseMessages, AreBoxesOfTheHostsScreen) {
    bltest::ScopedEnv interactive("QXMSGBOX", nullptr);
    evfuse::ShowMessagesOnScreen();
    QString seen;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen = box->text();
            box->accept();
        }
    });
    EXPECT_EQ(plat::MessageBox("Corrupted .COD file.", "evfuse", plat::MB_OK), plat::IDOK);
    EXPECT_EQ(seen, "Corrupted .COD file.");
    plat::SetGuiSink({});
}

} // namespace
