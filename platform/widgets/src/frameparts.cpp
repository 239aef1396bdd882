/*
 * Keeps a menu of recently opened files in step with the application profile, and shows Caps Lock
 * and Num Lock in a status bar. The list in memory leads: a change is written to the profile
 * first, then the menu entries are dropped and built again from the list. The lock panes poll the
 * X server on a timer, so a lock switched while another window has the focus shows as well.
 */
#include "controls/frameparts.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QStatusBar>

#include <xcb/xcb.h>

#include <cstdlib>

namespace controls {

namespace {
constexpr const char* kSection = "Recent File List";
}

// Makes a round trip to the X server on each call. A missing X11 connection and a missing reply
// both give 0, the same as all lights off.
int KeyboardLockKeys() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return 0;
    xcb_get_keyboard_control_reply_t* r = xcb_get_keyboard_control_reply(c, xcb_get_keyboard_control(c), nullptr);
    if (!r) return 0;
    // Lights 1, 2 and 3 are Caps Lock, Num Lock and Scroll Lock.
    const int keys = static_cast<int>(r->led_mask & 7);
    std::free(r);
    return keys;
}

// With a limit of 20, "/data/projects/demo/notes.txt" (29 characters) becomes
// "/data/.../notes.txt" (19). If that is still too long the bare name comes back, even one longer
// than the limit.
std::string AbbreviatePath(const std::string& path, size_t length) {
    if (path.size() <= length) return path;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t first = path.find('/', 1);
    if (first != std::string::npos && first < slash) {
        const std::string shortened = path.substr(0, first + 1) + "..." + path.substr(slash);
        if (shortened.size() <= length) return shortened;
    }
    return name;
}

RecentFileMenu::RecentFileMenu(QMenu* menu, QAction* before, plat::AppProfile profile, int size,
                               std::function<Opened(const QString&)> open)
    : QObject(menu), menu_(menu), before_(before), profile_(std::move(profile)), size_(size), open_(std::move(open)) {
    Read();
    Rebuild();
}

RecentFileMenu::RecentFileMenu(QMenu* menu, QAction* before, plat::AppProfile profile, int size,
                               const std::function<bool(const QString&)>& open)
    : RecentFileMenu(menu, before, std::move(profile), size,
                     [open](const QString& path) { return open(path) ? Opened::kYes : Opened::kFailed; }) {}

void RecentFileMenu::Read() {
    files_.clear();
    for (int i = 1; i <= size_; ++i) {
        const std::string path = profile_.GetString(kSection, "File" + std::to_string(i));
        // Empty slots are skipped, so gaps in the stored numbering close up.
        if (!path.empty()) files_ << QString::fromStdString(path);
    }
}

void RecentFileMenu::Write() {
    // Goes over all slots, not just the filled ones: entries of a longer earlier list would
    // otherwise come back in the next Read.
    for (int i = 1; i <= size_; ++i) {
        const std::string entry = "File" + std::to_string(i);
        if (i <= files_.size())
            profile_.WriteString(kSection, entry.c_str(), files_[i - 1].toStdString().c_str());
        else
            profile_.WriteString(kSection, entry.c_str(), nullptr);
    }
}

void RecentFileMenu::Add(const QString& path) {
    const QString full = QFileInfo(path).absoluteFilePath();
    // Taking the path out first moves a known file to the top instead of listing it twice.
    files_.removeAll(full);
    files_.prepend(full);
    while (files_.size() > size_) files_.removeLast();
    Write();
    Rebuild();
}

void RecentFileMenu::Remove(int index) {
    // Also catches the -1 that indexOf gives when the file has already left the list.
    if (index < 0 || index >= files_.size()) return;
    files_.removeAt(index);
    Write();
    Rebuild();
}

void RecentFileMenu::Rebuild() {
    for (QAction* a : actions_) {
        menu_->removeAction(a);
        // An entry's own triggered handler can lead here, so its action has to outlive the signal.
        a->deleteLater();
    }
    actions_.clear();
    if (files_.isEmpty()) {
        auto* none = new QAction("Recent File", menu_);
        none->setEnabled(false);
        actions_ << none;
    }
    for (int i = 0; i < files_.size(); ++i) {
        QString name = QString::fromStdString(AbbreviatePath(files_[i].toStdString(), 30));
        // A single ampersand would mark a mnemonic. Doubling comes after the shortening, so the
        // limit of 30 is not spent on it.
        name.replace("&", "&&");
        auto* a = new QAction(QString("&%1 %2").arg((i + 1) % 10).arg(name), menu_);
        const QString path = files_[i];
        connect(a, &QAction::triggered, this, [this, path] {
            const Opened result = open_(path);
            if (result == Opened::kYes)
                Add(path);
            else if (result == Opened::kFailed)
                Remove(static_cast<int>(files_.indexOf(path)));
        });
        actions_ << a;
    }
    menu_->insertActions(before_, actions_);
}

LockKeyPanes::LockKeyPanes(QStatusBar* bar) : QObject(bar), caps_(new QLabel(bar)), num_(new QLabel(bar)) {
    caps_->setObjectName("capsLockPane");
    num_->setObjectName("numLockPane");
    for (QLabel* l : {caps_, num_}) {
        l->setAlignment(Qt::AlignCenter);
        // Room for the text is kept while a pane is blank, so the status bar does not shift.
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance("NUM") + 12);
        bar->addPermanentWidget(l);
    }
    connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
    timer_.start(300);
    Refresh();
}

void LockKeyPanes::Refresh() {
    const int keys = KeyboardLockKeys();
    caps_->setText(keys & 1 ? "CAP" : "");
    num_->setText(keys & 2 ? "NUM" : "");
}

} // namespace controls
