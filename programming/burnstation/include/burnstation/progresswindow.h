// The programmer's two progress displays: the borderless start-up picture with a bar under it (one
// at a time for the whole module) and the "Live Update" window that shows a CUpdateDlg copy.
#pragma once

#include <QDialog>

#include "burnstation/progress.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace burnstation {

// The pictures the splash can show; an unknown id has none.
inline constexpr int kSplashStartBitmap = 317;

// Shows the splash with the picture when none is shown; nothing stays when there is no picture.
void ShowSplashProgress(int bitmapId, QWidget* parent = nullptr);
// The bar's height under the picture for the next splash (default 0: no bar).
void SetSplashExtraHeight(int pixels);
void SetSplashRange(uint16_t low, uint16_t high);
void SetSplashPos(int position);
void CloseSplashProgress();
// The splash shown now, or null.
QWidget* SplashProgressWindow();

// Dialog 299: runs the copy 100 ms after it shows, a chunk at a time with the window's messages
// between, and ends with the copy's answer (a failure's reason in the copy's `error`, for the
// caller's report).
class UpdateWindow : public QDialog {
public:
    UpdateWindow(CUpdateDlg& model, const std::string& title, QWidget* parent = nullptr);
    int Run();  // CUpdateDlg::Result

    // Escape and the window's close are the Cancel button.
    void reject() override;

private:
    void Copy();
    CUpdateDlg& model_;
    bool copying_ = false;
    QProgressBar* bar_ = nullptr;
    QLabel* size_ = nullptr;
    int result_ = CUpdateDlg::kCancel;
};

}  // namespace burnstation
