// The about box: the program and the company names that brandkit gives.
#pragma once

#include <QDialog>

#include "archivist/brandkit.h"

namespace archivist {

class CAboutDlg : public QDialog {
public:
    CAboutDlg(const CompanyNames& names, QWidget* parent = nullptr);
};

} // namespace archivist
