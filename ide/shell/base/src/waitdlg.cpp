#include "shellapp/waitdlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

#include <string>

#include "platform/fs.h"
#include "platform/paths.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/oem.h"

namespace shellapp {

CWaitDlg::CWaitDlg(uint32_t stringId, QWidget* parent) : QDialog(parent) {
    setObjectName("CWaitDlg");
    setModal(false);
    setWindowTitle(QString::fromStdString(MessageCaption()));
    auto* layout = new QHBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setObjectName("1299");
    if (OwnBrand()) {
        picture->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    } else {
        // An OEM brand's icon beside the program; none when the file is missing.
        const std::string icon = plat::SelfExeDir() + "/com.sec";
        if (plat::FileExists(icon)) picture->setPixmap(QIcon(QString::fromStdString(icon)).pixmap(32, 32));
    }
    layout->addWidget(picture);
    text_ = new QLabel(QString::fromStdString(IdeString(stringId)), this);
    text_->setObjectName("1017");
    layout->addWidget(text_);
}

QString CWaitDlg::Text() const { return text_->text(); }

} // namespace shellapp
