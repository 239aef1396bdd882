// The option dialog over a prepared option model: the list of the chip's options and misc items,
// and the page that edits the selected one (selection list, bits, system frequency, system
// voltage, ICE HIRC trim); the chip warning dialog and the error box of a missing document.
#pragma once

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fusecfg/pagelogic.h"
#include "optmodel/model.h"
#include "optmodel/sitelist.h"
#include "platform/window.h"

class QCheckBox;
class QKeyEvent;
class QMouseEvent;
class QPagedPaintDevice;
class QPaintEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace fusecfg {

// The debug target as the dialog uses it.
class IceTarget {
public:
    virtual ~IceTarget() = default;
    virtual int ConnectionKind() = 0;
    // The identification record's fifth byte (the type of I/O board 0); false when unread.
    virtual bool ReadIoBoardId(uint8_t* id) = 0;
    virtual void PowerOnReset() = 0;
    virtual void StartEmulation() = 0;
    virtual void DownloadCode(const std::vector<uint16_t>& words) = 0;
};

// The chip's HIRC trim fields in the option image, from its programming-body record.
struct TrimEntry {
    uint16_t code = 0;
    uint32_t second = 0;
    uint16_t flatIndex = 0, flatMask = 0, fineIndex = 0, fineMask = 0;
};
struct TrimInfo {
    uint16_t selectorIndex = 0, selectorMask = 0;
    std::vector<TrimEntry> entries;
};

// Everything the dialog reaches besides the model. Empty functions stand for entry points that
// are not bound.
struct DialogContext {
    optmodel::Model* model = nullptr;
    std::string optionFile, caption, versionLine;
    int hostKind = 0;
    bool internalSite = false;
    int partialInfo = 0;
    const optmodel::SiteList* notOpen = nullptr;
    const optmodel::SiteList* open = nullptr;
    IceTarget* machine = nullptr;
    bool iceTrim = false;
    TrimInfo trim;
    int trimSel = -1;  // index into trim.entries
    plat::Hwnd parent = 0;
    std::function<bool(uint16_t* id)> readRealChipId;  // UIF_ReadRealChipIdVer
    std::function<bool()> isConnected;                 // isconnect
    std::function<int(int flags)> checkAdapterModel;
    std::function<bool()> isAdapterAttached;
    std::function<int(const std::string& command)> quickLoad;  // the downloader's DLL_QLOAD
    std::string docDir;       // where the warning's documents are installed
    std::string profileFile;  // the live-update profile of the host
    int resetWaitMs = 200;
};

// Sends a progress text to the host window (tag (kind << 16) + 8), or to standard error without one.
void SendProgressText(plat::Hwnd parent, int kind, const std::string& text);

class CConfigDlg;

// --- the pages

class CNoneIOItem : public QWidget {
public:
    CNoneIOItem(CConfigDlg* dlg, QWidget* parent);
    void LoadOption(optmodel::Option* o);
    void LoadMisc(optmodel::MiscItem* m);
    QListWidget* list() const { return list_; }
    QCheckBox* internal() const { return internal_; }

private:
    void OnSelChange(int row);
    void OnInternal();
    CConfigDlg* dlg_;
    QListWidget* list_;
    QCheckBox* internal_;
    optmodel::Option* option_ = nullptr;
    optmodel::MiscItem* misc_ = nullptr;
    std::map<int, int> map_;
    bool loading_ = false;
};

class CIOItem : public QWidget {
public:
    CIOItem(CConfigDlg* dlg, QWidget* parent);
    void LoadGroup(size_t firstOption, const std::string& entryName);
    void TakeValueEdit();
    QRadioButton* radio(int column, int row) const { return radios_[row * 8 + column]; }
    QPushButton* rowButton(int row) const { return rowButtons_[row]; }
    QLabel* rowLabel(int row) const { return rowLabels_[row]; }
    QLabel* columnLabel(int column) const { return columnLabels_[column]; }
    QLineEdit* valueEdit() const { return value_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Reload();
    uint16_t VisibleMask() const;
    void UpdateValueEdit();
    void OnRadio(int column, int row);
    void OnRowButton(int row);
    CConfigDlg* dlg_;
    std::vector<QRadioButton*> radios_;
    std::vector<QLabel*> rowLabels_, columnLabels_;
    std::vector<QPushButton*> rowButtons_;
    QLineEdit* value_;
    size_t first_ = 0;
    std::string entry_;
    bool busy_ = false;
};

class CFreq : public QWidget {
public:
    CFreq(CConfigDlg* dlg, QWidget* parent);
    void Load(optmodel::MiscItem* m);
    void Validate();
    QLineEdit* edit() const { return edit_; }
    QCheckBox* internal() const { return internal_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void OnInternal();
    void Show(int32_t hz);
    CConfigDlg* dlg_;
    QLineEdit* edit_;
    QCheckBox* internal_;
    optmodel::MiscItem* item_ = nullptr;
    bool busy_ = false;
};

class CVolt : public QWidget {
public:
    CVolt(CConfigDlg* dlg, QWidget* parent);
    void PageShown();
    void LoadVoltage(optmodel::MiscItem* m);
    void ValidateVoltage();
    QLineEdit* edit() const { return edit_; }
    QCheckBox* external() const { return external_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void OnExternal();
    void Refuse(const std::string& message);
    CConfigDlg* dlg_;
    QLineEdit* edit_;
    QCheckBox* external_;
    optmodel::MiscItem* item_ = nullptr;
    bool busy_ = false;
};

class CTrim : public QWidget {
public:
    CTrim(CConfigDlg* dlg, QWidget* parent);
    void SetUp();
    void SaveTrimValues();
    // The page's OK (Enter in an edit): both edits into their ranges, saved and downloaded.
    void TakeEdits();
    QScrollBar* flat() const { return flat_; }
    QScrollBar* fine() const { return fine_; }
    QLineEdit* flatEdit() const { return flatEdit_; }
    QLineEdit* fineEdit() const { return fineEdit_; }
    int flatValue() const { return flatValue_; }
    int fineValue() const { return fineValue_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void OnAction(QScrollBar* bar, int action);
    void EndScroll();
    void DownloadCycle();
    void DownloadTestProgram();
    void ShowValues();
    CConfigDlg* dlg_;
    QScrollBar *flat_, *fine_;
    QLineEdit *flatEdit_, *fineEdit_;
    int flatValue_ = 0, fineValue_ = 0;
    bool cycling_ = false;
};

// --- the dialog

class CConfigDlg : public QDialog {
public:
    CConfigDlg(DialogContext& context, QWidget* parent = nullptr);
    ~CConfigDlg() override;

    // Fills the list and the pages and collects the warnings; true when there are any to show
    // before the dialog.
    bool Initialise();
    // Shows the warning dialog when there are warnings, then the dialog; 1 OK, 2 Cancel.
    int Run();
    void SelectEntry(const QString& name);
    void PrintReport();

    DialogContext& context() { return c_; }
    optmodel::Model& model() { return *c_.model; }
    QListWidget* entries() const { return list_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* descriptionLabel() const { return description_; }
    QLabel* versionLabel() const { return version_; }
    CNoneIOItem* listPage() const { return listPage_; }
    CIOItem* bitPage() const { return bitPage_; }
    CFreq* freqPage() const { return freqPage_; }
    CVolt* voltPage() const { return voltPage_; }
    CTrim* trimPage() const { return trimPage_; }
    const std::vector<std::string>& warningTexts() const { return warnTexts_; }
    const std::vector<std::string>& warningDocuments() const { return warnDocs_; }

    void accept() override;
    void reject() override;
    // Enter in a page gives the focus back to the dialog; Escape cancels.
    void PageKey(QKeyEvent* e);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void OnSelChange();
    void ShowOnly(QWidget* page);
    DialogContext& c_;
    QListWidget* list_;
    QLabel *name_, *description_, *version_;
    QPushButton *ok_, *cancel_;
    CNoneIOItem* listPage_;
    CIOItem* bitPage_;
    CFreq* freqPage_;
    CVolt* voltPage_;
    CTrim* trimPage_;
    std::vector<std::string> warnTexts_, warnDocs_;
};

// The warning lines of the chip, each with the document that explains it as a link below it.
class CWarning : public QDialog {
public:
    CWarning(const DialogContext& context, QWidget* parent = nullptr);
    void AddMessage(const std::string& text) { texts_.push_back(text); }
    void AddDocument(const std::string& name) { documents_.push_back(name); }
    bool HasMessages() const { return !texts_.empty(); }
    struct Link {
        Rect rect;
        std::string document;
    };
    const std::vector<Link>& links() const { return links_; }
    const Rect& textRect() const { return textRect_; }
    // What a click at the point does: opens the document, or offers the update.
    void ClickAt(int x, int y);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    const DialogContext& c_;
    std::vector<std::string> texts_, documents_;
    std::vector<Link> links_;
    Rect textRect_;
    bool painted_ = false;
    QPushButton* ok_;
};

// The error box of a document that is not installed, with where the current guide is.
class CErrOpenDlg : public QDialog {
public:
    CErrOpenDlg(const std::string& message, const std::string& target, const std::string& text,
                QWidget* parent = nullptr);
    QLabel* message() const { return message_; }
    QLabel* link() const { return link_; }

private:
    QLabel *message_, *link_;
};

// The newest documentation setup on the maker's FTP server; "" when none (the failure told).
std::string FindNewestDocumentSetup(const std::string& profileFile);
// The documents base address the setup name is appended to.
std::string DocumentsBaseAddress();

// Draws the option report onto a paged device (a printer, or a PDF writer).
bool PrintOptionReport(const optmodel::Model& m, QPagedPaintDevice* device);

} // namespace fusecfg
