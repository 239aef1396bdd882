// The picture of a command's toolbar button.
#pragma once

#include <QIcon>
#include <QString>

#include <cstdint>

class QStyle;

namespace shellapp {

// The desktop theme's icon of the command, else the style's standard one, else a picture drawn
// here, else a tile with the initials of its text; never a null icon.
QIcon CommandIcon(uint32_t id, const QString& text, const QStyle* style);

} // namespace shellapp
