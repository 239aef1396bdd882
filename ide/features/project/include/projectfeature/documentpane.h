// The "Documents" pane: a tree of the suite's manuals that are installed (the Help menu's
// documents) and of the current project's document book; a document opens in the desktop's
// viewer on a thread of its own.
#pragma once

#include <QWidget>

#include <string>

#include "core/services.h"

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace shellapp {

class CDocumentWnd : public QWidget {
public:
    // What an item of the tree is.
    enum Kind { kBuilding = 0, kManuals = 1, kDocument = 2, kDeviceData = 3 };

    CDocumentWnd(const idecore::FrameServices* services, QWidget* parent);
    ~CDocumentWnd() override;

    // The whole tree anew: the manuals found now, the current project's book.
    void Refresh();
    // The children of an item, or every item when none.
    void DeleteItems(QTreeWidgetItem* item = nullptr);
    // A document item handed to the viewer; false when there is no item.
    bool OpenItem(QTreeWidgetItem* item);
    // The menu of an item (Open, Manage Documents), its entries enabled by the item's kind; null
    // for no item.
    QMenu* BuildContextMenu(QTreeWidgetItem* item);

    QTreeWidget* Tree() const { return tree_; }
    static int KindOf(const QTreeWidgetItem* item);
    static std::string PathOf(const QTreeWidgetItem* item);

private:
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const std::string& text, Kind kind, const std::string& path);

    const idecore::FrameServices* services_;
    QTreeWidget* tree_;
    QMenu* menu_ = nullptr;
};

// The Help menu's text as the tree shows it: a trailing "(&X)" is dropped with every "&"; any
// other text keeps its "&".
std::string DocumentTreeText(const std::string& menuText);

} // namespace shellapp
