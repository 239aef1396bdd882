// The "Set Freq" question: Internal by default, External when chosen, and no question at all where
// nobody can answer it.
#include <QApplication>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "evfuse/setfreq.h"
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

} // namespace
