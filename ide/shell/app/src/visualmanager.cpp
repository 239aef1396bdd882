/*
 * Supplies the shell's Qt styles and a host name lookup. CreateLookStyle picks a style by look id,
 * and each one it returns keeps the standard icons it has already produced.
 */
#include "shellapp/visualmanager.h"

#include <netdb.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionTab>

namespace shellapp {
CachedIconStyle::CachedIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon CachedIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                    const QWidget* widget) const {
    const bool rtl = option ? option->direction == Qt::RightToLeft
                            : (widget ? widget->isRightToLeft() : QGuiApplication::isRightToLeft());
    // The key is the icon number plus layout direction, so a left-to-right and a right-to-left
    // icon are kept apart. A later call with the same key gets the stored icon, whatever its
    // option or widget.
    auto [it, made] = icons_.try_emplace({int(standardIcon), rtl});
    if (made) it->second = QProxyStyle::standardIcon(standardIcon, option, widget);
    return it->second;
}

CMSMVisualManager::CMSMVisualManager() : CachedIconStyle(QStyleFactory::create("Fusion")) {}

void CMSMVisualManager::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    if (element == CE_TabBarTabShape) {
        const auto* bar = qobject_cast<const QTabBar*>(widget);
        if (bar && bar->documentMode() && (option->state & State_Selected)) {
            painter->fillRect(option->rect, kActiveTabColour);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QStyle* CreateLookStyle(uint32_t lookId) {
    if (lookId == 214) return new CMSMVisualManager;
    // The factory returns null for a style it cannot provide, hence the fallback to Fusion below.
    QStyle* s = QStyleFactory::create(lookId == 212 ? "Windows" : "Fusion");
    return new CachedIconStyle(s ? s : QStyleFactory::create("Fusion"));
}

std::string GetLocalHostName() {
    char name[120] = {};
    // One byte is held back so the zeroed array stays terminated: at most 119 characters.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* info = nullptr;
    std::string out = name;
    // A failed lookup is no error: the plain host name stands.
    if (getaddrinfo(name, nullptr, &hints, &info) == 0 && info) {
        if (info->ai_canonname && *info->ai_canonname) out = info->ai_canonname;
        freeaddrinfo(info);
    }
    return out;
}

} // namespace shellapp
