// voiceload's windows over the virtual classic ICE's voice memory (type 86H): the main dialog's
// file and buttons, a download and an upload in the progress dialog, its Cancel while the
// transfer runs, and the file programmer's choices per kind of file. iceport keeps the devices of
// its first load: this program is its own process and names them before that load.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "loadwindows.h"
#include "platform/msgbox.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"
#include "pndfile.h"
#include "voiceice.h"

namespace {

// Drives voiceload's dialogs with clicks, keys and direct calls while a TransferEngine moves data
// over the virtual ICE. The virtual devices are named once for the suite, before SetUp binds
// link_, and each test builds its own engine on that link. A main dialog hands the progress dialog
// it makes to its runProgress callback; the tests put their own there to show it, wait until Busy
// is false and read its status and exit code. The waits use qWaitFor, which keeps Qt's events
// running meanwhile. The file programmer writes its choices into the caller's TransferJob, which
// the tests read afterwards.
class LoadWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() { voicetest::UseVirtualVoiceIce(); }
    // Bind returns an error text, empty on success. A fatal failure here keeps the test body from
    // running without a link.
    void SetUp() override { ASSERT_EQ(link_.Bind(bltest::BinDir()), ""); }
    bltest::TempDir dir_;
    plat::MessageRecorder messages_;
    voice::HardwareLink link_;
};

TEST_F(LoadWindows, TheMainDialogDownloadsAndUploadsThroughTheProgressDialog) {
    voice::TransferEngine engine(link_);
    const std::string file = dir_.Write("v/song.DAT", std::string(3000, '\x33') + "\xA8\x55");
    voice::TransferJob job = voice::ParseLoadCommandLine("QX48R30 \"" + file + "\" 0 0 2 1");
    ASSERT_EQ(voice::CheckBody(bltest::BinDir(), job), "");
    voiceload::CVoiceloadDlg d(engine, job);
    EXPECT_EQ(d.bodyEdit->text(), "QX48R30");
    // The size counts the whole file: 3000 bytes and the two after them make 3002.
    EXPECT_EQ(d.sizeEdit->text(), "3002");
    EXPECT_TRUE(d.verifyBox->isHidden()) << "an emulator job offers no verify";
    EXPECT_FALSE(job.verify);
    // A file that cannot be shown clears the path and disables the download. The good file must be
    // shown again afterwards, or the click on the download button below would do nothing.
    EXPECT_FALSE(d.ShowFile(dir_ / "missing.DAT"));
    EXPECT_FALSE(d.downloadButton->isEnabled());
    EXPECT_EQ(d.pathEdit->text(), "");
    ASSERT_TRUE(d.ShowFile(file));

    std::vector<std::string> seen;
    d.runProgress = [&](voiceload::CProgressDlg& p) {
        p.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p.Busy(); }, 10000));
        seen.push_back(p.status->text().toStdString());
        EXPECT_EQ(p.button->text(), "OK");
        EXPECT_EQ(p.ExitCode(), 0);
        // The same button cancels during a transfer and closes the dialog after it, so the click
        // has to wait until Busy is false.
        QTest::mouseClick(p.button, Qt::LeftButton);
        EXPECT_FALSE(p.isVisible());
    };
    QTest::mouseClick(d.downloadButton, Qt::LeftButton);
    QTest::mouseClick(d.uploadButton, Qt::LeftButton);
    EXPECT_EQ(seen, (std::vector<std::string>{"Downloading data OK !", "Uploading to 'song_Upload.DAT' OK"}));
    // The upload lands beside the source, with _Upload added to its name. Equal contents show that
    // the bytes survived the way to the chip's memory and back.
    EXPECT_EQ(dir_.Read("v/song_Upload.DAT"), dir_.Read("v/song.DAT"));
    EXPECT_EQ(d.ExitCode(), 0);
}

TEST_F(LoadWindows, ACancelledUploadLeavesNoFileAndExitsWithTwo) {
    voice::TransferEngine engine(link_);
    // An upload reads a byte at a time: long enough to be cancelled.
    const std::string file = dir_.Write("v/big.DAT", std::string(200000, '\x01'));
    voice::TransferJob job = voice::ParseLoadCommandLine("QX48R30 \"" + file + "\" 1 0 2 0");
    voiceload::CProgressDlg p(engine, job, 2);
    p.show();
    // Progress above 0 shows that the transfer is under way, so the click below interrupts a
    // running upload and not one that has yet to begin.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.progress->value() > 0; }, 10000));
    EXPECT_EQ(p.button->text(), "Cancel");
    QTest::mouseClick(p.button, Qt::LeftButton);
    // The click asks for the cancel; the transfer ends a little later, so the status, the exit
    // code and the missing file are checked after this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.Busy(); }, 10000));
    EXPECT_EQ(p.status->text(), "Canceled");
    EXPECT_EQ(p.ExitCode(), 2);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "v/big_Upload.DAT"));
}

// A writer flag other than 0 (a body's last field may hold any number) locks the button while the
// job runs, as a writer job's; 0 alone offers Cancel.
TEST_F(LoadWindows, OnlyAJobOfWriterFlagZeroOffersCancel) {
    voice::TransferEngine engine(link_);
    const std::string file = dir_.Write("v/mid.DAT", std::string(20000, '\x02'));
    struct Case {
        int writer;
        const char* text;
        bool enabled;
    } cases[] = {{0, "Cancel", true}, {2, "OK", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        // The job is parsed anew for each case, so nothing carries over from the run before but
        // the engine and the source file.
        voice::TransferJob job = voice::ParseLoadCommandLine("QX48R30 \"" + file + "\" 1 0 2 0");
        job.writer = c.writer;
        voiceload::CProgressDlg p(engine, job, 2);
        p.show();
        // The job counts as busy as soon as show returns, so the button can be checked before any
        // event is handled.
        ASSERT_TRUE(p.Busy());
        EXPECT_EQ(p.button->text(), c.text);
        EXPECT_EQ(p.button->isEnabled(), c.enabled);
        // Escape acts as Cancel for writer flag 0, which exits with 2. With flag 2 it is ignored
        // and the job runs to its end with 0.
        QTest::keyClick(&p, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !p.Busy(); }, 20000));
        EXPECT_EQ(p.ExitCode(), c.writer == 0 ? 2 : 0) << p.status->text().toStdString();
        EXPECT_TRUE(p.button->isEnabled());
        EXPECT_EQ(p.button->text(), "OK");
        p.close();
    }
}

// The menu item opens the About box, modal, with the program's name and version and an OK.
std::vector<std::string> AboutBoxThrough(QDialog& d, QAction* about) {
    std::vector<std::string> seen;
    EXPECT_TRUE(about);
    // EXPECT_TRUE lets the function go on, and ASSERT cannot be used in one that returns a value,
    // so a null action has to leave here.
    if (!about) return seen;
    auto* bar = d.findChild<QMenuBar*>();
    EXPECT_TRUE(bar && bar->actions().size() == 1 && bar->actions()[0]->menu()->actions().contains(about));
    seen.push_back(about->text().toStdString());
    // The timer is set before trigger, because trigger does not return while the modal box is
    // open. It fires in the box's own event loop, reads the box and clicks OK, which lets trigger
    // return. Capturing seen by reference is sound for that reason.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        EXPECT_TRUE(box && box->objectName() == "AboutVoiceload");
        if (!box) return;
        seen.push_back(box->windowTitle().toStdString());
        for (auto* l : box->findChildren<QLabel*>()) {
            if (!l->pixmap().isNull()) seen.push_back("(icon)");
            if (!l->text().isEmpty()) seen.push_back(l->text().toStdString());
        }
        auto* ok = box->findChild<QPushButton*>();
        seen.push_back(ok ? ok->text().toStdString() : "");
        if (ok) QTest::mouseClick(ok, Qt::LeftButton);
    });
    about->trigger();
    return seen;
}

TEST_F(LoadWindows, BothMainDialogsOfferTheAboutBox) {
    voice::TransferEngine engine(link_);
    voice::TransferJob job;
    // In the order AboutBoxThrough collects them: the menu item, the window title, the labels with
    // the icon first, then the button. Qt keeps the & of the shortcut in the action's text.
    const std::vector<std::string> want{"About voiceload(&A)...", "About voiceload", "(icon)",
                                        "Voice Download Tool (voiceload)", "Ver1.07 Build20100817", "OK"};
    voiceload::CVoiceloadDlg d(engine, job);
    EXPECT_EQ(AboutBoxThrough(d, d.aboutAction), want);
    voiceload::CFileProgrammerDlg f(engine, job);
    EXPECT_EQ(AboutBoxThrough(f, f.aboutAction), want);
}

TEST_F(LoadWindows, TheFileProgrammerChoosesByTheKindOfFile) {
    voice::TransferEngine engine(link_);
    voice::TransferJob job;
    voiceload::CFileProgrammerDlg f(engine, job);
    EXPECT_FALSE(f.programButton->isEnabled());
    EXPECT_FALSE(f.vrom->isChecked() || f.both->isChecked() || f.prom->isChecked());
    // No such file is written here: the choices follow the extension alone, before anything is
    // read. A .PND file can hold both ROMs, so both is preselected.
    f.SetFile("/p/code.PND");
    EXPECT_TRUE(f.prom->isEnabled());
    EXPECT_TRUE(f.both->isChecked());
    EXPECT_TRUE(f.verifyBox->isChecked());
    const std::string voc = dir_.Write("v/x.voc", std::string(100, '\x44') + "\x90\x1A");
    f.SetFile(voc);
    EXPECT_FALSE(f.prom->isEnabled());
    EXPECT_FALSE(f.both->isEnabled());
    // The choice moves from both to the voice ROM by itself, since both is now disabled. The
    // lower-case extension is recognised too.
    EXPECT_TRUE(f.vrom->isChecked());
    // A .VOC file goes to the emulator.
    int code = -1;
    f.runProgress = [&](voiceload::CProgressDlg& p) {
        p.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p.Busy(); }, 10000));
        code = p.ExitCode();
        EXPECT_EQ(p.status->text(), "Verifying data OK !") << "the programmer verifies by default";
    };
    f.Program();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(job.writer, 0);
    EXPECT_EQ(job.mode, 1);
    EXPECT_EQ(job.range, 1);

    // A .DAT file goes through the writer, whose sequencer's texts and progress the dialog shows.
    const std::string dat = dir_.Write("v/x.DAT", std::string(5000, '\x21') + "\x88\x13");
    f.SetFile(dat);
    std::vector<std::string> texts;
    int maximum = 0;
    bool lockedWhileBusy = true;
    f.runProgress = [&](voiceload::CProgressDlg& p) {
        // Connected before show, so that the first texts are caught as well. The button is sampled
        // at each change of text, the final one included: it must still be locked when the result
        // appears and is enabled after that.
        QObject::connect(p.status, &QLineEdit::textChanged, [&](const QString& t) {
            texts.push_back(t.toStdString());
            lockedWhileBusy = lockedWhileBusy && !p.button->isEnabled();
            maximum = std::max(maximum, p.progress->maximum());
        });
        p.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p.Busy(); }, 20000));
        code = p.ExitCode();
        EXPECT_TRUE(p.button->isEnabled());
    };
    f.Program();
    EXPECT_EQ(code, 0) << ::testing::PrintToString(texts);
    EXPECT_EQ(job.writer, 1);
    EXPECT_TRUE(lockedWhileBusy) << "a writer job cannot be cancelled";
    EXPECT_EQ(maximum, 100);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Verifying data OK !");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Verifying data ......"), texts.end()) << ::testing::PrintToString(texts);
    // Any one of the three texts will do. The erasing text may go on after the dots, so just its
    // beginning is compared.
    const bool sequencerSpoke = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t == "Downloading data ......" || t.rfind("Erasing data ......", 0) == 0 || t == "Complete and ok";
    });
    EXPECT_TRUE(sequencerSpoke) << ::testing::PrintToString(texts);
}

TEST_F(LoadWindows, AProgramFilesVoiceRomFollowsItsProgramRomOnlyWhenThatWentWell) {
    voice::TransferEngine engine(link_);
    voice::TransferJob job;
    voiceload::CFileProgrammerDlg f(engine, job);
    // The bundled QX48R30 has no voice ROM: its voice phase, when it comes, cannot load one.
    const voicetest::PndFile pnd = voicetest::WritePnd(bltest::BinDir(), "QX48R30", dir_ / "p/code.PND");
    // The second case rests on this: with a voice ROM in the file, its voice phase would have
    // something to load and the expected exit code 1 would not hold.
    ASSERT_TRUE(pnd.voice.empty());
    const std::string loadFailed = "Load '" + pnd.path + "' failed !";
    struct Case {
        std::string file;
        QRadioButton* range;
        int exitCode;
        bool voicePhase;
    } cases[] = {
        {pnd.path, f.prom, 0, false},
        {pnd.path, f.both, 1, true},
        {dir_ / "p/missing.PND", f.both, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.range->text().toStdString());
        f.SetFile(c.file);
        // The range is set after SetFile, because SetFile picks one itself and would overwrite the
        // case's choice.
        c.range->setChecked(true);
        std::vector<std::string> texts;
        f.runProgress = [&](voiceload::CProgressDlg& p) {
            QObject::connect(p.status, &QLineEdit::textChanged, [&](const QString& t) { texts.push_back(t.toStdString()); });
            p.show();
            EXPECT_EQ(p.windowTitle(), "Programming...");
            EXPECT_FALSE(p.button->isEnabled()) << "a writer job cannot be cancelled";
            EXPECT_TRUE(QTest::qWaitFor([&] { return !p.Busy(); }, 20000));
            EXPECT_EQ(p.ExitCode(), c.exitCode) << ::testing::PrintToString(texts);
            EXPECT_TRUE(p.button->isEnabled());
            EXPECT_EQ(p.button->text(), "OK");
        };
        f.Program();
        EXPECT_EQ(f.ExitCode(), c.exitCode);
        EXPECT_EQ(job.mode, 2);
        ASSERT_FALSE(texts.empty());
        // This text comes in each case, even for the missing file, so the program phase is
        // announced before the file's absence ends the job.
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Download code to writer ......"), texts.end())
            << ::testing::PrintToString(texts);
        EXPECT_EQ(std::find(texts.begin(), texts.end(), loadFailed) != texts.end(), c.voicePhase)
            << ::testing::PrintToString(texts);
    }
}

} // namespace
