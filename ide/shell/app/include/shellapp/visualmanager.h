// The IDE's own visual manager (application look 214): the look of the Office 2003 manager, with
// the active tab of document-style tab bars (the MDI document tabs) filled lime green. The RAM
// pane's bank tab bar, and the computer's host name.
#pragma once

#include <QColor>
#include <QProxyStyle>
#include <QTabBar>

#include <functional>
#include <string>

namespace shellapp {

inline const QColor kActiveTabColour(177, 222, 41);

class CMSMVisualManager : public QProxyStyle {
public:
    CMSMVisualManager();
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

// A style for an application look command (210 to 218); 214 is CMSMVisualManager.
QStyle* CreateLookStyle(uint32_t lookId);

// The bank tabs of the RAM pane: a change of the active tab refreshes the pane's banks directly;
// no context menu. The last active tab is one value for the whole program, never reset.
class CMyTabCtrl : public QTabBar {
public:
    explicit CMyTabCtrl(QWidget* parent = nullptr);
    // The pane's bank refresh.
    std::function<void()> updateBanks;
    void FireChangeActiveTab(int index);
    static int LastActiveTab();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// The computer's network host name (its canonical name when the name service knows it).
std::string GetLocalHostName();

} // namespace shellapp
