// The windows' tests: a control by its dialog id, a list item double-clicked as a user does, and a
// list's texts.
#pragma once

#include <QCoreApplication>
#include <QListWidget>
#include <QStringList>
#include <QWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "burnstation/app.h"

namespace bstest {

// The control of dialog id `id` ("ctl<id>") in the window.
template <class W>
W* Ctl(QWidget& w, int id) {
    W* c = w.findChild<W*>(QStringLiteral("ctl%1").arg(id));
    EXPECT_NE(c, nullptr) << id;
    return c;
}

// A click to select the item, then a double-click on it, and what the window does on it.
inline void DoubleClick(QListWidget* list, const QString& text) {
    const auto items = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    const QPoint at = list->visualItemRect(items.front()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    // The window acts on a double-click once the click is over.
    QCoreApplication::processEvents();
}

// The Plus writer's firmware lacks the locked-checksum and identification-code functions: its
// download, Program and upload each say so in a box (string 202) and go on. What the boxes said
// besides, and in *warned how many of those there were.
inline std::vector<std::string> Besides202(const std::vector<std::string>& said, size_t* warned) {
    std::string plus = burnstation::LoadString(202);
    for (size_t at; (at = plus.find("#n")) != std::string::npos;) plus.replace(at, 2, "\n");
    std::vector<std::string> rest;
    *warned = 0;
    for (const std::string& text : said) {
        if (text == plus) ++*warned;
        else rest.push_back(text);
    }
    return rest;
}

inline QStringList Texts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

}  // namespace bstest
