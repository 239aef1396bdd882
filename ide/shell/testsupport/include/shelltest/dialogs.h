// The window tests' hand on a modal dialog: a command run with a function working the dialog it
// opens.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>
#include <cstdint>
#include <functional>

namespace shelltest {

template <class Frame>
void WithDialog(Frame& frame, uint32_t command, std::function<void(QDialog*)> answer) {
    QTimer::singleShot(0, [answer] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        answer(d);
    });
    frame.OnCommand(command);
}

} // namespace shelltest
