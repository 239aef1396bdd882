// The programmer's small controls: the balloon that shows a help text when the mouse rests on a
// registered control, an edit that tells its owner its text when it loses the focus, and the
// per-row data of the editable list.
#pragma once

#include <QIcon>
#include <array>
#include <QLineEdit>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QTimer;

namespace burnstation {

// The balloon's geometry for a text of `textSize` and an icon of `iconSize` (empty: none): the
// window's size and the shape's rounded rectangle and tail.
struct BalloonShape {
    QSize window;
    QRect body;
    std::array<QPoint, 3> tail;
};
BalloonShape ShapeOfBalloon(QSize textSize, QSize iconSize);

class CHoverTip : public QWidget {
public:
    static constexpr int kDelayMs = 500;
    CHoverTip();
    ~CHoverTip() override;
    // Once only: the owner whose controls it serves; later calls change nothing (true).
    bool Create(QWidget* owner);
    void AddTool(QWidget* control, const QString& text, const QIcon& icon = QIcon());
    void RemoveTool(QWidget* control);
    bool HasTool(QWidget* control) const { return tools_.count(control) != 0; }
    QString TextOf(QWidget* control) const {
        const auto it = tools_.find(control);
        return it == tools_.end() ? QString() : it->second.text;
    }
    void SetIcon(const QIcon& icon);
    // The owner's events: a move onto a registered control starts the delay; a move elsewhere or
    // a button hides the tip.
    void RelayEvent(QObject* watched, QEvent* event);
    QString shownText() const { return text_; }
    bool created() const { return owner_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void Show();
    struct Tool {
        QString text;
        QIcon icon;
    };
    std::map<QWidget*, Tool> tools_;
    QPointer<QWidget> owner_;
    QPoint cursor_{-1, -1};
    QString text_;
    QIcon icon_;
    QTimer* show_ = nullptr;   // timer 100
    QTimer* watch_ = nullptr;  // timer 101
};

// An edit that hands its text to `lostFocus` after it loses the focus.
class CFocusReportEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void(const QString&)> lostFocus;

protected:
    void focusOutEvent(QFocusEvent* e) override;
};

// One row of the editable list: per column two settings (0 and 1 at first) and a text.
struct CListRowData {
    explicit CListRowData(size_t columns) : first(columns, 0), second(columns, 1), texts(columns) {}
    std::vector<int32_t> first, second;
    std::vector<std::string> texts;
};

}  // namespace burnstation
