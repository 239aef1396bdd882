#include "mainwindow.h"

#include "controls/drawnicon.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "pages.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "snippetgen/commandline.h"

namespace snippetgen {

namespace {

constexpr std::initializer_list<uint32_t> kPageTexts = {110, 111, 112, 113, 114, 115, 116, 118, 119};
constexpr std::initializer_list<uint32_t> kLanguageTexts = {3032, 3033, 3034};

QLabel* Label(QWidget* p, int id, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* l = new QLabel(p);
    l->setObjectName(QString::number(id));
    l->setAlignment(align);
    return l;
}

// The program's icon, on its window and in the About box: a page of C text with a brace.
QIcon ProgramIcon() {
    return controls::DrawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(40, 70, 140), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 0.5, 11, 15));
        p.setPen(QPen(QColor(200, 60, 30), 1.6));
        p.drawArc(QRectF(4.5, 3, 5, 6), 45 * 16, 270 * 16);
        p.setPen(QPen(QColor(60, 60, 60), 1));
        for (qreal y : {11.5, 13.5})
            p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
    });
}

void Place(QWidget* w, int x, int y, int width, int height) {
    const QSize at = Dlu(x, y), size = Dlu(width, height);
    w->setGeometry(at.width(), at.height(), size.width(), size.height());
}

} // namespace

CSnippetgenDlg::CSnippetgenDlg(const std::vector<std::string>& args, plat::LangId startup)
    : m_langStartup(startup), m_langCurrent(startup) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    const QSize size = Dlu(494, 354);
    setFixedSize(size);
    setWindowIcon(ProgramIcon());

    QLabel* typeLabel = Label(this, 1075);
    Place(typeLabel, 25, 17, 46, 8);
    m_comboType = new QComboBox(this);
    m_comboType->setObjectName("1001");
    Place(m_comboType, 73, 14, 151, 13);
    // The pages, in the order of the code-type combo; made before the controls below, so that Tab
    // goes from the code type into the shown page.
    m_pageArea = new QWidget(this);
    m_pageArea->setObjectName("1000");
    Place(m_pageArea, 14, 31, 463, 139);
    FillCombo(m_comboType, kPageTexts);
    m_pages = {new CBitDlg(m_pageArea),
               new CIsrDlg(m_pageArea),
               new CAbsAddrDlg(m_pageArea),
               new CDelayDlg(m_pageArea),
               new CAsmblockDlg(m_pageArea),
               new CFunctionDlg(m_pageArea),
               new CRangeSymbolDlg(m_pageArea),
               new CBankDlg(m_pageArea),
               new CAutoGenRAMResetProgramDlg(m_pageArea)};
    for (CMyDialog* page : m_pages)
        page->hide();
    QLabel* langLabel = Label(this, 1091, Qt::AlignRight | Qt::AlignVCenter);
    Place(langLabel, 358, 18, 55, 8);
    m_comboLang = new QComboBox(this);
    m_comboLang->setObjectName("1090");
    Place(m_comboLang, 418, 16, 60, 13);
    QLabel* codeLabel = Label(this, 1076);
    Place(codeLabel, 21, 172, 60, 8);
    m_editCode = new QPlainTextEdit(this);
    m_editCode->setObjectName("1026");
    m_editCode->setReadOnly(true);
    m_editCode->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editCode->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab stops every eight characters, as in a plain edit box.
    m_editCode->setTabStopDistance(8 * m_editCode->fontMetrics().averageCharWidth());
    Place(m_editCode, 23, 187, 450, 123);
    // The About box's command (a system-menu item where the desktop gives dialogs one).
    auto* about = new QPushButton(this);
    about->setObjectName("101");
    about->setAutoDefault(false);
    Place(about, 23, 322, 90, 14);
    auto* copy = new QPushButton(this);
    copy->setObjectName("1027");
    copy->setAutoDefault(false);
    Place(copy, 359, 322, 50, 14);
    auto* generate = new QPushButton(this);
    generate->setObjectName("1");
    generate->setDefault(true);
    Place(generate, 417, 322, 50, 14);

    ParseCommandLine(args);
    ShowSelectedPage();
    ApplyLanguage();
    m_comboLang->setCurrentIndex(m_langCurrent == plat::kLangTraditionalChinese  ? 0
                                 : m_langCurrent == plat::kLangSimplifiedChinese ? 1
                                                                                 : 2);

    connect(m_comboType, &QComboBox::activated, this, [this] {
        ShowSelectedPage();
        m_comboType->setFocus();
    });
    connect(m_comboLang, &QComboBox::activated, this, [this] { ChangeLanguage(); });
    connect(generate, &QPushButton::clicked, this, [this] { GenerateCode(); });
    connect(copy, &QPushButton::clicked, this, [this] { CopyCode(); });
    connect(about, &QPushButton::clicked, this, [this] { ShowAbout(); });
    m_comboType->setFocus();
}

void CSnippetgenDlg::FillCombo(QComboBox* combo, std::initializer_list<uint32_t> ids) {
    const int selected = std::max(0, combo->currentIndex());
    combo->clear();
    for (uint32_t id : ids)
        combo->addItem(Q(Text(id)));
    combo->setCurrentIndex(selected);
}

void CSnippetgenDlg::ParseCommandLine(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        const Argument a = ParseArgument(arg);
        if (a.chip) {
            static_cast<CBankDlg*>(m_pages[7])->LoadChip(*a.chip);
            static_cast<CAutoGenRAMResetProgramDlg*>(m_pages[8])->SelectChip(*a.chip);
        }
        if (a.outDir) static_cast<CBitDlg*>(m_pages[0])->SetFolder(*a.outDir);
        if (a.language) {
            m_langCurrent = *a.language;
            plat::SetUiLanguage(m_langCurrent);
        }
    }
    m_comboType->setCurrentIndex(0);
}

void CSnippetgenDlg::ShowSelectedPage() {
    const int selected = m_comboType->currentIndex();
    if (selected < 0) {
        for (CMyDialog* page : m_pages)
            page->hide();
        return;
    }
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (static_cast<int>(i) == selected) {
            m_pCurPage = m_pages[i];
            m_pCurPage->setGeometry(m_pageArea->rect());
            m_pCurPage->show();
        } else {
            m_pages[i]->hide();
        }
    }
}

void CSnippetgenDlg::GenerateCode() {
    if (!m_pCurPage) return;
    m_pCurPage->GenerateCode();
    m_strOutput = m_pCurPage->Code();
    // The box shows the text's lines; the text itself keeps its CR LF breaks.
    m_editCode->setPlainText(Q(WithLineFeeds(m_strOutput)));
    m_editCode->verticalScrollBar()->setValue(m_editCode->verticalScrollBar()->maximum());
}

// The text goes with its CR LF breaks, as the suite's source views copy and paste text.
void CSnippetgenDlg::CopyCode() {
    QApplication::clipboard()->setText(Q(m_strOutput));
}

void CSnippetgenDlg::ChangeLanguage() {
    const QString chosen = m_comboLang->currentText();
    plat::LangId lang = m_langStartup;
    if (chosen == Q(Text(3032)))
        lang = plat::kLangTraditionalChinese;
    else if (chosen == Q(Text(3033)))
        lang = plat::kLangSimplifiedChinese;
    else if (chosen == Q(Text(3034)))
        lang = plat::kLangEnglish;
    plat::SetUiLanguage(lang);
    ApplyLanguage();
}

void CSnippetgenDlg::ApplyLanguage() {
    setWindowTitle(Q(Text(117)));
    SetLabelText(this, 1075, 3013);
    SetLabelText(this, 1076, 3014);
    SetLabelText(this, 1, 3015);
    SetLabelText(this, 1027, 3016);
    SetLabelText(this, 1091, 3030);
    SetLabelText(this, 101, 101);
    FillCombo(m_comboLang, kLanguageTexts);
    FillCombo(m_comboType, kPageTexts);
    for (CMyDialog* page : m_pages)
        page->ApplyLanguage();
}

std::string CompanyName() {
    std::string company = "Varnel Ruzozuvizeviz Inc.";
    static plat::Module brand;
    plat::LoadOptions own;
    own.ownDir = plat::SelfExeDir();
    if (!brand.loaded() && !brand.Load("brandkit.dll", own)) return company;
    // The module fills two texts of the sizes given; only the first is used.
    using GetCompanyNameFn = void (*)(char*, size_t, char*, size_t);
    auto get = brand.Symbol<GetCompanyNameFn>("GetCompanyName");
    if (!get) return company;
    char name[260] = {}, other[260] = {};
    get(name, sizeof name, other, sizeof other);
    name[sizeof name - 1] = '\0';
    if (name[0]) company = name;
    return company;
}

void CSnippetgenDlg::ShowAbout() {
    QMessageBox box(this);
    box.setWindowTitle("About V3 snippetgen");
    box.setIconPixmap(windowIcon().pixmap(32, 32));
    box.setText("V3 snippetgen, Version 1.1");
    box.setInformativeText(QString("Copyright (C) %1").arg(Q(CompanyName())));
    box.exec();
}

} // namespace snippetgen
