#include "shellapp/banktabs.h"

#include <QContextMenuEvent>

namespace shellapp {

namespace {
int gLastActiveTab = -1;
}

CMyTabCtrl::CMyTabCtrl(QWidget* parent) : QTabBar(parent) {
    connect(this, &QTabBar::currentChanged, this, [this](int index) { FireChangeActiveTab(index); });
}

void CMyTabCtrl::FireChangeActiveTab(int index) {
    if (index == -1 || index == gLastActiveTab) return;
    gLastActiveTab = index;
    if (updateBanks) updateBanks();
}

int CMyTabCtrl::LastActiveTab() { return gLastActiveTab; }

// Taken here: the pane's own menu does not open over its tabs.
void CMyTabCtrl::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

CMyTabWidget::CMyTabWidget(QWidget* parent) : QTabWidget(parent), bar_(new CMyTabCtrl(this)) { setTabBar(bar_); }

} // namespace shellapp
