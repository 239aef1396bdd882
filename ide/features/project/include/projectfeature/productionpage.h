// The "Production" page of the project settings: the identification code that the program-file
// generator writes, a switch and up to three characters. Editing is offered only when the owner
// allows it; the IDE does not, so the page shows both controls disabled and clears them.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace shellapp {

class CProductionPage : public QWidget {
public:
    explicit CProductionPage(QWidget* parent);
    void SetValues(int32_t idCodeCheck, const std::string& idCode);
    void SetEditingAllowed(bool allowed) { editingAllowed_ = allowed; }
    // Whether the chosen chip can carry an identification code: editing is offered only then.
    void SetIdCodeAvailable(bool available) {
        idCodeAvailable_ = available;
        ShowFields();
    }
    bool IdCodeAvailable() const { return idCodeAvailable_; }
    int32_t IdCodeCheck() const { return check_; }
    std::string IdCode() const { return code_; }
    // The page is shown / left; leaving fails (the page stays) with the switch on and no code.
    void OnSetActive();
    bool OnKillActive();

private:
    void ShowFields();
    void CodeEdited();

    int32_t check_ = 0;
    std::string code_;
    bool editingAllowed_ = false;
    bool idCodeAvailable_ = true;
    QCheckBox* checkBox_;
    QLineEdit* codeBox_;
    QLabel* sample_;
};

} // namespace shellapp
