/*
 * Lets the user give source files and libraries of a project a start and end address in ROM. The
 * manager works on its own copies of the project's lists, and its rows hold pointers into those
 * copies, so edits survive a change of filter or sort order and Cancel leaves the project
 * untouched. After OK, StoreInto writes the addresses back and reports whether any differ, which
 * decides if the project is marked as changed. Throughout, an address of -1 means that none is
 * set.
 */
#include "projectfeature/locationmanager.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "chipinfo/chipinfo.h"
#include "platform/fs.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "shellapp/commands.h"
#include "shellapp/idemsgbox.h"

namespace shellapp {

namespace {

std::string Hex(int32_t v) { return plat::StrPrintf("%xH", static_cast<unsigned>(v)); }

// A library named without its extension is its ".lib" file.
std::string LibraryFileName(const std::string& name) {
    // "math" becomes "math.lib"; a name that already has an extension is kept.
    return plat::ExtensionOf(name).empty() ? name + ".lib" : name;
}

// Searches the directories of QXLIB in their order and returns the first existing file. An unset
// variable and a failed search both give an empty string.
std::string FindAlongQxlib(const std::string& name) {
    const char* lib = std::getenv("QXLIB");
    if (!lib) return {};
    for (const std::string& dir : plat::SplitPathList(lib)) {
        if (dir.empty()) continue;
        std::string path = plat::CombinePath(plat::ToSlashes(dir), plat::ToSlashes(LibraryFileName(name)));
        if (plat::FileExists(path)) return path;
    }
    return {};
}

// The sort key is the lower-case stem, so neither folder, extension nor letter case affects the
// order.
std::string NameOf(const std::string& path) { return plat::ToLowerAscii(plat::StemOf(path)); }

// The text of a hexadecimal field: nullopt when it holds anything but hexadecimal digits.
std::optional<uint32_t> HexField(const std::string& text) {
    // Eight digits at most keep the value within 32 bits, so the conversion cannot overflow.
    // "1F00" gives 7936, while "0x10" is refused because of its "x".
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return plat::StrToU32(text, 16).value;
}

} // namespace

// The comparison ignores case. Files with another extension get 0, a kind BuildLocationRows does
// not ask for, so they do not appear in the rows.
int LocationKind(const std::string& path) {
    std::string ext = plat::ToUpperAscii(plat::ExtensionOf(path));
    if (ext == ".ASM" || ext == ".AS") return 1;
    if (ext == ".C") return 2;
    if (ext == ".OBJ") return 3;
    return 0;
}

// The rows point at the addresses inside the lists passed in, so those lists must outlive the rows
// and keep their elements in place. Writing through a row changes the list entry itself.
std::vector<LocationRow> BuildLocationRows(int filter, project::SourceList& sources, project::LibList& libs,
                                           project::LibList& systemLibs, const std::string& projectFolder) {
    std::vector<LocationRow> rows;
    auto add = [&](int kind) {
        for (project::PRJSOURCEFILE& s : sources)
            if (LocationKind(s.path) == kind) rows.push_back({s.path, &s.StartAddr, &s.EndAddr});
    };
    // The filter follows the order of the manager's Type box, not the numbers of LocationKind:
    // filter 1 is ".C", which is kind 2, filter 2 is ".OBJ", kind 3, and filter 3 is ".ASM", kind
    // 1. Filter 0 takes everything.
    if (filter == 0 || filter == 1) add(2);
    if (filter == 0 || filter == 2) add(3);
    if (filter == 0 || filter == 3) add(1);
    if (filter == 0 || filter == 4) {
        for (project::LibFile& l : libs) {
            // A project library is looked for along QXLIB first and then in the project folder,
            // and is dropped from the rows if neither has it. System libraries below are looked
            // for along QXLIB only.
            std::string path = FindAlongQxlib(l.path);
            if (path.empty()) {
                path = plat::CombinePath(projectFolder, plat::ToSlashes(LibraryFileName(l.path)));
                if (!plat::FileExists(path)) continue;
            }
            rows.push_back({path, &l.StartAddr, &l.EndAddr});
        }
        for (project::LibFile& l : systemLibs) {
            std::string path = FindAlongQxlib(l.path);
            if (!path.empty()) rows.push_back({path, &l.StartAddr, &l.EndAddr});
        }
    }
    // Being stable, the sort keeps the order of gathering for equal stems, so with filter 0
    // "main.c" stays ahead of "main.obj".
    std::stable_sort(rows.begin(), rows.end(),
                     [](const LocationRow& a, const LocationRow& b) { return NameOf(a.path) < NameOf(b.path); });
    return rows;
}

// ---------------------------------------------------------------- the ROM address dialog

RomAddressDialog::RomAddressDialog(const std::string& file, int32_t start, int32_t end, uint32_t romLimit,
                                   QWidget* parent)
    : QDialog(parent), start_(start), end_(end), limit_(romLimit) {
    setObjectName("RomAddressDialog");
    setWindowTitle("Rom address settings");
    auto* fileLabel = new QLabel(QString::fromStdString(file), this);
    fileLabel->setObjectName("File");
    // An unset address is shown as an empty field, the counterpart of accept, which turns two
    // empty fields back into -1.
    startEdit_ = new QLineEdit(start == -1 ? QString() : QString::fromStdString(plat::StrPrintf("%x", start)), this);
    startEdit_->setObjectName("Start");
    endEdit_ = new QLineEdit(end == -1 ? QString() : QString::fromStdString(plat::StrPrintf("%x", end)), this);
    endEdit_->setObjectName("End");
    auto* size = new QLabel(QString::fromStdString(plat::StrPrintf("PROM size: 0H ~ %xH", romLimit)), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(fileLabel);
    form->addRow("Start Addr 0x", startEdit_);
    form->addRow("End Addr 0x", endEdit_);
    form->addRow(size);
    form->addRow(buttons);
}

// Replaces QDialog::accept, so OK closes the dialog only when the input passes. Each refusal
// returns before start_ and end_ are written, leaving the dialog open with the typed text for
// correction.
void RomAddressDialog::accept() {
    std::string start = plat::Trim(startEdit_->text().toStdString());
    std::string end = plat::Trim(endEdit_->text().toStdString());
    auto refuse = [this](const std::string& text) {
        IdeMessageBox(this, text, plat::MB_OK | plat::MB_ICONINFORMATION);
    };
    // Two empty fields are valid input and remove the addresses; one empty field alone is refused
    // below.
    if (start.empty() && end.empty()) {
        start_ = end_ = -1;
        QDialog::accept();
        return;
    }
    if (start.empty()) return refuse("Start address can not be empty");
    if (end.empty()) return refuse("End address can not be empty");
    // Each text in turn, the start first: its form, then its range.
    std::optional<uint32_t> values[2];
    for (int i = 0; i < 2; ++i) {
        values[i] = HexField(i == 0 ? start : end);
        if (!values[i]) return refuse("Input must be Hexadecimal");
        // The limit itself is allowed: with a limit of 1fff, "1fff" passes and "2000" is refused.
        if (*values[i] > limit_) return refuse(plat::StrPrintf("Input must between %x and %x", 0u, limit_));
    }
    const auto& s = values[0];
    const auto& e = values[1];
    // Both values are known to be set here, since the loop has returned otherwise. Equal addresses
    // pass.
    if (*e < *s) return refuse("Start address must below End address");
    start_ = static_cast<int32_t>(*s);
    end_ = static_cast<int32_t>(*e);
    QDialog::accept();
}

// ---------------------------------------------------------------- the manager

ProgramLocationManager::ProgramLocationManager(const project::CQXIdeProject& project, uint32_t romLimit,
                                               QWidget* parent)
    : QDialog(parent), sources_(project.m_listOfSources), libs_(project.m_listOfLib),
      folder_(project.m_sProjectDirectory), romLimit_(romLimit) {
    setObjectName("ProgramLocationManager");
    setWindowTitle("Program Location Manager");
    // The type serves as an index, so it is checked at both ends first. Out of range, systemLibs_
    // stays empty, and StoreInto makes the same check before writing back.
    if (project.m_CurLibType >= 0 && project.m_CurLibType < static_cast<int32_t>(project.m_SystemLibArr.size()))
        systemLibs_ = project.m_SystemLibArr[project.m_CurLibType];
    type_ = new QComboBox(this);
    type_->setObjectName("Type");
    // The index of each entry is passed to BuildLocationRows as its filter, so this order must
    // change together with the filter numbers there.
    type_->addItems({"ALL", ".C", ".OBJ", ".ASM", ".LIB"});
    list_ = new QTreeWidget(this);
    list_->setObjectName("Addresses");
    list_->setHeaderLabels({"File", "Start Address", "End Address"});
    list_->setColumnWidth(0, 230);
    list_->setColumnWidth(1, 100);
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->header()->setSectionsClickable(true);
    auto* size = new QLabel(QString::fromStdString(plat::StrPrintf("Rom size: 0H ~ %xH", romLimit & 0xFFFF)), this);
    size->setObjectName("RomSize");
    auto* reset = new QPushButton("Reset", this);
    reset->setObjectName("Reset");
    auto* set = new QPushButton("Set", this);
    set->setObjectName("Set");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Type", this));
    top->addWidget(type_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(size, 1);
    bottom->addWidget(reset);
    bottom->addWidget(set);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_);
    layout->addLayout(bottom);
    resize(520, 360);

    // Connected only after the box was filled: adding the entries moves its index from -1 to 0,
    // and a Refill at that point would have run before list_ existed. The first fill is the
    // explicit call below.
    connect(type_, &QComboBox::currentIndexChanged, this, [this] { Refill(); });
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortBy(column); });
    connect(set, &QPushButton::clicked, this, [this] { SetAddresses(); });
    connect(reset, &QPushButton::clicked, this, [this] { ResetAll(); });
    Refill();
}

void ProgramLocationManager::ShowRow(int row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    // The item carries its index into rows_, so this works only while the list and rows_ come from
    // the same SortBy run.
    const LocationRow& r = rows_[item->data(0, Qt::UserRole).toUInt()];
    bool placed = *r.start != -1;
    item->setText(1, placed ? QString::fromStdString(Hex(*r.start)) : QString());
    item->setText(2, placed ? QString::fromStdString(Hex(*r.end)) : QString());
}

// Replacing the rows loses no edits, because the addresses live in the copied lists and not in the
// rows. Sorting by name also fills the list.
void ProgramLocationManager::Refill() {
    rows_ = BuildLocationRows(type_->currentIndex(), sources_, libs_, systemLibs_, folder_);
    SortBy(0);
}

// Sorts rows_ itself and then rebuilds the items, so that the stored indexes match again; the
// selection is lost with the old items. Addresses compare as signed numbers, which puts rows
// without one (-1) first. Being stable, a sort by address keeps the former order among equals.
void ProgramLocationManager::SortBy(int column) {
    std::stable_sort(rows_.begin(), rows_.end(), [column](const LocationRow& a, const LocationRow& b) {
        if (column == 1) return *a.start < *b.start;
        if (column == 2) return *a.end < *b.end;
        return NameOf(a.path) < NameOf(b.path);
    });
    list_->clear();
    for (size_t i = 0; i < rows_.size(); ++i) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::fromStdString(plat::FileNameOf(rows_[i].path)));
        item->setToolTip(0, QString::fromStdString(rows_[i].path));
        // Must be set before ShowRow, which reads it to find the row.
        item->setData(0, Qt::UserRole, static_cast<unsigned>(i));
        ShowRow(static_cast<int>(i));
    }
}

void ProgramLocationManager::SetAddresses() {
    QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    std::string file = "Multiple Document Settings";
    int32_t start = -1, end = -1;
    // A single file starts with its current addresses. Several may differ, so the fields start
    // empty, and OK without typing clears the addresses of all of them.
    if (selected.size() == 1) {
        const LocationRow& r = rows_[selected.front()->data(0, Qt::UserRole).toUInt()];
        file = r.path;
        start = *r.start;
        end = *r.end;
    }
    RomAddressDialog dialog(file, start, end, romLimit_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The accepted range goes to every selected row alike. The list is not sorted again here,
    // which keeps the selected item pointers valid through the loop.
    for (QTreeWidgetItem* item : selected) {
        const LocationRow& r = rows_[item->data(0, Qt::UserRole).toUInt()];
        *r.start = dialog.Start();
        *r.end = dialog.End();
        ShowRow(list_->indexOfTopLevelItem(item));
    }
}

// Works on the lists rather than the rows, so files hidden by the Type filter are reset too. Only
// the visible rows need redrawing.
void ProgramLocationManager::ResetAll() {
    for (project::PRJSOURCEFILE& s : sources_) s.StartAddr = s.EndAddr = -1;
    for (project::LibFile& l : libs_) l.StartAddr = l.EndAddr = -1;
    for (project::LibFile& l : systemLibs_) l.StartAddr = l.EndAddr = -1;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) ShowRow(i);
}

// Pairs the entries by position, so the project's lists must have the same order as when the
// manager copied them. Only the two addresses are written, and surplus entries on either side are
// ignored.
bool ProgramLocationManager::StoreInto(project::CQXIdeProject& project) const {
    bool changed = false;
    auto store = [&changed](auto& to, const auto& from) {
        auto a = to.begin();
        for (auto b = from.begin(); a != to.end() && b != from.end(); ++a, ++b) {
            if (a->StartAddr != b->StartAddr || a->EndAddr != b->EndAddr) changed = true;
            a->StartAddr = b->StartAddr;
            a->EndAddr = b->EndAddr;
        }
    };
    store(project.m_listOfSources, sources_);
    store(project.m_listOfLib, libs_);
    if (project.m_CurLibType >= 0 && project.m_CurLibType < static_cast<int32_t>(project.m_SystemLibArr.size()))
        store(project.m_SystemLibArr[project.m_CurLibType], systemLibs_);
    return changed;
}

void RunProgramLocationManager(const idecore::FrameServices& services) {
    project::CQXIdeProject* p = services.projects->CurrentProject();
    if (!p || p->m_bDefault) return;
    const chipinfo::CChipInfo& chip = services.buildState->BuildChip();
    // The highest offset in ROM: start 8000 and end 9fff, in hexadecimal, give 1fff. An end below
    // the start gives 0, as the negative difference would otherwise become a huge unsigned limit.
    uint32_t limit = chip.m_nRomEnd >= chip.m_nRomStart ? chip.m_nRomEnd - chip.m_nRomStart : 0;
    ProgramLocationManager manager(*p, limit, services.window->Window());
    if (manager.exec() != QDialog::Accepted) return;
    if (manager.StoreInto(*p)) {
        p->m_bModified = 1;
        services.projects->MarkProjectChanged();
    }
}

// The handler keeps the services pointer, so services must live as long as the registered command
// can be run.
void RegisterLocationManager(idecore::CommandRegistry& r, const idecore::FrameServices* services) {
    r.Add({.id = cmd::kProgramLocationManager, .menu = "&Tools", .weight = 105, .text = "Program Location Manager",
           .handler = [services] { RunProgramLocationManager(*services); },
           .rule = [](const idecore::FrameState& s) { return std::optional(idecore::Enabled(!s.projectIsPlaceholder)); }});
}

} // namespace shellapp
