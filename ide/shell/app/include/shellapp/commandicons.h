// The picture of a command's toolbar button.
#pragma once

#include <QIcon>
#include <QString>

#include <cstdint>

class QStyle;
class QWidget;

namespace shellapp {

// The desktop theme's icon of the command, else the style's standard one, else a picture drawn
// here, else a tile with the initials of its text; never a null icon.
QIcon CommandIcon(uint32_t id, const QString& text, const QStyle* style);
// The same, made when it is first drawn or measured, with the window's style of that moment: a
// toolbar that is not shown (a build at a shell, a bar the user hid) loads no pictures.
QIcon DeferredCommandIcon(uint32_t id, const QString& text, const QWidget* window);

} // namespace shellapp
