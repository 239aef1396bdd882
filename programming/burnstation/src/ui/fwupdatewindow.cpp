#include "burnstation/fwupdatewindow.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "burnstation/app.h"
#include "platform/fs.h"

namespace burnstation {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

FirmwareUpdateWindow::FirmwareUpdateWindow(CFirmwareUpdateDlg& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    CProgrammerApp& app = model.host().app();
    setObjectName("dlg280");
    setWindowTitle(Q(app.TranslateText("Update F/W")));
    auto* layout = new QVBoxLayout(this);
    list_ = new QTreeWidget(this);
    list_->setObjectName("list");
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({Q(app.TranslateText("Name")), Q(app.TranslateText("Current Version")),
                            Q(app.TranslateText("New Version"))});
    list_->setColumnWidth(0, 200);
    for (const CFirmwareUpdateDlg::Row& r : model.rows)
        list_->addTopLevelItem(new QTreeWidgetItem({Q(app.TranslateText(r.name)), Q(r.current), Q(r.next)}));
    list_->setMinimumWidth(480);
    list_->setMaximumHeight(90);
    layout->addWidget(list_);
    revised_ = new QPlainTextEdit(this);
    revised_->setObjectName("revised");
    revised_->setReadOnly(true);
    if (auto text = plat::ReadFileBytes(model.revisedList)) revised_->setPlainText(Q(*text));
    else revised_->setPlainText(Q(app.TranslateText("Open revised file failed!")));
    layout->addWidget(revised_);
    status_ = new QLabel(this);
    status_->setObjectName("status");
    layout->addWidget(status_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress");
    progress_->setRange(0, 100);
    progress_->setValue(0);
    layout->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    start_ = new QPushButton(Q(app.TranslateText("Start")), this);
    start_->setObjectName("start");
    quit_ = new QPushButton(Q(app.TranslateText("Quit")), this);
    quit_->setObjectName("quit");
    buttons->addStretch();
    buttons->addWidget(start_);
    buttons->addWidget(quit_);
    layout->addLayout(buttons);
    connect(start_, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(quit_, &QPushButton::clicked, this, &QDialog::reject);
    model_.onStatus = [this](const std::string& text) {
        status_->setText(Q(text));
        QCoreApplication::processEvents();
    };
    model_.onProgress = [this](int v) {
        progress_->setValue(v);
        QCoreApplication::processEvents();
    };
}

void FirmwareUpdateWindow::OnStart() {
    start_->setEnabled(false);
    quit_->setEnabled(false);
    const bool ok = model_.Start();
    start_->setEnabled(true);
    quit_->setEnabled(true);
    if (ok) QTimer::singleShot(3000, this, &QDialog::accept);
}

}  // namespace burnstation
