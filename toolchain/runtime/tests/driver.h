// What the routine tests share: the entry table of a driver program (entry k at address k calls
// `load`, routine k - 1 and `save`, and ends at address 0) and a fixture that builds the driver
// once per suite and runs it afresh in each test, by runs and alongside by single steps.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "testing/program.h"

namespace rttest {

// The reset section and the entries of the routines; the caller adds `load:` and `save:`.
template <size_t N>
std::string DriverEntries(const char* const (&routines)[N]) {
    std::string s = "RESET   .SECTION AT 0 'CODE'\nstop:   JMP stop\n";
    for (size_t k = 0; k < N; ++k) s += "        JMP e" + std::to_string(k) + "\n";
    s += "DRIVER  .SECTION 'CODE'\n";
    for (size_t k = 0; k < N; ++k)
        s += "e" + std::to_string(k) + ":     CALL load\n        CALL " + routines[k] + "\n        JMP save\n";
    return s;
}

template <std::string (*Driver)()>
class DriverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prog_ = new bltest::TestProgram("QX48C10");
        prog_->Add("driver.asm", Driver());
        built_ = prog_->Build();
    }
    static void TearDownTestSuite() {
        delete prog_;
        prog_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(built_) << prog_->log();
        run_ = std::make_unique<bltest::SimRun>("QX48C10", prog_->task());
        ASSERT_TRUE(run_->ok()) << run_->error();
        run_->StepAlongside();
    }
    static inline bltest::TestProgram* prog_ = nullptr;
    static inline bool built_ = false;
    std::unique_ptr<bltest::SimRun> run_;
};

} // namespace rttest
