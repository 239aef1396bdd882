#include "view.h"

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>

#include <filesystem>

#include "app.h"
#include "files.h"
#include "platform/process.h"
#include "platform/paths.h"
#include "platform/fs.h"
#include "state.h"

namespace panelsim {

namespace {
constexpr int kColumnWidth = 80;  // 1200 twips
constexpr int kRowHeight = 20;
} // namespace

CPANELSIMView::CPANELSIMView(QWidget* parent) : QScrollArea(parent), programDir(plat::SelfExeDir()) {
    canvas_ = new QWidget;
    setWidget(canvas_);
    setWidgetResizable(false);
    lcd_ = new CWndLcd(canvas_);
    lcd_->hide();
    grid_ = new QTableWidget(canvas_);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->hide();
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) { GridSelect(row, col); });
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int col) { GridSelect(row, col); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        if (row > 0 && col > 0) OpenPatternDialog(row - 1, col - 1);
    });
    connect(lcd_, &CWndLcd::cellChosen, this, [this](int com, int seg) {
        grid_->setCurrentCell(com + 1, seg + 1);
        GridSelect(com + 1, seg + 1);
    });
    connect(lcd_, &CWndLcd::cellDoubleClicked, this, [this](int com, int seg) { OpenPatternDialog(com, seg); });
    connect(lcd_, &CWndLcd::positionShown, this, [this](int x, int y) {
        if (onPosition) onPosition(x, y);
    });
    connect(lcd_, &CWndLcd::patternMoved, this, [this](int x, int y) {
        if (onPattern && editor_ && editor_->SelectedItem() && editor_->SelectedItem()->m_pBitmap)
            onPattern(x, y, editor_->SelectedItem()->m_pBitmap->Width(), editor_->SelectedItem()->m_pBitmap->Height());
    });
    connect(lcd_, &CWndLcd::dropped, this, [this] { ShowPattern(editor_ ? editor_->SelectedItem() : nullptr); });
    connect(lcd_, &CWndLcd::stopRequested, this, &CPANELSIMView::StopRequest);
    connect(&lcd_->refreshTimer, &QTimer::timeout, this, &CPANELSIMView::Tick);
    watchdog_.setInterval(1000);
    connect(&watchdog_, &QTimer::timeout, this, &CPANELSIMView::Watchdog);
}

CPANELSIMView::~CPANELSIMView() {
    if (doc_) {
        doc_->SetLcdWindow(nullptr);
        doc_->SetGrid(nullptr);
    }
    // A floating LCD window has no parent to take it along.
    if (!lcd_->parent()) delete lcd_;
}

void CPANELSIMView::AttachDocument(CPANELSIMDoc* doc) {
    doc_ = doc;
    editor_ = std::make_unique<PanelEditor>(*doc);
    editor_->onCell = [this](int row, int col, const std::string& text) {
        if (QTableWidgetItem* cell = grid_->item(row, col)) cell->setText(QString::fromStdString(text));
    };
    lcd_->SetEditor(editor_.get());
    doc->SetLcdWindow(lcd_);
    doc->SetGrid(this);
    DocumentChanged();
}

void CPANELSIMView::DocumentChanged() {
    if (!doc_) return;
    if (CPanel* p = doc_->Panel()) {
        // The document left the panel's segments as it wants them shown (all on after a load or
        // a change of the panel): only drawn again here.
        lcd_->SetPanelSize(p->Width(), p->Height());
        p->Render();
        lcd_->show();
    } else {
        lcd_->hide();
    }
    FillGrid();
    if (onStateChanged) onStateChanged();
}

void CPANELSIMView::ClearCell(int row, int col) {
    if (QTableWidgetItem* cell = grid_->item(row, col)) cell->setText(QString());
}

void CPANELSIMView::FillGrid() {
    grid_->hide();
    if (!PanelReady()) {
        grid_->setRowCount(0);
        grid_->setColumnCount(0);
        return;
    }
    grid_->blockSignals(true);
    grid_->clear();
    grid_->setRowCount(editor_->Rows());
    grid_->setColumnCount(editor_->Cols());
    for (int c = 0; c < editor_->Cols(); ++c) grid_->setColumnWidth(c, kColumnWidth);
    for (int r = 0; r < editor_->Rows(); ++r) {
        grid_->setRowHeight(r, kRowHeight);
        for (int c = 0; c < editor_->Cols(); ++c) {
            auto* cell = new QTableWidgetItem(QString::fromStdString(editor_->CellText(r, c)));
            cell->setTextAlignment(Qt::AlignCenter);
            if (r == 0 || c == 0) {
                cell->setFlags(Qt::ItemIsEnabled);
                cell->setBackground(palette().button());
            }
            grid_->setItem(r, c, cell);
        }
    }
    grid_->blockSignals(false);
    grid_->resize(editor_->Cols() * kColumnWidth + 2, editor_->Rows() * kRowHeight + 2);
    grid_->show();
    grid_->setCurrentCell(1, 1);
    Layout();
}

void CPANELSIMView::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    Layout();
}

void CPANELSIMView::Layout() {
    if (!PanelReady()) return;
    const QSize client = viewport()->size();
    const QSize lcdSize = lcd_->active() ? lcd_->size() : QSize(0, 0);
    int gridWidth = editor_->Cols() * kColumnWidth + 2;
    const int gridHeight = std::min(editor_->Rows() * kRowHeight + 2, std::max(client.height() - lcdSize.height() - 40, 6 * kRowHeight));
    gridWidth = std::min(gridWidth, std::max(lcdSize.width(), client.width() - 20));
    const int y = std::max((client.height() - lcdSize.height() - gridHeight - 30) / 2, 10);
    if (lcd_->active()) lcd_->move(std::max((client.width() - lcdSize.width()) / 2, 10), y);
    grid_->setGeometry(std::max((client.width() - gridWidth) / 2, 10), y + lcdSize.height() + 10, gridWidth + 1, gridHeight);
    canvas_->resize(std::max({gridWidth + 20, lcdSize.width() + 20, client.width()}),
                    std::max(lcdSize.height() + gridHeight + 30 + y, client.height()));
}

void CPANELSIMView::ShowPattern(CItem* item) {
    if (!onPattern) return;
    if (item && item->m_pBitmap)
        onPattern(item->m_nX, item->m_nY, item->m_pBitmap->Width(), item->m_pBitmap->Height());
    else
        onPattern(-1, -1, -1, -1);
}

void CPANELSIMView::GridSelect(int row, int col) {
    if (!editor_ || row < 1 || col < 1) return;
    const int com = row - 1, seg = col - 1;
    if (onCell) onCell(com, seg);
    editor_->Select(com, seg);
    ShowPattern(editor_->SelectedItem());
}

void CPANELSIMView::Cut() {
    if (editor_) editor_->Cut();
    if (onStateChanged) onStateChanged();
}
void CPANELSIMView::Copy() {
    if (editor_) editor_->Copy();
    if (onStateChanged) onStateChanged();
}
void CPANELSIMView::Paste() {
    if (editor_) editor_->Paste();
}

bool CPANELSIMView::StartSimulate() {
    if (running_ || !PanelReady() || !mapPresent) return false;
    CPanel& panel = *doc_->Panel();
    std::error_code ec;
    savedDir_ = std::filesystem::current_path(ec).string();
    std::filesystem::current_path(Shared().m_szAppDataPath, ec);
    bool opened = false;
    if (startMode == 0) {
        opened = panel.OpenSource(kSourceSimulator, "Simulator.DLL", {programDir}) == 0;
    } else {
        // The on-chip debug adapter first, then the classic ICE through iceport, then its driver.
        const int adapter = panel.OpenEmulationLcd(lcdArea, {programDir});
        opened = adapter == 1 ||
                 (adapter == 0 &&
                  (panel.OpenIceportLcd(CaptureParameter(Shared().LcdType, Shared().g_bEcbMode != 0, simulationMode),
                                        {programDir}) == 1 ||
                   panel.OpenSource(kSourceDriver, "Kernex6") == 0));
    }
    std::filesystem::current_path(savedDir_, ec);
    if (!opened) return false;
    editor_->ClearSelection();
    const QSize screen = lcd_->screen() ? lcd_->screen()->size() : QSize(1920, 1080);
    const Point at = ReadPanelPosition(SettingsPath(), screen.width(), screen.height());
    lcd_->Float(QString::fromStdString(panel.Caption()), QPoint(at.x, at.y));
    if (frame) frame->hide();
    Shared().g_bLcdDocked = 0;
    running_ = true;
    busy_ = false;
    lcd_->refreshTimer.start(periodMs + 1);
    watchdog_.start();
    if (onStateChanged) onStateChanged();
    return true;
}

void CPANELSIMView::Tick() {
    CPanel* panel = doc_ ? doc_->Panel() : nullptr;
    if (!running_ || !panel || !panel->Running()) {
        lcd_->refreshTimer.stop();
        return;
    }
    if (busy_ || periodMs == 0) return;
    busy_ = true;
    const int status = panel->RefreshOnce();
    lcd_->setWindowTitle(QString::fromStdString(panel->Caption()));
    if (status >= 240) {
        panel->StopRefresh();
        ShowMessage(CPanel::StatusText(status));
    }
    busy_ = false;
}

void CPANELSIMView::StopRequest() {
    if (!PanelReady()) return;
    doc_->Panel()->StopRefresh();
    lcd_->refreshTimer.stop();
    lcd_->hide();
    if (onStateChanged) onStateChanged();
}

void CPANELSIMView::Watchdog() {
    CPanel* panel = doc_ ? doc_->Panel() : nullptr;
    if (panel && panel->Running()) return;
    watchdog_.stop();
    if (lcd_->closeRequested()) {
        DockLcd();
        if (frame) frame->close();
        return;
    }
    DockLcd();
}

void CPANELSIMView::DockLcd() {
    lcd_->refreshTimer.stop();
    lcd_->Dock(canvas_);
    running_ = false;
    Shared().g_bLcdDocked = 1;
    if (doc_ && doc_->Panel()) doc_->Panel()->Render();
    Layout();
    if (frame) frame->show();
    if (onStateChanged) onStateChanged();
}

void CPANELSIMView::OpenPatternDialog(int com, int seg) {
    if (!editor_ || !editor_->MayEditCell(com, seg)) return;
    if (openPattern) openPattern(com, seg);
}

void CPANELSIMView::RunPanelEditor() {
    const std::string editorPath = plat::JoinPath(programDir, "panelpaint");
    plat::Process child;
    if (!plat::FileExists(editorPath) || !child.Start({editorPath})) return;
    if (frame) frame->setEnabled(false);
    // The editor runs with this window blocked; the window still repaints meanwhile.
    while (child.running()) {
        child.ReadSome(plat::Process::kMaxRead, 20);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
    child.Wait(-1);
    if (frame) frame->setEnabled(true);
    if (plat::FileExists("additem.bth") && PanelReady() && doc_->ReadBatchFile("additem.bth")) DocumentChanged();
}

} // namespace panelsim
