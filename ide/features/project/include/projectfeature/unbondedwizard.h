// The unbonded-pin wizard: five steps that explain unbonded pins, let the user choose the package
// and the language of the initialisation file, and on Finish write that file into the project
// folder. Its pictures are drawn from the choices: the settings sheet's package box, the code the
// package gets and the call that uses it. Projects older than the current file version are offered it when they open.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QComboBox;
class QPixmap;
class QLabel;
class QPushButton;

namespace shellapp {

// Code as the editor shows it, in a fixed-pitch face in a framed white box; a long text is cut
// with a line of dots.
QPixmap CodePicture(const std::string& code);

class UnbondedPinWizard : public QDialog {
public:
    UnbondedPinWizard(std::string chip, std::string projectFolder, QWidget* parent);

    void SetToolChain(int32_t vendor) { toolChain_ = vendor; }
    void SetRomWidth(uint16_t width) { romWidth_ = width; }
    // The folder of the suite's programs, whose chip tables the files are made from.
    void SetToolsFolder(std::string folder) { toolsFolder_ = std::move(folder); }
    int Step() const { return step_; }
    std::string Package() const { return package_; }
    int32_t Language() const { return language_; }  // 1 C header, 2 assembler include

    void Next();
    void Back();

private:
    void ShowStep(int step);
    void ShowPictures();

    std::string chip_, folder_, package_, toolsFolder_;
    int32_t language_ = 1, toolChain_ = 0;
    uint16_t romWidth_ = 16;
    int step_ = 0;
    QLabel *title_, *first_, *second_, *packageLabel_, *typeLabel_, *firstPicture_, *secondPicture_;
    QComboBox *packages_, *fileType_;
    QPushButton *back_, *next_;
};

} // namespace shellapp
