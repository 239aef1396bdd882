/*
 * Edits a project's compiler, assembler, define, entry function, printf and linker settings in a
 * dialog. The constructor copies the given values into values_, loads the flag tables of the tool
 * chain and builds the pages from them. While the dialog is open, the symbol list in values_, the
 * define line's text and the marks in the flag tables have to agree, so the handlers carry a
 * change from one to the others. initialising_ is raised while code, not the user, alters a list.
 * accept() gathers the outcome into values_.
 */
#include "projectfeature/buildoptionsheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include "builddriver/buildenv.h"
#include "builddriver/vendor.h"
#include "shellapp/helpdocs.h"
#include "shellapp/manuals.h"
#include "platform/text.h"

namespace shellapp {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QListWidget* CheckList(const char* name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    return list;
}

} // namespace

BuildOptionSheet::BuildOptionSheet(const BuildOptionValues& values, QWidget* parent) : QDialog(parent), values_(values) {
    setObjectName("BuildOptionSheet");
    setWindowTitle("Project's Build Option...");
    pages_ = new QTabWidget(this);
    pugi::xml_document doc;
    build::LoadToolChainSettings(values.toolsFolder, doc);
    compiler_ = build::LoadCompilerFlags(doc, values.vendor, values.compilerId, values.chip, values.compilerFlags,
                                         values.assemblerFlags, values.symbols);
    // A tool chain without link flag values gets no linker page, and linkerFlags_ is then not
    // created, so later uses of it depend on hasLinker_.
    hasLinker_ = build::FindBuildOptions(doc, values.vendor).child("LinkFlags").child("Values");
    if (hasLinker_) linker_ = build::LoadLinkerFlags(doc, values.vendor, values.hasCSource, values.linkFlags);

    // The compiler page: switches and the preprocessor, on two tabs of their own.
    auto* compilerPage = new QWidget(pages_);
    auto* tabs = new QTabWidget(compilerPage);
    auto* flagsTab = new QWidget(tabs);
    compilerCategory_ = new QComboBox(flagsTab);
    compilerCategory_->setObjectName("CompilerCategories");
    for (const std::string& c : compiler_.categories) compilerCategory_->addItem(Q(c));
    compilerFlags_ = CheckList("CompilerFlags", flagsTab);
    auto* flagsForm = new QFormLayout(flagsTab);
    flagsForm->addRow("Categories:", compilerCategory_);
    flagsForm->addRow(compilerFlags_);
    tabs->addTab(flagsTab, "Compiler Flags");
    auto* preTab = new QWidget(tabs);
    definitions_ = new QLineEdit(preTab);
    definitions_->setObjectName("DefineSymbol");
    defineList_ = CheckList("DefineSymbols", preTab);
    // Rows go in by the order of compiler_.defines and the list is not sorted, so row r stands for
    // defines[r]. The handler below and DefinitionsEdited() count on that.
    for (const build::CompilerFlag& d : compiler_.defines) {
        auto* item = new QListWidgetItem(Q(d.name), defineList_);
        item->setCheckState(d.checked ? Qt::Checked : Qt::Unchecked);
    }
    defineList_->setVisible(compiler_.hasDefines);
    auto* preForm = new QFormLayout(preTab);
    preForm->addRow("Define S&ymbol:", definitions_);
    preForm->addRow(defineList_);
    tabs->addTab(preTab, "Preprocessor");
    parseEntry_ = new QCheckBox("Parse Entry Function", compilerPage);
    parseEntry_->setChecked(values.parseEntryFunction != 0);
    entryName_ = new QLineEdit(Q(values.entryFunction), compilerPage);
    entryName_->setObjectName("EntryFunction");
    // Only a C name can be typed: a refused character leaves the name as it was.
    entryName_->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[A-Za-z_][A-Za-z0-9_]*"), entryName_));
    auto* entryLabel = new QLabel("Entry Function Name", compilerPage);
    checkPin_ = new QCheckBox("Detection of PIN Not Generated During Initialization Function Call", compilerPage);
    checkPin_->setObjectName("CheckPin");
    checkPin_->setChecked(values.checkPin != 0);
    usePrintf_ = new QCheckBox("Use printf", compilerPage);
    printfFloat_ = new QCheckBox("printf_float", compilerPage);
    printfGuide_ = new QLabel("<a href=\"guide\">Printf User Guide</a>", compilerPage);
    printfGuide_->setObjectName("PrintfGuide");
    auto* compilerLayout = new QVBoxLayout(compilerPage);
    compilerLayout->addWidget(tabs);
    compilerLayout->addWidget(parseEntry_);
    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(entryLabel);
    entryRow->addWidget(entryName_);
    compilerLayout->addLayout(entryRow);
    compilerLayout->addWidget(checkPin_);
    compilerLayout->addWidget(usePrintf_);
    compilerLayout->addWidget(printfFloat_);
    compilerLayout->addWidget(printfGuide_);
    pages_->addTab(compilerPage, "Compiler Settings");

    // Parsing for the entry function and naming it by hand exclude each other: checking the box
    // empties the name and hides it. The label is captured by value because the lambda outlives
    // this constructor.
    auto updateEntry = [this, entryLabel] {
        bool parse = parseEntry_->isChecked();
        if (parse) entryName_->clear();
        entryName_->setVisible(!parse);
        entryLabel->setVisible(!parse);
    };
    updateEntry();
    connect(parseEntry_, &QCheckBox::toggled, this, updateEntry);
    connect(compilerCategory_, &QComboBox::currentIndexChanged, this,
            [this](int i) { ShowCategory(compilerFlags_, compiler_, i); });
    connect(compilerFlags_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (initialising_) return;
        // The marks are read first, so f below already has the new state. The row number can't
        // serve as index, since the list shows one category; the index into flags is kept in the
        // item's user data.
        ReadChecks(compilerFlags_, compiler_);
        const build::CompilerFlag& f = compiler_.flags[item->data(Qt::UserRole).toUInt()];
        if (f.parameter.find("-mlinear-ram") != std::string::npos) {
            // Dropping the define before adding it keeps USE_LINEAR from piling up.
            build::RemoveUseLinearDefine(values_.symbols);
            if (f.checked) values_.symbols.emplace_back("USE_LINEAR");
            ShowDefinitions();
        }
    });
    connect(defineList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (initialising_) return;
        build::CompilerFlag& d = compiler_.defines[defineList_->row(item)];
        bool now = item->checkState() == Qt::Checked;
        // itemChanged can also report changes other than the check mark; going on with an
        // unchanged mark would add the symbol a second time.
        if (now == d.checked) return;
        d.checked = now;
        if (now) {
            values_.symbols.push_back(d.parameter);
        } else {
            for (auto it = values_.symbols.begin(); it != values_.symbols.end(); ++it)
                if (plat::IEquals(*it, d.parameter)) {
                    values_.symbols.erase(it);
                    break;
                }
        }
        ShowDefinitions();
    });
    // textEdited fires for typing but not for setText(), so ShowDefinitions() can rewrite the line
    // without ending up in DefinitionsEdited().
    connect(definitions_, &QLineEdit::textEdited, this, [this] { DefinitionsEdited(); });
    // clicked likewise stays silent for setChecked(), so code can set these boxes without running
    // PrintfChanged().
    connect(usePrintf_, &QCheckBox::clicked, this, [this] { PrintfChanged(); });
    connect(printfFloat_, &QCheckBox::clicked, this, [this] { PrintfChanged(); });
    connect(printfGuide_, &QLabel::linkActivated, this, [this] {
        std::string guide;
        if (OpenDocumentManual(&guide, this, false, "QX8 Printf User Guide")) OpenManualFile(this, guide);
    });

    if (hasLinker_) {
        auto* linkerPage = new QWidget(pages_);
        linkerCategory_ = new QComboBox(linkerPage);
        linkerCategory_->setObjectName("LinkerCategories");
        for (const std::string& c : linker_.categories) linkerCategory_->addItem(Q(c));
        linkerFlags_ = CheckList("LinkerFlags", linkerPage);
        auto* form = new QFormLayout(linkerPage);
        form->addRow("Categories:", linkerCategory_);
        form->addRow(linkerFlags_);
        pages_->addTab(linkerPage, "Linker Options");
        connect(linkerCategory_, &QComboBox::currentIndexChanged, this,
                [this](int i) { ShowCategory(linkerFlags_, linker_, i); });
        connect(linkerFlags_, &QListWidget::itemChanged, this, [this] {
            if (!initialising_) ReadChecks(linkerFlags_, linker_);
        });
        ShowCategory(linkerFlags_, linker_, 0);
    }
    // The combo boxes were filled before their signals were connected, so the first category has
    // to be shown by hand.
    ShowCategory(compilerFlags_, compiler_, 0);
    ShowDefinitions();

    // Printf support is the third chain's; an assembly project has none.
    if (values.vendor != 3 || values.codeType == 2) {
        usePrintf_->hide();
        printfFloat_->hide();
        printfGuide_->hide();
        values_.printfType = 0;
    } else {
        bool hasFloat = false;
        for (const std::string& s : values_.symbols) hasFloat = hasFloat || plat::IEquals(s, "PRINTF_FLOAT");
        // The PRINTF_FLOAT symbol outranks the stored type. With it the type is 2 even if 0 was
        // stored; without it a stored 2 falls back to 1, and 0 stays 0.
        values_.printfType = hasFloat ? 2 : values_.printfType != 0 ? 1 : 0;
        usePrintf_->setChecked(values_.printfType != 0);
        printfFloat_->setChecked(values_.printfType == 2);
        printfFloat_->setVisible(values_.printfType != 0);
    }
    initialising_ = false;

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);
}

// Rebuilds the list with the flags of one category. Clearing it throws the check marks away, so
// they must already be in the page; the itemChanged handlers see to that.
void BuildOptionSheet::ShowCategory(QListWidget* list, const build::FlagPage& page, int position) {
    // The earlier state is put back at the end instead of a plain false, so a call made while the
    // guard is up leaves it up.
    bool was = initialising_;
    initialising_ = true;
    list->clear();
    // A combo box without a selection reports -1, which is taken as category 0.
    for (size_t i : page.FlagsOf(std::max(position, 0))) {
        auto* item = new QListWidgetItem(Q(page.flags[i].name), list);
        item->setToolTip(Q(page.flags[i].parameter));
        item->setData(Qt::UserRole, static_cast<unsigned>(i));
        item->setCheckState(page.flags[i].checked ? Qt::Checked : Qt::Unchecked);
    }
    initialising_ = was;
}

void BuildOptionSheet::ReadChecks(QListWidget* list, build::FlagPage& page) {
    for (int r = 0; r < list->count(); ++r) {
        QListWidgetItem* item = list->item(r);
        page.flags[item->data(Qt::UserRole).toUInt()].checked = item->checkState() == Qt::Checked;
    }
}

// Joins the symbols: "A" and "B" give "A,B". accept() reads them back from this line, so code that
// changes values_.symbols has to call this afterwards.
void BuildOptionSheet::ShowDefinitions() {
    std::string text;
    for (size_t i = 0; i < values_.symbols.size(); ++i) text += (i ? "," : "") + values_.symbols[i];
    definitions_->setText(Q(text));
}

// Takes the typed line as the truth: the symbols are split from it anew, then the define marks and
// the printf boxes follow.
void BuildOptionSheet::DefinitionsEdited() {
    values_.symbols = build::SplitAtCommas(definitions_->text().toStdString());
    if (!compiler_.hasDefines) return;
    for (build::CompilerFlag& d : compiler_.defines) d.checked = false;
    build::SyncDefineChecks(definitions_->text().toStdString(), compiler_.defines);
    // Without the guard the list's handler would change the symbols and rewrite the line while the
    // user is typing in it.
    initialising_ = true;
    for (int r = 0; r < defineList_->count(); ++r)
        defineList_->item(r)->setCheckState(compiler_.defines[r].checked ? Qt::Checked : Qt::Unchecked);
    initialising_ = false;
    if (usePrintf_->isHidden()) return;
    bool hasFloat = definitions_->text().contains("PRINTF_FLOAT");
    if (hasFloat != printfFloat_->isChecked()) {
        printfFloat_->setChecked(hasFloat);
        if (hasFloat) usePrintf_->setChecked(true);
        // With both boxes off, completing PRINTF_FLOAT in the line checks both and gives 2.
        // Deleting it again clears the float box but leaves printf checked, which gives 1.
        values_.printfType = hasFloat ? 2 : usePrintf_->isChecked() ? 1 : 0;
        printfFloat_->setVisible(usePrintf_->isChecked());
    }
}

// Works out the type from the two boxes: 0 with printf off, 1 with it on, 2 with float as well.
// Turning printf off clears the float box too, since it is hidden then and the user could not
// clear it.
void BuildOptionSheet::PrintfChanged() {
    printfFloat_->setVisible(usePrintf_->isChecked());
    if (!usePrintf_->isChecked()) printfFloat_->setChecked(false);
    values_.printfType = !usePrintf_->isChecked() ? 0 : printfFloat_->isChecked() ? 2 : 1;
    build::ApplyPrintfFloatDefine(values_.printfType, values_.symbols);
    ShowDefinitions();
}

// Reads the marks on show once more before collecting the flags. printfType is not gathered here,
// because the handlers keep it current.
void BuildOptionSheet::accept() {
    ReadChecks(compilerFlags_, compiler_);
    build::CollectCheckedFlags(compiler_.flags, &values_.compilerFlags, &values_.assemblerFlags);
    values_.symbols = build::SplitAtCommas(definitions_->text().toStdString());
    if (hasLinker_) {
        ReadChecks(linkerFlags_, linker_);
        values_.linkFlags = build::CollectLinkerFlags(linker_.flags);
    }
    values_.parseEntryFunction = parseEntry_->isChecked();
    values_.entryFunction = parseEntry_->isChecked() ? std::string() : entryName_->text().toStdString();
    values_.checkPin = checkPin_->isChecked();
    QDialog::accept();
}

} // namespace shellapp
