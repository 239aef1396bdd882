#include "benchwindow.h"
#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include "controls/titlefit.h"
#include "folderdlg.h"
#include "toolbarimages.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace voicebench {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// A grid of the given columns, each with its in-place editor kind.
CMyListControl* Grid(const QStringList& titles, const std::vector<int>& widths, const std::vector<unsigned>& kinds,
                     QWidget* parent) {
    auto* g = new CMyListControl(parent);
    for (int i = 0; i < titles.size(); ++i)
        g->InsertColumn(i, titles[i], widths[size_t(i)], size_t(i) < kinds.size() ? kinds[size_t(i)] : 0);
    return g;
}

void SetRow(QTableWidget* g, int row, const std::vector<std::string>& texts) {
    for (size_t c = 0; c < texts.size(); ++c) g->setItem(row, static_cast<int>(c), new QTableWidgetItem(Q(texts[c])));
}

QPushButton* SmallButton(const char* text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFixedWidth(26);
    // Enter presses none of them.
    b->setAutoDefault(false);
    return b;
}

// The Source Setting dialog: the source, its type, the encode type and the nickname.
bool RunSourceSetting(voice::SourceSetting& s, const voice::VoiceSourceList& list, QWidget* parent) {
    QDialog d(parent);
    d.setWindowTitle("Source Setting");
    auto* form = new QFormLayout(&d);
    auto* source = new QLineEdit(Q(s.sourceText));
    source->setReadOnly(true);
    auto* type = new QLineEdit(Q(s.typeText));
    type->setReadOnly(true);
    auto* mode = new QComboBox;
    if (plat::IEquals(s.typeText, "WAVE")) {
        if (s.projectTypeOnly) mode->addItem(Q(list.ModeName(s.projectType)));
        else
            for (int i = 0; i < list.ModeCount(); ++i) mode->addItem(Q(list.ModeNameAt(i)));
        const int at = mode->findText(Q(s.modeText), Qt::MatchFixedString);
        mode->setCurrentIndex(at < 0 ? 0 : at);
    } else {
        mode->setEnabled(false);
    }
    if (s.modeLocked) mode->setEnabled(false);
    if (s.nickname.empty()) s.nickname = voice::FileNamePart(s.sourceText);
    auto* nick = new QLineEdit(Q(s.nickname));
    form->addRow("Source", source);
    form->addRow("Type", type);
    form->addRow("Mode", mode);
    form->addRow("Nick\nName", nick);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    controls::FitTitle(&d);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, [&] {
        if (plat::IEquals(s.typeText, "WAVE") && mode->currentIndex() < 0) return;
        std::string caption;
        const std::string problem = list.CheckNickname(S(nick->text()), s.ownNumber, &caption);
        if (!problem.empty()) {
            plat::MessageBox(problem, caption);
            return;
        }
        d.accept();
    });
    if (d.exec() != QDialog::Accepted) return false;
    if (plat::IEquals(s.typeText, "WAVE")) s.modeText = S(mode->currentText());
    s.nickname = S(nick->text());
    return true;
}

} // namespace

CParamItemSettingDlg::CParamItemSettingDlg(const voice::VoiceSourceList& sources, QWidget* parent)
    : QDialog(parent), m_sources(sources) {
    setWindowTitle("Param Setting");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* add = new QPushButton("+", this);
    auto* ok = new QPushButton("OK", this);
    auto* cancel = new QPushButton("Cancel", this);
    ok->setDefault(true);
    top->addWidget(add);
    top->addStretch();
    top->addWidget(ok);
    top->addWidget(cancel);
    layout->addLayout(top);
    layout->addWidget(new QLabel("   Clear    Value of Param  =  Nickname", this));
    auto* area = new QHBoxLayout;
    rowArea = new QWidget(this);
    rowArea->setFixedSize(300, 170);
    scrollBar = new QScrollBar(Qt::Vertical, this);
    scrollBar->hide();
    area->addWidget(rowArea);
    area->addWidget(scrollBar);
    layout->addLayout(area);
    setFont(QFont("Verdana", 9));
    connect(add, &QPushButton::clicked, this, [this] { AddRow(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    AddRow();
}

void CParamItemSettingDlg::AddRow() {
    const int top = 15 + 25 * RowCount();
    auto* clear = new QPushButton("X", rowArea);
    clear->setGeometry(15, top, 30, 20);
    auto* value = new QLineEdit(rowArea);
    value->setAlignment(Qt::AlignCenter);
    value->setGeometry(75, top, 70, 20);
    auto* equals = new QLabel("=", rowArea);
    equals->setAlignment(Qt::AlignCenter);
    equals->setGeometry(155, top, 10, 20);
    auto* nickname = new QComboBox(rowArea);
    for (int i = 0; i < m_sources.Count(); ++i) nickname->addItem(Q(m_sources.NicknameAt(i)));
    nickname->setGeometry(175, top, 120, 20);
    for (QWidget* w : std::initializer_list<QWidget*>{clear, value, equals, nickname}) w->show();
    m_values.push_back(value);
    scrollBar->setVisible(top + 20 >= rowArea->height());
}

CSentenceDlg::CSentenceDlg(voice::VoiceProject& project, QWidget* parent) : QDialog(parent), m_project(project) {
    setWindowTitle("voicebench  -  Sentence Setting");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QGroupBox("Sentece List", this);
    auto* right = itemGroup = new QGroupBox("Sentence", this);
    auto* l = new QVBoxLayout(left);
    auto* r = new QVBoxLayout(right);
    auto* lb = new QHBoxLayout;
    auto* rb = new QHBoxLayout;
    playButton = SmallButton("P", left);
    playButton->setToolTip("Play Box");
    lb->addWidget(playButton);
    lb->addStretch();
    for (const char* t : {"+", "-", "I", "X"}) buttons.push_back(SmallButton(t, left)), lb->addWidget(buttons.back());
    rb->addStretch();
    for (const char* t : {"+", "-", "I", "X"}) buttons.push_back(SmallButton(t, right)), rb->addWidget(buttons.back());
    sentenceGrid = Grid({"No.", "Name"}, {36, 84}, {0, CMyListControl::kEdit | CMyListControl::kDoubleClick}, left);
    itemGrid = Grid({"No.", "Type", "Data", "Param"}, {36, 72, 80, 100}, {0, CMyListControl::kDropDown, 0, 0}, right);
    // Data and Param by the row's type: Source a list of nicknames; Command the one choice
    // "Mute" and an edit box for the silence; Param nothing here (its Param opens a dialog).
    itemGrid->SetRowKinds(1, {"Source", "Param", "Command"},
                          {{CMyListControl::kDropDown, 0}, {0, 0}, {CMyListControl::kDropDown, CMyListControl::kEdit}});
    // Wide enough for their columns: a grid scrolled under an open editor would close it.
    for (CMyListControl* g : {sentenceGrid, itemGrid}) {
        int width = 2 * g->frameWidth() + g->verticalScrollBar()->sizeHint().width();
        for (int c = 0; c < g->columnCount(); ++c) width += g->columnWidth(c);
        g->setMinimumWidth(width);
    }
    l->addLayout(lb);
    l->addWidget(sentenceGrid);
    r->addLayout(rb);
    r->addWidget(itemGrid);
    layout->addWidget(left, 2);
    layout->addWidget(right, 3);
    resize(520, 520);

    voice::SentenceEditor& e = m_project.editor;
    sentenceGrid->onClick = [this](int, int) { SentenceClicked(); };
    itemGrid->onClick = [this](int row, int column) { ItemClicked(row, column); };
    sentenceGrid->onChange = [this] {
        const int row = sentenceGrid->GetCurRow();
        if (row >= 0) m_project.editor.Rename(row, sentenceGrid->GetCellText(row, 1));
    };
    itemGrid->onChange = [this] { StoreItem(); };
    connect(playButton, &QPushButton::clicked, this, [this] { OpenPlayBox(); });
    connect(buttons[0], &QPushButton::clicked, this, [this, &e] {
        if (!e.AddSentence()) return;
        sentenceGrid->insertRow(sentenceGrid->rowCount());
        Refill();
    });
    connect(buttons[1], &QPushButton::clicked, this, [this, &e] {
        const int row = CurrentSentence();
        if (!e.DeleteSentence(row)) return;
        sentenceGrid->removeRow(row);
        sentenceGrid->ResetCurRow();
        Refill();
    });
    connect(buttons[2], &QPushButton::clicked, this, [this, &e] {
        const int row = CurrentSentence();
        if (!e.InsertSentence(row)) return;
        // The grid's insert moves the current row down with its sentence.
        sentenceGrid->insertRow(row >= 0 ? row : sentenceGrid->rowCount());
        Refill();
    });
    connect(buttons[3], &QPushButton::clicked, this, [this, &e] {
        if (!e.ClearSentences()) return;
        sentenceGrid->ResetCurRow();
        itemGrid->ResetCurRow();
        Refill();
        ShowItems();
    });
    connect(buttons[4], &QPushButton::clicked, this, [this, &e] {
        if (!e.AddItem(CurrentSentence())) return;
        itemGrid->insertRow(itemGrid->rowCount());
        ShowItems();
    });
    connect(buttons[5], &QPushButton::clicked, this, [this, &e] {
        const int row = CurrentItem();
        if (!e.DeleteItem(CurrentSentence(), row)) return;
        itemGrid->removeRow(row);
        itemGrid->ResetCurRow();
        ShowItems();
    });
    connect(buttons[6], &QPushButton::clicked, this, [this, &e] {
        const int row = CurrentItem();
        if (!e.InsertItem(CurrentSentence(), row)) return;
        itemGrid->insertRow(row >= 0 ? row : itemGrid->rowCount());
        ShowItems();
    });
    connect(buttons[7], &QPushButton::clicked, this, [this, &e] {
        if (!e.ClearItems(CurrentSentence())) return;
        itemGrid->ResetCurRow();
        ShowItems();
    });
}

void CSentenceDlg::EnableButtons(bool on) {
    for (QPushButton* b : buttons) b->setEnabled(on);
    playButton->setEnabled(on);
}

void CSentenceDlg::Renumber(QTableWidget* grid, int from) {
    for (int r = std::max(0, from); r < grid->rowCount(); ++r) grid->setItem(r, 0, new QTableWidgetItem(QString::number(r)));
}

void CSentenceDlg::Refill() {
    sentenceGrid->setRowCount(m_project.sentences.Count());
    for (int i = 0; i < m_project.sentences.Count(); ++i)
        SetRow(sentenceGrid, i, {std::to_string(i), m_project.sentences.At(i)->name});
    if (CurrentSentence() >= m_project.sentences.Count()) sentenceGrid->ResetCurRow();
    if (CurrentSentence() >= 0) sentenceGrid->selectRow(CurrentSentence());
    else sentenceGrid->clearSelection();
}

void CSentenceDlg::ShowItems() {
    const int s = CurrentSentence();
    if (s < 0 || !m_project.sentences.At(s)) {
        itemGrid->setRowCount(0);
        itemGrid->ResetCurRow();
        itemGroup->setTitle("Sentence");
        return;
    }
    itemGroup->setTitle(Q("Sentence - " + m_project.sentences.At(s)->name));
    const auto rows = m_project.editor.Rows(s);
    itemGrid->setRowCount(static_cast<int>(rows.size()));
    for (size_t j = 0; j < rows.size(); ++j) {
        std::vector<std::string> texts{std::to_string(j)};
        texts.insert(texts.end(), rows[j].begin(), rows[j].end());
        SetRow(itemGrid, static_cast<int>(j), texts);
    }
    if (CurrentItem() >= itemGrid->rowCount()) itemGrid->ResetCurRow();
    // The rows are shown afresh: no row looks chosen unless one is current.
    if (CurrentItem() >= 0) itemGrid->selectRow(CurrentItem());
    else itemGrid->clearSelection();
}

void CSentenceDlg::SourceRemoved(int number) {
    m_project.editor.SourceRemoved(number);
    if (CurrentSentence() < 0) return;
    itemGrid->ResetCurRow();
    ShowItems();
}

void CSentenceDlg::ClickSentence(int row) { sentenceGrid->ClickCell(row, 0); }

void CSentenceDlg::ClickItem(int row, int column) { itemGrid->ClickCell(row, column); }

void CSentenceDlg::SentenceClicked() {
    itemGrid->ResetCurRow();
    ShowItems();
}

void CSentenceDlg::ItemClicked(int row, int column) {
    if (row < 0) return;
    const std::string type = itemGrid->GetCellText(row, 1);
    const uint16_t kind = voice::KindOfType(type);
    if (column == 1) {
        itemGrid->FillCombo({"Source", "Command"});
    } else if (column == 2 && kind == voice::kItemSource) {
        std::vector<std::string> names;
        for (int i = 0; i < m_project.sources.Count(); ++i) names.push_back(m_project.sources.NicknameAt(i));
        itemGrid->FillCombo(names);
    } else if (column == 2 && kind == voice::kItemCommand && plat::IEquals(type, "Command")) {
        itemGrid->FillCombo({"Mute"});
    } else if (column == 3 && kind == voice::kItemParam) {
        CParamItemSettingDlg d(m_project.sources, this);
        if (runParamSetting) runParamSetting(d);
        else d.exec();
    }
}

void CSentenceDlg::StoreItem() {
    const int s = CurrentSentence(), j = CurrentItem(), column = itemGrid->GetCurCol();
    if (s < 0 || j < 0 || column < 0 || !m_project.sentences.At(s)) return;
    if (column == 1) {
        const std::vector<std::string> reset = m_project.editor.ResetRow(itemGrid->GetCellText(j, 1));
        itemGrid->SetCellText(j, 2, reset[1]);
        itemGrid->SetCellText(j, 3, reset[2]);
        char letter = 'a';
        for (int r = 0; r < itemGrid->rowCount(); ++r)
            if (itemGrid->GetCellText(r, 1) == "Param") itemGrid->SetCellText(r, 2, std::string(1, letter++));
    }
    m_project.editor.StoreRow(s, j, {itemGrid->GetCellText(j, 1), itemGrid->GetCellText(j, 2), itemGrid->GetCellText(j, 3)});
}

void CSentenceDlg::OpenPlayBox() {
    const int s = CurrentSentence();
    if (s < 0) {
        plat::MessageBox("No Sentence has been seleteced !", "Warning");
        return;
    }
    CPlayBoxDlg box(this);
    box.sentenceNumber = s;
    box.sentences = &m_project.sentences;
    box.sources = &m_project.sources;
    box.itemGrid = itemGrid;
    box.body = m_project.body;
    if (!box.Prepare()) return;
    if (runPlayBox) runPlayBox(box);
    else box.exec();
}

CVoicebenchDlg::CVoicebenchDlg(std::string toolDir, const voice::BenchCommandLine& commandLine, QWidget* parent)
    : QDialog(parent), m_project(std::make_unique<voice::VoiceProject>(toolDir)), m_commandLine(commandLine) {
    setWindowTitle("voicebench");
    voice::VoiceProject& p = *m_project;
    p.sources.SetSettingDialog([this](voice::SourceSetting& s, const voice::VoiceSourceList& list) {
        if (askSettings) return RunSourceSetting(s, list, this);
        if (s.nickname.empty()) s.nickname = voice::FileNamePart(s.sourceText);
        if (plat::IEquals(s.typeText, "WAVE") && s.modeText.empty())
            s.modeText = s.projectTypeOnly ? list.ModeName(s.projectType) : list.ModeNameAt(0);
        std::string caption;
        const std::string problem = list.CheckNickname(s.nickname, s.ownNumber, &caption);
        if (!problem.empty()) plat::MessageBox(problem, caption);
        return problem.empty();
    });

    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    auto* toolbar = new QToolBar(this);
    layout->setMenuBar(menu);
    layout->addWidget(toolbar);
    QMenu* projectMenu = menu->addMenu("Project");
    QMenu* buildMenu = menu->addMenu("Build");
    QMenu* helpMenu = menu->addMenu("Help");
    QAction* newAction = projectMenu->addAction("New", this, [this] { AskNewProject(); });
    QAction* openAction = projectMenu->addAction("Open", this, [this] { AskOpenProject(); });
    saveAction = projectMenu->addAction("Save", this, [this] { Save(); });
    buildAction = buildMenu->addAction("Build", this, [this] { Build(); });
    downloadAction = buildMenu->addAction("Download", this, [this] { Download(); });
    helpMenu->addAction("About", this, [this] {
        plat::MessageBox("VARNEL Voice Development Tool (voicebench)\nVer1.01 Build 20091228", "About voicebench");
    });
    for (QAction* a : {newAction, openAction, saveAction}) toolbar->addAction(a);
    toolbar->addSeparator();
    toolbar->addAction(buildAction);
    // The tool bar's Download asks the body for a voice download as well; the menu's does not.
    downloadButton = toolbar->addAction("Download", this, [this] { Download(); });
    toolbar->addSeparator();
    toolbar->addAction("Quit", this, [this] { done(QDialog::Rejected); });
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    LoadTrueColorImages(toolbar, 48, kToolbarNormalImages, kToolbarNormalImages, kToolbarDisabledImages);
    toolBar = toolbar;

    auto* chip = new QFormLayout;
    bodyBox = new QComboBox(this);
    flashBox = new QComboBox(this);
    freqBox = new QComboBox(this);
    encodeBox = new QComboBox(this);
    chip->addRow("MCU Body", bodyBox);
    chip->addRow("Flash Size", flashBox);
    chip->addRow("System Frequency", freqBox);
    layout->addLayout(chip);
    freeText = new QLabel(this);
    layout->addWidget(freeText);
    auto* group = new QGroupBox("Source File (Voice/Data)", this);
    auto* g = new QVBoxLayout(group);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Encode Type (WAV)", group));
    row->addWidget(encodeBox);
    row->addStretch();
    for (const char* t : {"+", "-", "I", "X"}) sourceButtons.push_back(SmallButton(t, group)), row->addWidget(sourceButtons.back());
    g->addLayout(row);
    sourceGrid = Grid({"No.", "File Name", "Type", "Mode", "Nickname"}, {36, 117, 72, 80, 88}, {}, group);
    g->addWidget(sourceGrid);
    layout->addWidget(group);
    resize(460, 520);

    connect(sourceButtons[0], &QPushButton::clicked, this, [this] { ChooseFiles(false); });
    connect(sourceButtons[1], &QPushButton::clicked, this, [this] { DeleteSource(); });
    connect(sourceButtons[2], &QPushButton::clicked, this, [this] { ChooseFiles(true); });
    connect(sourceButtons[3], &QPushButton::clicked, this, [this] {
        if (plat::MessageBox("This would clear all sources!", "Warning", plat::MB_YESNO | plat::MB_ICONWARNING) !=
            plat::IDNO)
            ClearSources();
    });
    sourceGrid->onClick = [this](int r, int) { ClickSource(r); };
    sourceGrid->onDoubleClick = [this](int r, int) {
        ClickSource(r);
        if (m_project->sources.ModifySource(m_sourceRow, m_project->Context())) FillSourceGrid();
        RefreshFreeSpace();
    };
    connect(bodyBox, &QComboBox::activated, this, [this](int) { SelectBody(bodyBox->currentText()); });
    connect(flashBox, &QComboBox::activated, this, [this](int) {
        m_project->flashSize = voice::ReadNumber(S(flashBox->currentText())) * 1024u;
        RefreshFreeSpace();
    });
    connect(freqBox, &QComboBox::activated, this, [this](int) {
        m_project->frequency = voice::ReadNumber(S(freqBox->currentText())) * 1000u;
    });
    connect(encodeBox, &QComboBox::activated, this, [this](int) {
        if (m_project->body && m_project->body->m_pCompressions)
            m_project->encodeType = m_project->body->m_pCompressions->FindIdByName(S(encodeBox->currentText()));
    });

    m_sentences = new CSentenceDlg(p, this);
    p.editor.SetChangeNotice([this] { RefreshFreeSpace(); });

    // Start-up: the chip descriptions, then the chip and project of the command line.
    if (!p.info.Load()) {
        plat::MessageBox("Find no or load VMCUInfo.INI failed !", "");
        return;
    }
    if (p.info.GetBodyCount() == 0) {
        plat::MessageBox("Support no any MCU", "");
        return;
    }
    // The emulator and programmer modules are a precondition of the program, as in the tool folder.
    if (!m_io.Bind(toolDir)) {
        plat::MessageBox("Find or load ICEPORT.DLL / burnseq.DLL failed !", "");
        return;
    }
    {
        const QSignalBlocker block(bodyBox);
        for (const std::string& e : p.info.BodyEntries()) bodyBox->addItem(Q(e));
    }
    m_started = true;
    if (m_commandLine.given) {
        const voice::VoiceBody* b = p.info.FindBody(m_commandLine.body);
        if (!b) {
            plat::MessageBox("Not supported MCU", "");
            m_started = false;
            return;
        }
        p.commandLine = true;
        p.commandLineFrequency = m_commandLine.frequency;
        p.ChooseBody(b);
        const std::string file = voice::ProjectFileOf(m_commandLine.project);
        if (plat::FileExists(file)) p.Open(file);
        else p.Create(voice::FolderPart(file), voice::FileNamePart(file), b);
    }
    FillSourceGrid();
    m_sentences->Refill();
    RefreshState();
}

CVoicebenchDlg::~CVoicebenchDlg() = default;

void CVoicebenchDlg::FillChipLists() {
    voice::VoiceProject& p = *m_project;
    m_filling = true;
    const QSignalBlocker b1(bodyBox), b2(flashBox), b3(freqBox), b4(encodeBox);
    flashBox->clear();
    freqBox->clear();
    encodeBox->clear();
    // Before a body is chosen the lists show the first entry's body, each at its first entry.
    const voice::VoiceBody* shown =
        p.body ? p.body : (bodyBox->count() ? p.info.FindBody(voice::EntryHeadName(S(bodyBox->itemText(0)))) : nullptr);
    if (const voice::VoiceBody* b = shown) {
        if (b->m_bFixedFlash) flashBox->addItem(QString("%1K Bytes").arg(b->m_dwFlashSize / 1024));
        else if (b->m_pFlashList)
            for (uint32_t s : b->m_pFlashList->sizes) flashBox->addItem(QString("%1K Bytes").arg(s / 1024));
        if (const voice::VoiceFreqList* f = b->m_pFreqList) {
            if (f->m_bSelectable)
                for (uint32_t hz : f->m_arrFreqs) freqBox->addItem(QString("%1KHz").arg(hz / 1000));
            else freqBox->addItem(QString("%1KHz").arg(f->m_dwFixed / 1000));
        }
        if (!b->m_bNoEncodeTypeChoice && b->m_pCompressions)
            for (int i = 0; i < b->m_pCompressions->Count(); ++i) encodeBox->addItem(Q(b->m_pCompressions->GetName(i)));
        for (QComboBox* box : {flashBox, freqBox, encodeBox}) box->setCurrentIndex(box->count() ? 0 : -1);
    }
    if (const voice::VoiceBody* b = p.body) {
        for (int i = 0; i < bodyBox->count(); ++i)
            for (const QString& name : bodyBox->itemText(i).split('/'))
                if (plat::IEquals(S(name.trimmed()), b->m_strName)) bodyBox->setCurrentIndex(i);
        // The project's values where the lists hold them, else the lists' first entries.
        const int fl = flashBox->findText(QString("%1K Bytes").arg(p.flashSize / 1024));
        if (b->m_bFixedFlash) p.flashSize = b->m_dwFlashSize;
        else if (fl < 0 || p.flashSize % 1024) p.flashSize = b->m_pFlashList ? b->m_pFlashList->At(0) : 0;
        flashBox->setCurrentIndex(std::max(0, fl));
        if (const voice::VoiceFreqList* f = b->m_pFreqList) {
            int at = -1;
            for (size_t i = 0; i < f->m_arrFreqs.size(); ++i)
                if (f->m_arrFreqs[i] == p.frequency) at = static_cast<int>(i);
            if (!f->m_bSelectable) p.frequency = f->m_dwFixed;
            else if (at < 0) p.frequency = f->At(0);
            freqBox->setCurrentIndex(std::max(0, f->m_bSelectable ? at : 0));
        }
        if (!b->m_bNoEncodeTypeChoice && b->m_pCompressions) {
            const std::string name = b->m_pCompressions->FindNameById(p.encodeType);
            if (name.empty()) p.encodeType = b->m_pCompressions->GetId(0);
            encodeBox->setCurrentIndex(std::max(0, encodeBox->findText(Q(name))));
        }
    }
    m_filling = false;
}

void CVoicebenchDlg::RefreshState() {
    voice::VoiceProject& p = *m_project;
    const bool open = p.IsOpen();
    saveAction->setEnabled(open);
    buildAction->setEnabled(open);
    downloadAction->setEnabled(open);
    downloadButton->setEnabled(open && p.body && p.body->m_bDownload);
    for (QPushButton* b : sourceButtons) b->setEnabled(open);
    bodyBox->setEnabled(!m_commandLine.given);
    flashBox->setEnabled(p.body != nullptr);
    freqBox->setEnabled(p.body != nullptr);
    encodeBox->setEnabled(p.body && !p.body->m_bNoEncodeTypeChoice);
    if (!p.body) bodyBox->setCurrentIndex(0);
    FillChipLists();
    if (p.body) {
        m_sentences->EnableButtons(open);
        if (!m_sentences->isVisible() && isVisible()) ShowSentences();
    } else {
        m_sentences->hide();
    }
    RefreshFreeSpace();
    setWindowTitle(open ? Q("voicebench  -  [" + voice::FileNamePart(p.path) + "]") : QString("voicebench"));
}

// Until a window manager has framed and placed a shown window, its frame is unknown and its
// own placement moves still come in: placed earlier, the docked window would follow them.
// On X the frame may be told a little after the window shows; without a window manager there
// is none to wait for, hence the short bound.
static void WaitUntilExposed(QWidget* w) {
    QElapsedTimer clock;
    clock.start();
    while (w->isVisible() && w->windowHandle() && !w->windowHandle()->isExposed() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    clock.start();
    while (w->isVisible() && w->windowHandle() && w->windowHandle()->frameMargins().isNull() && clock.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void CVoicebenchDlg::PlaceWindows() {
    WaitUntilExposed(this);
    const QRect area = this->screen()->availableGeometry();
    // The sentence window's frame is known only once it has been shown: a hidden one (no body
    // chosen yet) is docked when it first shows.
    const bool side = m_sentences->isVisible();
    if (side) WaitUntilExposed(m_sentences);
    const QSize main = frameGeometry().size(), sideSize = side ? m_sentences->frameGeometry().size() : QSize();
    // The main window's left edge at half the width, the sentence window docked to its left;
    // where that would push the sentence window off the area, the pair moves right as far as
    // the main window still fits, and what is left over is clamped.
    int left = area.x() + area.width() / 2;
    if (left - sideSize.width() < area.x())
        left = std::max(area.x(), std::min(area.x() + sideSize.width(), area.right() + 1 - main.width()));
    const int top = std::max(area.y(), area.y() + (area.height() - main.height()) / 2);
    move(left, top);
    m_dock = m_last = m_placedAt = frameGeometry().topLeft();
    m_placed = true;
    m_sidePending = !side;
    if (side) DockSentences();
}

void CVoicebenchDlg::DockSentences() {
    const QRect area = this->screen()->availableGeometry();
    // Docked to the main window as it stands (its frame may have come late).
    m_dock = m_last = frameGeometry().topLeft();
    const QSize side = m_sentences->frameGeometry().size();
    m_sentences->move(std::max(area.x(), m_dock.x() - side.width()),
                      std::max(area.y(), std::min(m_dock.y(), area.bottom() + 1 - side.height())));
}

void CVoicebenchDlg::ShowSentences() {
    m_sentences->show();
    if (!m_sidePending) return;
    m_sidePending = false;
    WaitUntilExposed(m_sentences);
    // Still where it was placed: placed again with both frames known; else docked where it is.
    if (frameGeometry().topLeft() == m_placedAt) PlaceWindows();
    else DockSentences();
}

void CVoicebenchDlg::moveEvent(QMoveEvent* e) {
    QDialog::moveEvent(e);
    if (!m_placed) return;
    const QPoint now = frameGeometry().topLeft();
    const QPoint d = now - m_last;
    if (m_sentences->isVisible() && m_sentences->frameGeometry().left() + m_sentences->frameGeometry().width() == m_dock.x())
        m_sentences->move(m_sentences->pos() + d);
    m_dock += d;
    m_last = now;
}

void CVoicebenchDlg::RefreshFreeSpace() { freeText->setText(Q(m_project->FreeSpaceText())); }

void CVoicebenchDlg::SelectBody(const QString& entry) {
    const std::string name = voice::EntryHeadName(S(entry));
    if (name.empty()) return;
    m_project->ChooseBody(m_project->info.FindBody(name));
    FillSourceGrid();
    m_sentences->Refill();
    m_sentences->ShowItems();
    RefreshState();
}

bool CVoicebenchDlg::NewProject(const std::string& folder) {
    const voice::VoiceBody* b =
        m_commandLine.given ? m_project->body : m_project->info.FindBody(voice::EntryHeadName(S(bodyBox->currentText())));
    if (!b) return false;
    const std::string name = voice::FileNamePart(folder) + ".VTP";
    if (!m_project->Create(folder, name, b)) return false;
    FillSourceGrid();
    m_sentences->Refill();
    m_sentences->ShowItems();
    RefreshState();
    return true;
}

bool CVoicebenchDlg::OpenProject(const std::string& file) {
    if (!m_project->Open(file)) return false;
    FillSourceGrid();
    m_sentences->Refill();
    m_sentences->ShowItems();
    RefreshState();
    return true;
}

bool CVoicebenchDlg::Save() { return m_project->IsOpen() && m_project->Save(m_project->path); }

bool CVoicebenchDlg::Build() { return m_project->Build(); }

void CVoicebenchDlg::Download() {
    const std::string tool = plat::FindProgramNoCase(m_project->ToolDir(), "voiceload.exe").value_or("");
    if (tool.empty()) {
        plat::MessageBox("Cannot find voiceload.exe", "voicebench");
        return;
    }
    plat::StartDetached(plat::CommandTextArgv(tool, m_project->DownloadArguments(0, m_commandLine.connection)));
}

void CVoicebenchDlg::AskNewProject() {
    CNewProjectDlg d(m_project->folder, this);
    if (runProjectDialog) runProjectDialog(d);
    else d.exec();
    if (d.result() == QDialog::Accepted) NewProject(d.ProjectPath());
}

void CVoicebenchDlg::AskOpenProject() {
    COpenProjectDlg d(m_project->path, this);
    if (runProjectDialog) runProjectDialog(d);
    else d.exec();
    if (d.result() == QDialog::Accepted && !d.ProjectPath().empty()) OpenProject(d.ProjectPath());
}

void CVoicebenchDlg::ChooseFiles(bool insert) {
    const QStringList files = QFileDialog::getOpenFileNames(this, insert ? "Insert Source" : "Add Source", QString(),
                                                            "Wave File (*.wav);;Binary File (*.bin)");
    std::vector<std::string> paths;
    for (const QString& f : files) paths.push_back(S(f));
    if (!paths.empty()) AddSources(paths, insert);
}

int CVoicebenchDlg::AddSources(const std::vector<std::string>& paths, bool insert) {
    voice::VoiceProject& p = *m_project;
    const int position = insert && m_sourceRow >= 0 ? m_sourceRow + 1 : p.sources.Count();
    const int added = p.sources.AddSources(paths, p.Context(), insert, position);
    FillSourceGrid();
    RefreshFreeSpace();
    return added;
}

bool CVoicebenchDlg::DeleteSource() {
    const int row = m_sourceRow;
    if (!m_project->sources.DeleteSource(row)) return false;
    m_sourceRow = -1;
    FillSourceGrid();
    m_sentences->SourceRemoved(row);
    RefreshFreeSpace();
    return true;
}

void CVoicebenchDlg::ClearSources() {
    m_project->sources.RemoveAllSources();
    m_sourceRow = -1;
    FillSourceGrid();
    m_sentences->SourceRemoved(0);
    RefreshFreeSpace();
}

void CVoicebenchDlg::ClickSource(int row) { m_sourceRow = row >= 0 && row < m_project->sources.Count() ? row : -1; }

void CVoicebenchDlg::FillSourceGrid() {
    const voice::VoiceSourceList& list = m_project->sources;
    sourceGrid->setRowCount(list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const voice::VoiceSource* s = list.At(i);
        SetRow(sourceGrid, i,
               {std::to_string(i), s->fileName, voice::TypeName(s->type), s->type == voice::kWave ? list.ModeName(s->mode) : "",
                s->nickname});
    }
    if (m_sourceRow >= list.Count()) m_sourceRow = -1;
    if (m_sourceRow >= 0) sourceGrid->selectRow(m_sourceRow);
    else sourceGrid->clearSelection();
}

} // namespace voicebench
