// editorbench: the editor's text view against a bare QPlainTextEdit on one large C source.
//
//   editorbench [--runs=N] [--keys=N] FILE
//
// Each run opens the file and scrolls to its end, once in our view (the file read into the text
// buffer, the view shown, Ctrl+End, the last row painted) and once in a QPlainTextEdit (the file
// read, decoded, put in with setPlainText, shown, moved to its end, painted); both in this process,
// alternating, a fresh widget each time. Then it types keys in the middle of the file in our view
// and times each from the key press to its row painted. Prints the medians, the ratio and whether
// the targets hold (ours at least as fast; a keystroke painted within 16 ms); exits 1 when a
// target is missed or the file cannot be read.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/textbuffer.h"
#include "editorui/textviewwidget.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

double OursOpenAndScroll(const std::string& path, int* lines) {
    auto t0 = Clock::now();
    editor::CCrystalTextBuffer buffer;
    if (!buffer.LoadFromFile(path)) return -1;
    editorui::CTextViewWidget view;
    view.SetBuffer(&buffer);
    view.resize(1000, 800);
    view.show();
    view.setFocus();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(&view, &end);
    view.viewport()->repaint();
    Settle();
    auto t1 = Clock::now();
    *lines = buffer.GetLineCount();
    if (view.View().GetCursorPos().y != buffer.GetLineCount() - 1) return -1;
    return Ms(t0, t1);
}

double PeerOpenAndScroll(const std::string& path, int* lines) {
    auto t0 = Clock::now();
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    QString text = QString::fromUtf8(f.readAll());
    QPlainTextEdit edit;
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.setFont(QFont("Monospace", 10));
    edit.setPlainText(text);
    edit.resize(1000, 800);
    edit.show();
    edit.moveCursor(QTextCursor::End);
    edit.ensureCursorVisible();
    edit.viewport()->repaint();
    Settle();
    auto t1 = Clock::now();
    *lines = edit.blockCount();
    return Ms(t0, t1);
}

std::vector<double> Keystrokes(const std::string& path, int keys) {
    std::vector<double> times;
    editor::CCrystalTextBuffer buffer;
    if (!buffer.LoadFromFile(path)) return times;
    editorui::CTextViewWidget view;
    view.SetBuffer(&buffer);
    view.resize(1000, 800);
    view.show();
    view.setFocus();
    Settle();
    int middle = buffer.GetLineCount() / 2;
    view.View().ShowLine(middle, true);
    view.viewport()->repaint();
    Settle();
    for (int i = 0; i < keys; ++i) {
        char c = static_cast<char>('a' + i % 26);
        auto t0 = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(&view, &press);
        view.viewport()->repaint();
        times.push_back(Ms(t0, Clock::now()));
        Settle();
    }
    return times;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5, keys = 50;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strncmp(argv[i], "--keys=", 7) == 0)
            keys = std::max(1, std::atoi(argv[i] + 7));
        else
            path = argv[i];
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: editorbench [--runs=N] [--keys=N] FILE\n");
        return 2;
    }
    QApplication app(argc, argv);
    std::vector<double> ours, peer;
    int oursLines = 0, peerLines = 0;
    for (int r = 0; r < runs; ++r) {
        double a = OursOpenAndScroll(path, &oursLines);
        double b = PeerOpenAndScroll(path, &peerLines);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "editorbench: %s could not be opened or scrolled to its end\n", path.c_str());
            return 1;
        }
        ours.push_back(a);
        peer.push_back(b);
        std::printf("run %d: ours %.1f ms, QPlainTextEdit %.1f ms\n", r + 1, a, b);
    }
    std::vector<double> key = Keystrokes(path, keys);
    if (key.empty()) return 1;
    double mo = Median(ours), mp = Median(peer), mk = Median(key);
    double worst = *std::max_element(key.begin(), key.end());
    std::printf("\nopen %d lines and scroll to the end (median of %d):\n", oursLines, runs);
    std::printf("  ours            %10.1f ms\n", mo);
    std::printf("  QPlainTextEdit  %10.1f ms  (%d blocks)\n", mp, peerLines);
    std::printf("  ratio           %10.2f  (QPlainTextEdit / ours)\n", mp / mo);
    std::printf("keystroke in the middle, to its row painted (%d keys): median %.2f ms, worst %.2f ms\n", keys, mk,
                worst);
    bool fast = mo <= mp, keyOk = mk <= 16.0;
    std::printf("targets: at least as fast as QPlainTextEdit: %s; keystroke within 16 ms: %s\n", fast ? "met" : "MISSED",
                keyOk ? "met" : "MISSED");
    return fast && keyOk ? 0 : 1;
}
