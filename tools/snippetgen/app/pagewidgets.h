// The widgets every page shares: the hexadecimal field, the entry list, the page base that hosts
// a generator model, and the modify dialog base. Controls carry their resource ids as object
// names ("1012"), so that labels are set by id and tests find them.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "snippetgen/common.h"

class QGridLayout;
class QGroupBox;

namespace snippetgen {

QString Q(const std::string& s);
std::string S(const QString& s);
// Text `textId` of the current language followed by `suffix`, on the child `controlId` of `owner`.
void SetLabelText(QWidget* owner, int controlId, uint32_t textId, const QString& suffix = {});
// Pixels of dialog units in the application's font.
QSize Dlu(int x, int y);

// The hexadecimal field: typed characters other than hexadecimal digits, backspace and '.' are
// dropped; pasted text is taken as it is.
class CHexEdit : public QLineEdit {
public:
    explicit CHexEdit(QWidget* parent = nullptr, int maxLength = 0);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// An editable combo box of the C types; `withVoid` puts "void" first.
QComboBox* TypeCombo(QWidget* parent, int id, bool withVoid = false, bool withFloats = true);

// A report list of the rows of an EntryList.
class EntryListView : public QTreeWidget {
public:
    EntryListView(QWidget* parent, int id, int columns);
    void Show(const EntryList& list);
    std::vector<int> SelectedRows() const;
    void SetColumnTitle(int column, const QString& title);
    // The column widths of the list's width W: (W - 50) / divisor each, and column `narrow` by
    // its own divisor; set once, when the list first has its width.
    void SetWidths(int divisor, int narrow = -1, int narrowDivisor = 0);
    // Called with the row of a double-click.
    std::function<void(int)> onOpen;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    int divisor_ = 1, narrow_ = -1, narrowDivisor_ = 1;
    bool widthsSet_ = false;
};

// A generator page: the main dialog asks it for its text and to relabel itself; Escape and Enter
// inside it do nothing.
class CMyDialog : public QWidget {
public:
    explicit CMyDialog(QWidget* parent) : QWidget(parent) {}
    virtual int GenerateCode() { return 0; }
    virtual void ApplyLanguage() {}
    // The text of the last generation.
    virtual std::string Code() const = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // Focus to a field with its whole text selected.
    static void FocusField(QWidget* w);
    // Focus to the field of a failed check.
    static void FocusOn(Focus f, std::initializer_list<std::pair<Focus, QWidget*>> fields);
};

// A modify dialog: OK closes it only when `validate` passes, Escape does nothing, Cancel closes it.
class ModifyDialog : public QDialog {
public:
    ModifyDialog(QWidget* parent, const QString& caption);
    // The fields' grid, above the OK and Cancel buttons.
    QGridLayout* grid() const { return grid_; }
    std::function<bool()> validate;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QGridLayout* grid_;
};

} // namespace snippetgen
