// The user-specified-data windows: "User Specified Data" (1014) with its three fields, and the
// small windows it opens: the expression keypad (242), the step picker "Expression Select" (277)
// and "Check Value of Preloaded File" (263). The preview (276) is the small dialogs' one.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "burnstation/userdatadlg.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace burnstation {

class CProgrammerApp;

// "Math Expression Input Dialog" (242): the keypad appends to the expression; OK converts it and
// refuses a text that does not convert, Cancel gives back the text it was opened with.
class ExpressionKeypadWindow : public QDialog {
public:
    ExpressionKeypadWindow(CProgrammerApp& app, const std::string& expression, QWidget* parent = nullptr);
    std::string expression() const;
    QLineEdit* edit() const { return edit_; }

protected:
    void accept() override;

private:
    CProgrammerApp& app_;
    QLineEdit* edit_ = nullptr;
};

// "Expression Select" (277): N plus or minus a step of 0 to 255, opened 40 pixels above `at`.
class ExpressionSelectWindow : public QDialog {
public:
    ExpressionSelectWindow(CProgrammerApp& app, const std::string& expression, QPoint at, QWidget* parent = nullptr);
    const std::string& expression() const { return expression_; }

protected:
    void accept() override;
    void reject() override {}  // Escape does not close it

private:
    bool Take(bool plus);
    CProgrammerApp& app_;
    std::string expression_;
    bool plus_ = true;
    QLineEdit *plusStep_ = nullptr, *minusStep_ = nullptr;
};

// "Check Value of Preloaded File" (263): the values one per line; with numbering OK keeps the
// values from the start to the end number.
class PreloadCheckWindow : public QDialog {
public:
    PreloadCheckWindow(CProgrammerApp& app, const std::vector<uint32_t>& values, int size, bool numbering,
                       QWidget* parent = nullptr);
    const std::vector<uint32_t>& values() const { return values_; }
    QSpinBox* start() const { return start_; }
    QSpinBox* end() const { return end_; }

protected:
    void accept() override;

private:
    std::vector<uint32_t> values_;
    QSpinBox *start_ = nullptr, *end_ = nullptr;
};

// "User Specified Data" (1014): the fields of the record; OK fills it after the checks.
class UserDataWindow : public QDialog {
public:
    UserDataWindow(CProgrammerApp& app, CUserDataDlg& model, QWidget* parent = nullptr);
    struct FieldControls {
        QGroupBox* box = nullptr;
        QCheckBox* present = nullptr;
        QComboBox *area = nullptr, *length = nullptr, *packing = nullptr;
        QLineEdit* offset = nullptr;
        QCheckBox* checkEmpty = nullptr;
        QRadioButton *preload = nullptr, *expression = nullptr, *sum = nullptr;
        QLineEdit* file = nullptr;
        QPushButton *open = nullptr, *checkValue = nullptr;
        QLineEdit *exp = nullptr, *seed = nullptr, *records = nullptr;
        QPushButton *select = nullptr, *keypad = nullptr, *expCheck = nullptr;
        QLineEdit *sumStart = nullptr, *sumEnd = nullptr;
        QCheckBox* sumByWord = nullptr;
    };
    const FieldControls& field(size_t i) const { return fields_[i]; }
    QPushButton* preview() const { return preview_; }

protected:
    void accept() override;

private:
    void Build(size_t i, QWidget* parent);
    // The controls from the model, and the model from the controls that are typed in.
    void Sync();
    void Take(size_t i);
    void OpenFile(size_t i);
    void CheckValues(size_t i);
    void Preview();
    CProgrammerApp& app_;
    CUserDataDlg& model_;
    std::array<FieldControls, kUserDataFields> fields_{};
    QPushButton* preview_ = nullptr;
    bool syncing_ = false;
};

}  // namespace burnstation
