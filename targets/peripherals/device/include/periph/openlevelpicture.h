// The picture beside an open-level choice in the switch and key dialogs: an open switch (or push
// key) whose output is pulled to '0' (a resistor down to ground) or to '1' (a resistor up to the
// supply bar), so the user sees which level an open contact gives.
#pragma once

#include <QBoxLayout>
#include <QColor>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>

namespace periph {

inline QPixmap OpenLevelPicture(int level, bool pushKey, int width = 48, int height = 28) {
    QPixmap pm(width, height);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1));
    const int line = height / 2;
    const int node = width * 3 / 4;
    // The input, the open contact and the output node.
    p.drawLine(1, line, width / 4, line);
    if (pushKey) {
        p.drawLine(width / 4 + 8, line, width - 2, line);
        p.drawLine(width / 4, line, width / 4, line - 2);
        p.drawLine(width / 4 + 8, line, width / 4 + 8, line - 2);
        p.drawLine(width / 4 - 1, line - 5, width / 4 + 9, line - 5);  // the key's plate, lifted
        p.drawLine(width / 4 + 4, line - 5, width / 4 + 4, line - 9);  // and its stem
    } else {
        p.drawLine(width / 4, line, width / 4 + 8, line - 6);  // the lever, open
        p.drawLine(width / 4 + 10, line, width - 2, line);
    }
    p.fillRect(node - 1, line - 1, 3, 3, Qt::black);
    // The pull resistor from the node to the level.
    const int resistor = height / 2 - 6;
    if (level) {
        p.drawRect(node - 2, 4, 4, resistor);
        p.drawLine(node, 4 + resistor, node, line);
        p.drawLine(node - 6, 1, node + 6, 1);  // the supply
        p.drawLine(node, 1, node, 4);
    } else {
        p.drawLine(node, line, node, line + 2);
        p.drawRect(node - 2, line + 2, 4, resistor);
        p.drawLine(node, line + 2 + resistor, node, height - 4);
        p.drawLine(node - 6, height - 4, node + 6, height - 4);  // ground
        p.drawLine(node - 4, height - 2, node + 4, height - 2);
    }
    return pm;
}

// A choice of the open level on its line of the dialog's group, with its picture beside it; the
// picture is returned for the dialog to keep.
inline QLabel* AddOpenLevelChoice(QVBoxLayout* into, QRadioButton* choice, int level, bool pushKey) {
    auto* line = new QHBoxLayout;
    line->addWidget(choice);
    auto* picture = new QLabel(choice->parentWidget());
    picture->setPixmap(OpenLevelPicture(level, pushKey));
    line->addWidget(picture);
    line->addStretch();
    into->addLayout(line);
    return picture;
}

} // namespace periph
