// Drawing helpers the controls' pictures share.
#pragma once

#include <QPainter>
#include <QPainterPath>

namespace controls {

// A filled triangle in the painter's current brush.
inline void FillTriangle(QPainter& p, QPointF a, QPointF b, QPointF c) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.drawPath(path);
}

}  // namespace controls
