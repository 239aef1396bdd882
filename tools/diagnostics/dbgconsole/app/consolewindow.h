// The console's window: the main frame with its text view, where lines are typed after the
// prompt, the status bar with the hint, the mode and the lock keys, the File menu with its recent
// files, the Help menu, and the window placement kept in the program's settings file.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>

#include <memory>
#include <string>

#include "dbgconsole/console.h"

namespace plat {
class ChannelQtBridge;
}
namespace controls {
class LockKeyPanes;
class RecentFileMenu;
}

namespace dbgconsole {

class CMainFrame;

// The text view: the last line is the input line; the caret stays in it.
class CDbgconsoleView : public QPlainTextEdit {
public:
    explicit CDbgconsoleView(CMainFrame* frame);
    // The text of the last line after the prompt.
    std::string CurrentInput() const;
    void AppendAtEnd(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    CMainFrame* frame_;
};

class CMainFrame : public QMainWindow, private ChannelHost {
public:
    // The settings file holds the window placement; empty: none is read or written.
    CMainFrame(const StartLine& start, std::string settingsFile);
    ~CMainFrame() override;

    bool ok() const { return own_ != 0; }
    Console& console() { return console_; }
    CDbgconsoleView* view() const { return view_; }
    QLabel* modePane() const { return mode_; }
    controls::RecentFileMenu* recentFiles() const { return recent_; }
    controls::LockKeyPanes* lockPanes() const { return locks_; }
    QString hint() const;
    // The window placement from the settings file, then shown.
    void ShowPlaced();

    void OnEnter();
    void RefreshHint();
    bool busy() const { return busy_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // ConsoleHost
    void AppendText(const std::string& text) override;
    void SetModeText(const std::string& text) override;
    void SetTitle(const std::string& title) override;
    void CloseWindow() override;
    void ProcessOneMessage() override;
    void ProcessMessages(int timeoutMs) override;
    int Message(const std::string& text, const std::string& caption, uint32_t flags) override;

    void BuildMenus();
    void NewText();
    void OpenText();
    bool LoadText(const QString& name);
    void SaveText(bool askName);
    void SavePlacement();

    Console console_;
    CDbgconsoleView* view_ = nullptr;
    QLabel* mode_ = nullptr;
    controls::LockKeyPanes* locks_ = nullptr;
    controls::RecentFileMenu* recent_ = nullptr;
    std::unique_ptr<plat::ChannelQtBridge> bridge_;
    plat::Hwnd own_ = 0;
    std::string settings_;
    QString textFile_;
    bool busy_ = false;
    bool closing_ = false;
};

// The class's message that brings the running console to the front.
uint32_t BringToFrontMessage();

} // namespace dbgconsole
