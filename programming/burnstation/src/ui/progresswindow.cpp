#include "burnstation/progresswindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace burnstation {

namespace {

// The start-up picture, drawn here so that no file has to travel with the module.
QPixmap StartPicture() {
    QPixmap p(360, 120);
    p.fill(QColor(0x1E, 0x3A, 0x5F));
    QPainter g(&p);
    g.setPen(Qt::white);
    QFont f = g.font();
    f.setPointSize(18);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRect(0, 20, 360, 50), Qt::AlignCenter, QStringLiteral("Inkpress"));
    f.setPointSize(9);
    f.setBold(false);
    g.setFont(f);
    g.drawText(QRect(0, 70, 360, 30), Qt::AlignCenter, QStringLiteral("Starting the writer program..."));
    return p;
}

QPixmap BitmapResource(int id) { return id == kSplashStartBitmap ? StartPicture() : QPixmap(); }

class SplashWindow : public QWidget {
public:
    SplashWindow(const QPixmap& picture, int extra, QWidget* parent)
        : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), picture_(picture) {
        setObjectName(QStringLiteral("SplashProgress"));
        setFixedSize(picture.width(), picture.height() + extra);
        bar_ = new QProgressBar(this);
        bar_->setObjectName(QStringLiteral("ctl2000"));
        bar_->setTextVisible(false);
        bar_->setGeometry(0, picture.height(), picture.width(), extra);
        bar_->setVisible(extra > 0);
        const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        if (screen) move(screen->availableGeometry().center() - rect().center());
    }
    QProgressBar* bar() const { return bar_; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, picture_); }

private:
    QPixmap picture_;
    QProgressBar* bar_ = nullptr;
};

QPointer<SplashWindow> gSplash;
int gExtraHeight = 0;

}  // namespace

void ShowSplashProgress(int bitmapId, QWidget* parent) {
    if (gSplash) return;
    const QPixmap picture = BitmapResource(bitmapId);
    if (picture.isNull()) return;
    gSplash = new SplashWindow(picture, gExtraHeight, parent);
    gSplash->setAttribute(Qt::WA_DeleteOnClose);
    gSplash->show();
    QCoreApplication::processEvents();
}

void SetSplashExtraHeight(int pixels) { gExtraHeight = pixels < 0 ? 0 : pixels; }

void SetSplashRange(uint16_t low, uint16_t high) {
    if (gSplash) gSplash->bar()->setRange(low, high);
}

void SetSplashPos(int position) {
    if (gSplash) gSplash->bar()->setValue(position);
}

void CloseSplashProgress() {
    if (gSplash) gSplash->close();
    gSplash = nullptr;
}

QWidget* SplashProgressWindow() { return gSplash.data(); }

UpdateWindow::UpdateWindow(CUpdateDlg& model, const std::string& title, QWidget* parent)
    : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("dlg299"));
    setWindowTitle(QString::fromStdString(title));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Downloading,  Please wait?"), this));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("ctl1432"));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    layout->addWidget(bar_);
    auto* row = new QHBoxLayout;
    size_ = new QLabel(this);
    size_->setObjectName(QStringLiteral("ctl1015"));
    row->addWidget(size_, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("ctl2"));
    row->addWidget(cancel);
    layout->addLayout(row);
    setMinimumWidth(360);
    // Seen between two chunks: the copy stops after the one it is in.
    connect(cancel, &QPushButton::clicked, this, &UpdateWindow::reject);
}

int UpdateWindow::Run() {
    model_.Start();
    size_->setText(QString::fromStdString(model_.sizeText));
    QTimer::singleShot(100, this, [this] { Copy(); });
    exec();
    return result_;
}

void UpdateWindow::reject() {
    model_.cancel = true;
    if (copying_) return;
    if (model_.destination) model_.destination->Abort();
    QDialog::reject();
}

void UpdateWindow::Copy() {
    if (model_.cancel || !isVisible()) return;
    copying_ = true;
    for (;;) {
        const CUpdateDlg::Step s = model_.CopyChunk();
        if (s == CUpdateDlg::Step::kDone) {
            result_ = CUpdateDlg::kOk;
            copying_ = false;
            accept();
            return;
        }
        if (s == CUpdateDlg::Step::kFailed) {
            result_ = CUpdateDlg::kFailed;
            copying_ = false;
            QDialog::reject();
            return;
        }
        bar_->setValue(model_.position);
        size_->setText(QString::fromStdString(model_.sizeText));
        QCoreApplication::processEvents();
        if (model_.cancel) {
            model_.destination->Abort();
            result_ = CUpdateDlg::kCancel;
            copying_ = false;
            QDialog::reject();
            return;
        }
    }
}

}  // namespace burnstation
