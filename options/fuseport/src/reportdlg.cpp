/*
 * Shows lines of text in a modal dialog behind a plain C function, so its caller needs neither Qt
 * types nor a link to the widgets. The function checks that the process can show widgets, copies
 * the C strings into Qt ones and returns once the dialog is closed.
 */
#include "fuseport/reportdlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/export.h"

namespace fuseport {

CReportDlg::CReportDlg(const QString& title, const QStringList& lines, QWidget* parent) : QDialog(parent) {
    setObjectName("ReportDlg");
    setWindowTitle(title);
    resize(552, 284);
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("report");
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->addItems(lines);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons, 0, Qt::AlignHCenter);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

} // namespace fuseport

namespace {

// A QCoreApplication is not enough: creating a widget without a QApplication aborts the process,
// so the cast decides.
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

} // namespace

BL_EXPORT int FuseportShowReport(const char* title, const char* const* lines, int count) {
    if (!HaveWidgets()) return 0;
    QStringList list;
    // A null line becomes an empty entry, which keeps the caller's count.
    for (int i = 0; i < count; ++i) list << QString::fromUtf8(lines[i] ? lines[i] : "");
    fuseport::CReportDlg dlg(QString::fromUtf8(title ? title : ""), list, QApplication::activeWindow());
    dlg.exec();
    return 1;
}
