// The editor's dialogs: find with its history box, replace, page setup, and the editor settings
// sheet with its format page (font and colours) and its editor options page.
#pragma once

#include <QDialog>
#include <QFileDialog>

#include <functional>
#include <string>

#include "editor/editorpage.h"
#include "editor/editview.h"
#include "editor/findtext.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QDoubleSpinBox;
class QTabWidget;

namespace controls {
class COwnerDrawText;
}

namespace editorui {

class CFindTextDlg : public QDialog {
public:
    CFindTextDlg(editor::CCrystalTextView& view, const std::u16string& initial, QWidget* parent = nullptr);
    // The text and options become the view's last search and are stored, however the dialog
    // was closed.
    void StoreLastSearch();
    std::function<void(const std::u16string&)> onFound;

    QComboBox* FindWhat() const { return findWhat_; }
    QPushButton* FindNextButton() const { return findNext_; }
    QCheckBox* WholeWord() const { return wholeWord_; }
    QCheckBox* MatchCase() const { return matchCase_; }
    QRadioButton* Up() const { return up_; }
    void OnFindNext();

private:
    void Refill();
    editor::FindOptions Options() const;

    editor::CCrystalTextView& view_;
    editor::CFindTextLogic logic_;
    editor::CFindHistory history_;
    QComboBox* findWhat_;
    QCheckBox* wholeWord_;
    QCheckBox* matchCase_;
    QRadioButton* up_;
    QRadioButton* down_;
    QPushButton* findNext_;
};

class CEditReplaceDlg : public QDialog {
public:
    CEditReplaceDlg(editor::CCrystalEditView& view, QWidget* parent = nullptr);
    // Fills the dialog from the view (false when it is read-only); Finish restores the selection
    // and stores the values.
    bool Prepare();
    void Finish();

    QLineEdit* FindText() const { return find_; }
    QLineEdit* ReplaceText() const { return replace_; }
    QRadioButton* ScopeSelection() const { return selection_; }
    QRadioButton* ScopeWholeFile() const { return wholeFile_; }
    QPushButton* FindNextButton() const { return findNext_; }
    QPushButton* ReplaceButton() const { return replaceBtn_; }
    QPushButton* ReplaceAllButton() const { return replaceAll_; }
    QCheckBox* WholeWord() const { return wholeWord_; }
    QCheckBox* MatchCase() const { return matchCase_; }

private:
    void Take();
    void EnableFindButtons(bool on);
    editor::CCrystalEditView& view_;
    editor::CEditReplaceLogic logic_;
    QLineEdit* find_;
    QLineEdit* replace_;
    QCheckBox* wholeWord_;
    QCheckBox* matchCase_;
    QRadioButton* selection_;
    QRadioButton* wholeFile_;
    QPushButton* findNext_;
    QPushButton* replaceBtn_;
    QPushButton* replaceAll_;
};

// The four page margins in millimetres; OK stores them under "EDIT\PageSetup".
class CPageSetupDlg : public QDialog {
public:
    explicit CPageSetupDlg(QWidget* parent = nullptr);
    QDoubleSpinBox* Margin(int i) const { return margins_[i]; }  // left, right, top, bottom
    void accept() override;

private:
    QDoubleSpinBox* margins_[4];
};

// "Go To": a line number; OK with a text that is no unsigned number says so and stays open.
class CGotoLineDlg : public QDialog {
public:
    CGotoLineDlg(unsigned line, QWidget* parent = nullptr);
    unsigned Line() const { return line_; }
    QLineEdit* Edit() const { return edit_; }
    void accept() override;

private:
    QLineEdit* edit_;
    unsigned line_;
};

// The Save As dialog of sources: its Save button's menu offers "Save with UTF-8 encoding", which
// asks for UTF-8 (kind 3) in place of the file's own encoding (-1).
class CEncodeFileDlg : public QFileDialog {
public:
    CEncodeFileDlg(const QString& fileName, QWidget* parent = nullptr);
    int ChosenEncoding() const { return encoding_; }
    QPushButton* SaveButton() const { return save_; }
    // The menu item's choice.
    void SaveWithUtf8();

private:
    QPushButton* save_;
    int encoding_ = -1;
};

// The unsigned number of a text (blanks around it allowed); false for anything else.
bool ParseUnsigned(const QString& text, unsigned* value);

// What the settings sheet needs of the application.
struct EditorSettingsHost {
    std::string settingFilePath;  // empty: the profile holds the editor page
    QString face;
    int size = 12;
    // Stores the chosen font (the settings file or the profile).
    std::function<void(const QString& face, int size)> saveFont;
    // Told after OK with the stored editor page values.
    std::function<void(const editor::EditorPageValues&)> applied;
    // "Reset All" also shows the default menu font (the stored one is kept).
    std::function<void()> resetMenuFont;
    bool ownBrand = true;  // under another brand the trace line category is left out
};

class CEditorSettingSheet : public QDialog {
public:
    CEditorSettingSheet(EditorSettingsHost host, QWidget* parent = nullptr);
    void accept() override;

    // The format page.
    QComboBox* FontName() const { return fontName_; }
    QComboBox* FontSize() const { return fontSize_; }
    QListWidget* CategoryList() const { return categories_; }
    QPushButton* ForegroundButton() const { return foreground_; }
    QPushButton* BackgroundButton() const { return background_; }
    controls::COwnerDrawText* Sample() const { return sample_; }
    void SelectCategory(int row);
    void SetCategoryColours(uint32_t foreground, uint32_t background);
    void ResetFormat();
    // The font choice as stored: an empty size is 9, below 10 is 9, 72 or more is 72.
    static int SizeOfText(const QString& text);
    // The editor page.
    QSpinBox* TabSize() const { return tabSize_; }
    QRadioButton* InsertSpaces() const { return insertSpaces_; }
    QRadioButton* KeepTabs() const { return keepTabs_; }
    QCheckBox* AutoIndent() const { return autoIndent_; }
    QCheckBox* DisableClassView() const { return disableClassView_; }
    QCheckBox* DisableSuggestionList() const { return disableList_; }
    QCheckBox* DisableSuggestionTip() const { return disableTip_; }
    QComboBox* FileEncoding() const { return encoding_; }
    void ResetEditorPage();
    editor::EditorPageValues EditorValues() const;
    QTabWidget* Pages() const { return pages_; }

private:
    void SetEditorValues(const editor::EditorPageValues& v);
    void UpdateButtons();
    void UpdateSample();
    int CategoryOfRow(int row) const;
    void ChooseColour(bool foreground);

    EditorSettingsHost host_;
    QTabWidget* pages_;
    QComboBox* fontName_;
    QComboBox* fontSize_;
    QListWidget* categories_;
    QPushButton* foreground_;
    QPushButton* background_;
    controls::COwnerDrawText* sample_;
    int current_ = 0;
    QSpinBox* tabSize_;
    QRadioButton* insertSpaces_;
    QRadioButton* keepTabs_;
    QCheckBox* autoIndent_;
    QCheckBox* saveBefore_;
    QCheckBox* autoReload_;
    QComboBox* encoding_;
    QCheckBox* disableClassView_;
    QCheckBox* disableList_;
    QCheckBox* disableTip_;
    QCheckBox* macroColour_;
    QCheckBox* inactiveColour_;
    QCheckBox* disableUnderline_;
    editor::EditorPageValues hidden_;
};

} // namespace editorui
