// The Customize dialog of the main frame: "Commands" (the commands of each menu, dragged from
// there onto the bars), "Toolbars" (the bars shown, the user's own made, renamed and deleted, a
// bar's buttons as made, text labels) and the "Font" page, which sets the font of the menus and
// toolbars: every font change is stored at once as "EDIT\FONT" "FontMenu". The dialog stays open
// beside the window, whose bars take the drags meanwhile; Cancel puts back the font and the bars
// as they were when it opened.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "shellapp/logfont.h"
#include "shellapp/toolbarcustom.h"

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QToolBar;

namespace plat {
class AppProfile;
}

namespace shellapp {

// What the dialog works on: the window it belongs to, the font its menus show, how to show
// another there, and the profile the font is stored in.
struct MenuFontHost {
    QWidget* window = nullptr;
    std::function<QFont()> current;
    std::function<void(const QFont&)> show;
    plat::AppProfile* profile = nullptr;
};

// A font as the profile stores it and back (over base, for what the record does not hold).
LogFont LogFontOf(const QFont& font);
QFont FontOfLogFont(const LogFont& font, QFont base);
// The system's default GUI font, the menu font without a stored one.
QFont DefaultMenuFont();

class CIDEFontPropertyPage : public QWidget {
public:
    CIDEFontPropertyPage(MenuFontHost host, QWidget* parent = nullptr);
    QPushButton* MenuFontButton() const { return menuFont_; }
    QPushButton* ResetButton() const { return reset_; }
    // "Menu Font": the font dialog over the current menu font; a chosen font is stored and shown.
    void ChooseMenuFont();
    void Reset();
    void Cancel();
    bool Modified() const { return modified_; }

private:
    void Store(const QFont& font);

    MenuFontHost host_;
    QPushButton* menuFont_;
    QPushButton* reset_;
    LogFont saved_;
    bool modified_ = false;
};

// "Commands": the menus of the menu bar as categories, the commands of the chosen one.
class CCommandsPage : public QWidget {
public:
    CCommandsPage(QMenuBar* menus, QWidget* parent = nullptr);
    QListWidget* Categories() const { return categories_; }
    QListWidget* Commands() const { return commands_; }

private:
    void ShowCategory(int row);
    QMenuBar* menus_;
    QListWidget* categories_;
    QListWidget* commands_;
};

// "Toolbars": every bar with its check (shown), and what is done to the chosen one.
class CToolBarsPage : public QWidget {
public:
    CToolBarsPage(ToolBarCustomizer& bars, QWidget* parent = nullptr);
    QListWidget* List() const { return list_; }
    QPushButton* NewButton() const { return new_; }
    QPushButton* RenameButton() const { return rename_; }
    QPushButton* DeleteButton() const { return delete_; }
    QPushButton* ResetButton() const { return reset_; }
    QCheckBox* TextLabels() const { return labels_; }
    // The list made again from the bars, the same bar chosen.
    void Refill();
    // New... and Rename... with the name given (the buttons ask for it).
    void NewBar(const QString& name);
    void RenameBar(const QString& name);

private:
    QToolBar* Chosen() const;
    void ChosenChanged();
    QPointer<ToolBarCustomizer> bars_;
    QListWidget* list_;
    QPushButton *new_, *rename_, *delete_, *reset_;
    QCheckBox* labels_;
    bool filling_ = false;
};

class CCustomizeDlg : public QDialog {
public:
    // bars null: the font page alone.
    explicit CCustomizeDlg(const MenuFontHost& host, ToolBarCustomizer* bars = nullptr);
    ~CCustomizeDlg() override;
    CIDEFontPropertyPage* FontPage() const { return fontPage_; }
    CCommandsPage* CommandsPage() const { return commandsPage_; }
    CToolBarsPage* ToolBarsPage() const { return toolBarsPage_; }
    QTabWidget* Pages() const { return pages_; }
    void accept() override;
    void reject() override;

private:
    void End(bool keep);
    QTabWidget* pages_;
    CIDEFontPropertyPage* fontPage_;
    CCommandsPage* commandsPage_ = nullptr;
    CToolBarsPage* toolBarsPage_ = nullptr;
    QPointer<ToolBarCustomizer> bars_;
    std::vector<ToolBarCustomizer::Bar> opened_;
};

// Customize (command 126): the dialog shown beside the window (raised when it is open already).
CCustomizeDlg* OnCustomize(const MenuFontHost& host, ToolBarCustomizer* bars = nullptr);

} // namespace shellapp
