// The LCD RAM monitor: a pane whose dialog holds up to four areas of the display memory (bank,
// start and end, checked against the chip's RAM banks) and a list of addresses to watch with their
// byte count and sign. The lists live in the dialog's controls only: nothing reads the target,
// stores them or takes them from there.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "controls/treelist.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace chipinfo {
class CChipInfo;
}

namespace shellapp {

struct DebugWindow;

// The chip whose RAM banks the areas are checked against.
using LcdMonChip = std::function<const chipinfo::CChipInfo&()>;

// The area list: its Bank, Start Address and EndAddress cells take only what the chip has.
class CLCDList : public controls::CTreeList {
public:
    CLCDList(LcdMonChip chip, QWidget* parent);
    // Told of every edit taken (the parent's message 1247; the monitor's dialog leaves it unset).
    std::function<void()> areaEdited;

protected:
    bool OnEndEdit(controls::TreeNode* node, int column, QString& text) override;

private:
    LcdMonChip chip_;
};

// Dialog 231: one address to watch.
class CLCDMonSetDlg : public QDialog {
public:
    explicit CLCDMonSetDlg(QWidget* parent = nullptr);
    // What the caller fills before opening and reads back after OK.
    QString addressText;
    int variable = 0;  // the check box's state; nobody reads it
    int signedFlag = 0;
    QString bytesText;

    int exec() override;
    void accept() override;

private:
    QLineEdit* address_;
    QCheckBox* variable_;
    QCheckBox* signed_;
    QComboBox* bytes_;
};

// Dialog 230, embedded in the pane.
class CLCDMonDlg : public QWidget {
public:
    CLCDMonDlg(LcdMonChip chip, QWidget* parent);

    CLCDList* AreaList() const { return areas_; }
    QTableWidget* AddressList() const { return addresses_; }

    void OnAdd();
    void OnEdit();
    void OnDelete();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    CLCDList* areas_ = nullptr;
    QTableWidget* addresses_ = nullptr;
    // The settings dialog with these texts; true after OK with its texts back in them.
    bool AskAddress(QString& address, QString& bytes, int& signedFlag);
    void SetRow(int row, const QString& address, const QString& bytes, int signedFlag);
};

// The pane object. The main window makes it with its other debug panes and drops it with them;
// its window is made only by Create.
class CLCDMonWnd {
public:
    explicit CLCDMonWnd(const DebugWindow* frame);
    ~CLCDMonWnd();
    CLCDMonWnd(const CLCDMonWnd&) = delete;
    CLCDMonWnd& operator=(const CLCDMonWnd&) = delete;

    // The pane's window under `parent`, with the dialog in it, shown.
    QWidget* Create(QWidget* parent);
    QWidget* Window() const { return window_; }
    CLCDMonDlg* Dialog() const { return dialog_; }

private:
    const DebugWindow* frame_;
    QPointer<QWidget> window_;
    QPointer<CLCDMonDlg> dialog_;
};

} // namespace shellapp
