// The main dialog and its pages under the offscreen platform: the pages in the code-type combo,
// rows typed into a page and generated into the code box, the copy on the clipboard, the
// language of /lang= and of the language combo, the save folder of /outdir=, and the keys that a
// page keeps to itself.
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "mainwindow.h"
#include "pages.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "testing/env.h"
#include "testing/qtapp.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

using namespace snippetgen;

// Shared base of the window tests: a test opens the dialog with its arguments, picks a page and
// works it with simulated keys and clicks. Widgets are found by object names, which are numbers
// here, and messages land in the recorder instead of stopping the test in a box.
class SnippetgenWindow : public ::testing::Test {
protected:
    // To be called first in each test, as the other helpers use dialog_ unchecked. It returns
    // nothing because ASSERT_TRUE leaves the function with a plain return.
    void Open(const std::vector<std::string>& args) {
        dialog_ = std::make_unique<CSnippetgenDlg>(args, plat::kLangEnglish);
        dialog_->show();
        // Simulated clicks and keys need a window that is really shown, so wait for it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    }
    void TearDown() override {
        // The dialog goes before the language is reset, so no open window is left while the texts
        // change.
        dialog_.reset();
        // A test may leave the process in Chinese, and the next one compares English texts.
        plat::SetUiLanguage(plat::kLangEnglish);
    }
    // Looks within the current page alone, because the same number occurs on several pages (1011
    // on pages 2 and 7). Fetch the widget again after Choose; the result is null when the page has
    // no such widget of type T.
    template <class T> T* Child(const char* id) const { return dialog_->currentPage()->findChild<T*>(id); }
    void Choose(int page) {
        // The page is switched by an explicit call after the index is set, so the test does not
        // depend on which combo signal does it.
        dialog_->typeCombo()->setCurrentIndex(page);
        dialog_->ShowSelectedPage();
    }
    void Click(QWidget* parent, const char* id) {
        // QAbstractButton covers push buttons and check boxes alike. The parent is passed in
        // because some buttons belong to the page and others, such as generate, to the dialog.
        auto* b = parent->findChild<QAbstractButton*>(id);
        ASSERT_TRUE(b) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void TypeInto(const char* id, const QString& text) {
        auto* e = Child<QLineEdit>(id);
        ASSERT_TRUE(e) << id;
        e->clear();
        // Real key events pass through the field's own filter, which setText would bypass; the
        // tests of refused characters rely on this.
        QTest::keyClicks(e, text);
    }
    // Declared before the dialog, so it exists before the dialog is built and outlives it.
    plat::MessageRecorder messages_;
    std::unique_ptr<CSnippetgenDlg> dialog_;
};

TEST_F(SnippetgenWindow, AnIsrTypedIntoItsPageIsGeneratedAndCopied) {
    Open({});
    ASSERT_EQ(dialog_->typeCombo()->count(), 9);
    EXPECT_EQ(dialog_->typeCombo()->currentText(), "Bit Variable");
    EXPECT_EQ(dialog_->windowTitle(), "V3 snippetgen");
    EXPECT_EQ(dialog_->languageCombo()->currentIndex(), 2);

    Choose(1);
    ASSERT_TRUE(dynamic_cast<CIsrDlg*>(dialog_->currentPage()));
    TypeInto("1006", "TimerIsr");
    TypeInto("1007", "0xc"); // the x is no hexadecimal digit and is not taken
    Click(dialog_->currentPage(), "1009");
    TypeInto("1006", "ExtIsr");
    TypeInto("1007", "4");
    // Marks this routine as having a location; the first one was added without it and so gets no
    // at() in the output.
    QTest::mouseClick(Child<QCheckBox>("1038"), Qt::LeftButton);
    TypeInto("1039", "100");
    Click(dialog_->currentPage(), "1009");
    TypeInto("1006", "Again");
    // c and the 0c typed before are the same vector, so this third row must be refused.
    TypeInto("1007", "c");
    Click(dialog_->currentPage(), "1009");
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Addr already exists!"});
    EXPECT_EQ(Child<QTreeWidget>("1005")->topLevelItemCount(), 2);

    Click(dialog_.get(), "1");
    const std::string expected = "\r\nvoid __attribute((interrupt(0x0C))) TimerIsr(void)\r\n{\r\n}"
                                 "\r\nvoid __attribute((interrupt(0x04),at(0x100))) ExtIsr(void)\r\n{\r\n}";
    // The dialog keeps its output with CR LF, apart from what the box displays.
    EXPECT_EQ(dialog_->output(), expected);
    // The text box hands its lines back with a bare line feed, hence the different expectation for
    // the same code.
    EXPECT_EQ(dialog_->findChild<QPlainTextEdit*>("1026")->toPlainText().toStdString(),
              "\nvoid __attribute((interrupt(0x0C))) TimerIsr(void)\n{\n}\nvoid "
              "__attribute((interrupt(0x04),at(0x100))) "
              "ExtIsr(void)\n{\n}");
    // The clipboard must hold the kept output with CR LF, not the text read back from the box.
    Click(dialog_.get(), "1027");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);

    // Another page keeps the rows of this one; a page with nothing to generate empties the box.
    Choose(3);
    // The delay page has no rows, so the interrupt code must be replaced by an empty text and not
    // remain on show.
    Click(dialog_.get(), "1");
    EXPECT_EQ(dialog_->output(), "");
    Choose(1);
    EXPECT_EQ(Child<QTreeWidget>("1005")->topLevelItemCount(), 2);
}

TEST_F(SnippetgenWindow, Lang936GivesSimplifiedChineseAndTheComboSwitchesBack) {
    // Just the first argument counts as a language: the form with '-' is not recognised, so it
    // does not override 936 with 950.
    Open({"/lang=936", "-LANG=950"});
    EXPECT_EQ(dialog_->currentLanguage(), plat::kLangSimplifiedChinese);
    EXPECT_EQ(dialog_->languageCombo()->currentIndex(), 1);
    EXPECT_EQ(dialog_->typeCombo()->itemText(0), "位变量");
    EXPECT_EQ(dialog_->findChild<QPushButton*>("1")->text(), "生成代码");
    EXPECT_EQ(dialog_->currentPage()->findChild<QGroupBox*>("1077")->title(), "位变量");

    // Leaves the first page, so that a switch of language that fell back to page 0 would be
    // noticed below.
    Choose(2);
    dialog_->languageCombo()->setCurrentIndex(2);
    dialog_->ChangeLanguage();
    EXPECT_EQ(dialog_->findChild<QPushButton*>("1")->text(), "GenCode");
    EXPECT_EQ(dialog_->typeCombo()->currentIndex(), 2) << "the page stays";
    EXPECT_EQ(dialog_->languageCombo()->currentIndex(), 2);
    // Looked up afresh through the current page, so the check does not depend on a widget from
    // before the switch.
    EXPECT_EQ(dialog_->currentPage()->findChild<QGroupBox*>("1070")->title(), "Abs Addr Variable");
    EXPECT_EQ(dialog_->currentLanguage(), plat::kLangSimplifiedChinese)
        << "the command line's language is kept";
}

TEST_F(SnippetgenWindow, TheBitPageSavesIntoTheOutputFolder) {
    bltest::TempDir dir;
    // The folder contains a blank and is quoted, so this also covers the removal of the quotes on
    // the way to the page.
    Open({"/outdir=\"" + dir.path() + "/my out\"", "/mcu=QX48R30"});
    auto* page = dynamic_cast<CBitDlg*>(dialog_->currentPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(Child<QLineEdit>("1045")->text().toStdString(), dir.path() + "/my out");
    // The folder is filled in from the command line, but it is locked until saving is ticked.
    EXPECT_FALSE(Child<QLineEdit>("1045")->isEnabled());
    QTest::mouseClick(Child<QCheckBox>("1046"), Qt::LeftButton);
    EXPECT_TRUE(Child<QLineEdit>("1045")->isEnabled());
    TypeInto("1018", "LED");
    Click(page, "1023");
    TypeInto("1018", "FLAG");
    // Fixing the address also ticks volatile and locks it, which matches the static volatile
    // declaration that a fixed byte gets.
    QTest::mouseClick(Child<QCheckBox>("1019"), Qt::LeftButton);
    EXPECT_TRUE(Child<QCheckBox>("1047")->isChecked()) << "a fixed bit is volatile";
    EXPECT_FALSE(Child<QCheckBox>("1047")->isEnabled());
    TypeInto("1020", "40");
    TypeInto("1021", "3");
    Click(page, "1023");
    Click(dialog_.get(), "1");
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
    // LED is the single free bit, so var_0 is the one byte defined here; FLAG's byte appears in
    // the header instead.
    EXPECT_EQ(dir.Read("my out/Q_bit.c"), "#include \"Q_bit.h\"\n_bits var_0;");
    EXPECT_EQ(dir.Read("my out/Q_bit.h"), WithLineFeeds(page->model().hText));
    // LED already took var_0, so the byte at 0x40 becomes var_1.
    EXPECT_NE(page->model().hText.find(
                  "static volatile _bits var_1 __attribute__ ((at(0x40)));\r\n#define FLAG var_1.b3"),
              std::string::npos);

    // Typing a '%' with another letter than d is told at once.
    messages_.Clear();
    TypeInto("1051", "v%x");
    // Exactly one message: nothing is told at v%, which could still become v%d, and the x that
    // follows triggers it.
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{Text(2011)});
}

TEST_F(SnippetgenWindow, EscapeAndEnterStayInsideAPageAndTabTypesIntoTheAssembly) {
    Open({});
    Choose(4);
    auto* text = Child<QPlainTextEdit>("1032");
    ASSERT_TRUE(text);
    // The keys below test what the box does with focus, so it has to have it first.
    text->setFocus();
    QTest::keyClicks(text, "mov a, 1");
    // In a dialog, Tab normally moves the focus to the next widget; here it must end up as a
    // character in the text.
    QTest::keyClick(text, Qt::Key_Tab);
    QTest::keyClicks(text, "; one");
    // Escape normally closes a QDialog, which would lose everything typed.
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_TRUE(text->hasFocus());
    EXPECT_EQ(text->toPlainText(), "mov a, 1\t; one");
    Click(dialog_.get(), "1");
    // The tab and the comment are in the box but not in the code: the comment is cut and the
    // blanks before it are trimmed.
    EXPECT_EQ(dialog_->output(), "\r\nasm(\"mov a, 1\");");

    Choose(3);
    TypeInto("1028", "Wait");
    // Return in a dialog can press its default button, which would add a row or generate; on this
    // page neither may happen.
    QTest::keyClick(Child<QLineEdit>("1028"), Qt::Key_Return);
    EXPECT_EQ(Child<QTreeWidget>("1031")->topLevelItemCount(), 0) << "Enter in a page adds nothing";
    EXPECT_TRUE(dialog_->isVisible());
}

// A double-clicked row opens its modify dialog: another row's name keeps it open with the
// message, its own name and a new type are taken.
TEST_F(SnippetgenWindow, AModifiedRowKeepsItsOwnNameButNotAnothers) {
    Open({});
    Choose(6);
    auto* page = dynamic_cast<CRangeSymbolDlg*>(dialog_->currentPage());
    ASSERT_TRUE(page);
    // The rows go straight into the model, as typing them is not what this test is about.
    page->model().Add({"char", 1, "a"});
    page->model().Add({"char", 1, "b"});
    // Set on the last line of the lambda. Without it the test could pass although the lambda never
    // ran or gave up at an ASSERT.
    bool checked = false;
    // Has to be scheduled before Modify, which does not return until its dialog is closed. The
    // timer then fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), "Modify Symbol");
        auto* name = d->findChild<QLineEdit*>("1048");
        auto* type = d->findChild<QComboBox*>("1057");
        ASSERT_TRUE(name && type);
        EXPECT_EQ(name->text(), "b");
        name->setText("a");
        // Return confirms in this dialog, but a is the name of row 0, so the dialog has to stay
        // open for a correction.
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible()) << "a name of another row";
        EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Name already exists!"});
        QTest::keyClick(name, Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible()) << "Escape does nothing";
        // Its own name is allowed again, now with brackets: the row being changed is not among the
        // names compared.
        name->setText("b[2]");
        type->setEditText("long");
        QTest::keyClick(name, Qt::Key_Return);
        checked = true;
    });
    page->Modify(1);
    EXPECT_TRUE(checked);
    // The length went from 1 to 4 without being typed, because choosing long sets it.
    EXPECT_EQ(page->model().list.rows[1], (std::vector<std::string>{"long", "4", "b[2]"}));
    Click(dialog_.get(), "1");
    // a takes one byte at 0x0, so b[2] begins at 0x1.
    EXPECT_EQ(dialog_->output(), "\r\nstatic volatile char a __attribute__((at(0x0)));"
                                 "\r\nstatic volatile long b[2] __attribute__((at(0x1)));");
}

// A type typed into a type combo stays as typed: none of the listed types completes it, and an
// unknown type leaves its length to the user.
TEST_F(SnippetgenWindow, ATypedTypeIsNotCompletedFromTheList) {
    Open({});
    struct Case {
        int page;
        const char* combo;
        const char* length; // the type-length field, or nullptr
    };
    // Every page with a type combo is visited, page 5 twice because it has two. The third entry is
    // given where the page also asks for the type's length.
    for (const Case& c : {Case{2, "1011", nullptr}, Case{3, "1029", nullptr}, Case{5, "1033", nullptr},
                          Case{5, "1029", nullptr}, Case{6, "1057", "1058"}, Case{7, "1011", "1058"}}) {
        SCOPED_TRACE(std::to_string(c.page) + " " + c.combo);
        Choose(c.page);
        auto* type = Child<QComboBox>(c.combo);
        ASSERT_TRUE(type);
        if (c.length) {
            // A known type first, which fills and locks the length. This way the check at the end
            // shows that an unknown type unlocks it, not that it was open from the start.
            type->setEditText("char");
            ASSERT_FALSE(Child<QLineEdit>(c.length)->isEnabled());
        }
        type->lineEdit()->clear();
        dialog_->activateWindow();
        type->setFocus();
        // Focus arrives through the event loop, so it is waited for; keys sent earlier might not
        // behave as typed ones.
        ASSERT_TRUE(QTest::qWaitFor([&] { return type->lineEdit()->hasFocus(); }));
        QTest::keyClicks(type->lineEdit(), "unsigned");
        EXPECT_EQ(type->currentText().toStdString(), "unsigned");
        // A completion would add the rest of a listed type as a selection behind the typed part,
        // so an empty selection is checked besides the text.
        EXPECT_EQ(type->lineEdit()->selectedText().toStdString(), "");
        if (c.length) {
            EXPECT_TRUE(Child<QLineEdit>(c.length)->isEnabled());
        }
    }
    Choose(6);
    // The combo on page 6 still holds unsigned from the loop above, so length and name are all
    // that is left to enter.
    TypeInto("1058", "2");
    TypeInto("1048", "u");
    Click(dialog_->currentPage(), "1015");
    auto* page = dynamic_cast<CRangeSymbolDlg*>(dialog_->currentPage());
    ASSERT_TRUE(page);
    ASSERT_EQ(page->model().list.rows.size(), 1u);
    EXPECT_EQ(page->model().list.rows[0], (std::vector<std::string>{"unsigned", "2", "u"}));
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

TEST_F(SnippetgenWindow, TheChipOfTheCommandLineGivesTheBankPages) {
    // Has to be set before Open, so that the dialog finds the chip files, and to stay set while
    // the bank pages are used.
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    Open({"/mcu=QX48R30"});
    Choose(7);
    auto* bankPage = dynamic_cast<CBankDlg*>(dialog_->currentPage());
    ASSERT_TRUE(bankPage);
    EXPECT_EQ(Child<QComboBox>("1096")->currentText(), "QX48R30");
    EXPECT_EQ(Child<QComboBox>("1096")->count(), 3) << "the bundled chips";
    EXPECT_EQ(Child<QComboBox>("1099")->count(), 2);
    EXPECT_EQ(Child<QLabel>("1101")->text(), "0x40~0xFF ");
    // int has a known length, so its field is filled and locked, as on the range page.
    Child<QComboBox>("1011")->setCurrentText("int");
    EXPECT_FALSE(Child<QLineEdit>("1058")->isEnabled());
    TypeInto("1012", "buf[4]");
    Click(bankPage, "1015");
    Click(dialog_.get(), "1");
    // The bank takes the place of a typed range: the first variable starts at the bank's first
    // address, 0x40.
    EXPECT_EQ(dialog_->output(), "\r\nstatic volatile int buf[4] __attribute__((at(0x40)));");

    Choose(8);
    auto* ramPage = dynamic_cast<CAutoGenRAMResetProgramDlg*>(dialog_->currentPage());
    ASSERT_TRUE(ramPage);
    // Ends the test on a wrong count before boxes()[1] is used.
    ASSERT_EQ(ramPage->panel()->boxes().size(), 2u);
    EXPECT_EQ(ramPage->panel()->boxes()[1]->text(), "bank1");
    EXPECT_TRUE(Child<QCheckBox>("1104")->isChecked());
    // Bank 1 alone: one block for it.
    QTest::mouseClick(ramPage->panel()->boxes()[0], Qt::LeftButton);
    // Taking one box away must clear Select All, or it would claim more than is ticked.
    EXPECT_FALSE(Child<QCheckBox>("1104")->isChecked());
    Click(dialog_.get(), "1");
    // The mask 0xe0 keeps the upper three bits of _bp and clears the lower five; adding 1 then
    // selects bank 1. The loop begins at 0x60, that bank's first address.
    EXPECT_NE(dialog_->output().find("\t_tblp = _bp&0xe0;\r\n\t_bp = _tblp + 1;\r\n\tfor(_mp1 = 0x60;"),
              std::string::npos)
        << dialog_->output();
    QTest::mouseClick(ramPage->panel()->boxes()[0], Qt::LeftButton);
    EXPECT_TRUE(Child<QCheckBox>("1104")->isChecked()) << "the last box ticked ticks Select All";

    // Typing the beginning of another chip completes it and loads its banks.
    auto* chip = Child<QComboBox>("1096");
    chip->lineEdit()->clear();
    QTest::keyClicks(chip->lineEdit(), "qx66");
    // The completed text takes the list's spelling: four typed letters are matched without regard
    // to case, and the remaining X50 is selected so that further typing replaces it.
    EXPECT_EQ(chip->currentText(), "QX66X50");
    EXPECT_EQ(chip->lineEdit()->selectedText(), "X50");
    EXPECT_EQ(ramPage->panel()->boxes().size(), 3u);
    // Z replaces the selected X50. The boxes of the former chip must go, or code could be
    // generated for banks of a chip no longer named.
    QTest::keyClicks(chip->lineEdit(), "Z");
    EXPECT_TRUE(ramPage->panel()->boxes().empty()) << "no chip begins so";
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

// 64 banks are 13 rows of boxes, more than the panel shows: a line moves 5 pixels, a page half of
// what is visible, on the keys and on the bar alike.
TEST_F(SnippetgenWindow, TheBankPanelPagesByHalfItsHeight) {
    bltest::TempDir dir;
    // Builds a chip description with 64 banks, since the test needs more boxes than the panel can
    // show. Bank b covers offsets 80 to FF with b in front in hexadecimal, so bank 63 is written
    // as 3F80H to 3FFFH.
    std::string fmt = "%microcomputer\r\nrom 0000H, 0FFFH, 0FFFFH, 0000H\r\n";
    for (int b = 0; b < 64; ++b)
        fmt += plat::StrPrintf("ram %X80H, %XFFH, 000H\r\n", b, b);
    fmt += "%operand\r\n";
    for (int i = 0; i < 5; ++i)
        fmt += std::to_string(i) + ", 3, 0, 0FFH\r\n";
    fmt += "\r\n%register_info\r\nIAR0 000H 0FFH\r\n%mnemonic\r\n1, 00000H, 0FFFFH, NOP\r\n";
    // The file's base name is the chip name that /mcu= refers to.
    dir.Write("MANY.fmt", fmt);
    bltest::ScopedEnv cfg("QXCFG", dir.path().c_str());
    Open({"/mcu=MANY"});
    Choose(8);
    auto* ramPage = dynamic_cast<CAutoGenRAMResetProgramDlg*>(dialog_->currentPage());
    ASSERT_TRUE(ramPage);
    CContainBanksDlg* panel = ramPage->panel();
    ASSERT_EQ(panel->boxes().size(), 64u);
    QScrollBar* bar = panel->verticalScrollBar();
    const int page = bar->pageStep();
    ASSERT_EQ(page, panel->viewport()->height());
    // 64 boxes at five to a row give 13 rows. Twelve steps of 25 pixels and a last row of 20 make
    // 320 pixels, and the bar can move by what does not fit into the visible height.
    ASSERT_EQ(bar->maximum(), 12 * 25 + 20 - page);
    QTest::keyClick(panel, Qt::Key_PageDown);
    // Qt's usual step for a page is the whole pageStep, so half of it shows that the panel handles
    // the key itself.
    EXPECT_EQ(bar->value(), page / 2);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The second half page is limited to the end of the bar, which depends on how tall the panel
    // is.
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), 2 * (page / 2)));
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(bar->value(), page / 2);
    QTest::keyClick(panel, Qt::Key_Down);
    EXPECT_EQ(bar->value(), page / 2 + 5);
    QTest::keyClick(panel, Qt::Key_PageUp);
    // The 5 pixels of the single line remain after going back by half a page, so the position is
    // not rounded to whole pages.
    EXPECT_EQ(bar->value(), 5);
    QTest::keyClick(panel, Qt::Key_PageUp);
    // Half a page back from 5 would be negative; the bar stops at 0.
    EXPECT_EQ(bar->value(), 0);
    // Far more steps than the 320 pixels need, so the bar certainly arrives at the end.
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(panel, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bar->maximum()) << "held at the end";
    EXPECT_EQ(panel->horizontalScrollBar()->maximum(), 0) << "five boxes fit across";
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

// A chip named in another case than the list's is shown, and included, as the list spells it.
TEST_F(SnippetgenWindow, AChipOfTheCommandLineIsShownAndIncludedAsTheListSpellsIt) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    Open({"/mcu=qx66x50"});
    // Both pages have a chip combo of their own, and each has to show the list's spelling.
    for (int page : {7, 8}) {
        Choose(page);
        EXPECT_EQ(Child<QComboBox>("1096")->currentText(), "QX66X50") << page;
    }
    Click(dialog_.get(), "1");
    // Page 8 is still chosen after the loop. The spelling matters in the code too, because on a
    // file system that respects case qx66x50.h would be another file.
    EXPECT_TRUE(dialog_->output().starts_with("#include \"QX66X50.h\"\r\n")) << dialog_->output();
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

TEST_F(SnippetgenWindow, TheAboutBoxShowsTheProgramsIcon) {
    Open({});
    EXPECT_FALSE(dialog_->windowIcon().isNull()) << "the window's icon";
    // Filled in by the lambda and compared after the box has closed, when the box itself can no
    // longer be asked.
    std::string title, text;
    bool icon = false;
    // Scheduled before the click, because the box is modal and the click does not return while it
    // is open.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        title = box->windowTitle().toStdString();
        text = box->text().toStdString();
        icon = !box->iconPixmap().isNull();
        // Closes the box; without it the click below would wait for good.
        box->accept();
    });
    Click(dialog_.get(), "101");
    EXPECT_EQ(title, "About V3 snippetgen");
    EXPECT_EQ(text, "V3 snippetgen, Version 1.1");
    EXPECT_TRUE(icon);
}

} // namespace
