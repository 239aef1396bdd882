// The debugger's panes in the main frame: program, registers, stack, trace, disassembly and ROM.
// Each refreshes on its bit of the pane-refresh message; all read the target through
// the frame's debug session.
#pragma once

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTableView>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/hexedit.h"
#include "debugger/debuginfo.h"
#include "debugger/memimage.h"
#include "disview/disview.h"
#include "debuggerfeature/debugpanes.h"
#include "debuggerfeature/debugwindow.h"
#include "debuggerfeature/debugsession.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace idecore {
class CommandRegistry;
}

namespace shellapp {

class DebugSession;

// The lines of a text pane; a marked row and rows drawn in red.
class LinesModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(lines_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    void SetLines(std::vector<std::string> lines, std::vector<bool> red = {});
    void SetMark(int row);
    void SetLine(int row, std::string text);
    const std::vector<std::string>& lines() const { return lines_; }
    int mark() const { return mark_; }
    bool red(int row) const { return row >= 0 && size_t(row) < red_.size() && red_[size_t(row)]; }
    bool blank = false;  // the target runs: every line drawn as an empty band
    bool markBand = true;  // the marked line on a yellow band

private:
    std::vector<std::string> lines_;
    std::vector<bool> red_;
    int mark_ = -1;
};

// What the panes share: the window, its session, the ROM image of the target.
class DebugPaneHub {
public:
    explicit DebugPaneHub(const DebugWindow* window) : window_(window) {}
    const DebugWindow& window() const { return *window_; }
    DebugSession* session() const;
    // The file opened at the line (from 1) in a source view; false when it could not be.
    bool OpenSource(const std::string& path, int line) const;
    // The target is bound, in debug mode, connected and not running.
    bool StoppedInDebugMode() const;
    bool Connected() const;
    bool Running() const;
    bool DebugReady() const;
    const chipinfo::CChipInfo& Chip() const;
    const debugger::CDebugInfo* Info() const;
    // A word of program memory through the ROM image (read from the target once after a build).
    uint16_t RomWord(uint32_t address);
    // The ROM image bound to the session's target (false: none); then BoundRomWord reads it
    // without asking the session again.
    bool BindRom();
    uint16_t BoundRomWord(uint32_t address) { return memory_.GetRomWord(address); }
    debugger::CWordMemory* RomImage();
    void InvalidateRom();
    void VerifyRom(const std::function<bool(int words, uint16_t* data)>& cached);

private:
    const DebugWindow* window_;
    debugger::TargetMemory memory_;
    void* boundTarget_ = nullptr;
    int boundWords_ = 0;
    std::string boundChip_;
};

class TextLinesView : public QListView {
public:
    explicit TextLinesView(QWidget* parent);
    LinesModel& Model() { return model_; }
    std::string LineText(int row) const;
    int LineCount() const { return model_.rowCount(); }

protected:
    bool event(QEvent* e) override;
    // The middle button starts auto-scrolling.
    void mousePressEvent(QMouseEvent* e) override;

private:
    LinesModel model_;
};

class ProgramPane : public TextLinesView {
public:
    ProgramPane(DebugPaneHub* hub, QWidget* parent);
    int Refresh();
    void Reset();
    void MarkProgramCounter(uint16_t pc);
    const ProgramListing& Listing() const { return listing_; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    bool RebuildRange();
    DebugPaneHub* hub_;
    ProgramListing listing_;
};

// Values are typed over the shown ones while the target is stopped; Enter, Up and Down write the
// line's value to the register.
class RegistersPane : public TextLinesView {
public:
    RegistersPane(DebugPaneHub* hub, QWidget* parent);
    int Refresh();
    void Reset();
    void SetDisplayMode(int mode);
    int DisplayMode() const;
    // The caret: line and column.
    int CaretLine() const { return currentIndex().row(); }
    int CaretColumn() const { return caretColumn_; }
    void SetCaret(int line, int column);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    // The first column of the line's value when it may be edited now; -1 otherwise.
    int ValueColumn(int line) const;
    bool TypeCharacter(QChar c);
    void Commit(int line);
    DebugPaneHub* hub_;
    int caretColumn_ = 0;
    std::string chip_;
    int width_ = 0;
    std::vector<std::optional<uint8_t>> current_, previous_;
};

class StackPane : public QWidget {
public:
    StackPane(DebugPaneHub* hub, QWidget* parent);
    int Refresh();
    void Reset();
    TextLinesView* View() const { return view_; }
    QString StatusText() const { return status_->text(); }
    int StackPointer() const { return stackPointer_; }

private:
    void OpenSource(int row);
    struct Entry {
        int32_t code = -1;
        std::string text, file;
        int32_t line = -1;
    };
    DebugPaneHub* hub_;
    TextLinesView* view_;
    QLabel* status_;
    std::string chip_;
    int stackPointer_ = 0;
    std::vector<Entry> cache_;
};

class TraceModel : public QAbstractTableModel {
public:
    explicit TraceModel(TraceRows& rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.Rows().size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 7; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void Changed() {
        beginResetModel();
        endResetModel();
    }
    std::string Cell(int row, int column) const;

private:
    TraceRows& rows_;
};

// The find dialog of the trace rows: the text, match case, whole word and the direction.
class TraceFindDialog : public QDialog {
public:
    TraceFindDialog(const std::string& text, QWidget* parent);
    std::string Text() const;
    uint32_t Flags() const;
    QComboBox* FindWhat() const { return findWhat_; }
    QCheckBox* WholeWord() const { return wholeWord_; }
    QCheckBox* MatchCase() const { return matchCase_; }
    QRadioButton* Up() const { return up_; }

private:
    QComboBox* findWhat_;
    QCheckBox *wholeWord_, *matchCase_;
    QRadioButton *up_, *down_;
};

class TracePane : public QTableView, public idecore::DebugViewCommands {
public:
    TracePane(DebugPaneHub* hub, QWidget* parent);
    int Refresh(bool force = false);
    // A refresh came while the pane was hidden and waits for it to be shown.
    bool RefreshPending() const { return refreshPending_; }
    void ResetTrace();
    // Rows for the records the session took from the target.
    void AddRecords(const TraceRecorder::TraceTake& take);
    TraceRows& Rows() { return rows_; }
    // Told after the rows were read again or emptied.
    std::function<void()> onRowsChanged;
    TraceModel& Model() { return *model_; }
    uint32_t Capacity() const;
    // The list's font, its rows and the instruction column sized to it.
    void SetListFont(const QFont& font);

    // The frame's Find and Find Next while the pane has the focus, Find Previous on Shift+F3.
    void Find();
    void FindNext();
    void FindPrevious();
    bool IsEditCommandEnabled(uint32_t id) override;
    void OnEditCommand(uint32_t id) override;
    // Called with the find dialog before it runs (tests answer it).
    std::function<void(TraceFindDialog&)> onFindDialog;

protected:
    void showEvent(QShowEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // What every row of one take is drawn from, read from the session once for the whole take.
    struct RowSource {
        std::array<uint16_t, 10> on{};
        bool running = false;
        bool romBound = false;
        bool pcOnly = false;  // records without a data byte (the USB ICE in emulation)
        int wordWidth = 16;
        const debugger::CDebugInfo* info = nullptr;
    };
    RowSource CurrentRowSource();
    TraceRow MakeRow(const RowSource& source, const uint8_t* record);
    // Selects a found row; false for none.
    bool ShowFound(int row);
    DebugPaneHub* hub_;
    TraceRows rows_;
    TraceModel* model_;
    bool refreshPending_ = true;
    bool findActive_ = false;
    uint32_t findFlags_ = 0;
    std::string findText_;
};

class DisassemblyPane : public QWidget {
public:
    DisassemblyPane(DebugPaneHub* hub, QWidget* parent);
    // Loads the listing of the active project's task file.
    void Reload();
    // Writes the listing shown into a file (the project's listing file); false when it cannot
    // be written.
    bool SetListFile(const std::string& path);
    void Reset();
    void GotoAddress(uint16_t address);
    TextLinesView* View() const { return view_; }
    int SelectedLine() const { return selected_; }

private:
    DebugPaneHub* hub_;
    TextLinesView* view_;
    std::unique_ptr<disview::CDisview> doc_;
    // The debug information the listing was made with when the session had none yet.
    std::unique_ptr<debugger::CDebugInfo> ownInfo_;
    int selected_ = -1;
};

class RomPane : public QWidget {
public:
    RomPane(DebugPaneHub* hub, QWidget* parent);
    int Refresh();
    // No data shown: the project went.
    void Reset();
    void ReadAgain();
    void GotoAddress();
    controls::CHexEdit* Editor() const { return hex_; }
    QLineEdit* AddressBox() const { return address_; }
    // The address box and its label take the editor's font.
    void UpdateFont();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    DebugPaneHub* hub_;
    QLabel* label_;
    QLineEdit* address_;
    controls::CHexEdit* hex_;
    std::string chip_;
};

// The 128 option bytes of the USB ICE's evaluation chip, read whenever the pane is shown and on
// every pane refresh while it is visible; other targets leave the bytes as they were.
class EvOptionPane : public QWidget {
public:
    EvOptionPane(DebugPaneHub* hub, QWidget* parent);
    // 1 when the bytes were read from a USB ICE.
    int ReadFromIce();
    controls::CHexEdit* Editor() const { return hex_; }
    const std::array<uint8_t, 128>& Options() const { return options_; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    DebugPaneHub* hub_;
    controls::CHexEdit* hex_;
    std::array<uint8_t, 128> options_{};
};

// The window's hub of the panes, and its Trace pane (null before it is made).
DebugPaneHub* PaneHubOf(const QObject* window);
TracePane* TracePaneOf(const QObject* window);
class CLCDMonWnd;
// The window's LCD RAM monitor pane object (made with the debug panes, with no window of its own).
CLCDMonWnd* LcdMonitorOf(const QObject* window);
RomPane* RomPaneOf(const QObject* window);

// Changed editor settings reach the panes: with bit 0 of `hint` (the font) the RAM and ROM panes'
// address boxes take the editor font; the trace list takes it in any case.
void ApplyEditorSettingsToPanes(const QObject* window, uint32_t hint);

// The content of a debugger pane by its View command; null for panes that are not these.
QWidget* MakeDebugPane(uint32_t command, const DebugWindow* window, QWidget* parent);
// Ties the panes to the window's debug session (their refresh bits, the build's end).
void RegisterDebugPanes(idecore::CommandRegistry& r, const DebugWindow* window);

} // namespace shellapp
