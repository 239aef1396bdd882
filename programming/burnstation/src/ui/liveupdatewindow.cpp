#include "burnstation/liveupdatewindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "burnstation/app.h"
#include "platform/msgbox.h"

namespace burnstation {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

LiveUpdateWindow::LiveUpdateWindow(CProgrammerApp& app, CLiveUpdateDlg& model, const std::string& info, QWidget* parent)
    : QDialog(parent), app_(app), model_(model) {
    setObjectName("dlg287");
    setWindowTitle(Q(app.TranslateText("Live Update")));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(Q(app.TranslateText(LoadString(179))), this);
    caption->setObjectName("ctl1413");
    layout->addWidget(caption);
    list_ = new QTreeWidget(this);
    list_->setObjectName("list");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->setHeaderLabels({Q(app.TranslateText("Name")), Q(app.TranslateText("Version")), Q(app.TranslateText("Size"))});
    list_->setMinimumWidth(420);
    list_->setColumnWidth(0, 160);
    list_->setColumnWidth(1, (420 - 162) / 2);
    list_->setStyleSheet("QTreeView::item { height: 20px; }");
    for (const CLiveUpdateDlg::Row& r : model.Rows()) {
        auto* item = new QTreeWidgetItem({Q(app.TranslateText(r.name)), Q(r.version), Q(r.size)});
        for (int c = 0; c < 3; ++c) item->setTextAlignment(c, Qt::AlignCenter);
        list_->addTopLevelItem(item);
    }
    list_->setFixedHeight(20 * 6 + list_->header()->sizeHint().height() + 4);
    layout->addWidget(list_);
    info_ = new QPlainTextEdit(this);
    info_->setObjectName("ctl1416");
    info_->setReadOnly(true);
    info_->setPlainText(Q(info));
    layout->addWidget(info_);
    status_ = new QLabel(this);
    status_->setObjectName("ctl1350");
    layout->addWidget(status_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("ctl1349");
    // The bar counts in bytes, or in KB for a sum beyond its range.
    const uint64_t total = std::max<uint64_t>(1, model.TotalSize());
    scale_ = total > 0x7FFFFFFF ? 1024 : 1;
    progress_->setRange(0, int(total / scale_));
    progress_->setValue(0);
    layout->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    update_ = new QPushButton(Q(app.TranslateText("Update")), this);
    update_->setObjectName("ctl1412");
    skip_ = new QPushButton(Q(app.TranslateText("Skip")), this);
    skip_->setObjectName("ctl1414");
    ok_ = new QPushButton(Q(app.TranslateText("OK")), this);
    ok_->setObjectName("ctl1");
    buttons->addStretch();
    buttons->addWidget(update_);
    buttons->addWidget(skip_);
    buttons->addWidget(ok_);
    layout->addLayout(buttons);
    update_->setDefault(true);
    connect(update_, &QPushButton::clicked, this, [this] { OnUpdate(); });
    connect(skip_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(ok_, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // The worker tells the window through its queue.
    model_.onStatus = [this](const std::string& text) {
        QMetaObject::invokeMethod(this, [this, text] { status_->setText(Q(text)); }, Qt::QueuedConnection);
    };
    model_.onProgress = [this](uint64_t done) {
        QMetaObject::invokeMethod(this, [this, done] { progress_->setValue(int(done / scale_)); }, Qt::QueuedConnection);
    };
}

LiveUpdateWindow::~LiveUpdateWindow() {
    if (worker_.joinable()) worker_.join();
    model_.onStatus = nullptr;
    model_.onProgress = nullptr;
}

void LiveUpdateWindow::closeEvent(QCloseEvent* e) { e->ignore(); }

void LiveUpdateWindow::OnUpdate() {
    if (model_.busy) return;
    if (worker_.joinable()) worker_.join();
    update_->setEnabled(false);
    skip_->setEnabled(false);
    ok_->setEnabled(false);
    progress_->setValue(0);
    model_.busy = true;
    worker_ = std::thread([this] {
        std::string error;
        const bool ok = model_.RunUpdate(&error);
        QMetaObject::invokeMethod(this, [this, ok, error] { Finished(ok, error); }, Qt::QueuedConnection);
    });
}

void LiveUpdateWindow::Finished(bool ok, const std::string& error) {
    if (worker_.joinable()) worker_.join();
    if (ok) {
        update_->setEnabled(true);
        skip_->setEnabled(false);
        ok_->setEnabled(true);
        ok_->setDefault(true);
        ok_->setFocus();
        return;
    }
    plat::MessageBox(error, app_.TranslateText("TimeOut"), plat::MB_OK | plat::MB_ICONERROR);
    update_->setEnabled(false);
    skip_->setEnabled(true);
    ok_->setEnabled(true);
    skip_->setFocus();
}

}  // namespace burnstation
