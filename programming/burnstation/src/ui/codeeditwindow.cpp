#include "burnstation/codeeditwindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "burnstation/app.h"
#include "controls/hexedit.h"

namespace burnstation {

CodeEditWindow::CodeEditWindow(CCodeEditDlg& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("CCodeEditDlg");
    model_.OnInitDialog();
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName("ctl1420");
    for (const CCodeEditDlg::Tab& t : model_.tabs()) tabs_->addTab(QString::fromStdString(t.caption));
    layout->addWidget(tabs_);
    hex_ = new controls::CHexEdit(this);
    hex_->setObjectName("ctl1419");
    QFont font("Courier New");
    font.setPixelSize(15);
    font.setStyleHint(QFont::Monospace);
    hex_->setFont(font);
    hex_->setMinimumSize(560, 320);
    layout->addWidget(hex_);
    warning_ = new QLabel(this);
    warning_->setObjectName("ctl1484");
    layout->addWidget(warning_);
    auto* box = new QDialogButtonBox(this);
    box->addButton(QString::fromStdString(model_.app().TranslateText("OK")), QDialogButtonBox::AcceptRole)->setObjectName("ctl1");
    box->addButton(QString::fromStdString(model_.app().TranslateText("Cancel")), QDialogButtonBox::RejectRole)
        ->setObjectName("ctl2");
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tabs_, &QTabBar::currentChanged, this, &CodeEditWindow::ShowTab);
    setWindowTitle(QString::fromStdString(model_.app().TranslateText("Code Edit")));
    ShowTab(0);
}

void CodeEditWindow::ShowTab(int index) {
    const CCodeEditDlg::View v = model_.ViewOf(size_t(std::max(index, 0)));
    controls::HexEditModel& m = hex_->Model();
    m.bytesPerCell = v.cellBytes;
    m.requestedCellsPerRow = v.cellBytes == 2 ? 8 : 16;
    m.autoCellsPerRow = false;
    m.addressDigits = 8;
    m.showAddress = true;
    m.specials.clear();
    // Hidden content: every cell masked with asterisks.
    m.placeholder = v.hidden ? u'*' : 0;
    if (v.hidden) m.specials.push_back({0, std::max(v.length / v.cellBytes - 1, 0), 0x000000, 1});
    else
        for (const auto& [first, last] : v.highlights)
            m.specials.push_back({int(first / uint32_t(v.cellBytes)), int(last / uint32_t(v.cellBytes)), 0x0000FF, 0});
    hex_->SetReadOnly(v.hidden, false);
    hex_->SetData(0, v.data ? v.length : 0, v.data, true);
    warning_->setText(QString::fromStdString(v.warning));
}

}  // namespace burnstation
