// panelsim's main window: menus, tool bar and status panes around the panel view, the document it
// shows, and the window channel through which the IDE stops a run or changes the start mode.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>

#include <map>
#include <memory>
#include <string>

#include "document.h"
#include "mapfile.h"
#include "platform/window.h"
#include "view.h"

namespace controls {
class RecentFileMenu;
}

namespace panelsim {

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Reads the map file and registers the window under its class; false when it cannot.
    bool Create(const std::string& commandLineChip);
    CPANELSIMView* view() const { return view_; }
    CPANELSIMDoc& document() { return *doc_; }
    QAction* action(uint32_t id) const;
    controls::RecentFileMenu* recentFiles() const { return recent_; }
    const StartUp& startUp() const { return startUp_; }

    // A load that fails after emptying the document goes on with New, as the framework does for a
    // document it has changed (not for the panel named at start, whose failure ends panelsim).
    bool OpenDocument(const std::string& path, bool newAfterFailure = true);
    void NewDocument();
    bool SaveDocument(const std::string& path);
    // A modified panel asks "Save changes to ...?": Yes saves it (false when it stays unsaved), No
    // goes on without saving, Cancel gives false.
    bool SaveModified();
    // New without the save question: the configuration dialog, or an empty document once.
    void RunNew();
    bool Save();
    bool SaveAs();
    void UpdateCommands();
    void Reconfigure();
    void ImportMatrix();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    uint32_t OnChannelMessage(const plat::WindowMessage& m);
    QAction* AddCommand(QMenu* menu, uint32_t id, const QString& text, std::function<void()> run,
                        const QKeySequence& key = {});
    void UpdateTitle();
    void ShowPatternDialog(int com, int seg);
    // Tells the IDE's main window that panelsim has closed, once.
    void TellIdeClosed();

    std::unique_ptr<CPANELSIMDoc> doc_;
    CPANELSIMView* view_;
    std::map<uint32_t, QAction*> actions_;
    QLabel* comSeg_;
    QLabel* size_;
    QLabel* position_;
    StartUp startUp_;
    std::string path_;
    controls::RecentFileMenu* recent_ = nullptr;
    plat::Hwnd hwnd_ = 0;
    uint32_t raiseMessage_ = 0;
    bool told_ = false;
    int simulationMode_ = 0;
    int areaRead_ = 64;
};

// The registered message a second start sends to bring the running panelsim forward.
inline constexpr const char* kRaiseMessage = "PANELSIM_RAISE";

} // namespace panelsim
