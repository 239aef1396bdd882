// File Properties of the project tree: the desktop's properties view of a file, which the file
// manager shows when asked over the session bus (org.freedesktop.FileManager1).
#pragma once

#include <QDBusConnection>

#include <string>

class QWidget;

namespace shellapp {

// Asks the file manager on `bus` to show the file's properties; false (the bus's error in
// `error`) when none answers.
bool ShowItemProperties(const QDBusConnection& bus, const std::string& path, std::string* error);

// The same on the session bus; when no file manager answers, a message box says so.
void ShowFileProperties(QWidget* owner, const std::string& path);

} // namespace shellapp
