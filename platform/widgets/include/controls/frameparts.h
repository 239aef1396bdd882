// Parts of a program's main frame that several small programs share: the File menu's list of
// recently used files, and the status bar's Caps Lock and Num Lock fields.
#pragma once

#include <QLabel>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <string>

#include "platform/settings.h"

class QAction;
class QMenu;
class QStatusBar;

namespace controls {

// The keyboard's lock keys as the X server's keyboard lights show them: bit 0 Caps Lock, bit 1
// Num Lock, bit 2 Scroll Lock; 0 without an X display.
int KeyboardLockKeys();

// A path shortened for a menu: whole when it has at most `length` characters, else its first
// folder, "..." and its file name, else the file name alone.
std::string AbbreviatePath(const std::string& path, size_t length);

// The framework's recent-file list: up to `size` paths, newest first, as items "&1 name" ...
// placed before `before` in `menu` (a disabled "Recent File" when empty). The list is kept in the
// user's settings under the profile's section "Recent File List" (entries "File1" ...), read at
// construction and written at every change. Choosing an entry calls `open`: an entry opened goes to
// the top, one that cannot be opened leaves the list, one not opened now (the user cancelled a
// question first) stays where it is.
enum class Opened { kYes, kFailed, kNotNow };

class RecentFileMenu : public QObject {
public:
    RecentFileMenu(QMenu* menu, QAction* before, plat::AppProfile profile, int size,
                   std::function<Opened(const QString&)> open);
    // The same for an open that either works or fails.
    RecentFileMenu(QMenu* menu, QAction* before, plat::AppProfile profile, int size,
                   const std::function<bool(const QString&)>& open);

    // The path goes to the top; the same path further down moves up.
    void Add(const QString& path);
    void Remove(int index);
    const QStringList& files() const { return files_; }
    // The menu's items of the list, in order.
    QList<QAction*> actions() const { return actions_; }

private:
    void Read();
    void Write();
    void Rebuild();

    QMenu* menu_;
    QAction* before_;
    plat::AppProfile profile_;
    int size_;
    std::function<Opened(const QString&)> open_;
    QStringList files_;
    QList<QAction*> actions_;
};

// The "CAP" and "NUM" fields at the right of a status bar: each shows its text while its lock is
// on and is empty while it is off; the lights are read a few times a second.
class LockKeyPanes : public QObject {
public:
    explicit LockKeyPanes(QStatusBar* bar);
    QLabel* caps() const { return caps_; }
    QLabel* num() const { return num_; }
    void Refresh();

private:
    QLabel* caps_;
    QLabel* num_;
    QTimer timer_;
};

} // namespace controls
