// The bank tabs of the RAM pane: a change of the active tab refreshes the pane's banks directly;
// no context menu. The last active tab is one value for the whole program, never reset.
#pragma once

#include <QTabBar>
#include <QTabWidget>

#include <functional>

namespace shellapp {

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

// A tab widget whose tabs are a CMyTabCtrl.
class CMyTabWidget : public QTabWidget {
public:
    explicit CMyTabWidget(QWidget* parent = nullptr);
    CMyTabCtrl* Bar() const { return bar_; }

private:
    CMyTabCtrl* bar_;
};

} // namespace shellapp
