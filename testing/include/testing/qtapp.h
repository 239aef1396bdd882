// GUI tests: one QApplication on the offscreen platform for the test program, gone before the
// program ends; the texts of a list widget; the labels that would show a literal "&". Include it in one source file of a GUI test.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QStringList>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

namespace bltest {

class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[9] = "gui_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

inline const auto* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

inline QStringList Texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// The labels under a widget whose "&" is shown as it stands: a mnemonic without a buddy to go to.
inline QStringList LiteralAmpersands(const QWidget* top) {
    QStringList out;
    for (const QLabel* l : top->findChildren<QLabel*>())
        if (l->textFormat() != Qt::RichText && l->text().contains('&') && !l->buddy()) out << l->text();
    return out;
}

} // namespace bltest
