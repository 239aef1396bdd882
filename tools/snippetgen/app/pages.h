// The generator pages: each shows and edits the rows of its model and hands it the fields.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <QScrollArea>

#include "pagewidgets.h"
#include "snippetgen/chippages.h"
#include "snippetgen/pages.h"

namespace snippetgen {

class CAbsAddrDlg : public CMyDialog {
public:
    explicit CAbsAddrDlg(QWidget* parent);
    int GenerateCode() override { return model_.GenerateCode(); }
    void ApplyLanguage() override;
    std::string Code() const override { return model_.m_strCode; }
    AbsAddrModel& model() { return model_; }
    void Modify(int row);

private:
    AbsAddrFields Fields() const;
    void Add();
    void FocusOn(Focus f);
    AbsAddrModel model_;
    QComboBox* type_;
    QLineEdit *name_, *init_;
    CHexEdit* addr_;
    QCheckBox* const_;
    EntryListView* list_;
};

class CBitDlg : public CMyDialog {
public:
    explicit CBitDlg(QWidget* parent);
    int GenerateCode() override;
    void ApplyLanguage() override;
    std::string Code() const override { return model_.m_strCode; }
    BitModel& model() { return model_; }
    // The save folder of the command line.
    void SetFolder(const std::string& folder);
    void Modify(int row);

private:
    BitFields Fields() const;
    void ReadSettings();
    void Enable();
    void Add();
    void FocusOn(Focus f);
    BitModel model_;
    QLineEdit *name_, *bitNum_, *cFile_, *hFile_, *folder_, *byteType_, *byteVar_;
    CHexEdit* addr_;
    QCheckBox *addrFlag_, *save_, *volatile_;
    QPushButton* browse_;
    EntryListView* list_;
};

class CDelayDlg : public CMyDialog {
public:
    explicit CDelayDlg(QWidget* parent);
    int GenerateCode() override { return model_.GenerateCode(); }
    void ApplyLanguage() override;
    std::string Code() const override { return model_.m_strCode; }
    DelayModel& model() { return model_; }

private:
    void Add();
    DelayModel model_;
    QLineEdit* name_;
    QComboBox* type_;
    EntryListView* list_;
};

class CFunctionDlg : public CMyDialog {
public:
    explicit CFunctionDlg(QWidget* parent);
    int GenerateCode() override;
    void ApplyLanguage() override;
    std::string Code() const override { return model_.m_strCode; }
    FunctionModel& model() { return model_; }

private:
    void ReadSettings();
    void Enable();
    void Add();
    void Delete();
    FunctionModel model_;
    QComboBox *returnType_, *paramType_;
    QLineEdit *name_, *paramName_;
    CHexEdit* addr_;
    QCheckBox *addrFlag_, *entryFlag_;
    QListWidget* params_;
    QPushButton *add_, *delete_;
};

class CAsmblockDlg : public CMyDialog {
public:
    explicit CAsmblockDlg(QWidget* parent);
    int GenerateCode() override;
    void ApplyLanguage() override;
    std::string Code() const override { return model_.m_strCode; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    AsmBlockModel model_;
    QPlainTextEdit* text_;
};

class CIsrDlg : public CMyDialog {
public:
    explicit CIsrDlg(QWidget* parent);
    int GenerateCode() override { return model_.GenerateCode(); }
    void ApplyLanguage() override;
    std::string Code() const override { return model_.m_strCode; }
    IsrModel& model() { return model_; }
    void Modify(int row);

private:
    IsrFields Fields() const;
    void Add();
    void FocusOn(Focus f);
    IsrModel model_;
    QLineEdit* name_;
    CHexEdit *vector_, *addr_;
    QCheckBox* addrFlag_;
    EntryListView* list_;
};

class CRangeSymbolDlg : public CMyDialog {
public:
    explicit CRangeSymbolDlg(QWidget* parent);
    int GenerateCode() override;
    void ApplyLanguage() override;
    std::string Code() const override { return model_.m_strCode; }
    RangeModel& model() { return model_; }
    void Modify(int row);

private:
    void Add();
    RangeModel model_;
    CHexEdit *start_, *end_;
    QComboBox* type_;
    QLineEdit *length_, *name_;
    EntryListView* list_;
};

// An editable chip list: a typed beginning of a listed chip is completed, the completed part
// selected; `onChip` hears the completed text, or "" when no entry begins with what was typed.
class ChipCombo : public QComboBox {
public:
    ChipCombo(QWidget* parent, const std::vector<std::string>& chips);
    // Shows a chosen chip as its entry spells it (qx48r30 is the entry QX48R30), or as given when
    // the list has no such entry.
    void ShowChip(const std::string& name);
    std::function<void(const std::string&)> onChip;
};

class CBankDlg : public CMyDialog {
public:
    explicit CBankDlg(QWidget* parent);
    int GenerateCode() override { return model_.GenerateCode(); }
    void ApplyLanguage() override;
    std::string Code() const override { return model_.m_strCode; }
    BankModel& model() { return model_; }
    // Loads the chip and shows its banks; false when its file is not found.
    bool LoadChip(const std::string& name);
    void Modify(int row);

private:
    void ShowBanks();
    void Add();
    BankModel model_;
    ChipCombo* chip_;
    QComboBox *type_, *bank_;
    QLineEdit *length_, *name_;
    QLabel* range_;
    EntryListView* list_;
};

// The scrollable panel of the banks' check boxes.
class CContainBanksDlg : public QScrollArea {
public:
    explicit CContainBanksDlg(QWidget* parent);
    // Rebuilds the boxes of the model's list with the font given, hidden; the owner shows them.
    void CreateBoxes(const BankPanelModel& model, const QFont& font);
    const std::vector<QCheckBox*>& boxes() const { return boxes_; }
    // Told after a click on a box: whether every box is ticked.
    std::function<void(bool)> onClicked;

private:
    QWidget* content_;
    std::vector<QCheckBox*> boxes_;
};

class CAutoGenRAMResetProgramDlg : public CMyDialog {
public:
    explicit CAutoGenRAMResetProgramDlg(QWidget* parent);
    int GenerateCode() override;
    void ApplyLanguage() override;
    std::string Code() const override { return model_.m_strCode; }
    RamClearModel& model() { return model_; }
    bool SelectChip(const std::string& chip);
    CContainBanksDlg* panel() const { return m_pBankPanel; }

private:
    void FillBankPanel();
    void ReadTicks();
    RamClearModel model_;
    ChipCombo* m_comboChip;
    QCheckBox* m_btnSelectAll;
    CContainBanksDlg* m_pBankPanel;
};

// The type-length rule on a type field and its length field.
void ApplyTypeLength(const QString& type, QLineEdit* length);
// A field that must hold an integer; false (with the message) when it does not.
bool ReadInteger(QLineEdit* field, int32_t* value, bool unsignedOnly);

} // namespace snippetgen
