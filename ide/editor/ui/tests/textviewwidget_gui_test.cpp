// The text view's window driven offscreen: keys, mouse and clipboard through the real widget, the
// find and replace dialogs, printing to PDF, page setup, the editor settings sheet and the source
// view's outline guides.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "controls/ownerdrawtext.h"
#include "editor/colors.h"
#include "editor/settingsstore.h"
#include "editorui/dialogs.h"
#include "editorui/sourceviewwidget.h"
#include "editorui/textviewwidget.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "testing/qtapp.h"
#include "testing/tempdir.h"

using namespace editor;
using namespace editorui;

namespace {

std::vector<std::string> Lines(const CCrystalTextBuffer& b) {
    std::vector<std::string> out;
    for (int i = 0; i < b.GetLineCount(); ++i) out.push_back(plat::Utf16ToUtf8(b.GetLineChars(i)));
    return out;
}

struct TextWidget : ::testing::Test {
    CMemoryStore profile, file;
    CCrystalTextBuffer buffer;
    CTextViewWidget widget;
    int moved = 0;

    void SetUp() override { SetEditorStores(&profile, &file); }
    void TearDown() override { SetEditorStores(nullptr, nullptr); }
    void Show(const std::string& text) {
        buffer.InitNew();
        buffer.InternalInsertText(nullptr, 0, 0, plat::Utf8ToUtf16(text), nullptr);
        buffer.SetModified(false);
        widget.SetBuffer(&buffer);
        widget.onCursorMoved = [this] { ++moved; };
        widget.resize(600, 300);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        widget.activateWindow();
        widget.setFocus();
        QApplication::processEvents();
    }
    QPoint PointOf(CPoint p) {
        int x = 0, y = 0;
        widget.View().TextToClient(p, &x, &y);
        return {x + 1, y + widget.View().GetRowHeight() / 2};
    }
};

TEST_F(TextWidget, TypingEditingAndUndoThroughKeys) {
    Show("");
    QTest::keyClicks(&widget, "int x;");
    QTest::keyClick(&widget, Qt::Key_Return);
    QTest::keyClicks(&widget, "  y");
    EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"int x;", "  y"}));
    EXPECT_GT(moved, 0);
    QTest::keyClick(&widget, Qt::Key_Return);  // auto-indent
    EXPECT_EQ(Lines(buffer).back(), "  ");
    QTest::keyClick(&widget, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Lines(buffer).back(), "");
    QTest::keyClick(&widget, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"int x;", "  y"}));
    QTest::keyClick(&widget, Qt::Key_Y, Qt::ControlModifier);  // the line break, not its indentation
    EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"int x;", "  y", ""}));
    QTest::keyClick(&widget, Qt::Key_Backspace);
    EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"int x;", "  y"}));
    EXPECT_EQ(widget.View().PositionPaneText(), "Ln 2, Col 4");
    QTest::keyClick(&widget, Qt::Key_Home);
    QTest::keyClick(&widget, Qt::Key_Insert);
    QTest::keyClicks(&widget, "z");  // overwrite
    EXPECT_EQ(Lines(buffer).back(), "  z");
}

// The mouse cursor: the arrow over the margin and over the selection, where a drag starts; the
// I-beam over other text; with drag and drop off the selection leaves the shape as it was.
TEST_F(TextWidget, MouseCursorFollowsTheMarginAndTheSelection) {
    Show("first line\nsecond line");
    auto shapeAt = [this](QPoint at) {
        QMouseEvent e(QEvent::MouseMove, at, widget.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(widget.viewport(), &e);
        return widget.viewport()->cursor().shape();
    };
    widget.View().ChangeSelection({0, 0}, {5, 0});
    const QPoint margin(2, PointOf({0, 1}).y()), selected = PointOf({2, 0}), text = PointOf({3, 1});
    EXPECT_EQ(shapeAt(margin), Qt::ArrowCursor);
    EXPECT_EQ(shapeAt(text), Qt::IBeamCursor);
    EXPECT_EQ(shapeAt(selected), Qt::ArrowCursor);
    EXPECT_EQ(shapeAt(text), Qt::IBeamCursor);
    widget.View().SetDragDropDisabled(true);
    EXPECT_EQ(shapeAt(selected), Qt::IBeamCursor);
    widget.View().SetDragDropDisabled(false);
}

// The wheel moves the first line one line per 120 / (lines per notch) units; finer deltas add up,
// a turn back first uses up what was left over, and the text's top is a limit.
TEST_F(TextWidget, WheelTurnsAddUpToWholeLines) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
    Show(text);
    const int lines = QApplication::wheelScrollLines();
    QApplication::setWheelScrollLines(3);  // 40 units a line
    auto turn = [this](int delta) {
        const QPointF at(10, 10);
        QWheelEvent e(at, widget.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget.viewport(), &e);
        return widget.View().TopRow();
    };
    struct Step {
        int delta, top;
    };
    static const Step kSteps[] = {
        {-120, 3},            // one notch towards the user: three lines down
        {-20, 3}, {-20, 4},   // half a line, then the other half
        {-30, 4}, {20, 4},    // 30 left over, 20 of it turned back
        {-20, 4}, {-10, 5},   // 10 + 20 left is not a line yet; 10 more is
        {240, 0}, {40, 0},    // back up past the first line: it stays at the top
    };
    for (const Step& s : kSteps) EXPECT_EQ(turn(s.delta), s.top) << "after " << s.delta;
    // A text the window shows whole stays where it is.
    buffer.FreeAll();
    Show("a\nb\nc\n");
    ASSERT_LT(widget.View().RowCount(), widget.View().GetVisibleLineCount());
    EXPECT_EQ(turn(-120), 0);
    QApplication::setWheelScrollLines(lines);
}

TEST_F(TextWidget, BlockIndentAndClipboardThroughKeys) {
    Show("a\nb\nc");
    QTest::keyClick(&widget, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&widget, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&widget, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&widget, Qt::Key_Tab);
    EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"\ta", "\tb", "c"}));
    QTest::keyClick(&widget, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"a", "b", "c"}));
    QTest::keyClick(&widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&widget, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("a\r\nb\r\nc"));
    QTest::keyClick(&widget, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Lines(buffer), (std::vector<std::string>{""}));
    QTest::keyClick(&widget, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&widget, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"a", "b", "ca", "b", "c"}));
}

TEST_F(TextWidget, MouseClicksAndDoubleClicks) {
    Show("alpha beta\nsecond");
    QTest::mouseClick(widget.viewport(), Qt::LeftButton, {}, PointOf({7, 0}));
    EXPECT_EQ(widget.View().GetCursorPos(), (CPoint{7, 0}));
    QTest::mouseClick(widget.viewport(), Qt::LeftButton, Qt::ShiftModifier, PointOf({3, 1}));
    std::u16string text;
    ASSERT_TRUE(widget.View().GetSelectedText(text));
    EXPECT_EQ(text, u"eta\r\nsec");
    QTest::mouseDClick(widget.viewport(), Qt::LeftButton, {}, PointOf({2, 0}));
    // The double click leaves the button down for the application, which takes no typing then.
    QTest::mouseRelease(widget.viewport(), Qt::LeftButton, {}, PointOf({2, 0}));
    ASSERT_TRUE(widget.View().GetSelectedText(text));
    EXPECT_EQ(text, u"alpha");
    widget.View().SetLastSearch(u"second", 0);
    QTest::keyClick(&widget, Qt::Key_F3);
    ASSERT_TRUE(widget.View().GetSelectedText(text));
    EXPECT_EQ(text, u"second");
}

TEST_F(TextWidget, FindDialogKeepsHistoryAndTheLastSearch) {
    Show("one two one");
    plat::MessageRecorder messages;
    CFindTextDlg dlg(widget.View(), u"", &widget);
    EXPECT_EQ(bltest::LiteralAmpersands(&dlg), QStringList());
    EXPECT_FALSE(dlg.FindNextButton()->isEnabled());
    dlg.FindWhat()->setEditText("one");
    EXPECT_TRUE(dlg.FindNextButton()->isEnabled());
    dlg.WholeWord()->setChecked(true);
    std::u16string found;
    dlg.onFound = [&](const std::u16string& t) { found = t; };
    dlg.OnFindNext();
    EXPECT_EQ(found, u"one");
    dlg.OnFindNext();
    CPoint s, e;
    widget.View().GetSelection(s, e);
    EXPECT_EQ(s, (CPoint{8, 0}));
    dlg.FindWhat()->setEditText("zzz");
    dlg.OnFindNext();
    EXPECT_EQ(messages.count(), 1u);
    dlg.Up()->setChecked(true);
    dlg.StoreLastSearch();  // whatever closed it
    EXPECT_EQ(widget.View().LastSearchText(), u"zzz");
    EXPECT_EQ(widget.View().LastSearchFlags(), kFindWholeWord | kFindDirectionUp);
    EXPECT_EQ(file.GetString("EDIT\\Find", "Direction", ""), "0");
    EXPECT_EQ(file.GetString("Edit\\Find2", "FindWhat0", ""), "zzz");
    EXPECT_EQ(file.GetString("Edit\\Find2", "FindWhat1", ""), "one");

    CFindTextDlg again(widget.View(), u"one", &widget);  // the history comes back, the text selected
    EXPECT_EQ(again.FindWhat()->count(), 2);
    EXPECT_EQ(again.FindWhat()->currentText(), QString("one"));
    EXPECT_TRUE(again.Up()->isChecked());
}

// The find and replace dialogs stay open over the view: every step they take is told at once, so
// that the status bar follows each match, not only the first.
TEST_F(TextWidget, EveryStepOfAnOpenDialogIsTold) {
    Show("one two one two one");
    plat::MessageRecorder messages;
    std::vector<int> told;
    widget.onCursorMoved = [&] { told.push_back(widget.View().GetCursorPos().x); };
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<CFindTextDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->FindWhat()->setEditText("one");
        d->FindNextButton()->click();
        d->FindNextButton()->click();
        d->reject();
    });
    widget.ShowFindDialog(u"");
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ((std::vector<int>(told.begin(), told.begin() + 2)), (std::vector<int>{3, 11}));

    widget.View().SetCursorPosition({0, 0});
    widget.View().ChangeSelection({0, 0}, {0, 0});
    told.clear();
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<CEditReplaceDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->FindText()->setText("two");
        d->ReplaceText()->setText("2");
        d->FindNextButton()->click();
        d->ReplaceButton()->click();
        d->reject();
    });
    widget.ShowReplaceDialog();
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ((std::vector<int>(told.begin(), told.begin() + 2)), (std::vector<int>{7, 13}));
}

TEST_F(TextWidget, ReplaceDialogOverASelection) {
    Show("aa aa\naa aa aa");
    plat::MessageRecorder messages;
    widget.View().SetAnchor({3, 0});
    widget.View().SetCursorPosition({5, 1});
    widget.View().ChangeSelection({3, 0}, {5, 1});
    CEditReplaceDlg dlg(widget.View(), &widget);
    EXPECT_EQ(bltest::LiteralAmpersands(&dlg), QStringList());
    ASSERT_TRUE(dlg.Prepare());
    EXPECT_TRUE(dlg.ScopeSelection()->isEnabled());
    EXPECT_TRUE(dlg.ScopeSelection()->isChecked());
    // With nothing to find, nothing can be found or replaced.
    ASSERT_TRUE(dlg.FindText()->text().isEmpty());
    for (QPushButton* b : {dlg.FindNextButton(), dlg.ReplaceButton(), dlg.ReplaceAllButton()})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    dlg.FindText()->setText("aa");
    for (QPushButton* b : {dlg.FindNextButton(), dlg.ReplaceButton(), dlg.ReplaceAllButton()})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    dlg.ReplaceText()->setText("b");
    dlg.ReplaceAllButton()->click();
    dlg.Finish();
    EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"aa b", "b b aa"}));
    EXPECT_EQ(profile.GetString("EDIT\\Replace", "FindWhat0", ""), "aa");
    EXPECT_EQ(messages.texts().back(), "Cannot find string \"aa\"");

    widget.View().ChangeSelection({0, 0}, {0, 0});
    CEditReplaceDlg whole(widget.View(), &widget);
    ASSERT_TRUE(whole.Prepare());
    EXPECT_FALSE(whole.ScopeSelection()->isEnabled());
    EXPECT_EQ(whole.FindText()->text(), QString("aa"));  // from "EDIT\Replace"
    EXPECT_EQ(whole.ReplaceText()->text(), QString("b"));
}

TEST_F(TextWidget, PrintsToPdfWithWrappedLinesAndFooters) {
    bltest::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        int pages;
    } cases[] = {
        {"one empty line", "", 1},
        {"a hundred lines", [] {
             std::string t;
             for (int i = 0; i < 100; ++i) t += "line " + std::to_string(i) + "\n";
             return t;
         }(), 0},
    };
    int shortPages = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.text);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        std::string out = dir / (std::string(c.name) + ".pdf");
        printer.setOutputFileName(QString::fromStdString(out));
        int pages = widget.PrintTo(printer);
        if (c.pages) {
            EXPECT_EQ(pages, c.pages);
        }
        shortPages = pages;
        auto bytes = plat::ReadFileBytes(out);
        ASSERT_TRUE(bytes);
        ASSERT_GT(bytes->size(), 4u);
        EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "%PDF");
    }
    // The same lines made long enough to wrap take more pages.
    std::string wide;
    for (int i = 0; i < 100; ++i) wide += "line " + std::to_string(i) + std::string(400, 'w') + " " + std::string(400, 'v') + "\n";
    Show(wide);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir / "wide.pdf"));
    EXPECT_GT(widget.PrintTo(printer), shortPages);
}

// The centre of each blob of ink in one row of the view, scanning the columns from the margin on;
// a column is ink where some pixel differs from the pixel at the row's top.
std::vector<double> InkCentres(const QImage& image, int top, int height, int from) {
    std::vector<double> centres;
    int start = -1;
    for (int x = from; x <= image.width(); ++x) {
        bool ink = false;
        for (int y = top + 1; x < image.width() && y < top + height && !ink; ++y)
            ink = image.pixel(x, y) != image.pixel(x, top);
        if (ink && start < 0) start = x;
        if (!ink && start >= 0) {
            centres.push_back((start + x - 1) / 2.0);
            start = -1;
        }
    }
    return centres;
}

// Bars a cell apart, split into runs by a selection (the find highlight) in the middle: every bar
// stays at its own column, a whole number of the font's advances from the first, however the
// font's advance falls between pixels.
TEST(TextWidgetDrawing, RunsOfTextStayOnTheColumnGrid) {
    const std::string bars = "| | | | | | | | | | | | | | | | | | | | | | | | | | | | | |";
    for (const char* face : {"DejaVu Sans Mono", "Fixedsys", ""}) {
        SCOPED_TRACE(face);
        CCrystalTextBuffer buffer;
        buffer.InitNew();
        buffer.InternalInsertText(nullptr, 0, 0, plat::Utf8ToUtf16(bars), nullptr);
        CTextViewWidget widget;
        widget.SetViewFont(face, 10);
        widget.SetBuffer(&buffer);
        widget.resize(600, 100);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        widget.View().SetShowInactiveSelection(true);
        widget.View().ChangeSelection({21, 0}, {33, 0});
        widget.viewport()->repaint();
        int cw = widget.View().GetColumnWidth(), rh = widget.View().GetRowHeight();
        EXPECT_EQ(cw, QFontMetrics(widget.ViewFont()).horizontalAdvance(QLatin1Char('X')));
        int x0 = 0, y0 = 0;
        widget.View().TextToClient({0, 0}, &x0, &y0);
        QImage shot = widget.viewport()->grab().toImage();
        std::vector<double> centres = InkCentres(shot, y0, rh, x0);
        ASSERT_EQ(centres.size(), (bars.size() + 1) / 2) << ::testing::PrintToString(centres);
        for (size_t k = 1; k < centres.size(); ++k)
            EXPECT_NEAR(centres[k] - centres[0], 2.0 * cw * static_cast<double>(k), 1.0) << "bar " << k;
        widget.SetBuffer(nullptr);
    }
}

TEST(TextWidgetDrawing, AMissingFaceFallsBackToTheSystemFixedFont) {
    QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const char* face : {"Fixedsys", "No Such Face", ""}) {
        QFont f = CTextViewWidget::EditorFont(face, 11);
        EXPECT_EQ(f.family(), system.family()) << face;
        EXPECT_EQ(f.pointSize(), 11);
    }
    // A face the desktop has, fixed-pitch, is taken as it is.
    if (QFontDatabase::hasFamily("DejaVu Sans Mono")) {
        EXPECT_EQ(QFontInfo(CTextViewWidget::EditorFont("DejaVu Sans Mono", 9)).family(), QString("DejaVu Sans Mono"));
    }
}

TEST_F(TextWidget, PageSetupStoresOnlyWhenConfirmed) {
    {
        CPageSetupDlg dlg;
        EXPECT_DOUBLE_EQ(dlg.Margin(0)->value(), 10.0);
        dlg.Margin(2)->setValue(25.5);
        dlg.reject();
    }
    EXPECT_FALSE(profile.Has("EDIT\\PageSetup", "TopMargin"));
    CPageSetupDlg dlg;
    dlg.Margin(2)->setValue(25.5);
    dlg.accept();
    EXPECT_EQ(profile.GetInt("EDIT\\PageSetup", "TopMargin", 0), 2550);
    EXPECT_EQ(profile.GetInt("EDIT\\PageSetup", "LeftMargin", 0), 1000);
}

TEST_F(TextWidget, EditorSettingsSheet) {
    ResetCategoryTable();
    EditorPageValues applied;
    QString savedFace;
    int savedSize = 0;
    EditorSettingsHost host;
    host.face = "Fixedsys";
    host.size = 12;
    host.saveFont = [&](const QString& f, int s) {
        savedFace = f;
        savedSize = s;
    };
    host.applied = [&](const EditorPageValues& v) { applied = v; };
    CEditorSettingSheet sheet(host);
    EXPECT_EQ(bltest::LiteralAmpersands(&sheet), QStringList());
    EXPECT_EQ(sheet.CategoryList()->count(), 14);
    // Checking "Disable Classview" disables the suggestion boxes at once.
    sheet.DisableClassView()->setChecked(true);
    EXPECT_FALSE(sheet.DisableSuggestionList()->isEnabled());
    EXPECT_FALSE(sheet.DisableSuggestionTip()->isEnabled());
    sheet.TabSize()->setValue(8);
    sheet.InsertSpaces()->setChecked(true);
    sheet.FileEncoding()->setCurrentIndex(0);
    sheet.ResetEditorPage();
    EXPECT_TRUE(sheet.DisableSuggestionList()->isEnabled());
    // A keyword's colour; its sample shows the text background.
    sheet.SelectCategory(8);
    EXPECT_FALSE(sheet.BackgroundButton()->isEnabled());
    sheet.SetCategoryColours(0x00AA00, kNoColour);
    sheet.SelectCategory(1);  // "Text Selection", set back to automatic
    sheet.SetCategoryColours(kNoColour, kNoColour);
    EXPECT_EQ(Categories()[1].GetForeground(), Categories()[1].DefaultForeground());
    EXPECT_EQ(Categories()[1].GetBackground(), Categories()[1].DefaultBackground());
    // The sample follows the size, picked from the list or typed.
    EXPECT_EQ(sheet.Sample()->Points(), 12);
    sheet.FontSize()->setCurrentIndex(sheet.FontSize()->findText("72"));
    EXPECT_EQ(sheet.Sample()->Points(), 72);
    sheet.FontSize()->setEditText("28");
    EXPECT_EQ(sheet.Sample()->Points(), 28);
    sheet.FontSize()->setEditText("8");
    EXPECT_EQ(sheet.Sample()->Points(), 9);
    sheet.accept();
    EXPECT_EQ(applied.fileEncoding, 3);
    EXPECT_EQ(applied.tabMode, 1);
    EXPECT_EQ(applied.tabSize, 4);
    EXPECT_EQ(profile.GetInt("EDIT\\EDITOR", "EncodeForFile", 0), 3);
    EXPECT_EQ(profile.GetInt("EDIT\\COLOR", "KeywordForegroundColor", 0), 0x00AA00);
    // The colours the sample showed are the ones kept: the keyword's background is the text's,
    // an automatic colour its category's default.
    EXPECT_EQ(profile.GetInt("EDIT\\COLOR", "KeywordBackgroundColor", 0),
              static_cast<int32_t>(Categories()[0].GetBackground()));
    EXPECT_EQ(Categories()[0].GetBackground(), Categories()[0].DefaultBackground());
    EXPECT_EQ(GetCategoryColor(6), 0x00AA00u);
    EXPECT_EQ(savedSize, 9);
    EXPECT_EQ(CEditorSettingSheet::SizeOfText("100"), 72);
    EXPECT_EQ(CEditorSettingSheet::SizeOfText(""), 9);
    ResetCategoryTable();
    LoadEditorColors();
}

TEST_F(TextWidget, EditorSettingsUnderAnotherBrandLeaveOutTheTraceLine) {
    EditorSettingsHost host;
    host.ownBrand = false;
    CEditorSettingSheet sheet(host);
    EXPECT_EQ(sheet.CategoryList()->count(), 13);
    sheet.SelectCategory(5);  // the entry after "Stack Line"
    EXPECT_EQ(sheet.CategoryList()->currentItem()->text(), QString("Stack Line"));
    sheet.SelectCategory(6);
    EXPECT_EQ(sheet.CategoryList()->currentItem()->text(), QString("Selection Margin"));
}

TEST(TextWidgetInAWindow, TabIndentsAndKeepsTheFocus) {
    CCrystalTextBuffer buffer;
    buffer.InitNew();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit;
    auto* view = new CTextViewWidget;
    layout->addWidget(other);
    layout->addWidget(view);
    view->SetBuffer(&buffer);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    view->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(Lines(buffer), std::vector<std::string>{"\t"});
    EXPECT_EQ(view->View().GetCursorPos().x, 1);
    QTest::keyClicks(view, "x");
    EXPECT_EQ(Lines(buffer), std::vector<std::string>{"\tx"});
    EXPECT_TRUE(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(view->hasFocus());
    view->SetBuffer(nullptr);
}

} // namespace

// A C source's expanded blocks carry a dotted guide in the comment colour at their head's
// indentation, down to their last line; a collapsed block has none.
TEST(SourceWidgetDrawing, ExpandedBlocksHaveOutlineGuides) {
    CCrystalTextBuffer buffer;
    buffer.InitNew();
    buffer.InternalInsertText(nullptr, 0, 0, plat::Utf8ToUtf16("f() {\r\n\tif (x) {\r\n\t\ty;\r\n\t}\r\n}\r\nint z;"), nullptr);
    CSourceViewWidget widget;
    widget.SetSourceBuffer(&buffer, "/p/a.c");
    widget.resize(600, 300);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    CSourceView& v = widget.Source();
    const QColor guide = QColor::fromRgb(ColorRefToRgb(v.GetColorForCategory(7) & 0xFFFFFF));
    const int rh = v.GetRowHeight();
    // Whether the column at the indentation of a line holds guide dots within a row.
    auto dotted = [&](int indentOf, int row) {
        widget.viewport()->repaint();
        QImage shot = widget.viewport()->grab().toImage();
        int x = 0, y = 0;
        v.TextToClient({static_cast<int>(v.GetIndentText(indentOf).size()), indentOf}, &x, &y);
        int dots = 0;
        for (int k = 0; k < rh; ++k) dots += QColor(shot.pixel(x, row * rh + k)) == guide;
        return dots > 0;
    };
    ASSERT_EQ(buffer.GetLineInfo(1).foldSize, 2);
    EXPECT_TRUE(dotted(1, 2)) << "beside the inner block's body";
    EXPECT_TRUE(dotted(0, 3)) << "beside the outer block's body";
    EXPECT_FALSE(dotted(1, 5)) << "below the inner block";
    ASSERT_TRUE(v.ToggleFold(1));
    EXPECT_FALSE(dotted(1, 2)) << "a collapsed block has no guide";
    ASSERT_TRUE(v.ToggleFold(1));

    // A breakpoint whose range reaches another line is joined to it in the margin, in the
    // breakpoint colour; an origin that names no line is forgotten.
    const QColor join = QColor::fromRgb(ColorRefToRgb(v.GetColorForCategory(19) & 0xFFFFFF));
    auto joined = [&](int row) {
        widget.viewport()->repaint();
        QImage shot = widget.viewport()->grab().toImage();
        return QColor(shot.pixel(16, row * rh + rh / 2)) == join;
    };
    EXPECT_FALSE(joined(2));
    buffer.LineInfo(0).breakpointOrigin = buffer.GetLineInfo(3).identity;
    EXPECT_TRUE(joined(2)) << "between the marked line and its origin";
    EXPECT_FALSE(joined(5)) << "below the origin";
    buffer.LineInfo(0).breakpointOrigin[0] ^= 0xFF;
    EXPECT_FALSE(joined(2));
    EXPECT_EQ(buffer.GetLineInfo(0).breakpointOrigin, (std::array<uint8_t, 16>{}));
    widget.SetBuffer(nullptr);
}
