#include "shellapp/framestatusbar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text.h"
#include "shellapp/idestrings.h"

namespace shellapp {

// Notes the message field's first paint: until the window has drawn it, a message waits for that
// paint instead of drawing the whole window at once while it is still being laid out.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(QWidget* field) : QObject(field) { field->installEventFilter(this); }
    bool Painted() const { return painted_; }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            painted_ = true;
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    bool painted_ = false;
};

FrameStatusBar::FrameStatusBar(QMainWindow& window, const idecore::CommandRegistry& registry)
    : window_(window), registry_(registry) {}

bool FrameStatusBar::Create() {
    QStatusBar* sb = window_.statusBar();
    sb->setObjectName("StatusBar");
    messagePane_ = new QLabel(sb);
    messagePane_->setObjectName("MessagePane");
    sb->addWidget(messagePane_, 1);
    paintWatch_ = new FirstPaintWatch(messagePane_);
    for (const idecore::Indicator* i : registry_.Indicators()) {
        auto* l = new QLabel(sb);
        l->setObjectName(QString("Indicator%1").arg(i->id));
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::StyledPanel);
        sb->addPermanentWidget(l);
        l->hide();
        indicators_.push_back({i, l});
    }
    return true;
}

void FrameStatusBar::FitIndicators(const QFont& font) {
    QFontMetrics fm(font);
    std::string previous;
    for (auto& [indicator, label] : indicators_) {
        std::string text = IdeString(indicator->id);
        if (text.empty()) text = previous;
        previous = text;
        label->setMinimumWidth(fm.horizontalAdvance(QString::fromStdString(text)) + 5);
    }
}

void FrameStatusBar::ShowIndicators(const idecore::FrameState& s) {
    for (auto& [indicator, label] : indicators_)
        if (indicator->text)
            if (auto text = indicator->text(s)) ShowIndicator(label, QString::fromStdString(*text));
}

QString FrameStatusBar::IndicatorPaneText(uint32_t indicator) const {
    for (const auto& [field, label] : indicators_)
        if (field->id == indicator) return label->text();
    return {};
}

void FrameStatusBar::SetIndicatorText(uint32_t indicator, const QString& text) {
    for (auto& [field, label] : indicators_)
        if (field->id == indicator) ShowIndicator(label, text);
}

void FrameStatusBar::ShowIndicator(QLabel* label, const QString& text) {
    const bool changed = label->text() != text;
    // An empty field is left out rather than shown as an empty frame.
    label->setText(text);
    label->setVisible(!text.isEmpty());
    if (changed) SayStatusBar();
}

void FrameStatusBar::SayStatusBar() const {
    // Asked for as the boxes' texts are (QXMSGBOX=show): the message, then the fields in their order
    // on the bar.
    static const bool said = [] {
        const char* mode = std::getenv("QXMSGBOX");
        return mode && plat::IEquals(mode, "show");
    }();
    if (!said) return;
    std::string line = "StatusBar: " + messagePane_->text().toStdString();
    for (const auto& [field, shown] : indicators_)
        if (!shown->text().isEmpty()) line += " | " + shown->text().toStdString();
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void FrameStatusBar::SetStatusText(const QString& text) {
    const bool changed = messagePane_->text() != text;
    messagePane_->setText(text);
    // Drawn at once, for a message given before a long step that holds the event loop.
    if (paintWatch_->Painted()) messagePane_->repaint();
    if (changed) SayStatusBar();
}

QString FrameStatusBar::StatusText() const { return messagePane_->text(); }

} // namespace shellapp
