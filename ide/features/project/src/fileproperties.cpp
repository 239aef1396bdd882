#include "projectfeature/fileproperties.h"

#include <QDBusMessage>
#include <QUrl>

#include "platform/msgbox.h"
#include "platform/strings.h"
#include "shellapp/idemsgbox.h"

namespace shellapp {

namespace {

// A file manager that is started on demand needs a moment before it answers.
constexpr int kAnswerMs = 10000;

} // namespace

bool ShowItemProperties(const QDBusConnection& bus, const std::string& path, std::string* error) {
    if (!bus.isConnected()) {
        if (error) *error = "no session bus";
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItemProperties");
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString()} << QString();
    // The window keeps drawing while the file manager takes its time.
    QDBusMessage reply = bus.call(call, QDBus::BlockWithGui, kAnswerMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    if (error) *error = reply.errorMessage().toStdString();
    return false;
}

void ShowFileProperties(QWidget* owner, const std::string& path) {
    std::string error;
    if (ShowItemProperties(QDBusConnection::sessionBus(), path, &error)) return;
    IdeMessageBox(owner,
                  plat::FormatMessageText("Unable to show the properties of '%1!s!': no file manager answered.", {path}),
                  plat::MB_OK | plat::MB_ICONINFORMATION);
}

} // namespace shellapp
