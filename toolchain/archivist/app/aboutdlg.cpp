// The about box.
#include "aboutdlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace archivist {

CAboutDlg::CAboutDlg(const CompanyNames& names, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CAboutDlg"));
    setWindowTitle(QStringLiteral("About archivist"));
    auto* layout = new QVBoxLayout(this);
    auto* program = new QLabel(QStringLiteral("archivist"), this);
    program->setObjectName(QStringLiteral("programName"));
    auto* full = new QLabel(QString::fromStdString(names.full), this);
    full->setObjectName(QStringLiteral("fullName"));
    auto* shortName = new QLabel(QString::fromStdString(names.shortName), this);
    shortName->setObjectName(QStringLiteral("shortName"));
    layout->addWidget(program);
    layout->addWidget(full);
    layout->addWidget(shortName);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

} // namespace archivist
