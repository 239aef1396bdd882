// The pages of the projects that outside programs fill in: CStep6 runs the voice-template chooser
// Tmplpick, CStep_Pinforge the code configuration program Pinforge. Each page is empty: while the
// program runs on a worker thread the sheet is out of sight, and when it ends the page presses a
// button of the sheet itself.
#pragma once

#include <QRect>
#include <QTimer>

#include <atomic>
#include <thread>

#include "startwiz/outside.h"
#include "wizsheet.h"

namespace startwiz {

inline constexpr int kVoicePage = 20013;

class COutsidePage : public CWizPage {
public:
    using CWizPage::CWizPage;
    ~COutsidePage() override;
    int OnWizardNext() override;

protected:
    // Takes the sheet out of sight, or brings it back where it was.
    void HideSheet();
    void ShowSheetAgain();
    // Runs the program on the worker; the timer hands its result to Ended on this thread.
    void Start(OutsideRun run, int successCode);
    // As if the program had not started.
    void StartNothing();
    virtual void Ended(const OutsideResult& r) = 0;
    // The description's source list replaced by the program's (or released).
    void TakeSourceList(const OutsideResult& r);

private:
    void Poll();

    QTimer* timer_ = nullptr;
    std::thread worker_;
    std::atomic<bool> done_{false};
    OutsideResult result_;
    QRect saved_;
};

class CStep6 : public COutsidePage {
public:
    CStep6();
    void OnSetActive() override;
    int OnWizardBack() override { return 20001; }

private:
    void Ended(const OutsideResult& r) override;
};

class CStep_Pinforge : public COutsidePage {
public:
    CStep_Pinforge();
    void OnSetActive() override;

private:
    void Ended(const OutsideResult& r) override;
};

} // namespace startwiz
