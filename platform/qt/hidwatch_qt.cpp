/*
 * Turns inotify events of a device folder into arrival and removal notices. The constructor places
 * the watch, reads the nodes already there and then ties the descriptor to the event loop, from
 * where OnReadable() drains it. The map of names is filled at the start and at arrivals and
 * shrinks at removals, so a node can still be named once its sysfs entry is gone. The HID variant
 * supplies only the naming function.
 */
#include "hidwatch_qt.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace plat {

namespace {

// "hidraw" alone has six characters, so at least one more must follow: "hidraw3" passes, "hidraw"
// does not.
bool IsHidNode(const std::string& name) { return name.rfind("hidraw", 0) == 0 && name.size() > 6; }

} // namespace

DeviceNodeWatcher::DeviceNodeWatcher(Notice notice, std::string devDir, Namer namer, QObject* parent)
    : QObject(parent), notice_(std::move(notice)), devDir_(std::move(devDir)), namer_(std::move(namer)) {
    // Non-blocking, because OnReadable() reads until nothing is left and would otherwise hang the
    // event loop.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    // The watch is placed before the folder is read, so a node that appears in between is not
    // missed. Renames into and out of the folder count as arrival and removal.
    if (inotify_add_watch(fd_, devDir_.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Nodes present at start are no arrivals, but their removal is told with their names.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(devDir_, ec)) {
        const std::string node = e.path().filename().string();
        std::string name = namer_(node);
        if (!name.empty()) names_[node] = name;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnReadable(); });
}

DeviceNodeWatcher::~DeviceNodeWatcher() {
    // The notifier goes before the descriptor it listens on is closed.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

HidDeviceWatcher::HidDeviceWatcher(Notice notice, std::string devDir, std::string sysDir, QObject* parent)
    : DeviceNodeWatcher(std::move(notice), std::move(devDir), [sysDir](const std::string& node) {
          if (!IsHidNode(node)) return std::string();
          std::ifstream in(sysDir + "/" + node + "/device/uevent", std::ios::binary);
          std::string text;
          // A uevent file is a few lines; more is no such file.
          text.resize(4096);
          in.read(text.data(), static_cast<std::streamsize>(text.size()));
          // A file that cannot be opened gives a count of 0, hence empty text, and so no name.
          text.resize(static_cast<size_t>(in.gcount()));
          return HidDeviceName(text, node);
      }, parent) {}

std::string HidDeviceName(std::string_view uevent, const std::string& node) {
    while (!uevent.empty()) {
        // Without a newline find() gives npos; the minimum then takes the rest of the text as the
        // last line.
        const size_t end = std::min(uevent.find('\n'), uevent.size());
        const std::string line(uevent.substr(0, end));
        uevent.remove_prefix(std::min(end + 1, uevent.size()));
        unsigned bus = 0, vendor = 0, product = 0;
        if (std::sscanf(line.c_str(), "HID_ID=%x:%x:%x", &bus, &vendor, &product) != 3) continue;
        char ids[32];
        // The ids are cut to their low 16 bits: "HID_ID=0003:00000F1E:0000800C" gives
        // "VID_0F1E&PID_800C".
        std::snprintf(ids, sizeof ids, "VID_%04X&PID_%04X", vendor & 0xFFFF, product & 0xFFFF);
        return std::string("\\\\?\\HID#") + ids + "#" + node;
    }
    return {};
}

void DeviceNodeWatcher::OnReadable() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in length: len counts the name together with its padding, so the next
            // event starts behind both.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            const std::string node = e->len ? e->name : "";
            if (node.empty()) continue;
            if (e->mask & (IN_CREATE | IN_MOVED_TO)) {
                std::string name = namer_(node);
                // A node without a name is not recorded either, so its removal stays silent too.
                if (name.empty()) continue;
                names_[node] = name;
                notice_(kDeviceArrival, name);
            } else if (e->mask & (IN_DELETE | IN_MOVED_FROM)) {
                auto it = names_.find(node);
                if (it == names_.end()) continue;
                // Copied out first, since erasing the entry destroys the string.
                std::string name = it->second;
                names_.erase(it);
                notice_(kDeviceRemoval, name);
            }
        }
    }
}

} // namespace plat
