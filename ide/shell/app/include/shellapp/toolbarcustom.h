// The tool bars as the user arranges them: commands dragged onto the bars from the Customize
// dialog, buttons dragged along, between or off the bars (while the dialog is open, or at any time
// with Alt held; Ctrl as well copies), tool bars of the user's own, text labels. Each bar carries
// the Customize button at its end. The arrangement is kept in the profile and laid out again at
// the next start, before the stored layout places the bars.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QMainWindow;
class QMimeData;
class QToolBar;

namespace idecore {
class CommandRegistry;
}
namespace plat {
class AppProfile;
}

namespace shellapp {

// A bar's buttons as the profile keeps them ("57600,-,w0,57601"): the tokens that name something
// ("-" a separator, "w<n>" a control, else a command id), the rest left out.
std::vector<std::string> ParseBarButtons(const std::string& stored);
std::string JoinBarButtons(const std::vector<std::string>& buttons);

class ToolBarCustomizer : public QObject {
public:
    // command gives a command's action (null for an unknown id); customize is the Customize
    // command's action, which each bar's Customize button shows.
    ToolBarCustomizer(QMainWindow& window, plat::AppProfile& profile, std::function<QAction*(uint32_t)> command);

    // The ids of the user's own bars, ten of them.
    static constexpr int kFirstUserBar = 0xE828;
    static constexpr int kLastUserBar = 0xE831;
    static constexpr const char* kMimeType = "application/x-benchline-command";

    // A bar made from the registry: its buttons as made are its default, it gets the Customize
    // button and takes dropped commands.
    void Adopt(QToolBar* bar, int id);
    // The stored arrangement: the user's bars made again, each bar's buttons and labels.
    void RestoreStored();
    void Store();
    // The stored arrangement forgotten (the default layout asked for).
    static void ForgetStored(plat::AppProfile& profile);

    // One bar's arrangement: its buttons in order ("-" a separator, "w<n>" the bar's n-th
    // control, else a command id), its name (the user's bars), its labels and whether it shows.
    struct Bar {
        int id = 0;
        QString name;
        std::vector<std::string> buttons;
        bool labels = false;
        bool visible = true;
    };
    std::vector<Bar> Snapshot() const;
    // Makes the bars as the snapshot has them: the user's bars it lacks are made, the others deleted.
    void Apply(const std::vector<Bar>& bars);

    // The bars, the registry's first.
    std::vector<QToolBar*> Bars() const;
    QToolBar* BarById(int id) const;
    int IdOf(const QToolBar* bar) const;
    bool IsUserBar(const QToolBar* bar) const { return IdOf(bar) >= kFirstUserBar; }
    // The bar's Customize button (its action on the bar).
    QAction* CustomizeButton(const QToolBar* bar) const;
    // The commands on the bar, in order (separators and controls left out).
    std::vector<uint32_t> Commands(const QToolBar* bar) const;

    // A user's bar of that name, with the first free id; null when all ten are taken.
    QToolBar* NewUserBar(const QString& name);
    void RenameUserBar(QToolBar* bar, const QString& name);
    void DeleteUserBar(QToolBar* bar);
    // A registry's bar gets its buttons as made.
    void ResetBar(QToolBar* bar);
    void SetTextLabels(QToolBar* bar, bool on);
    bool TextLabels(const QToolBar* bar) const;

    // The command (or the button moved from another bar) put on the bar where `pos` (the bar's
    // coordinates) points: before the button under it, or last.
    void DropCommand(QToolBar* bar, uint32_t id, QPoint pos);
    // The button taken off the bar.
    void RemoveButton(QToolBar* bar, QAction* action);
    // The place on the bar before which a drop at `pos` lands (null: last).
    QAction* DropPlace(QToolBar* bar, QPoint pos) const;

    // While the Customize dialog is open, the bars' buttons are dragged, not run.
    void SetCustomizing(bool on) { customizing_ = on; }
    bool Customizing() const { return customizing_; }
    // Told when the arrangement changed by a drag (the dialog's lists follow).
    std::function<void()> changed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct BarState {
        QToolBar* bar = nullptr;
        QAction* customize = nullptr;
        std::vector<QAction*> controls;  // the registry's controls, by index
        std::vector<std::string> defaults;
    };
    QToolBar* MakeUserBar(int id, const QString& name);
    void Give(QToolBar* bar, const std::vector<std::string>& buttons);
    std::vector<std::string> Buttons(const BarState& state) const;
    const BarState* StateOf(const QToolBar* bar) const;
    BarState* StateOf(const QToolBar* bar);
    QToolBar* BarAt(QObject* watched) const;
    bool StartButtonDrag(QToolBar* bar, QAction* action, bool copy);
    void Changed();

    QMainWindow& window_;
    plat::AppProfile& profile_;
    std::function<QAction*(uint32_t)> command_;
    std::map<int, BarState> bars_;
    bool customizing_ = false;
    bool dragging_ = false;
};

} // namespace shellapp
