// Runs the window channel's handlers on a Qt thread's event loop (the UI thread of GUI programs):
// a socket notifier per descriptor of that thread's windows pumps the channel when one is readable.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <map>
#include <memory>

namespace plat {

class ChannelQtBridge : public QObject {
public:
    // Install on the thread that creates the windows, before or after creating them.
    explicit ChannelQtBridge(QObject* parent = nullptr);
    ~ChannelQtBridge() override;

private:
    void Refresh();
    void OnReadable();

    std::map<int, std::unique_ptr<QSocketNotifier>> notifiers_;
    bool pumping_ = false;
};

} // namespace plat
