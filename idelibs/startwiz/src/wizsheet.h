// CWizTools: the wizard sheet. It holds the wizard state that every page reads and writes, the
// pages in their order, the Back, Next and Cancel buttons of a wizard, and the balloon tip.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>

#include <vector>

#include "startwiz/wizstate.h"
#include "tooltipds.h"

namespace startwiz {

inline constexpr int kWizFinish = 0x3025;  // the sheet's Finish result
inline constexpr int kWizNext = 0x3024;    // the Next button's id, also a cancelled end

class CWizTools;

// One page of the sheet. Next and Back return kStayOnPage (-1), 0 (the neighbouring page in the
// sheet's order) or the template id of the page to show.
class CWizPage : public QWidget {
public:
    CWizPage(int templateId, const QString& caption) : templateId_(templateId) { setWindowTitle(caption); }
    int TemplateId() const { return templateId_; }
    CWizTools* Sheet() const;
    virtual void OnInitPage() {}
    virtual void OnSetActive() {}
    virtual int OnWizardNext() { return 0; }
    virtual int OnWizardBack() { return 0; }

private:
    int templateId_;
};

class CWizTools : public QDialog {
public:
    CWizTools();
    ~CWizTools() override;

    WizardState state;

    void AddPage(CWizPage* page);
    CToolTipDS& Tip() { return *tooltip_; }
    // Shows a page's check message at a fixed point of the sheet's client area, or at the Next
    // button where the sheet's own layout leaves that point outside it.
    void ShowHelpTip(int x, int y, const std::string& text);
    CWizPage* ActivePage() const;
    CWizPage* PageAt(size_t index) const { return index < pages_.size() ? pages_[index] : nullptr; }
    // Ends the sheet with the Finish result or the Cancel result.
    void EndFinish() { done(kWizFinish); }
    void EndCancel() { done(QDialog::Rejected); }
    void SetBackEnabled(bool on) { back_->setEnabled(on); }
    void SetNextEnabled(bool on) { next_->setEnabled(on); }
    // " Next (&N) > " or " Finish " on the Next button.
    void SetNextText(const QString& text) { next_->setText(text); }
    QPushButton* NextButton() const { return next_; }
    QPushButton* BackButton() const { return back_; }
    QPushButton* CancelButton() const { return cancel_; }
    void PressNext();
    void PressBack();
    // Initialises the pages, shows the first and runs the sheet modally; the end code. A page
    // may end the sheet while it initialises.
    int Run();
    void done(int code) override;

protected:
    void moveEvent(QMoveEvent* e) override;
    void reject() override;

private:
    void Activate(int index);
    int IndexOfTemplate(int id) const;

    CToolTipDS* tooltip_;
    QStackedWidget* stack_;
    QPushButton *back_, *next_, *cancel_;
    std::vector<CWizPage*> pages_;
    bool ended_ = false;
    int endCode_ = QDialog::Rejected;
};

} // namespace startwiz
