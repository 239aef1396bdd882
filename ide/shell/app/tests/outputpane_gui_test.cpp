// The output pane written before it was ever shown (a silent build's window, a pane behind another)
// looks, once shown, as one written in view: the same lines, colours, cursor and scroll position.
#include <QCoreApplication>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shellapp/outputpane.h"
#include "testing/qtapp.h"

namespace {

using namespace shellapp;

// A step: a line appended, or (replace) the last line replaced, as a tool's progress line does.
struct Step {
    std::string text;
    bool replace = false;
};

// A build's report: normal, red and blue lines, empty lines, progress lines replaced (the first
// on no line at all) and more lines than the pane shows. `wide` adds a line far wider than the
// pane in the middle and one at the end.
std::vector<Step> Report(bool wide) {
    std::vector<Step> steps = {{"Building...", true},
                               {""},
                               {"Error(A0010) /tmp/my dir/demo.asm 3 : Unexpected symbol 'BOGUS'"},
                               {""},
                               {"Warning(A1000) /tmp/p/prog.asm 12 : Wrong number for parameters"},
                               {"Linking... 10%"},
                               {"Linking... 100%", true},
                               {"Error: Build stopped", true}};
    if (wide) steps.push_back({std::string(300, 'x') + " the end of a long line"});
    for (int i = 0; i < 40; ++i)
        steps.push_back({i % 7 == 3
                             ? "Error(L2001) : Unresolved external symbol '_f" + std::to_string(i) + "'"
                             : "line " + std::to_string(i)});
    steps.push_back({"'demo' - Total 3 error(s), 0 warning(s)"});
    if (wide) steps.push_back({"Warning:" + std::string(200, 'w')});
    return steps;
}

void Write(OutputPane& pane, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        if (s.replace)
            pane.ReplaceLastLine(QString::fromStdString(s.text));
        else
            pane.AppendLine(QString::fromStdString(s.text));
    }
}

// What the document holds: per line its text, stored colour, line format and the format of each run.
std::string Contents(const OutputPane& pane) {
    std::string out;
    auto format = [](const QTextCharFormat& f) {
        return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name().toStdString()
                                                           : std::string("-");
    };
    for (QTextBlock b = pane.document()->firstBlock(); b.isValid(); b = b.next()) {
        out += b.text().toStdString() + " |" + std::to_string(b.userState()) + " " + format(b.charFormat());
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out += " [" + std::to_string(it.fragment().length()) + " " + format(it.fragment().charFormat()) +
                   "]";
        out += "\n";
    }
    return out;
}

// The same lines in the same colours and the cursor at the end in view; with every line narrower
// than the pane, scrolled down alike to the same picture.
void ExpectSameView(OutputPane& inView, OutputPane& later, bool wide) {
    QCoreApplication::processEvents();
    EXPECT_EQ(later.Lines(), inView.Lines());
    EXPECT_EQ(Contents(later), Contents(inView));
    for (int i = 0; i < inView.document()->blockCount(); ++i)
        EXPECT_EQ(later.LineColour(i), inView.LineColour(i)) << i;
    EXPECT_EQ(later.textCursor().position(), later.document()->characterCount() - 1);
    EXPECT_EQ(later.textCursor().position(), inView.textCursor().position());
    EXPECT_TRUE(later.viewport()->rect().contains(later.cursorRect())) << later.cursorRect().x();
    // With lines wider than the pane, how far the view scrolls sideways depends on which lines Qt
    // has measured, and how far down on whether the horizontal scroll bar had come by then.
    if (wide) return;
    EXPECT_EQ(later.verticalScrollBar()->value(), inView.verticalScrollBar()->value());
    EXPECT_EQ(later.verticalScrollBar()->maximum(), inView.verticalScrollBar()->maximum());
    EXPECT_EQ(later.horizontalScrollBar()->value(), inView.horizontalScrollBar()->value());
    EXPECT_EQ(later.horizontalScrollBar()->maximum(), inView.horizontalScrollBar()->maximum());
    EXPECT_EQ(later.grab().toImage(), inView.grab().toImage());
}

TEST(OutputPaneShownLater, LooksAsWrittenInView) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "lines wider than the pane" : "lines that fit");
        OutputPane inView, later;
        for (OutputPane* p : {&inView, &later})
            p->resize(640, 160);
        inView.show();
        Write(inView, Report(wide));
        Write(later, Report(wide));
        EXPECT_EQ(later.Lines(), inView.Lines());
        EXPECT_EQ(Contents(later), Contents(inView));
        later.show();
        ExpectSameView(inView, later, wide);
        // Once shown both go on alike, a line added, the view closed and opened, the lines cleared.
        for (OutputPane* p : {&inView, &later})
            p->AppendLine("Error: after");
        ExpectSameView(inView, later, wide);
        for (OutputPane* p : {&inView, &later}) {
            p->hide();
            p->AppendLine("closed");
            p->show();
        }
        ExpectSameView(inView, later, wide);
        for (OutputPane* p : {&inView, &later}) {
            p->Clear();
            Write(*p, Report(wide));
        }
        ExpectSameView(inView, later, wide);
    }
}

} // namespace
