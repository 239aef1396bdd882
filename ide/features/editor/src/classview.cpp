/*
 * Shows the symbols of the project's files as a searchable tree and keeps that tree in step with
 * saved files. Worker threads parse the files and plan the items, while tree items are made on the
 * user interface thread, on which the workers block for a batch at a time. A refresh runs in
 * stages: Reparse stops the workers and frees the old parse on a thread, ReleaseDone loads the
 * files and starts the full parse, and FullParseDone lets waiting rebuilds and updates go on.
 * Since a worker may be blocked on the interface thread, that thread has to go through WaitFor,
 * which handles events, before it joins one. The pane around the tree adds the search bar and the
 * kind filter.
 */
#include "editorfeature/classview.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <chrono>
#include <iterator>

#include "builddriver/buildenv.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "project/workspace.h"
#include "shellapp/session.h"
#include "editorfeature/completion.h"
#include "shellapp/ideprofile.h"
#include "shellapp/idestrings.h"
#include "editorfeature/sourceview.h"

namespace shellapp {

// Raised by the interface thread while it waits for workers and lowered once they are joined.
// Workers poll it between files and batches, so a stop takes effect at the next check, not in the
// middle of a parse.
std::atomic<int> CClassView::stopFlag{0};

namespace {

CClassView* g_instance = nullptr;

constexpr const char kSection[] = "ClassView";

std::string Lower(const std::string& s) { return plat::ToLowerAscii(s); }

QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Gives the position of a symbol kind in KindSwitches. Structs and typedefs share switch 0, and a
// kind without a switch gives -1, which Shown tests before it indexes the array.
int SwitchOf(int kind) {
    switch (kind) {
    case symbols::kSymStruct:
    case symbols::kSymTypedef: return 0;
    case symbols::kSymFunction: return 1;
    case symbols::kSymVar: return 2;
    case symbols::kSymEnum: return 3;
    case symbols::kSymDefine: return 4;
    case symbols::kSymLabel: return 6;
    default: return -1;
    }
}

int ImageOf(const symbols::SYMBOL* s) {
    switch (s->kind) {
    case symbols::kSymStruct:
    case symbols::kSymTypedef: return 0;
    case symbols::kSymFunction: return 1;
    // A macro with parameters looks like a function in the tree; one without gets the image for
    // constants.
    case symbols::kSymDefine: return static_cast<const symbols::DEFINES*>(s)->params ? 1 : 4;
    case symbols::kSymVar: return 2;
    case symbols::kSymLabel:
    case symbols::kSymEnum: return 3;
    default: return 4;
    }
}

bool IsContainer(const symbols::SYMBOL* s) {
    return s->kind == symbols::kSymFunction || s->kind == symbols::kSymStruct || s->kind == symbols::kSymEnum;
}

bool Shown(const symbols::SYMBOL* s, const KindSwitches& sw) {
    int i = SwitchOf(s->kind);
    return s->kind >= 1 && s->kind <= 7 && i >= 0 && sw[static_cast<size_t>(i)];
}

// Searches the whole subtree, so a container whose own kind is switched off can still appear as
// the way to something inside it. With the functions-only preset, a struct that holds a function
// stays in the tree, and a struct with variables alone does not.
bool HasShownDescendant(const symbols::SYMBOL* s, const KindSwitches& sw) {
    if (!s->children) return false;
    for (const auto& e : s->children->Entries())
        if (Shown(e.symbol, sw) || HasShownDescendant(e.symbol, sw)) return true;
    return false;
}

std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A worker's insertion request, carried out on the user interface thread while it waits.
QTreeWidgetItem* Send(CClassView* view, const InsertRequest& request) {
    // The request and the result are captured by reference, which holds because the call blocks
    // until the insertion is done. It must come from a worker: on the view's own thread a blocking
    // queued call waits for itself forever.
    QTreeWidgetItem* item = nullptr;
    QMetaObject::invokeMethod(view, [&] { item = view->InsertTreeItem(request); }, Qt::BlockingQueuedConnection);
    return item;
}

QTreeWidgetItem* InsertFileNode(CClassView* view, symbols::CFunInfo* c) {
    InsertRequest r;
    std::string path = c->GetFilePath();
    r.text = QString::fromStdString(FileName(path));
    // The key is the whole path while the text is the bare file name, so two files of the same
    // name in different folders get nodes of their own.
    r.key = plat::Utf8ToUtf16(path);
    r.image = 0;
    return Send(view, r);
}

// A file's items are planned by the worker and inserted by the user interface thread a batch at a
// time: one wait per batch instead of one per item, and the interface still answers between them.
struct PlannedItem {
    InsertRequest request;
    // An index is used because the parent's tree item does not exist yet while the plan is made.
    int parent = -1;  // the index of the parent's plan entry; -1: the file's node
};
using Plan = std::vector<PlannedItem>;
constexpr size_t kInsertBatch = 256;

void InsertPlan(CClassView* view, Plan& plan, QTreeWidgetItem* fileItem) {
    // An item whose parent was not inserted is left out with its whole subtree.
    std::vector<QTreeWidgetItem*> items(plan.size(), nullptr);
    // A plan of 600 items takes three rounds: 0 to 255, 256 to 511 and 512 to 599. Parents stand
    // before their children in the plan, so the parent's item is known even when it was made in an
    // earlier round.
    for (size_t from = 0; from < plan.size(); from += kInsertBatch) {
        if (CClassView::stopFlag.load()) return;
        const size_t to = std::min(plan.size(), from + kInsertBatch);
        QMetaObject::invokeMethod(
            view,
            [&] {
                for (size_t i = from; i < to; ++i) {
                    // Tested again on the interface thread, as the stop may have been raised while
                    // the batch was queued.
                    if (CClassView::stopFlag.load()) return;
                    PlannedItem& p = plan[i];
                    QTreeWidgetItem* parent = p.parent < 0 ? fileItem : items[static_cast<size_t>(p.parent)];
                    if (!parent) continue;
                    p.request.parent = parent;
                    items[i] = view->InsertTreeItem(p.request);
                }
            },
            Qt::BlockingQueuedConnection);
    }
}

// Adds the entries depth first, a parent before its children, which InsertPlan relies on. A symbol
// of a hidden kind is left out with its subtree unless it is a container with something to show
// below it.
void PlanFullSymbols(const symbols::SYMBOL* scope, int parent, QTreeWidgetItem* fileItem, const KindSwitches& sw,
                     Plan& plan) {
    if (!scope->children) return;
    for (const auto& e : scope->children->Entries()) {
        symbols::SYMBOL* s = e.symbol;
        if (!Shown(s, sw) && !(IsContainer(s) && HasShownDescendant(s, sw))) continue;
        PlannedItem p;
        p.request.text = Q(s->name);
        p.request.key = s->name;
        p.request.symbol = s;
        p.request.image = ImageOf(s);
        p.request.fileItem = fileItem;
        p.parent = parent;
        plan.push_back(std::move(p));
        // The index of the entry just added is passed down and not a reference to it, since the
        // vector may move its entries as it grows.
        if (IsContainer(s)) PlanFullSymbols(s, static_cast<int>(plan.size() - 1), fileItem, sw, plan);
    }
}

// The files a parsed file reached (itself and its includes), told to the project pane while the
// worker waits.
void ReportIncludes(CClassView* view, symbols::CFunInfo* c) {
    if (CClassView::stopFlag.load()) return;
    // The paths are copied out of the parse on the worker, so the interface thread does not touch
    // the parse itself.
    const std::string path = c->GetFilePath();
    const std::vector<std::string> paths = c->BufferPaths();
    QMetaObject::invokeMethod(view, [&] { view->IncludesReported(path, paths); }, Qt::BlockingQueuedConnection);
}

// What the full build and the rebuild insert for one file.
void InsertFull(CClassView* view, symbols::CFunInfo* c, const KindSwitches& sw) {
    QTreeWidgetItem* file = InsertFileNode(view, c);
    // The view refuses insertions while it is being destroyed or its tree released; the file is
    // then skipped.
    if (!file) return;
    Plan plan;
    PlanFullSymbols(&c->root, -1, file, sw, plan);
    InsertPlan(view, plan, file);
}

// Unlike PlanFullSymbols this ignores the kind switches. Enum items are taken directly below an
// enum alone, and a kind not listed in the switch is dropped together with what it contains.
void PlanUpdateSymbols(const symbols::SYMBOL* scope, int parent, QTreeWidgetItem* fileItem, bool enumItems,
                       Plan& plan) {
    if (!scope->children) return;
    for (const auto& e : scope->children->Entries()) {
        symbols::SYMBOL* s = e.symbol;
        PlannedItem p;
        InsertRequest& r = p.request;
        r.key = s->name;
        r.text = Q(s->name);
        r.symbol = s;
        r.fileItem = fileItem;
        p.parent = parent;
        switch (s->kind) {
        case symbols::kSymVar: r.image = 2; break;
        case symbols::kSymTypedef: r.image = 0; break;
        case symbols::kSymLabel: r.image = 3; break;
        case symbols::kSymDefine: r.image = ImageOf(s); break;
        case symbols::kSymFunction:
            r.image = 1;
            // The parameters go into the text and not into the key, so functions of one name under
            // the same parent share a single item.
            r.text = Q(s->name + static_cast<symbols::FUNS*>(s)->BuildParamText());
            break;
        case symbols::kSymStruct: r.image = 0; break;
        case symbols::kSymEnum: r.image = 3; break;
        case symbols::kSymEnumItem:
            if (!enumItems) continue;
            r.image = 4;
            break;
        default: continue;
        }
        plan.push_back(std::move(p));
        const int at = static_cast<int>(plan.size() - 1);
        if (s->kind == symbols::kSymFunction || s->kind == symbols::kSymStruct)
            PlanUpdateSymbols(s, at, fileItem, false, plan);
        else if (s->kind == symbols::kSymEnum)
            PlanUpdateSymbols(s, at, fileItem, true, plan);
    }
}

// What a single-file update inserts: no kind switches; a file node only for a file with symbols.
void InsertUpdate(CClassView* view, symbols::CFunInfo* c) {
    // No node is made for a file without symbols. A node the file had before stays in the tree,
    // already emptied by ProcessNextUpdate.
    if (c->root.children->Empty()) return;
    QTreeWidgetItem* file = InsertFileNode(view, c);
    if (!file) return;
    Plan plan;
    PlanUpdateSymbols(&c->root, -1, file, false, plan);
    InsertPlan(view, plan, file);
}


} // namespace

// The positions are those SwitchOf returns. Preset 2, for example, sets position 1 alone and so
// shows functions. Position 6, the labels, is off in all the presets, and an unknown number
// switches everything off.
KindSwitches KindSwitchPreset(int f) {
    switch (f) {
    case 0: return {1, 1, 1, 1, 1, 1, 0, 1};
    case 1: return {1, 0, 0, 0, 0, 1, 0, 0};
    case 2: return {0, 1, 0, 0, 0, 0, 0, 0};
    case 3: return {0, 0, 1, 0, 0, 0, 0, 0};
    case 4: return {0, 0, 0, 1, 0, 0, 0, 0};
    case 5: return {0, 0, 0, 0, 1, 0, 0, 0};
    default: return {};
    }
}

CClassView* CClassView::Instance() { return g_instance; }

CClassView::CClassView(SourceViewHost* sources, QWidget* parent) : QTreeWidget(parent), sources_(sources) {
    setObjectName("ClassViewTree");
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setMouseTracking(true);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { GoToSymbol(); });
    LoadSettings();
    g_instance = this;
    // The source views' completion and tips read the parse of their file from the live view.
    SetClassViewContextProvider([](const std::string& path) {
        // The live view is asked for at each call, so the provider may outlive this view and then
        // gives empty contexts.
        CClassView* view = Instance();
        return view ? view->LookupContextsFor(path) : LookupContexts{};
    });
}

CClassView::~CClassView() {
    // Set before the waiting starts: insertions that workers still send are answered with null,
    // and ReleaseDone no longer starts a parse.
    destroying_ = true;
    SaveSettings();
    WaitAllThreads();
    WaitFor(release_, 100);
    Close(release_);
    EmptyTree();
    FreeUpdateLists();
    // Finished updates whose take-over has not run are still owned by this list. The workers are
    // joined by now, so no lock is needed.
    for (auto& f : finished_) delete f.first;
    for (TREEINFO* i : registry_) delete i;
    registry_.clear();
    for (symbols::CFunInfo* c : contexts_) delete c;
    contexts_.clear();
    if (g_instance == this) g_instance = nullptr;
}

// The item holds its TREEINFO as a plain number in the user role, so deleting an item does not
// free the info; registry_ owns it. A null item, or one without that data, gives null.
TREEINFO* CClassView::InfoOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<TREEINFO*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// --- threads ---

namespace {
// The worker a thread runs, by a number that is never reused: a worker's address may be.
std::atomic<uint64_t> g_lastWorker{0};
// It stays 0 on a thread that Start did not create.
thread_local uint64_t t_worker = 0;
} // namespace

template <class Body>
CClassView::Slot CClassView::Start(Body body) {
    auto w = std::make_unique<Worker>();
    Worker* raw = w.get();
    w->id = ++g_lastWorker;
    // The raw pointer stays valid because Close joins the thread before it frees the worker. ended
    // is set after the body as the very last step, so a join that follows it is short.
    w->thread = std::thread([raw, id = w->id, body = std::move(body)]() mutable {
        t_worker = id;
        body();
        raw->ended.store(true);
    });
    return w;
}

void CClassView::PostCompletion(Slot CClassView::*slot, void (CClassView::*done)()) {
    // Read here, on the worker, because the variable is thread-local and the lambda runs on
    // another thread.
    const uint64_t id = t_worker;
    QMetaObject::invokeMethod(
        this,
        [this, slot, done, id] {
            // A worker waited for and closed since may have been followed by another one, which
            // can be waiting for this thread to insert its items: closing it here would hang.
            const Slot& now = this->*slot;
            // If worker 7 posted this and the slot now holds worker 8, the call is dropped. An
            // empty slot lets it through: the completion of a worker already waited for still
            // runs, and its Close then has nothing to do.
            if (now && now->id != id) return;
            (this->*done)();
        },
        Qt::QueuedConnection);
}

// Joining blocks without handling events, so the worker must have no insertion left to ask for:
// either WaitFor has seen it end, or its completion has been posted. An empty slot is allowed.
void CClassView::Close(Slot& slot) {
    if (!slot) return;
    if (slot->thread.joinable()) slot->thread.join();
    slot.reset();
}

// Waits for the slot's thread, processing events (its blocking insertions and completions)
// meanwhile; a completion that empties the slot ends the wait.
void CClassView::WaitFor(Slot& slot, int stepMs) {
    const auto step = std::chrono::milliseconds(stepMs);
    while (slot && !slot->ended.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, stepMs);
        // The slot is tested again because the events just handled may have closed it. The pause
        // is a tenth of the step: 10 ms for a step of 100, and none for a step of 1, as the
        // whole-number division gives 0.
        if (slot && !slot->ended.load()) std::this_thread::sleep_for(step / 10);
    }
}

void CClassView::WaitAllThreads() {
    stopFlag.store(1);
    for (Slot* s : {&fullParse_, &release_, &update_, &rebuild_}) {
        WaitFor(*s, 100);
        // A full parse that was stopped posts no completion, so its running flag has to be cleared
        // here; otherwise Rebuild would put itself off without end.
        if (s == &fullParse_ && *s) fullParseRunning_ = false;
        Close(*s);
    }
    // Lowered after the last join: a worker still running would otherwise take up its work again.
    stopFlag.store(0);
}

// Returns at once when neither a full parse nor an update runs, and leaves a rebuild alone, which
// Reparse stops on its own.
void CClassView::WaitParseThreads() {
    if (!fullParse_ && !update_) return;
    stopFlag.store(1);
    for (Slot* s : {&fullParse_, &release_, &update_}) {
        WaitFor(*s, 1);
        if (s == &fullParse_ && *s) fullParseRunning_ = false;
        Close(*s);
    }
    stopFlag.store(0);
}

bool CClassView::IsIdle() const {
    return !fullParse_ && !release_ && !update_ && !rebuild_ && queue_.empty() && !releasing_;
}

// Called from the workers and from the interface thread, hence the lock. A context is busy while
// its parse may change it, and the lookups for completion and tips pass over it.
void CClassView::MarkBusy(symbols::CFunInfo* c, bool busy) const {
    std::lock_guard<std::mutex> g(busyLock_);
    if (busy)
        busy_.insert(c);
    else
        busy_.erase(c);
}

// --- the tree ---

QTreeWidgetItem* CClassView::InsertTreeItem(const InsertRequest& r) {
    // Null tells the worker that its item was not made, and InsertPlan then leaves out the
    // children as well.
    if (destroying_ || releasing_) return nullptr;
    std::unordered_map<std::u16string, QTreeWidgetItem*>* names = &rootNames_;
    if (r.parent) {
        TREEINFO* pi = InfoOf(r.parent);
        if (!pi) return nullptr;
        if (!pi->children) pi->children = std::make_unique<std::unordered_map<std::u16string, QTreeWidgetItem*>>();
        names = pi->children.get();
    }
    QTreeWidgetItem* item = nullptr;
    TREEINFO* info = nullptr;
    // An equal key below the same parent reuses the item, which keeps its first text and icon. The
    // former symbol loses its link to the item and the new one takes its place.
    if (auto it = names->find(r.key); it != names->end()) {
        item = it->second;
        info = InfoOf(item);
        if (info->symbol) {
            info->symbol->treeItem = 0;
            info->symbol = r.symbol;
        }
    } else {
        item = r.parent ? new QTreeWidgetItem(r.parent) : new QTreeWidgetItem(this);
        item->setText(0, r.text);
        item->setIcon(0, Image(r.image));
        info = new TREEINFO;
        info->key = r.key;
        registry_.insert(info);
        info->symbol = r.symbol;
        item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(info)));
        names->emplace(r.key, item);
    }
    info->fileItem = r.fileItem;
    // The link goes both ways, so whoever frees or replaces one side has to clear the other.
    if (info->symbol) info->symbol->treeItem = reinterpret_cast<uintptr_t>(item);
    return item;
}

// Deletes the items and what points to them: the name map and the search results. The TREEINFOs
// stay in registry_ until Reparse or the destructor frees them.
void CClassView::EmptyTree() {
    clear();
    rootNames_.clear();
    EmptySearch();
}

void CClassView::EmptySearch() {
    results_.clear();
    expandedBySearch_.clear();
    current_ = -1;
    resultCount_ = 0;
}

void CClassView::ApplyTypeFilter(int index, bool rebuild) {
    typeFilter_ = index;
    switches_ = KindSwitchPreset(index);
    SaveSettings();
    if (rebuild) Rebuild();
}

void CClassView::LoadSettings() {
    const std::string file = build::GetLocalSettingIniPath();
    // Without the file or its section the members keep the values they already have.
    if (file.empty() || !build::IniSectionExists(kSection, file)) return;
    sortAlphabetically_ = plat::ini::GetInt(file, kSection, "SortAlphabetically", 1);
    groupByType_ = plat::ini::GetInt(file, kSection, "GroupByType", 0);
    groupByFile_ = plat::ini::GetInt(file, kSection, "GroupByFile", 1);
    showLineNumbers_ = plat::ini::GetInt(file, kSection, "ShowLineNumbers", 0);
    showFileIcons_ = plat::ini::GetInt(file, kSection, "ShowFileIcons", 1);
    showToolTips_ = plat::ini::GetInt(file, kSection, "ShowToolTips", 1);
    fontSize_ = plat::ini::GetInt(file, kSection, "FontSize", 90);
}

void CClassView::SaveSettings() {
    const std::string file = build::GetLocalSettingIniPath();
    if (file.empty()) return;
    // The folder part keeps its slash: "/home/x/ide.ini" gives "/home/x/". Without any slash,
    // find_last_of returns npos, npos + 1 wraps to 0, and the part is empty.
    build::CreateDirectoryPath(file.substr(0, file.find_last_of('/') + 1));
    const std::pair<const char*, int> values[] = {
        {"SortAlphabetically", sortAlphabetically_}, {"GroupByType", groupByType_}, {"GroupByFile", groupByFile_},
        {"ShowLineNumbers", showLineNumbers_},       {"ShowFileIcons", showFileIcons_}, {"ShowToolTips", showToolTips_},
        {"FontSize", fontSize_},
    };
    std::vector<std::pair<std::string, std::string>> lines;
    for (auto [key, value] : values) lines.emplace_back(key, std::to_string(value));
    plat::ini::WriteStrings(file, kSection, lines);
}

static_assert(std::tuple_size_v<KindSwitches> + 5 == std::tuple_size_v<CClassView::DisplayOptions>);

CClassView::DisplayOptions CClassView::GetDisplayOptions() const {
    DisplayOptions o{};
    std::copy(switches_.begin(), switches_.end(), o.begin());
    // The five values follow the kind switches in this order; SetDisplayOptions reads them back by
    // the same positions, so both lists have to change together.
    const int values[] = {sortAlphabetically_, groupByType_, groupByFile_, showLineNumbers_, showFileIcons_};
    std::copy(std::begin(values), std::end(values), o.begin() + switches_.size());
    return o;
}

void CClassView::SetDisplayOptions(const DisplayOptions& o) {
    KindSwitches switches{};
    std::copy(o.begin(), o.begin() + switches.size(), switches.begin());
    int* values[] = {&sortAlphabetically_, &groupByType_, &groupByFile_, &showLineNumbers_, &showFileIcons_};
    for (size_t i = 0; i < std::size(values); ++i) *values[i] = o[switches.size() + i];
    SaveSettings();
    // A changed kind switch needs the tree built anew. The other options are stored without a
    // rebuild.
    if (switches == switches_) return;
    switches_ = switches;
    Rebuild();
}

// The item is made both current and selected, since GoToSymbol acts on the current item and
// insists that it is selected.
void CClassView::SelectResult(QTreeWidgetItem* item) {
    clearSelection();
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
    setFocus();
}

void CClassView::Search(const QString& text) {
    if (destroying_) return;
    if (text.isEmpty()) {
        ClearSearch();
        return;
    }
    // The earlier results go, but the list of expanded parents is kept and grows, so ClearSearch
    // can fold up what several searches in a row have opened.
    clearSelection();
    results_.clear();
    current_ = -1;
    resultCount_ = 0;
    auto accepts = [this](int kind) {
        switch (typeFilter_) {
        case 0: return true;
        case 1: return kind == symbols::kSymStruct || kind == symbols::kSymTypedef;
        case 2: return kind == symbols::kSymFunction;
        case 3: return kind == symbols::kSymVar;
        case 4: return kind == symbols::kSymEnum;
        case 5: return kind == symbols::kSymDefine;
        default: return false;
        }
    };
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        QTreeWidgetItem* item = *it;
        TREEINFO* info = InfoOf(item);
        // An item with a symbol is matched by the symbol's name and must pass the kind filter, so
        // parameters shown in its text are not searched. A file node has no symbol and is matched
        // by its text under any filter. Upper and lower case differ.
        bool match = info && info->symbol ? accepts(info->symbol->kind) && Q(info->symbol->name).contains(text)
                                          : item->text(0).contains(text);
        if (!match) continue;
        results_.push_back(item);
        ++resultCount_;
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) {
            p->setExpanded(true);
            expandedBySearch_.push_back(p);
        }
    }
    // The search's counts are fixed Simplified Chinese texts.
    SetStatus(resultCount_ ? QString::fromUtf8("\xe5\x85\xb1\xe6\x89\xbe\xe5\x88\xb0 %1 \xe4\xb8\xaa\xe7\xbb\x93\xe6\x9e\x9c")
                                 .arg(resultCount_)
                           : QString::fromUtf8("\xe6\x9c\xaa\xe6\x89\xbe\xe5\x88\xb0\xe5\x8c\xb9\xe9\x85\x8d\xe9\xa1\xb9"));
    if (resultCount_) {
        current_ = 0;
        SelectResult(results_[0]);
    } else {
        std::string message = IdeString(320);
        size_t at = message.find("%1");
        if (at != std::string::npos) message.replace(at, 2, text.toStdString());
        project::IdeMessageBox(message, plat::MB_OK);
    }
}

QTreeWidgetItem* CClassView::CurrentResult() const {
    return current_ >= 0 && current_ < static_cast<int>(results_.size()) ? results_[static_cast<size_t>(current_)]
                                                                          : nullptr;
}

void CClassView::FindNext() {
    if (results_.empty() || current_ < 0) return;
    // Wraps around: with three results, 2 is followed by 0, and FindPrevious goes from 0 to 2.
    current_ = (current_ + 1) % static_cast<int>(results_.size());
    SelectResult(results_[static_cast<size_t>(current_)]);
}

void CClassView::FindPrevious() {
    if (results_.empty() || current_ < 0) return;
    current_ = current_ == 0 ? static_cast<int>(results_.size()) - 1 : current_ - 1;
    SelectResult(results_[static_cast<size_t>(current_)]);
}

void CClassView::ClearSearch() {
    // The items are folded up before EmptySearch forgets them. Their pointers hold because
    // EmptyTree and ProcessNextUpdate, which delete items, also empty the search.
    for (QTreeWidgetItem* item : expandedBySearch_) item->setExpanded(false);
    EmptySearch();
    clearSelection();
}

void CClassView::GoToSymbol() {
    QTreeWidgetItem* item = currentItem();
    TREEINFO* info = InfoOf(item);
    if (!item || !item->isSelected() || !info || !info->symbol || !info->symbol->file) return;
    // The place left and the place reached both enter the history, so that Back returns to where
    // the user was before the jump.
    if (SourceView* v = sources_->ActiveSourceView()) {
        auto pos = v->View().GetCursorPos();
        sources_->AddHistoryPosition(v->Path(), pos.y, pos.x);
    }
    const std::string path = *info->symbol->file;
    SourceView* opened = sources_->OpenSourceAt(path, info->symbol->line + 1);
    if (!opened) return;
    auto pos = opened->View().GetCursorPos();
    sources_->AddHistoryPosition(opened->Path(), pos.y, pos.x);
}

QString CClassView::TipTextAt(const QPoint& p) const {
    QTreeWidgetItem* item = itemAt(p);
    TREEINFO* info = InfoOf(item);
    if (!item || !info || !info->symbol) return {};
    QRect r = visualItemRect(item);
    // The tip belongs to the icon and the label, not to the empty rest of the row. With the item
    // at 20, a 16 pixel icon, 8 of spacing and 60 of text, it ends at 104.
    const int labelEnd = r.left() + iconSize().width() + 8 + fontMetrics().horizontalAdvance(item->text(0));
    if (p.x() > labelEnd) return {};
    const std::string file = info->symbol->file ? *info->symbol->file : std::string();
    const bool asmFile = plat::IEndsWith(file, ".inc") || plat::IEndsWith(file, ".asm");
    return Q(info->symbol->GetText(asmFile));
}

void CClassView::mouseMoveEvent(QMouseEvent* event) {
    QString text = TipTextAt(event->position().toPoint());
    // The tip is touched when its text changes, not on every move within the same item.
    if (text != tipText_) {
        tipText_ = text;
        if (showToolTips_ && !text.isEmpty())
            QToolTip::showText(viewport()->mapToGlobal(event->position().toPoint() + QPoint(16, 0)), text, this);
        else
            QToolTip::hideText();
    }
    QTreeWidget::mouseMoveEvent(event);
}

void CClassView::leaveEvent(QEvent* event) {
    // Forgetting the text lets the tip appear again when the mouse comes back to the same item.
    tipText_.clear();
    QToolTip::hideText();
    QTreeWidget::leaveEvent(event);
}

void CClassView::focusOutEvent(QFocusEvent* event) {
    QToolTip::hideText();
    QTreeWidget::focusOutEvent(event);
}

void CClassView::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_F3:
        // Within CClassWnd the pane's event filter takes F3 before it gets here.
        shift ? FindPrevious() : FindNext();
        return;
    case Qt::Key_F5:
        RefreshForActiveProject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        GoToSymbol();
        break;
    default: break;
    }
    QTreeWidget::keyPressEvent(event);
}

void CClassView::showEvent(QShowEvent* event) {
    QTreeWidget::showEvent(event);
    RefreshForActiveProject();
}

void CClassView::hideEvent(QHideEvent* event) {
    QToolTip::hideText();
    QTreeWidget::hideEvent(event);
}

void CClassView::SetStatus(const QString& text) {
    idecore::StatusBarService* bar = sources_ ? sources_->Services().statusBar : nullptr;
    if (!bar) return;
    // The parse ends on its own time: a message that a build or a tool showed since stays.
    if (text.isEmpty() && bar->StatusText() != status_) return;
    bar->SetStatusText(text);
    status_ = text;
}

// The view keeps no hold on a project: one that the workspace no longer lists is gone.
bool CClassView::Live(const project::CQXIdeProject* p) const {
    return p && sources_ && sources_->Services().projects && sources_->Services().projects->InWorkspace(p);
}

bool CClassView::ClassViewDisabled() const { return sources_->Settings().disableClassView != 0; }

// --- parsing ---

// The lists and tips on screen show symbols of the parse about to be replaced.
void CClassView::HidePopups() {
    QToolTip::hideText();
    if (sources_) HideCompletion(sources_->ActiveSourceView());
}

void CClassView::RefreshForActiveProject() {
    // Reparse handles events while it waits, and one of them may ask for a refresh again;
    // refreshing_ turns that call away.
    if (refreshing_ || !refreshSwitch) return;
    refreshing_ = true;
    HidePopups();
    project::CQXIdeProject* p = sources_ ? sources_->CurrentProject() : nullptr;
    if (p && !ClassViewDisabled()) {
        pendingProject_ = p;
        currentProject_ = p;
        Reparse();
    } else if (currentProject_ && (!p || !Live(currentProject_))) {
        // The project went away: nothing may point into it any longer.
        pendingProject_ = nullptr;
        currentProject_ = nullptr;
        Reparse();
    }
    refreshing_ = false;
}

void CClassView::Reparse() {
    // A release already under way is enough: ReleaseDone reads pendingProject_ when it ends and so
    // takes up the project set last.
    if (releasing_) return;
    SetStatus(QString::fromStdString(IdeString(196)));
    WaitParseThreads();
    // From here on InsertTreeItem refuses items, so a rebuild that is still winding down cannot
    // put anything into the tree about to be emptied.
    releasing_ = true;
    if (rebuild_) {
        stopFlag.store(1);
        WaitFor(rebuild_, 100);
        Close(rebuild_);
        stopFlag.store(0);
    }
    FreeUpdateLists();
    EmptyTree();
    // The contexts leave the member before the thread deletes them, so lookups made meanwhile find
    // no entry instead of one being freed. The tree infos are handed over in the same way.
    std::vector<symbols::CFunInfo*> contexts = std::move(contexts_);
    contexts_.clear();
    std::vector<TREEINFO*> infos(registry_.begin(), registry_.end());
    registry_.clear();
    release_ = Start([this, contexts, infos] {
        for (TREEINFO* i : infos) delete i;
        for (symbols::CFunInfo* c : contexts) delete c;
        PostCompletion(&CClassView::release_, &CClassView::ReleaseDone);
    });
}

void CClassView::ReleaseDone() {
    Close(release_);
    releasing_ = false;
    if (destroying_) return;
    // Events ran while the release was going on, so either project may have been closed since;
    // both are checked before they are used.
    if (!Live(pendingProject_)) pendingProject_ = nullptr;
    if (!Live(currentProject_)) currentProject_ = nullptr;
    if (pendingProject_ && refreshSwitch && !stopFlag.load()) {
        for (const project::PRJSOURCEFILE& f : pendingProject_->m_listOfSources) {
            auto* c = new symbols::CFunInfo;
            // A file that cannot be loaded is left out of the parse and has no node in the tree.
            if (c->LoadFile(f.path, 1)) {
                c->projectFolder = pendingProject_->m_sProjectDirectory;
                contexts_.push_back(c);
            } else {
                delete c;
            }
        }
        if (idecore::ProjectTreeService* tree = ProjectTree()) tree->ResetExternalFiles(pendingProject_);
        currentProject_ = pendingProject_;
        pendingProject_ = nullptr;
        fullParseRunning_ = true;
        // The worker walks its own copy of the list, as contexts_ belongs to the interface thread.
        std::vector<symbols::CFunInfo*> list = contexts_;
        const KindSwitches sw = switches_;
        // All are marked before the thread starts, so no lookup can use a context that has yet to
        // be parsed.
        for (symbols::CFunInfo* c : list) MarkBusy(c, true);
        fullParse_ = Start([this, list, sw] {
            for (symbols::CFunInfo* c : list) {
                if (stopFlag.load()) break;
                if (c->fileKind == symbols::kFileOther) {
                    MarkBusy(c, false);
                    continue;
                }
                c->Parse();
                // Released as soon as it is parsed: completion can use the file before its items
                // are in the tree.
                MarkBusy(c, false);
                if (stopFlag.load()) continue;
                InsertFull(this, c, sw);
                ReportIncludes(this, c);
            }
            // After a stop, the files not reached are still marked and would be hidden from the
            // lookups.
            for (symbols::CFunInfo* c : list) MarkBusy(c, false);
            if (!stopFlag.load()) PostCompletion(&CClassView::fullParse_, &CClassView::FullParseDone);
        });
    } else {
        pendingProject_ = nullptr;
    }
    SetStatus(QString());
}

void CClassView::FullParseDone() {
    Close(fullParse_);
    // Cleared before Rebuild is called, which would otherwise just note the wish again.
    fullParseRunning_ = false;
    if (rebuildWanted_) {
        rebuildWanted_ = false;
        Rebuild();
    }
    if (Live(currentProject_)) currentProject_->UpdateFileTimes();
    // Updates queued during the parse start now. If a rebuild has just begun, ProcessNextUpdate
    // returns and RebuildDone takes them up later.
    if (!update_ && !queue_.empty()) ProcessNextUpdate();
    CollectSourceFiles();
}

// Fills the tree again from the parses at hand, without reading a file. During a full parse it is
// put off until FullParseDone, and rebuildStarting_ turns away a second call that comes in through
// the events handled while waiting.
void CClassView::Rebuild() {
    if (rebuildStarting_ || releasing_) return;
    if (fullParseRunning_) {
        rebuildWanted_ = true;
        return;
    }
    rebuildStarting_ = true;
    WaitAllThreads();
    EmptyTree();
    const KindSwitches sw = switches_;
    std::vector<symbols::CFunInfo*> list = contexts_;
    rebuild_ = Start([this, list, sw] {
        for (symbols::CFunInfo* c : list) {
            if (stopFlag.load()) break;
            InsertFull(this, c, sw);
        }
        PostCompletion(&CClassView::rebuild_, &CClassView::RebuildDone);
    });
    rebuildStarting_ = false;
}

void CClassView::RebuildDone() {
    Close(rebuild_);
    if (!queue_.empty() && !fullParse_ && !update_) ProcessNextUpdate();
}

// Returns 1 when the update is queued or merged with a waiting one, and 0 when it is turned down.
// owner is 1 for an update asked for from outside and 0 for a file that follows because it
// includes a changed one; visited is shared by all the updates of one such cascade.
int CClassView::QueueFileUpdate(const std::string& path, int owner, VisitedSetRef visited) {
    if (path.empty() || ClassViewDisabled() || !Live(currentProject_)) return 0;
    if (!currentProject_->FindSourceFile(path, nullptr, false)) return 0;
    if (release_) return 0;
    symbols::CFunInfo* entry = FindFileEntry(path);
    // The running full parse has not given this file its node yet, so there is nothing in the tree
    // to replace.
    if (entry && fullParseRunning_ && !rootNames_.count(plat::Utf8ToUtf16(entry->GetFilePath()))) return 0;
    if (owner == 1) HidePopups();
    auto* u = new CUpdateFile{path, std::move(visited), owner};
    // At most one waiting update per path is compared. An owner's request turns a waiting
    // dependant into an owner and gives it the new visited set; a dependant is dropped when the
    // waiting one is an owner or belongs to the same cascade. Dependants of two different cascades
    // both stay, so each cascade can finish.
    for (CUpdateFile* q : queue_) {
        if (!plat::IEquals(q->path, path)) continue;
        if (u->owner && q->owner) {
            delete u;
        } else if (u->owner && !q->owner) {
            q->owner = 1;
            q->visited = u->visited;
            delete u;
        } else if (q->owner || q->visited == u->visited) {
            delete u;  // its visited set stays with its owner
        } else {
            break;
        }
        u = nullptr;
        break;
    }
    if (u) queue_.push_back(u);
    if (!fullParse_ && !update_) ProcessNextUpdate();
    return 1;
}

// Runs one update at a time. It returns while a release or rebuild is active, and their
// completions lead back to the queue. A path without a parse of its own goes on with fresh null:
// the worker then just looks for the files that include it.
void CClassView::ProcessNextUpdate() {
    for (;;) {
        if (release_ || rebuild_ || stopFlag.load()) return;
        if (queue_.empty()) return;
        CUpdateFile* u = queue_.front();
        queue_.erase(queue_.begin());
        symbols::CFunInfo* old = FindFileEntry(u->path);
        bool skip = false;
        symbols::CFunInfo* fresh = nullptr;
        if (old && fullParseRunning_ && !rootNames_.count(plat::Utf8ToUtf16(old->GetFilePath()))) skip = true;
        if (!skip && old) {
            fresh = new symbols::CFunInfo;
            // The new text is loaded before the old parse is given up, so a file that cannot be
            // read keeps its symbols in the tree.
            if (!fresh->LoadFile(old->GetFilePath(), 1)) {
                delete fresh;
                fresh = nullptr;
                skip = true;
            } else {
                if (Live(currentProject_)) fresh->projectFolder = currentProject_->m_sProjectDirectory;
                auto fileNode = rootNames_.find(plat::Utf8ToUtf16(old->GetFilePath()));
                std::vector<TREEINFO*> infos;
                if (fileNode != rootNames_.end()) {
                    QTreeWidgetItem* node = fileNode->second;
                    for (auto it = registry_.begin(); it != registry_.end();) {
                        // The file's node stays, and so does its own info; the infos of the items
                        // below it are taken out of the registry to be freed.
                        if ((*it)->fileItem == node && *it != InfoOf(node)) {
                            infos.push_back(*it);
                            it = registry_.erase(it);
                        } else {
                            ++it;
                        }
                    }
                    qDeleteAll(node->takeChildren());
                    // The names have to go together with the items, or InsertTreeItem would find a
                    // deleted item under an old key.
                    if (TREEINFO* ni = InfoOf(node); ni && ni->children) ni->children->clear();
                    EmptySearch();
                }
                // The thread uses nothing but the pointers it captured, so it can run detached
                // from the view. Erasing old from contexts_ below compares the pointer and does
                // not read through it.
                std::thread([infos, old] {
                    for (TREEINFO* i : infos) delete i;
                    delete old;
                }).detach();
                contexts_.erase(std::find(contexts_.begin(), contexts_.end(), old));
                // The new parse goes to the end, so the order of contexts_, which
                // LookupContextsFor reports on, changes with an update.
                contexts_.push_back(fresh);
            }
        }
        if (skip) {
            processed_.push_back(u);
            if (queue_.empty()) {
                SetStatus(QString());
                FreeUpdateLists();
                CollectSourceFiles();
                return;
            }
            // A worker is still active; its completion continues with the queue.
            if (fullParse_ || update_) return;
            continue;
        }
        std::vector<symbols::CFunInfo*> list = contexts_;
        if (fresh) MarkBusy(fresh, true);
        update_ = Start([this, fresh, u, list] {
            if (fresh && !stopFlag.load()) {
                fresh->Parse();
                MarkBusy(fresh, false);
                InsertUpdate(this, fresh);
                ReportIncludes(this, fresh);
            }
            if (fresh) MarkBusy(fresh, false);
            std::vector<std::string> dependants;
            if (!stopFlag.load()) {
                // The file just parsed counts too until its completion files it as visited: it then
                // queues itself once more, and that second pass ends the cascade.
                for (symbols::CFunInfo* c : list) {
                    std::string own = c->GetFilePath();
                    for (const auto& b : c->buffers) {
                        if (!plat::IEquals(b->path, u->path)) continue;
                        if (!u->visited || !u->visited->count(Lower(own))) dependants.push_back(own);
                        break;
                    }
                }
            }
            if (!stopFlag.load()) {
                {
                    // From here the interface thread owns the update. A stopped worker hands
                    // nothing over and deletes it instead, as it is in neither of the two lists
                    // while it is being worked on.
                    std::lock_guard<std::mutex> hold(finishedLock_);
                    finished_.emplace_back(u, std::move(dependants));
                }
                QMetaObject::invokeMethod(this, [this] { TakeFinishedUpdates(); }, Qt::QueuedConnection);
            } else {
                delete u;
            }
        });
        return;
    }
}

void CClassView::TakeFinishedUpdates() {
    std::vector<std::pair<CUpdateFile*, std::vector<std::string>>> finished;
    {
        std::lock_guard<std::mutex> hold(finishedLock_);
        // The list is taken in one swap and worked through without the lock, since UpdateDone may
        // start a worker that needs it. A later call that finds the list empty does nothing.
        finished.swap(finished_);
    }
    for (auto& [u, dependants] : finished) UpdateDone(u, std::move(dependants));
}

void CClassView::UpdateDone(CUpdateFile* u, std::vector<std::string> dependants) {
    // Say a.h is saved and b.c includes it, both in the project. The first pass names a.h and b.c;
    // a.h is marked visited here and both are queued with the same set. The second pass of a.h
    // names b.c again, which is already waiting and is merged. b.c then runs twice for the same
    // reason, and the queue is empty.
    if (u->visited) (*u->visited)[Lower(u->path)] = 1;
    for (const std::string& d : dependants) QueueFileUpdate(d, 0, u->visited);
    processed_.push_back(u);
    // Closed after the dependants are queued: while the slot is filled, QueueFileUpdate does not
    // start the next one by itself.
    Close(update_);
    viewport()->update();
    if (queue_.empty()) {
        SetStatus(QString());
        FreeUpdateLists();
        CollectSourceFiles();
    } else if (!fullParse_ && !update_) {
        ProcessNextUpdate();
    }
}

void CClassView::FreeUpdateLists() {
    for (auto* list : {&queue_, &processed_}) {
        for (CUpdateFile* u : *list) delete u;
        list->clear();
    }
}

void CClassView::CollectSourceFiles() {
    std::vector<std::string> files;
    std::unordered_set<std::string> seen;
    // A header reached from several files is reported once, at the place where it was first met.
    for (symbols::CFunInfo* c : contexts_)
        for (const std::string& p : c->BufferPaths())
            if (seen.insert(p).second) files.push_back(p);
    if (idecore::ProjectTreeService* pane = Live(currentProject_) ? ProjectTree() : nullptr)
        pane->BuildExternalFiles(currentProject_, files);
}

idecore::ProjectTreeService* CClassView::ProjectTree() const {
    return sources_ ? sources_->Services().projectTree : nullptr;
}

void CClassView::IncludesReported(const std::string& path, const std::vector<std::string>& paths) {
    if (destroying_ || !Live(currentProject_)) return;
    if (idecore::ProjectTreeService* tree = ProjectTree()) tree->FileIncludes(currentProject_, path, paths);
}

symbols::CFunInfo* CClassView::FindFileEntry(const std::string& path) const {
    for (symbols::CFunInfo* c : contexts_)
        if (plat::IEquals(c->GetFilePath(), path)) return c;
    return nullptr;
}

// Null for an unknown file and for one being parsed. The pointer should not be kept across event
// handling, since an update or a refresh replaces and frees the contexts.
symbols::CFunInfo* CClassView::ContextForLookup(const std::string& path) const {
    symbols::CFunInfo* c = FindFileEntry(path);
    std::lock_guard<std::mutex> g(busyLock_);
    return c && !busy_.count(c) ? c : nullptr;
}

LookupContexts CClassView::LookupContextsFor(const std::string& path) const {
    LookupContexts out;
    size_t at = contexts_.size();
    for (size_t i = 0; i < contexts_.size(); ++i)
        if (plat::IEquals(contexts_[i]->GetFilePath(), path)) {
            at = i;
            break;
        }
    std::lock_guard<std::mutex> g(busyLock_);
    if (at < contexts_.size() && !busy_.count(contexts_[at])) out.own = contexts_[at];
    for (size_t i = 0; i < contexts_.size(); ++i)
        if (i != at && !busy_.count(contexts_[i])) out.others.push_back(contexts_[i]);
    // With the contexts A, B and C and the path of B, own is B, others holds A and C, and after is
    // 1. It is a position in contexts_, where busy files count too. For an unknown path own is not
    // set, others holds all that are not busy, and after is 0.
    out.after = at < contexts_.size() ? at : 0;
    return out;
}

void QueueClassViewUpdate(const std::string& path) {
    CClassView* view = CClassView::Instance();
    if (!view) return;
    // A new, empty visited set begins a cascade of its own.
    view->QueueFileUpdate(path, 1, std::make_shared<VisitedSet>());
}

// --- the pane ---

CClassWnd::CClassWnd(SourceViewHost* sources, QWidget* parent) : QWidget(parent) {
    setObjectName("ClassViewPane");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("ClassViewSearchEdit");
    search_ = new QPushButton(this);
    search_->setObjectName("ClassViewSearch");
    clear_ = new QPushButton(this);
    clear_->setObjectName("ClassViewClear");
    combo_ = new QComboBox(this);
    combo_->setObjectName("ClassViewType");
    // The bar's own font, found by the font system at some cost, once the pane comes on screen:
    // most starts show another tab of its group.
    auto applyFont = [this] {
        QFont font("Arial");
        font.setPointSize(9);
        for (QWidget* w : std::initializer_list<QWidget*>{edit_, search_, clear_, combo_}) w->setFont(font);
    };
    if (auto* dock = qobject_cast<QDockWidget*>(parent)) {
        // The connection is known once connect has returned, yet the lambda needs it to disconnect
        // itself, so the two share it through a pointer.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(dock, &QDockWidget::visibilityChanged, this, [applyFont, once](bool visible) {
            if (!visible) return;
            QObject::disconnect(*once);
            applyFont();
        });
    } else {
        applyFont();
    }
    view_ = new CClassView(sources, this);
    ReloadCaptions();
    combo_->setCurrentIndex(0);
    connect(search_, &QPushButton::clicked, this, [this] { view_->Search(edit_->text()); });
    connect(clear_, &QPushButton::clicked, this, [this] {
        edit_->clear();
        view_->ClearSearch();
    });
    for (QWidget* w : std::initializer_list<QWidget*>{edit_, search_, clear_, combo_, view_}) w->installEventFilter(this);
    const std::string file = build::GetLocalSettingIniPath();
    if (!file.empty()) {
        int f = plat::ini::GetInt(file, kSection, "TypeFilter", 0);
        // A stored number outside the six filters falls back to the first.
        if (f < 0 || f > 5) f = 0;
        combo_->setCurrentIndex(f);
        view_->ApplyTypeFilter(f, false);
    } else {
        view_->ApplyTypeFilter(0, false);
    }
    // Connected after the stored filter was set, so that restoring it neither rebuilds the tree
    // nor writes the setting back.
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) { OnTypeChanged(index); });
    AdjustLayout();
}

CClassWnd::~CClassWnd() = default;

void CClassWnd::ReloadCaptions() {
    search_->setText(QString::fromStdString(IdeString(310)));
    clear_->setText(QString::fromStdString(IdeString(311)));
    const int selected = combo_->currentIndex();
    // Clearing and refilling the box changes its index, which would otherwise reach OnTypeChanged
    // and rebuild the tree for a mere change of language.
    QSignalBlocker block(combo_);
    combo_->clear();
    // Six captions for the presets 0 to 5, in the same order, because the box's index is used as
    // the preset's number.
    for (uint32_t id = 312; id <= 317; ++id) combo_->addItem(QString::fromStdString(IdeString(id)));
    combo_->setCurrentIndex(selected < 0 ? 0 : selected);
    edit_->setPlaceholderText(QString::fromStdString(IdeString(318)));
    search_->setToolTip(QString::fromStdString(IdeString(319)));
}

void CClassWnd::OnTypeChanged(int index) {
    if (index < 0) return;
    view_->ApplyTypeFilter(index, true);
    const std::string file = build::GetLocalSettingIniPath();
    if (file.empty()) return;
    build::CreateDirectoryPath(file.substr(0, file.find_last_of('/') + 1));
    plat::ini::WriteString(file, kSection, "TypeFilter", std::to_string(index).c_str());
}

void CClassWnd::AdjustLayout() {
    const int w = width(), h = height();
    // At a width of 400 the edit field is 175 wide, the buttons start at 182 and 237, and the box
    // runs from 290 to 400. Below 275 the field stays at 50 and the box reaches past the right
    // edge.
    const int a = std::max(w - 225, 50);
    edit_->setGeometry(1, 2, a, 22);
    search_->setGeometry(a + 7, 2, 50, 22);
    clear_->setGeometry(a + 62, 2, 50, 22);
    combo_->setGeometry(a + 115, 2, 110, 22);
    view_->setGeometry(0, 28, w, std::max(h - 28, 0));
    search_->setEnabled(true);
    clear_->setEnabled(true);
}

void CClassWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    AdjustLayout();
}

bool CClassWnd::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    // Return counts in the edit field alone, so in the tree it still reaches the view and opens
    // the symbol.
    const bool ours = ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && watched == edit_) ||
                      (key->key() == Qt::Key_Escape && edit_->isVisible()) || (key->key() == Qt::Key_F && ctrl) ||
                      key->key() == Qt::Key_F3;
    if (!ours) return QWidget::eventFilter(watched, event);
    // Accepting the override makes Qt deliver the key as an ordinary press, which comes back here,
    // instead of triggering a shortcut of the main window.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        view_->Search(edit_->text());
        search_->setEnabled(true);
        clear_->setEnabled(true);
        break;
    case Qt::Key_Escape:
        view_->ClearSearch();
        view_->setFocus();
        break;
    case Qt::Key_F:
        edit_->setFocus();
        break;
    default:
        // F3 is the one key left at this point.
        shift ? view_->FindPrevious() : view_->FindNext();
        break;
    }
    return true;
}

} // namespace shellapp
