// The main window's status bar: the message field, then the indicators the features registered,
// in the bar's order.
#pragma once

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/commandregistry.h"
#include "core/services.h"

class QFont;
class QLabel;
class QMainWindow;

namespace shellapp {

class FirstPaintWatch;

class FrameStatusBar : public idecore::StatusBarService {
public:
    FrameStatusBar(QMainWindow& window, const idecore::CommandRegistry& registry);

    // The message field and one field per registered indicator (hidden until it has a text).
    bool Create();

    void SetStatusText(const QString& text) override;
    QString StatusText() const override;
    QString IndicatorPaneText(uint32_t indicator) const;
    // An indicator that no enable rule writes (the counter, the reset line).
    void SetIndicatorText(uint32_t indicator, const QString& text);
    // The indicators with a rule show what it says over the state.
    void ShowIndicators(const idecore::FrameState& state);
    // Each indicator as wide as its widest text in the font (the menus'); one without a text of
    // its own as wide as the one before it.
    void FitIndicators(const QFont& font);

private:
    void ShowIndicator(QLabel* label, const QString& text);
    // Says the bar's texts on standard error for a program that drives this one.
    void SayStatusBar() const;

    QMainWindow& window_;
    const idecore::CommandRegistry& registry_;
    QLabel* messagePane_ = nullptr;
    FirstPaintWatch* paintWatch_ = nullptr;  // the message field's: whether the window drew it once
    std::vector<std::pair<const idecore::Indicator*, QLabel*>> indicators_;  // in the bar's order
};

} // namespace shellapp
