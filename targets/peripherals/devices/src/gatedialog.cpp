// boolcell's settings dialog "Configuration": the gate type and its number of inputs.
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "periph/gatedevice.h"
#include "periph/dialogtext.h"
#include "periph/gatedialog.h"
#include "periph/paintercontext.h"
#include "platform/msgbox.h"

namespace periph {

namespace {
// A type's picture as the layout draws it, with the inputs a new gate of that type has.
QPixmap GatePixmap(int type) {
    // A new pixmap's content is undefined; DrawGatePicture begins by filling the full 48 by 48
    // square, so no pixel is left unset.
    QPixmap pm(48, 48);
    QPainter p(&pm);
    PainterContext dc(p);
    DrawGatePicture(dc, 0, 0, type, type == kGateNot ? 1 : 2);
    return pm;
}
} // namespace

// settings_ takes a copy of the gate's type and counts. Clicking through the types changes that
// copy, and Cancel needs nothing undone.
GateDialog::GateDialog(CGateDevice& gate, QWidget* parent) : QDialog(parent), gate_(gate), settings_(gate) {
    setWindowTitle(DialogText("Configuration", "配置"));
    // The widgets made with new belong to their Qt parents and are deleted with the dialog.
    auto* function = new QGroupBox(DialogText("Function", "功能"), this);
    auto* radios = new QVBoxLayout(function);
    auto* group = new QButtonGroup(this);
    const char* names[kGateTypes] = {"AND", "OR", "XOR", "NAND", "NOR", "NOT"};
    for (int t = 0; t < kGateTypes; ++t) {
        auto* b = new QRadioButton(names[t], function);
        b->setObjectName(QString::number(1000 + t));
        // The gate type serves as the button's id, which is the number idClicked later hands to
        // Choose.
        group->addButton(b, t);
        auto* line = new QHBoxLayout;
        line->addWidget(b);
        auto* picture = new QLabel(function);
        picture->setObjectName("Picture" + QString::number(1000 + t));
        picture->setPixmap(GatePixmap(t));
        line->addWidget(picture);
        line->addStretch();
        radios->addLayout(line);
    }
    // Checking a button from code does not emit idClicked, so the field below takes its first text
    // from settings_ itself.
    group->button(settings_.type())->setChecked(true);
    field_ = new QLineEdit(QString::fromStdString(settings_.field()), this);
    field_->setObjectName("PinNumber");
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(DialogText("Pin Number:", "引脚数:"), this));
    row->addWidget(field_);
    auto* ok = new QPushButton(DialogText("OK", "确定"), this);
    ok->setObjectName("OK");
    ok->setDefault(true);
    auto* cancel = new QPushButton(DialogText("&Cancel", "取消(&C)"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(function);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // Choose has to run before the field is refreshed, because it is what puts the new type's
    // count into settings_.
    connect(group, &QButtonGroup::idClicked, this, [this](int t) {
        settings_.Choose(t);
        field_->setText(QString::fromStdString(settings_.field()));
    });
    connect(ok, &QPushButton::clicked, this, &GateDialog::Ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A refused number leaves the dialog open with the typed text still in place; it closes only after
// Accept has configured the gate.
void GateDialog::Ok() {
    settings_.SetField(field_->text().toStdString());
    if (auto message = settings_.Accept(gate_)) {
        plat::MessageBox(*message, "boolcell", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return;
    }
    accept();
}

void RunGateDialog(CGateDevice& gate) {
    // Widgets need a QApplication. The cast gives null both when there is no application object
    // and when the host runs a plain QCoreApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    GateDialog dlg(gate, QApplication::activeWindow());
    // Blocks until the dialog closes, so the gate must stay alive for that long: the dialog holds
    // it by reference.
    dlg.exec();
}

} // namespace periph
