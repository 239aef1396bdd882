#include "shellapp/customize.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdint>
#include <span>

#include "platform/settings.h"

namespace shellapp {

namespace {

void WriteMenuFont(plat::AppProfile& profile, const LogFont& font) {
    std::string bytes = LogFontBytes(font);
    profile.WriteBinary("EDIT\\FONT", "FontMenu",
                                 std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace

LogFont LogFontOf(const QFont& font) {
    LogFont lf;
    lf.height = -QFontInfo(font).pixelSize();
    lf.weight = font.weight() >= QFont::Bold ? 700 : 400;
    lf.italic = font.italic() ? 1 : 0;
    lf.underline = font.underline() ? 1 : 0;
    lf.strikeOut = font.strikeOut() ? 1 : 0;
    lf.face = font.family().toStdString();
    return lf;
}

QFont FontOfLogFont(const LogFont& lf, QFont font) {
    if (lf.face.empty()) return font;
    font.setFamily(QString::fromStdString(lf.face));
    if (lf.height != 0) font.setPixelSize(lf.height < 0 ? -lf.height : lf.height);
    font.setWeight(lf.weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(lf.italic != 0);
    font.setUnderline(lf.underline != 0);
    font.setStrikeOut(lf.strikeOut != 0);
    return font;
}

QFont DefaultMenuFont() { return QApplication::font("QMenuBar"); }

CIDEFontPropertyPage::CIDEFontPropertyPage(MenuFontHost host, QWidget* parent)
    : QWidget(parent), host_(std::move(host)), saved_(LogFontOf(host_.current())) {
    setObjectName("Font");
    auto* box = new QVBoxLayout(this);
    menuFont_ = new QPushButton("Menu Font", this);
    menuFont_->setObjectName("1214");
    reset_ = new QPushButton("Reset", this);
    reset_->setObjectName("1216");
    box->addWidget(menuFont_);
    box->addWidget(reset_);
    box->addStretch(1);
    connect(menuFont_, &QPushButton::clicked, this, [this] { ChooseMenuFont(); });
    connect(reset_, &QPushButton::clicked, this, [this] { Reset(); });
}

void CIDEFontPropertyPage::Store(const QFont& font) {
    WriteMenuFont(*host_.profile, LogFontOf(font));
    host_.show(font);
    modified_ = true;
}

void CIDEFontPropertyPage::ChooseMenuFont() {
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, host_.current(), this, "Font");
    if (ok) Store(chosen);
}

void CIDEFontPropertyPage::Reset() { Store(DefaultMenuFont()); }

void CIDEFontPropertyPage::Cancel() {
    WriteMenuFont(*host_.profile, saved_);
    host_.show(FontOfLogFont(saved_, DefaultMenuFont()));
}

CCustomizeDlg::CCustomizeDlg(const MenuFontHost& host) : QDialog(host.window) {
    setWindowTitle("Customize");
    auto* box = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    fontPage_ = new CIDEFontPropertyPage(host, pages_);
    pages_->addTab(fontPage_, "Font");
    box->addWidget(pages_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    box->addWidget(buttons);
}

void CCustomizeDlg::reject() {
    fontPage_->Cancel();
    QDialog::reject();
}

void OnCustomize(const MenuFontHost& host) {
    CCustomizeDlg dlg(host);
    dlg.exec();
}

} // namespace shellapp
