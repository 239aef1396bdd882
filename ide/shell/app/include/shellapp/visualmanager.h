// The IDE's own visual manager (application look 214): the look of the Office 2003 manager, with
// the active tab of document-style tab bars (the MDI document tabs) filled lime green, and the
// computer's host name.
#pragma once

#include <QColor>
#include <QProxyStyle>
#include <QTabBar>

#include "shellapp/banktabs.h"

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace shellapp {

inline const QColor kActiveTabColour(177, 222, 41);

// A look over a base style whose standard icons are made once: the base styles read their
// pictures' files again at every request, which every dock title, tool bar and menu bar of the
// main window makes while it is built and drawn. An icon depends only on the picture and the
// layout direction.
class CachedIconStyle : public QProxyStyle {
public:
    explicit CachedIconStyle(QStyle* base);
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    mutable std::map<std::pair<int, bool>, QIcon> icons_;
};

class CMSMVisualManager : public CachedIconStyle {
public:
    CMSMVisualManager();
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

// A style for an application look command (210 to 218); 214 is CMSMVisualManager.
QStyle* CreateLookStyle(uint32_t lookId);

// The computer's network host name (its canonical name when the name service knows it).
std::string GetLocalHostName();

} // namespace shellapp
