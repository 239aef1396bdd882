// CListBoxEx: a list of texts edited in place (F2 or a double-click, with an optional "..." browse
// button), reordered by dragging or Alt and the arrows, and pruned with Delete. CListBoxExBuddy is
// the bar with New, Delete, Move Up and Move Down that acts on an attached list.
#pragma once

#include <QListWidget>
#include <QString>

#include "controls/listboxexmodel.h"

class QLineEdit;
class QPushButton;

namespace controls {

class CListBoxEx : public QListWidget {
    Q_OBJECT
public:
    explicit CListBoxEx(QWidget* parent = nullptr, bool browseButton = true);

    ListBoxExModel& Model() { return model_; }
    int AddString(const QString& text, intptr_t data = 0);
    QString Text(int index) const;

    void BeginEdit(int index);
    void AddNewItem() { BeginEdit(model_.Count()); }
    void EndEdit(bool discard);
    void MoveItemUp(int index);
    void MoveItemDown(int index);
    void DeleteItemAt(int index);
    int Selection() const { return model_.selected; }

    QLineEdit* InPlaceEdit() const { return edit_; }
    QPushButton* InPlaceButton() const { return button_; }

protected:
    virtual bool CanEditItem(int index);
    virtual bool OnEndEditItem(int index, bool cancelled);
    virtual void OnBrowseButton(int index);

    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void startDrag(Qt::DropActions actions) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ListBoxExModel model_;
    QLineEdit* edit_;
    QPushButton* button_;
    bool browse_;
    bool ending_ = false;
    // True while the browse button's click is being handled: a dialog it opens takes the focus
    // without ending the edit.
    bool browsing_ = false;
    void Sync();
    void Commit();
};

class CListBoxExBuddy : public QWidget {
    Q_OBJECT
public:
    enum Button { kNew = 0, kDelete = 1, kMoveUp = 2, kMoveDown = 3 };
    explicit CListBoxExBuddy(QWidget* parent = nullptr);

    CListBoxEx* list = nullptr;
    void SetCaption(const QString& caption);
    int HotButton() const { return hot_; }
    QRect ButtonRect(int index) const;

    virtual QString GetTooltipText(int index) const;

signals:
    // Sent for every click, before the bar acts on the list.
    void buttonClicked(int index);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool event(QEvent* e) override;

private:
    QString caption_;
    int hot_ = BuddyButtons::kNone;
    bool pressed_ = false;
    void Click(int index);
};

}  // namespace controls
