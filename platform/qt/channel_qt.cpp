#include "channel_qt.h"

#include <set>

#include "platform/window.h"

namespace plat {

ChannelQtBridge::ChannelQtBridge(QObject* parent) : QObject(parent) {
    SetChannelWatchChanged([this] { Refresh(); });
    Refresh();
}

ChannelQtBridge::~ChannelQtBridge() { SetChannelWatchChanged(nullptr); }

void ChannelQtBridge::Refresh() {
    std::set<int> wanted;
    for (int fd : ChannelWatchFds()) wanted.insert(fd);
    for (auto it = notifiers_.begin(); it != notifiers_.end();) {
        if (!wanted.count(it->first)) {
            it->second->setEnabled(false);
            it->second.release()->deleteLater();  // may be the notifier whose signal is running
            it = notifiers_.erase(it);
        } else {
            ++it;
        }
    }
    for (int fd : wanted) {
        if (notifiers_.count(fd)) continue;
        auto n = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(n.get(), &QSocketNotifier::activated, this, [this] { OnReadable(); });
        notifiers_[fd] = std::move(n);
    }
}

void ChannelQtBridge::OnReadable() {
    // A handler that opens a modal dialog runs a nested event loop; the channel itself skips the
    // connection whose message is being handled, so nesting is safe.
    PumpMessages(0);
    Refresh();
}

} // namespace plat
