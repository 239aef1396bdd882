#include "burnstation/ptimerwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "burnstation/app.h"
#include "burnstation/hovertip.h"
#include "burnstation/mainmenu.h"
#include "burnstation/settingswindows.h"
#include "burnstation/uiservices.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/window.h"

namespace burnstation {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Rows are 30 pixels apart from 10 below the top; buttons 10 and lists 100 pixels from the left
// until the layout knows its columns; a vertical step is a row, a horizontal one 100 pixels.
constexpr int kRowStep = 30, kTop = 10, kLeft = 10, kListLeft = 100, kHStep = 100, kShownRows = 11;

}  // namespace

// ---- the option grid ----

OptionGridWidget::OptionGridWidget(COptionGrid& grid, QScrollBar* vertical, QScrollBar* horizontal, QWidget* parent)
    : QFrame(parent), grid_(grid), vertical_(vertical), horizontal_(horizontal) {
    setObjectName(QStringLiteral("ctl%1").arg(CPTimerPanelDlg::kCtlGridFrame));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setMinimumSize(420, kShownRows * kRowStep + kTop);
    tip_ = new CHoverTip;
    tip_->Create(this);
    connect(vertical_, &QScrollBar::valueChanged, this, [this](int v) {
        v_ = v;
        Place();
    });
    connect(horizontal_, &QScrollBar::valueChanged, this, [this](int h) {
        h_ = h;
        Place();
    });
}

OptionGridWidget::~OptionGridWidget() { delete tip_; }

void OptionGridWidget::Init() {
    for (QComboBox* l : lists_) delete l;
    for (QPushButton* b : buttons_) delete b;
    lists_.clear();
    buttons_.clear();
    listWidths_.clear();
    QFont bold(QStringLiteral("Verdana"));
    bold.setPixelSize(16);
    bold.setBold(true);
    const std::vector<OptionRow>& rows = grid_.rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const OptionRow& r = rows[i];
        auto* list = new QComboBox(this);
        list->setObjectName(QStringLiteral("ctl%1").arg(3000 + int(i)));
        list->setFont(bold);
        list->setMaxVisibleItems(12);
        size_t longest = 0;
        if (r.named) {
            for (const OptionChoice& c : r.choices) {
                list->addItem(Q(c.text));
                longest = std::max(longest, c.text.size());
            }
        } else {
            for (uint32_t n = 0; n < r.count; ++n) list->addItem(QString::number(n));
            longest = std::to_string(r.count ? r.count - 1 : 0).size();
        }
        auto* button = new QPushButton(Q(r.name), this);
        button->setObjectName(QStringLiteral("ctl%1").arg(5000 + int(i)));
        button->setFont(bold);
        button->setFocusPolicy(Qt::NoFocus);
        tip_->AddTool(button, Q(r.description));
        const size_t row = i;
        // A choice made in the list (picked or moved to with the keys) reaches the parent once.
        connect(list, qOverload<int>(&QComboBox::activated), this, [this, row](int index) {
            if (index < 0 || row >= grid_.rows().size()) return;
            OscillatorRule(row);
            if (uint32_t(index) != grid_.rows()[row].current && chosen) chosen(row, uint32_t(index));
        });
        lists_.push_back(list);
        buttons_.push_back(button);
        // At least as wide as its longest choice in the bold font.
        listWidths_.push_back(std::max(int(longest) * 9 + 50, list->sizeHint().width()));
    }
    FinishLayout();
    ApplySelections();
}

void OptionGridWidget::FinishLayout() {
    size_t longestName = 0;
    for (const OptionRow& r : grid_.rows()) longestName = std::max(longestName, r.name.size());
    buttonWidth_ = std::max<int>(int(longestName) * 13, kListLeft - kLeft - 5);
    const int rows = int(lists_.size());
    const int bottom = kTop + rows * kRowStep;
    // The vertical bar scrolls a row a step while rows lie below the frame.
    if (bottom <= contentsRect().height()) {
        vertical_->setRange(0, 0);
        vertical_->setEnabled(false);
    } else {
        vertical_->setEnabled(true);
        vertical_->setRange(0, std::max(0, rows - 1 - kShownRows));
        vertical_->setPageStep(12);
        vertical_->setSingleStep(1);
        vertical_->show();
    }
    int widest = 0;
    for (int w : listWidths_) widest = std::max(widest, w);
    const int right = kLeft + buttonWidth_ + 5 + widest;
    if (right <= contentsRect().width()) {
        horizontal_->setRange(0, 0);
        horizontal_->setEnabled(false);
    } else {
        const int steps = right / kHStep - (right % kHStep == 0 ? 1 : 0);
        horizontal_->setEnabled(true);
        horizontal_->setRange(0, std::max(0, steps - 4));
        horizontal_->setPageStep(5);
        horizontal_->setSingleStep(1);
        horizontal_->show();
    }
    v_ = std::min(v_, vertical_->maximum());
    h_ = std::min(h_, horizontal_->maximum());
    Place();
}

void OptionGridWidget::Place() {
    const int height = std::clamp((contentsRect().height() - 10) / kShownRows - 10, 16, kRowStep - 2);
    const int rowHeight = std::max(height, lists_.empty() ? height : std::min(lists_[0]->sizeHint().height(), kRowStep - 2));
    for (size_t i = 0; i < lists_.size(); ++i) {
        const int y = kTop + int(i) * kRowStep - v_ * kRowStep;
        const int x = -h_ * kHStep;
        buttons_[i]->setGeometry(x + kLeft, y, buttonWidth_, rowHeight);
        lists_[i]->setGeometry(x + kLeft + buttonWidth_ + 5, y, listWidths_[i], rowHeight);
        buttons_[i]->show();
        lists_[i]->show();
    }
}

void OptionGridWidget::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    FinishLayout();
}

void OptionGridWidget::OscillatorRule(size_t row) {
    if (row >= grid_.rows().size() || grid_.rows()[row].name != "OSC" || !calibrationAllowed) return;
    calibrationAllowed(lists_[row]->currentText() == QStringLiteral("Internal RC OSC"));
}

void OptionGridWidget::ApplySelections() {
    const std::vector<OptionRow>& rows = grid_.rows();
    for (size_t i = 0; i < lists_.size() && i < rows.size(); ++i) {
        lists_[i]->setCurrentIndex(int(rows[i].current));
        OscillatorRule(i);
    }
    update();
}

void OptionGridWidget::EnableLists(bool disable) {
    for (QComboBox* l : lists_) l->setEnabled(!disable);
    update();
}

// ---- the panel ----

PTimerWindow::PTimerWindow(CPTimerPanelDlg& model, CProgrammerApp& app, QWidget* parent)
    : SubPanelWindow(app, model.host(), parent), model_(model) {
    setObjectName(QStringLiteral("CPTimerPanelDlg"));
    using D = CPTimerPanelDlg;
    auto tr = [&](const char* text) { return Q(app.TranslateText(text)); };
    auto add = [this](int id, auto* w) { return Add(id, w); };
    auto* outer = new QVBoxLayout(this);
    BuildFileMenu(tr, app.hasRfid, true);
    // The main window's languages; choosing one changes the whole programmer's.
    language_ = menuBar_->addMenu(tr("&Language"));
    if (const MenuNode* lang = host_.LanguageMenu())
            for (const MenuNode& item : lang->items)
                if (!item.removed && !item.separator() && item.id >= kFirstLanguageCommand &&
                    item.id < kFirstLanguageCommand + kMaxLanguageCommands) {
                    Item(language_, item.id, Q(item.text));
                    actions_[item.id]->setCheckable(true);
                    actions_[item.id]->setChecked(item.checked);
                }
    outer->setMenuBar(menuBar_);

    auto* body = new QHBoxLayout;
    outer->addLayout(body);
    auto* options = add(D::kCtlOptionsGroup, new QGroupBox(tr("Options"), this));
    auto* ol = new QGridLayout(options);
    auto* vertical = add(D::kCtlVScroll, new QScrollBar(Qt::Vertical, options));
    auto* horizontal = add(D::kCtlHScroll, new QScrollBar(Qt::Horizontal, options));
    grid_ = new OptionGridWidget(model_.grid, vertical, horizontal, options);
    controls_[D::kCtlGridFrame] = grid_;
    ol->addWidget(grid_, 0, 0);
    ol->addWidget(vertical, 0, 1);
    ol->addWidget(horizontal, 1, 0);
    auto* edit = add(D::kCtlEdit, new QLineEdit(options));
    edit->setReadOnly(true);
    ol->addWidget(edit, 2, 0, 1, 2);
    body->addWidget(options, 1);

    auto* right = new QVBoxLayout;
    body->addLayout(right);
    auto* process = add(D::kCtlProcessGroup, new QGroupBox(tr("Process"), this));
    auto* pl = new QVBoxLayout(process);
    const std::pair<int, const char*> buttons[] = {{D::kCtlBlankCheck, "Blank Check"}, {D::kCtlProgram, "Program"},
                                                   {D::kCtlVerify, "Verify"},         {D::kCtlLock, "Lock"},
                                                   {D::kCtlRead, "Read"}};
    for (const auto& [id, text] : buttons) {
        auto* b = add(id, new QPushButton(tr(text), process));
        pl->addWidget(b);
        const int control = id;
        connect(b, &QPushButton::clicked, this, [this, control] {
            model_.RunOperation(control);
            Sync();
        });
    }
    right->addWidget(process);
    auto* smart = add(D::kCtlSmartGroup, new QGroupBox(tr("Smart Programming"), this));
    auto* ml = new QGridLayout(smart);
    const std::pair<int, const char*> boxes[] = {{D::kCtlBlankBox, "Blank Check"}, {D::kCtlProgramBox, "Program"},
                                                 {D::kCtlVerifyBox, "Verify"},     {D::kCtlLockBox, "Lock"},
                                                 {D::kCtlCalibration, "Calibration"}};
    int row = 0;
    for (const auto& [id, text] : boxes) {
        auto* b = add(id, new QCheckBox(tr(text), smart));
        ml->addWidget(b, row++, 0, 1, 2);
        const int control = id;
        connect(b, &QCheckBox::toggled, this, [this, control](bool on) {
            if (!syncing_) model_.checked[control] = on;
        });
    }
    auto* setWriter = add(D::kCtlSetWriter, new QPushButton(tr("Set Writer"), smart));
    auto* autoButton = add(D::kCtlAuto, new QPushButton(tr("Auto"), smart));
    ml->addWidget(setWriter, row, 0);
    ml->addWidget(autoButton, row, 1);
    right->addWidget(smart);
    auto* counter = add(D::kCtlCounterGroup, new QGroupBox(tr("Counter"), this));
    auto* kl = new QGridLayout(counter);
    const std::tuple<int, int, const char*> counters[] = {
        {1270, kControlOk, "Success"}, {1271, kControlFail, "Fail"}, {1272, kControlTotal, "Total"}};
    row = 0;
    for (const auto& [label, id, text] : counters) {
        kl->addWidget(add(label, new QLabel(tr(text), counter)), row, 0);
        auto* e = add(id, new QLineEdit(counter));
        e->setReadOnly(true);
        kl->addWidget(e, row++, 1);
    }
    auto* reset = add(D::kCtlReset, new QPushButton(tr("Reset"), counter));
    kl->addWidget(reset, row, 0, 1, 2);
    right->addWidget(counter);
    auto* exit = add(2, new QPushButton(tr("Exit"), this));
    right->addWidget(exit);
    right->addStretch();

    // The buttons' hover tips.
    tips_ = new CHoverTip;
    tips_->Create(this);
    const std::pair<int, int> tipTexts[] = {{D::kCtlBlankCheck, 68}, {D::kCtlProgram, 70}, {D::kCtlVerify, 72},
                                            {D::kCtlLock, 73},       {D::kCtlRead, 74},    {D::kCtlAuto, 120}};
    for (const auto& [id, text] : tipTexts) tips_->AddTool(Control(id), Q(app.TranslateText(LoadString(text))));

    grid_->chosen = [this](size_t r, uint32_t index) {
        model_.OnOptionChanged(r, index);
        Sync();
    };
    grid_->calibrationAllowed = [this](bool on) {
        auto* box = static_cast<QCheckBox*>(Control(CPTimerPanelDlg::kCtlCalibration));
        box->setEnabled(on);
        if (!on) {
            box->setChecked(false);
            model_.checked[CPTimerPanelDlg::kCtlCalibration] = false;
        }
    };
    connect(setWriter, &QPushButton::clicked, this, [this] {
        model_.OnSetWriter();
        Sync();
    });
    connect(autoButton, &QPushButton::clicked, this, [this] {
        model_.OnAuto();
        Sync();
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        model_.OnReset();
        Sync();
    });
    connect(exit, &QPushButton::clicked, this, [this] { OnCommand(kCmdExit); });

    model_.askSavePath = [this] { return AskSavePath(QStringLiteral("P-Timer Option Files (*.opn)")); };
    // A writer run goes beside this thread, which meanwhile shows the sequencer's messages.
    model_.runOnWriter = [this](const std::function<int()>& call) { return RunBesideWindow(this, call); };
    TakeMessages("PTimerWindow", "P-Timer", [this](plat::Hwnd, const plat::WindowMessage& m) -> uint32_t {
        if (m.message != plat::WM_COPYDATA) return 0;
        if (m.dwData() == kMsgStatus) {
            model_.OnStatusMessage(uint32_t(m.wParam), std::string(m.data));
        } else {
            return HostCommand(uint32_t(m.dwData()), std::string(m.data.substr(0, m.data.find('\0'))));
        }
        Sync();
        return 0;
    });
    grid_->Init();
    SetCaptions();
    resize(900, 560);
    Sync();
}

PTimerWindow::~PTimerWindow() {
    ReleaseMessages();
    model_.askSavePath = nullptr;
    model_.runOnWriter = nullptr;
    delete tips_;
}

void PTimerWindow::Sync() {
    syncing_ = true;
    ShowRecentFiles();
    using D = CPTimerPanelDlg;
    setWindowTitle(Q(model_.title));
    grid_->ApplySelections();
    grid_->EnableLists(!model_.enabled[D::kCtlGridFrame]);
    for (int id : {int(D::kCtlBlankCheck), int(D::kCtlProgram), int(D::kCtlVerify), int(D::kCtlLock), int(D::kCtlRead),
                   int(D::kCtlSetWriter), int(D::kCtlAuto), int(D::kCtlReset)})
        Control(id)->setEnabled(model_.enabled[id]);
    for (auto& [id, a] : actions_)
        if (auto it = model_.enabled.find(id); it != model_.enabled.end()) a->setEnabled(it->second);
    for (const auto& [id, on] : model_.checked)
        if (auto* box = qobject_cast<QCheckBox*>(Control(id))) box->setChecked(on);
    static_cast<QLineEdit*>(Control(D::kCtlEdit))->setText(Q(model_.status));
    static_cast<QLineEdit*>(Control(kControlOk))->setText(QString::number(app_.okCount));
    static_cast<QLineEdit*>(Control(kControlFail))->setText(QString::number(app_.failCount));
    static_cast<QLineEdit*>(Control(kControlTotal))->setText(QString::number(app_.total));
    syncing_ = false;
}

void PTimerWindow::ShowRecentFiles() {
    // An entry may be the one being triggered: it goes once its signal is over.
    for (QAction* a : recent_) {
        fileMenu_->removeAction(a);
        a->deleteLater();
    }
    recent_.clear();
    QAction* exit = Action(kCmdExit);
    const std::vector<std::string>& files = app_.recentFiles();
    for (size_t k = 0; k < files.size() && k < kMaxRecentFiles; ++k) {
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(k + 1).arg(Q(files[k])), fileMenu_);
        const int id = kFirstRecentCommand + int(k);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        fileMenu_->insertAction(exit, a);
        recent_.push_back(a);
    }
    if (!recent_.empty()) recent_.push_back(fileMenu_->insertSeparator(exit));
}

void PTimerWindow::SetCaptions() {
    using D = CPTimerPanelDlg;
    static const std::pair<int, const char*> kCaptions[] = {
        {D::kCtlOptionsGroup, "Options"}, {D::kCtlProcessGroup, "Process"}, {D::kCtlBlankCheck, "Blank Check"},
        {D::kCtlProgram, "Program"},      {D::kCtlVerify, "Verify"},        {D::kCtlLock, "Lock"},
        {D::kCtlRead, "Read"},            {D::kCtlSmartGroup, "Smart Programming"},
        {D::kCtlBlankBox, "Blank Check"}, {D::kCtlProgramBox, "Program"},   {D::kCtlVerifyBox, "Verify"},
        {D::kCtlLockBox, "Lock"},         {D::kCtlCalibration, "Calibration"}, {D::kCtlSetWriter, "Set Writer"},
        {D::kCtlAuto, "Auto"},            {D::kCtlCounterGroup, "Counter"}, {1270, "Success"},
        {1271, "Fail"},                   {1272, "Total"},                  {D::kCtlReset, "Reset"},
        {2, "Exit"}};
    for (const auto& [id, text] : kCaptions) {
        const QString shown = Q(app_.TranslateText(text));
        QWidget* w = Control(id);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(shown);
        else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(shown);
        else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(shown);
    }
    static const std::pair<int, const char*> kItems[] = {
        {kCmdRfid, "RFID"},           {kCmdPTimer, "P-Timer"}, {kCmdOpen, "Open"},
        {kCmdOpenAndDownload, "Open and Download"}, {kCmdSelectIc, "Select IC and Process"},
        {kCmdDownload, "Download"},   {kCmdUpload, "Upload"},  {kCmdSave, "Save"},
        {kCmdSaveAs, "Save As"},      {kCmdExit, "Exit"}};
    for (const auto& [id, text] : kItems)
        if (QAction* a = Action(id)) a->setText(Q(app_.TranslateText(text)));
    language_->setTitle(Q(app_.TranslateText("&Language")));
}

uint32_t PTimerWindow::HostCommand(uint32_t command, const std::string& text) {
    const uint32_t r = model_.OnCopyData(command, text);
    Sync();
    if (model_.exitProgrammer) QDialog::reject();
    else CloseIfHandedOver();
    return r;
}

void PTimerWindow::CloseIfHandedOver() {
    if (model_.closing) QDialog::accept();
}

std::string PTimerWindow::ChooseOpenPath() {
    QFileDialog dlg(this, QString(), Q(plat::DirOf(app_.currentFile)),
                    QStringLiteral("P-Timer Option Files (*.opn);;All Files (*)"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().first().toStdString();
}

void PTimerWindow::OnCommand(int id) {
    switch (id) {
    case kCmdPTimer: model_.NewPTimerFile(); break;
    case kCmdRfid:
        if (model_.SavePrompt()) model_.CloseWithNextAction(CPTimerPanelDlg::kActionRfid, {});
        break;
    case kCmdOpen:
    case kCmdOpenAndDownload:
        if (const std::string path = ChooseOpenPath(); !path.empty()) model_.Open(path, id == kCmdOpenAndDownload);
        break;
    case kCmdSelectIc:
        if (const std::string chip = host_.ChooseChip(); !chip.empty()) model_.OpenChipByName(chip);
        break;
    case kCmdDownload: model_.Download(); break;
    case kCmdUpload: model_.Upload(); break;
    case kCmdSave:
        if (IsOpnFileName(app_.currentFile) && !plat::IEquals(plat::FileNameOf(app_.currentFile), "Untitle.OPN"))
            model_.Save(app_.currentFile);
        else
            model_.SaveAs();
        break;
    case kCmdSaveAs: model_.SaveAs(); break;
    case kCmdExit:
        if (model_.SavePrompt()) {
            model_.CloseWithNextAction(0, {});
            model_.exitProgrammer = true;
            QDialog::reject();
            return;
        }
        break;
    default:
        if (id >= kFirstRecentCommand && id < kFirstRecentCommand + int(kMaxRecentFiles)) {
            if (const std::string path = app_.GetRecentFile(size_t(id - kFirstRecentCommand)); !path.empty())
                model_.Open(path, false);
            break;
        }
        // A language: the main window takes it, and the panel shows its captions in it.
        if (id >= kFirstLanguageCommand && id < kFirstLanguageCommand + kMaxLanguageCommands) {
            host_.OnLanguage(id);
            if (QAction* a = Action(id)) {
                for (QAction* other : language_->actions()) other->setChecked(other == a);
            }
            SetCaptions();
            model_.RefreshTitle(false, true);
        }
        break;
    }
    Sync();
    CloseIfHandedOver();
}

}  // namespace burnstation
