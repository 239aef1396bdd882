// The panel view: the LCD window above the COM/SEG grid, the editing commands, and the start and
// end of a refresh run, during which the LCD window floats and the main window is hidden.
#pragma once

#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <memory>

#include "document.h"
#include "editor.h"
#include "lcdwindow.h"

namespace panelsim {

class CPANELSIMView : public QScrollArea, public PanelGrid {
    Q_OBJECT
public:
    explicit CPANELSIMView(QWidget* parent);
    ~CPANELSIMView() override;

    // The document to show; the grid and the LCD window follow it.
    void AttachDocument(CPANELSIMDoc* doc);
    void DocumentChanged();
    void ClearCell(int row, int col) override;

    bool PanelReady() const { return doc_ && doc_->Panel(); }
    bool Running() const { return running_; }
    int startMode = 1;
    int periodMs = 55;
    bool mapPresent = false;
    // What the emulator is told: the LCD memory of the map file, and the Simulation Mode choice.
    LcdAreaRecord lcdArea;
    int simulationMode = 0;
    // Where the simulator engine and the panel editor are looked for.
    std::string programDir;

    // Commands.
    bool StartSimulate();
    void StopRequest();  // ends a run and hides the LCD window
    void Cut();
    void Copy();
    void Paste();
    void OpenPatternDialog(int com, int seg);
    void RunPanelEditor();

    CWndLcd* lcd() const { return lcd_; }
    QTableWidget* grid() const { return grid_; }
    PanelEditor* editor() const { return editor_.get(); }
    // Told when the window's state changes (commands to enable, status panes to fill).
    std::function<void()> onStateChanged;
    std::function<void(int com, int seg)> onCell;
    std::function<void(int x, int y, int w, int h)> onPattern;  // -1 when none
    std::function<void(int x, int y)> onPosition;               // -1 when off the picture
    // The Pattern Information dialog for a cell the chip can drive.
    std::function<void(int com, int seg)> openPattern;
    // The main window, hidden while the LCD window floats, and asked to close after the floating
    // window was closed.
    QWidget* frame = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void FillGrid();
    void Layout();
    void GridSelect(int row, int col);
    void Tick();
    void Watchdog();
    void DockLcd();
    void ShowPattern(CItem* item);

    CPANELSIMDoc* doc_ = nullptr;
    std::unique_ptr<PanelEditor> editor_;
    QWidget* canvas_;
    CWndLcd* lcd_;
    QTableWidget* grid_;
    QTimer watchdog_;
    bool running_ = false;
    bool busy_ = false;
    std::string savedDir_;
};

} // namespace panelsim
