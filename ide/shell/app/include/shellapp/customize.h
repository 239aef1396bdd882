// The Customize dialog of the main frame and its "Font" page, which sets the font of the menus
// and toolbars: every change is stored at once as "EDIT\FONT" "FontMenu", and Cancel puts back
// the font the page opened with.
#pragma once

#include <QDialog>
#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>

#include "shellapp/logfont.h"

class QPushButton;
class QTabWidget;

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

class CCustomizeDlg : public QDialog {
public:
    explicit CCustomizeDlg(const MenuFontHost& host);
    CIDEFontPropertyPage* FontPage() const { return fontPage_; }
    QTabWidget* Pages() const { return pages_; }
    void reject() override;

private:
    QTabWidget* pages_;
    CIDEFontPropertyPage* fontPage_;
};

// Customize (command 126).
void OnCustomize(const MenuFontHost& host);

} // namespace shellapp
