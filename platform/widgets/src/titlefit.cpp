#include "controls/titlefit.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace controls {

int TitleBarWidth(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // Window managers draw titles in a face of their own, often a little wider than the
    // application's: a sixth more, and about eight line heights for the icon, the three buttons
    // and the gaps around them.
    return metrics.horizontalAdvance(title) * 7 / 6 + 8 * metrics.height();
}

void FitTitle(QWidget* window) {
    window->setMinimumWidth(std::max(window->minimumWidth(), TitleBarWidth(window->windowTitle())));
}

} // namespace controls
