/*
 * Walks the user through five dialog steps, numbered 0 to 4, that end in generating initialisation
 * code for the pins a package leaves unbonded. Every step change goes through ShowStep, which
 * derives texts and visibility from the step number and then has ShowPictures redraw the two
 * pictures. The package and file type boxes hold the user's choice across the steps, and both the
 * samples and the final generation read it from there. Without a chip or a project folder the
 * dialog opens on the last step as plain usage instructions and generates nothing.
 */
#include "projectfeature/unbondedwizard.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QPainter>
#include <QPixmap>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "project/projecthost.h"
#include "shellapp/idemsgbox.h"
#include "unbonded/unbondedpins.h"

namespace shellapp {

namespace {

const char* const kIntro =
    "For less pin-count package types, there will be unbonded pins. \nTheir status should be properly configured to "
    "avoid the current consumption resulting from an input floating condition.";
const char* const kGuide = "Now we will guide you through the settings";
const char* const kChoose = "Generate initialization code based on the selected package and file type";
const char* const kSwitch = "Packages can be switched at any time via the 'Project Settings' dialog";
const char* const kSample = "An initialisation code similar to the following will be generated.";
const char* const kCall =
    "If your project has not performed the unbonded pin initialisation, \nthe generated initialisation function must "
    "still be called in the code.";
const char* const kUseC =
    "1. Includes the header file unbonde_init.h \n2. Call the Init_Unbonded_Pins to initialise the unbonded pins\n3.The "
    "path of unbonded_init.h is the same as that of the xxx.pjtx file.";
const char* const kUseAsm =
    "1. Includes the header file unbonde_init.inc \n2. Call the Init_Unbonded_Pins to initialise the unbonded pins\n3.The "
    "path of unbonded_init.inc is the same as that of the xxx.pjtx file.";
const char* const kReminder =
    "For the less pin count package type there will be unbonded pins which should be properly configured to avoid "
    "unwanted power consumption resulting from floating input conditions.";

// At most this many lines of code are drawn; a longer text ends with a line of dots.
constexpr int kPictureLines = 12;

} // namespace

// Drops blank lines at both ends, caps the length, then measures the remaining lines to size the
// pixmap before painting them. Text with nothing but blank lines leaves no lines, which gives an
// empty 16 by 12 frame.
QPixmap CodePicture(const std::string& code) {
    QStringList lines = QString::fromStdString(code).split('\n');
    while (!lines.isEmpty() && lines.front().trimmed().isEmpty()) lines.removeFirst();
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.removeLast();
    // Twelve lines are drawn whole. With 13 or more, the first 11 are kept and the dots become the
    // twelfth, so the picture has the same height for every longer text.
    if (lines.size() > kPictureLines) {
        lines = lines.mid(0, kPictureLines - 1);
        lines << "...";
    }
    // Tabs become spaces before the measuring below, so the width is taken from the same strings
    // that are drawn.
    for (QString& l : lines) l.replace('\t', "    ");
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFontMetrics metrics(font);
    int width = 0;
    for (const QString& l : lines) width = std::max(width, metrics.horizontalAdvance(l));
    // The margins match the offsets used for drawing: 8 pixels left and right, 6 above and below.
    QPixmap picture(width + 16, static_cast<int>(lines.size()) * metrics.lineSpacing() + 12);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::gray);
    // A one pixel pen draws the right and bottom edges at x + width and y + height, so the size is
    // reduced by one to keep them inside the picture.
    painter.drawRect(0, 0, picture.width() - 1, picture.height() - 1);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText takes the baseline, not the top of the line, hence the ascent added to the top
    // margin.
    for (int i = 0; i < lines.size(); ++i) painter.drawText(8, 6 + metrics.ascent() + i * metrics.lineSpacing(), lines[i]);
    return picture;
}

namespace {

// The settings sheet's chip and package boxes as the user finds them there.
QPixmap SettingsPicture(const std::string& chip, const std::string& package) {
    // The page is never shown. It is laid out, sized to its contents and rendered into a pixmap,
    // and its boxes go with it when the function returns.
    QWidget page;
    auto* form = new QFormLayout(&page);
    auto* chipBox = new QComboBox(&page);
    chipBox->addItem(QString::fromStdString(chip));
    auto* packageBox = new QComboBox(&page);
    packageBox->addItem(QString::fromStdString(package));
    form->addRow("Micro Controller:", chipBox);
    form->addRow("Package:", packageBox);
    page.adjustSize();
    return page.grab();
}

} // namespace

// With CustomizeWindowHint only the hints named here apply, so the window has a title but asks for
// no close button.
UnbondedPinWizard::UnbondedPinWizard(std::string chip, std::string projectFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), chip_(std::move(chip)),
      folder_(std::move(projectFolder)), toolsFolder_(project::DefaultHost().ToolsFolder()) {
    setObjectName("UnbondedPinWizard");
    setWindowTitle("Benchline");
    title_ = new QLabel("Unbonded pin initialisation wizard", this);
    first_ = new QLabel(this);
    first_->setObjectName("StepText");
    first_->setWordWrap(true);
    second_ = new QLabel(this);
    second_->setObjectName("StepNote");
    second_->setWordWrap(true);
    packageLabel_ = new QLabel("Package", this);
    typeLabel_ = new QLabel("File Type", this);
    firstPicture_ = new QLabel(this);
    firstPicture_->setObjectName("FirstPicture");
    secondPicture_ = new QLabel(this);
    secondPicture_->setObjectName("SecondPicture");
    // A fixed policy stops the layout from stretching a label beyond its picture.
    for (QLabel* picture : {firstPicture_, secondPicture_}) picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    packages_ = new QComboBox(this);
    packages_->setObjectName("Packages");
    fileType_ = new QComboBox(this);
    fileType_->setObjectName("FileType");
    back_ = new QPushButton("Back", this);
    back_->setObjectName("Back");
    next_ = new QPushButton("Next", this);
    next_->setObjectName("Next");
    next_->setDefault(true);

    auto* choices = new QGridLayout;
    choices->addWidget(packageLabel_, 0, 0);
    choices->addWidget(packages_, 0, 1);
    choices->addWidget(typeLabel_, 1, 0);
    choices->addWidget(fileType_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(first_);
    layout->addWidget(second_);
    layout->addLayout(choices);
    layout->addWidget(firstPicture_);
    layout->addWidget(secondPicture_);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(520, 420);

    connect(next_, &QPushButton::clicked, this, [this] { Next(); });
    connect(back_, &QPushButton::clicked, this, [this] { Back(); });
    // The file types must be in the box before the first ShowStep, which reads the current text to
    // choose between the C and the assembler wording. C is preselected.
    fileType_->addItem("ASM");
    fileType_->addItem("C");
    fileType_->setCurrentIndex(1);
    // The members are tested because the parameters have already been moved from.
    if (chip_.empty() || folder_.empty()) {
        // Nothing to generate for: the last step tells how to use the file.
        ShowStep(4);
        // These calls must follow ShowStep, which makes Back visible for any step from 1 on. With
        // Back hidden, the user cannot reach the steps that need a chip and a package.
        title_->hide();
        back_->hide();
        typeLabel_->hide();
        return;
    }
    // The list keeps the packages in alphabetical order, as the description's table has them.
    for (const auto& [package, pins] : unbonded::GetUnbondedPinTables().pinMap)
        packages_->addItem(QString::fromStdString(package));
    // A table without packages leaves the box empty. ShowStep then hides the box and its label,
    // and the package name stays an empty string.
    if (packages_->count()) packages_->setCurrentIndex(0);
    ShowStep(0);
}

// Sets up the whole dialog for one step, whichever step was shown before, so Back and Next need no
// clean-up of their own. step_ is stored first because ShowPictures reads it.
void UnbondedPinWizard::ShowStep(int step) {
    step_ = step;
    back_->setVisible(step >= 1);
    // The second text is set only for steps 0 and 4. It is hidden in between, so an old text is
    // not seen there.
    second_->setVisible(step == 0 || step == 4);
    bool choosing = step == 1;
    fileType_->setVisible(choosing);
    typeLabel_->setVisible(choosing);
    packages_->setVisible(choosing && packages_->count() > 0);
    packageLabel_->setVisible(choosing && packages_->count() > 0);
    next_->setText(step == 4 ? "Finish" : "Next");
    const bool assembler = fileType_->currentText() == "ASM";
    switch (step) {
    case 0:
        first_->setText(kIntro);
        second_->setText(kGuide);
        break;
    case 1: first_->setText(kChoose); break;
    case 2: first_->setText(kSwitch); break;
    case 3: first_->setText(kSample); break;
    default:
        first_->setText(kCall);
        second_->setText(assembler ? kUseAsm : kUseC);
        break;
    }
    // Visibility is settled before ShowPictures, because a layout leaves hidden widgets out of the
    // size hint that ShowPictures uses to resize the dialog.
    firstPicture_->setVisible(step >= 2);
    secondPicture_->setVisible(step >= 3);
    ShowPictures();
}

// Clears both pictures first, so nothing from the previous step remains. Steps 0 and 1 then stay
// empty, step 2 fills the first label, step 3 both, and step 4 the first again.
void UnbondedPinWizard::ShowPictures() {
    firstPicture_->clear();
    secondPicture_->clear();
    const bool assembler = fileType_->currentText() == "ASM";
    const std::string package = packages_->currentText().toStdString();
    switch (step_) {
    case 2: firstPicture_->setPixmap(SettingsPicture(chip_, package)); break;
    case 3: {
        // The function the package gets in either language.
        std::vector<std::string> fields;
        // Both samples are built from this one pin list, so the C and assembler pictures describe
        // the same package. Only the assembler body also needs the context.
        unbonded::GetUnbondedPinList(fields, package);
        unbonded::UnbondedGenContext context{romWidth_, toolChain_, chip_, toolsFolder_};
        firstPicture_->setPixmap(CodePicture(unbonded::BuildUnbondedCBody(fields)));
        secondPicture_->setPixmap(CodePicture(unbonded::BuildUnbondedAsmBody(context, fields)));
        break;
    }
    case 4:
        // The assembler sample names the wizard's own chip in its first include. The C sample is
        // the same for each chip.
        firstPicture_->setPixmap(CodePicture(
            assembler ? "#include " + chip_ + ".inc\n...\n\tCALL Init_Unbonded_Pins\n...\n#include unbonded_init.inc"
                      : "#include \"unbonded_init.h\"\n\nvoid main()\n{\n\tInit_Unbonded_Pins();\n\t...\n}"));
        break;
    default: break;
    }
    // expandedTo takes the larger value of each dimension: a 520 by 420 dialog with a hint of 600
    // by 300 becomes 600 by 420.
    resize(size().expandedTo(sizeHint()));  // grows to its pictures, never shrinks between steps
}

void UnbondedPinWizard::Back() {
    if (step_ > 0) ShowStep(step_ - 1);
}

// Moves one step forward, or finishes on step 4. The choice is stored in language_ and package_
// only when finishing, so leaving the wizard earlier does not change them.
void UnbondedPinWizard::Next() {
    if (step_ < 4) {
        ShowStep(step_ + 1);
        return;
    }
    if (!chip_.empty() && !folder_.empty()) {
        const bool assembler = fileType_->currentText() == "ASM";
        // 1 stands for C and 2 for assembler, which is not the order of the entries in the box.
        language_ = assembler ? 2 : 1;
        package_ = packages_->currentText().toStdString();
        unbonded::GenerateUnbondedInitFiles(assembler ? unbonded::kUnbondedAsm : unbonded::kUnbondedC,
                                         {romWidth_, toolChain_, chip_, toolsFolder_}, package_,
                                         folder_);
    }
    // The reminder depends on the chip alone, so it also appears when the folder is empty and no
    // files were generated.
    if (!chip_.empty()) IdeMessageBox(this, kReminder, plat::MB_OK);
    accept();
}

} // namespace shellapp
