// The window tests' hand on a modal dialog: a command run with a function working the dialog it
// opens.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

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

// Works the modal dialog of that object name once it comes, however many others come before it;
// looking ends with `owner` (the test's window), also when the dialog never comes.
inline void AnswerWhenShown(QWidget* owner, const char* objectName, std::function<void(QDialog*)> answer) {
    QTimer::singleShot(20, owner, [owner, objectName, answer] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d->objectName() != objectName) return AnswerWhenShown(owner, objectName, answer);
        answer(d);
    });
}

} // namespace shelltest
