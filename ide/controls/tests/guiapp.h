// The offscreen application of the widget test program (registered in guiapp.cpp), gone before
// the program ends.
#pragma once

#include <cstdlib>
#include <memory>

#include <QApplication>

#include <gtest/gtest.h>

namespace controlstest {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[20] = "idecontrols_gui";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

}  // namespace controlstest
