// Three small controls: CHyperLink, a label that opens its target; CIconListBox, a list with an
// image and an owner pointer per item; CListCtrl2, a report list whose second and third columns are
// edited in place.
#pragma once

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>

class QLineEdit;

namespace controls {

class CHyperLink : public QLabel {
    Q_OBJECT
public:
    explicit CHyperLink(QWidget* parent = nullptr);
    QString target;  // a URL or a path
    QString text;    // what is drawn
    void SetUnderlineFont();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Hands the target to the desktop; a test replaces it.
    virtual void OpenTarget(const QString& target);
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
};

class CIconListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CIconListBox(QWidget* parent = nullptr);
    // The images by index; the owner keeps the list.
    void SetImageList(const std::vector<QIcon>* images) { images_ = images; }
    int AddItem(const QString& text, void* pointer);
    int AddItemData(const QString& text, int image, void* pointer);
    void* ItemPointer(int index) const;
    int ItemImage(int index) const;
    // True when the font was recreated (the description differed from the current one).
    bool SetItemFont(const QFont& font);
    void SortItems();

private:
    const std::vector<QIcon>* images_ = nullptr;
    std::vector<void*> pointers_;
};

class CListCtrl2 : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kEditId = 2221;
    explicit CListCtrl2(QWidget* parent = nullptr);
    QLineEdit* Edit() const { return edit_; }
    int EditedItem() const { return item_; }
    int EditedColumn() const { return column_; }
    // Opens the edit over a cell; only columns 1 and 2 of an existing item edit.
    bool BeginEdit(int item, int column);
    void CommitEdit();

signals:
    // An edit ended with this text; the owner stores it.
    void editEnded(int item, int column, const QString& text);

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    int item_ = -1;
    int column_ = -1;
};

}  // namespace controls
