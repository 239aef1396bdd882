// The application: its start-up sequence, the hand-over to a running instance, the idle work and
// the shutdown, with the values the rest of the IDE reads from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QObject;

namespace shellapp {

class CMainFrame;
class IdeSession;
struct IdeCommandLine;

class CmcubenchApp {
public:
    // The session lives longer than the application: it is read after (a pending restart).
    explicit CmcubenchApp(IdeSession& session);
    ~CmcubenchApp();

    // The start-up; false ends the process through ExitInstance (every failure and every
    // command-line run). Needs the QApplication and the parsed command line (parsedOk).
    bool InitInstance(bool parsedOk);
    int ExitInstance();
    CMainFrame* MainFrame() const { return frame_.get(); }

    // Whether the splash and the window state are used (not in silent mode).
    bool m_bLanguageApplied = false;
    int32_t m_nMonitorSwitch = 1;

private:
    bool SingleInstanceHandOver();
    bool RunCommandLine();
    void WriteRecentLists();
    IdeSession& session_;  // handed to the frame and through it to the features
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<QObject> idle_;  // the idle work of the UI thread
    bool listsRead_ = false;
};

// Sends the command line's project to the running instance of the desktop (when the line allows it).
void HandOverToRunningInstance(const std::string& className, const std::string& desktop, bool parsedOk,
                               IdeCommandLine& request);
// The desktop an IDE serves: its display and its settings folder. A second start hands over only
// to an IDE of the same desktop; one on another display or with other settings is another user's
// desk.
std::string IdeDesktop(const std::string& settingsFolder);

} // namespace shellapp
