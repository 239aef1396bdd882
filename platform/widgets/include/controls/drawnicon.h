// A program's icon drawn at the sizes a window manager asks for: `draw` lays the picture out on a
// 16 x 16 grid and is scaled to each size.
#pragma once

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace controls {

template <class Draw>
QIcon DrawnIcon(Draw draw) {
    QIcon icon;
    for (int side : {16, 32, 48}) {
        QPixmap pm(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(side / 16.0, side / 16.0);
        draw(p);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace controls
