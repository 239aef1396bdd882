/*
 * Shows watch expressions and program variables in docked panes. Each WatchPane holds one
 * WatchListWidget, whose rows object evaluates through a host that reads the frame's session. In a
 * watch pane the rows follow the texts stored in the current project, and edits are written back
 * there; the Auto and Local panes keep no texts. The context has to be bound before rows are
 * evaluated, and the list laid out again after they change. A refresh of a hidden pane waits until
 * it is shown.
 */
#include "debuggerfeature/watchpanes.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QVBoxLayout>

#include "chipinfo/chipinfo.h"
#include "debugger/projectdebug.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "project/project.h"
#include "shellapp/commands.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "debuggerfeature/debugwindow.h"
#include "editorui/textviewwidget.h"
#include "shellapp/session.h"

namespace shellapp {

namespace {

using controls::TreeNode;

// The frame as the lists see it.
class FrameWatchHost : public debugger::WatchListHost {
public:
    explicit FrameWatchHost(const DebugWindow* frame) : frame_(frame) {}
    // Looked up at each call because the frame may have no session; the three state queries then
    // answer false.
    DebugSession* Session() { return frame_->Session(); }
    bool InDebugMode() override { return Session() && Session()->Run().m_bInDebugMode; }
    bool Connected() override { return Session() && Session()->Run().monitor.connected; }
    bool Running() override { return Session() && Session()->Run().monitor.running; }
    bool RegisterAddress(std::string_view name, uint16_t& address) override {
        for (const chipinfo::ChipRegister& r : frame_->Chip().m_listRegisters)
            if (plat::IEquals(r.name, name)) {
                address = r.address;
                return true;
            }
        return false;
    }
    bool AskYesNo(uint32_t id) override {
        return IdeMessageBox(frame_->Widget(), debugger::WatchText(id), plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
    }
    void PostRefresh(uint32_t mask) override {
        if (DebugSession* s = Session()) s->PaneRefresh(mask, 0, true);
    }
    void MarkProjectModified() override {
        if (project::CQXIdeProject* p = frame_->CurrentProject()) p->m_bModified = 1;
    }
    void ShowMessage(const std::string& text, uint32_t type) override { IdeMessageBox(frame_->Widget(), text, type); }

private:
    const DebugWindow* frame_;
};

// The list lives in the current project under the pane's name and is created when first asked for;
// null without a project. Callers fetch it at each use and do not keep the pointer, since the
// current project can change.
debugger::CWatchVarList::StringList* TextsOf(const DebugWindow* frame, const std::string& name) {
    project::CQXIdeProject* p = frame->CurrentProject();
    return p ? &debugger::RecordsOf(*p).m_WatchVarList.MapGetOrCreateList(name) : nullptr;
}

} // namespace

// ---------------------------------------------------------------- the list

WatchListWidget::WatchListWidget(const DebugWindow* frame, bool variables, bool localOnly, QWidget* parent)
    : controls::CTreeList(parent), frame_(frame), host_(std::make_unique<FrameWatchHost>(frame)) {
    if (variables)
        rows_ = std::make_unique<debugger::CVariableCtrlList>(Model(), context_, *host_, localOnly);
    else
        rows_ = std::make_unique<debugger::CWatchCtrlList>(Model(), context_, *host_);
    rows_->InitColumns();
    FollowEditorFont();
    autoUpdate = false;
    // A dropped text becomes a watch row, so lists of variables take no drops. The viewport is set
    // as well because it is the widget under the mouse in a scroll area.
    setAcceptDrops(!variables);
    viewport()->setAcceptDrops(!variables);
    UpdateScrollBars();
}

// The caller's function makes the rows on this list's own model, context and host, so BindContext
// serves them as it does the built-in kinds.
WatchListWidget::WatchListWidget(const DebugWindow* frame, const RowsMaker& make, QWidget* parent)
    : controls::CTreeList(parent), frame_(frame), host_(std::make_unique<FrameWatchHost>(frame)) {
    rows_ = make(Model(), context_, *host_);
    rows_->InitColumns();
    autoUpdate = false;
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    UpdateScrollBars();
}

WatchListWidget::~WatchListWidget() = default;

void WatchListWidget::FollowEditorFont() {
    if (!frame_->services || !frame_->services->session) return;
    const EditorSettings& e = frame_->services->session->Editor();
    editorui::ApplyEditorFont(*this, e.fontName, e.fontSize);
}

// Assigns into context_ instead of replacing the object, because rows_ was constructed with it.
// Without a session the last context stays. adjustContext runs last, so its changes win over the
// session's values.
void WatchListWidget::BindContext() {
    if (DebugSession* s = frame_->Session()) context_ = s->Watches().Watch();
    if (adjustContext) adjustContext(context_);
}

bool WatchListWidget::OnItemExpanding(TreeNode* node, bool expand) {
    BindContext();
    const bool allow = rows_->OnItemExpanding(node, expand);
    Relayout();
    return allow;
}

// The layout is renewed even when the edit is refused; the return value tells the tree whether to
// accept the new text.
bool WatchListWidget::OnEndEdit(TreeNode* node, int column, QString& text) {
    BindContext();
    const bool accept = rows_->OnEndEdit(node, column, text.toStdString());
    Relayout();
    return accept;
}

bool WatchListWidget::CanEditCell(TreeNode* node, int column) { return rows_->IsCellEditable(node, column); }

void WatchListWidget::keyPressEvent(QKeyEvent* e) {
    // While a cell is being edited, Delete belongs to its text and must not remove the row.
    if (e->key() == Qt::Key_Delete && !InPlaceEdit()->isVisible()) {
        rows_->DeleteSelected();
        Relayout();
    }
    controls::CTreeList::keyPressEvent(e);
}

void WatchListWidget::contextMenuEvent(QContextMenuEvent* e) {
    project::CQXIdeProject* p = frame_->CurrentProject();
    const int mode = p ? p->m_bDisplayHexValue : 0;
    QMenu menu(this);
    auto* group = new QActionGroup(&menu);
    // The project's display value has three states in spite of its prefix: 1 is hexadecimal, 0
    // decimal and 2 binary.
    for (auto [id, shown] : {std::pair{debugger::kCmdHexDisplay, 1}, std::pair{debugger::kCmdDecimalDisplay, 0},
                             std::pair{debugger::kCmdBinaryDisplay, 2}}) {
        QAction* a = menu.addAction(QString::fromStdString(debugger::WatchText(id)));
        a->setCheckable(true);
        a->setChecked(mode == shown);
        a->setData(id);
        group->addAction(a);
    }
    QAction* chosen = menu.exec(e->globalPos());
    // Without a project the menu still opens, with decimal checked, but a choice has no effect.
    if (!chosen || !p) return;
    if (!rows_->OnDisplayCommand(chosen->data().toUInt())) return;
    // The command leaves the new mode in context_, which the next BindContext overwrites. It lasts
    // only because the project, from which new contexts take their mode, gets it here before the
    // refresh.
    p->m_bDisplayHexValue = context_.displayHexValue;
    if (DebugSession* s = frame_->Session()) s->PaneRefresh(debugger::kPaneWatch | debugger::kPaneVariables, 0, true);
}

void WatchListWidget::dragEnterEvent(QDragEnterEvent* e) {
    // Only a list with a row for new items has a place for dropped text.
    if (Model().newItemRow && e->mimeData()->hasText())
        e->acceptProposedAction();
    else
        e->ignore();
}

void WatchListWidget::dragMoveEvent(QDragMoveEvent* e) {
    if (Model().newItemRow && e->mimeData()->hasText())
        e->acceptProposedAction();
    else
        e->ignore();
}

void WatchListWidget::dropEvent(QDropEvent* e) {
    BindContext();
    if (!e->mimeData()->hasText() || !rows_->DropText(e->mimeData()->text().toStdString())) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    Relayout();
}

// ---------------------------------------------------------------- the panes

WatchPane::WatchPane(const DebugWindow* frame, std::string name, QWidget* parent)
    : QWidget(parent), frame_(frame), name_(std::move(name)) {
    // The name decides behaviour: "Auto" and "Local" make a variable pane, and any other name is
    // the key of the pane's texts in the project. Renaming a watch pane would cut it off from the
    // texts stored under the old name.
    variables_ = name_ == "Auto" || name_ == "Local";
    setObjectName(QString::fromStdString(name_ + "View"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new WatchListWidget(frame, variables_, name_ == "Local", this);
    list_->setObjectName(QString::fromStdString(name_ + "List"));
    layout->addWidget(list_);
    if (!variables_) {
        debugger::CWatchCtrlList& rows = list_->Rows();
        // An index within the list replaces a text and one past its end appends. With three texts,
        // index 1 changes the second and index 3 adds a fourth.
        rows.storeText = [this](int index, const std::string& text) {
            auto* texts = TextsOf(frame_, name_);
            if (!texts || index < 0) return false;
            if (index < static_cast<int>(texts->size()))
                (*texts)[static_cast<size_t>(index)] = text;
            else
                texts->push_back(text);
            if (project::CQXIdeProject* p = frame_->CurrentProject()) p->m_bModified = 1;
            return true;
        };
        // Later texts move down by one, so indexes taken before the call no longer fit.
        rows.removeText = [this](int index) {
            auto* texts = TextsOf(frame_, name_);
            if (!texts || index < 0 || index >= static_cast<int>(texts->size())) return false;
            texts->erase(texts->begin() + index);
            if (project::CQXIdeProject* p = frame_->CurrentProject()) p->m_bModified = 1;
            return true;
        };
    }
}

void WatchPane::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (refreshWhenShown_) DoRefresh();
}

// Any number of calls while the pane is hidden lead to a single refresh in showEvent, which spares
// the target reads nobody would see.
void WatchPane::Refresh() {
    if (!isVisible()) {
        refreshWhenShown_ = true;
        return;
    }
    DoRefresh();
}

// The row goes after the last one: with three rows its index is 3, which is also the end of the
// stored texts as long as both have the same length. Variable panes and empty texts are refused
// with false.
bool WatchPane::AddWatchText(const std::string& text) {
    if (variables_ || text.empty()) return false;
    list_->BindContext();
    debugger::CWatchCtrlList& rows = list_->Rows();
    const int index = static_cast<int>(list_->Model().Root().children.size());
    rows.allowRegisterNames = FrameWatchHost(frame_).InDebugMode();
    rows.StoreRowText(index, text);
    rows.EvaluateRow(index, text);
    list_->Relayout();
    return true;
}

bool AddWatchVariable(const QObject* window, const std::string& text) {
    const DebugWindow* frame = DebugWindow::Of(window);
    if (!frame || !frame->services->frame) return false;
    idecore::FrameStateService& panes = *frame->services->frame;
    // The first pane whose list is on screen; else the first open in its tab group (its tab is
    // there, behind another), else Watch 1; that one is brought up.
    QDockWidget* open = nullptr;
    for (uint32_t i = 0; i < 4; ++i) {
        QDockWidget* dock = panes.Pane(cmd::kPaneWatchFirst + i);
        if (!dock) continue;
        WatchPane* pane = WatchPaneOf(dock);
        // A pane behind another tab of its group is "visible" to Qt, with nothing of it on screen.
        if (pane && dock->isVisible() && !dock->visibleRegion().isEmpty()) return pane->AddWatchText(text);
        // The toggle action stays checked for a dock behind another tab, so it tells an open pane
        // from a closed one. Only the first such pane is remembered, and the search goes on for
        // one that is on screen.
        if (!open && dock->toggleViewAction()->isChecked()) open = dock;
    }
    QDockWidget* dock = open ? open : panes.Pane(cmd::kPaneWatchFirst);
    if (!dock) return false;
    // A closed dock needs show to open, and raise then brings its tab to the front.
    dock->show();
    dock->raise();
    WatchPane* pane = WatchPaneOf(dock);
    return pane && pane->AddWatchText(text);
}

// Puts in the bare texts without evaluating them, so a refresh has to follow for the values. The
// scroll position is reset because it belonged to the removed rows. A variable pane is left empty
// until then.
void WatchPane::RebuildList() {
    debugger::CWatchCtrlList& rows = list_->Rows();
    rows.DeleteAllRows();
    list_->Model().firstRow = 0;
    list_->Model().hpos = 0;
    if (!variables_)
        if (auto* texts = TextsOf(frame_, name_))
            for (const std::string& text : *texts) list_->Model().InsertItem(text, nullptr);
    list_->Relayout();
}

void WatchPane::DoRefresh() {
    refreshWhenShown_ = false;
    FrameWatchHost host(frame_);
    // While the target runs, the list keeps its last values but is disabled; the next refresh
    // after a stop enables it again.
    if (host.Running()) {
        list_->setEnabled(false);
        return;
    }
    list_->setEnabled(true);
    if (!frame_->Session()) return;
    list_->BindContext();
    debugger::CWatchCtrlList& rows = list_->Rows();
    if (variables_) {
        // The cast holds because the constructor gave the list variable rows under the same
        // condition that set variables_.
        static_cast<debugger::CVariableCtrlList&>(rows).Refresh();
        list_->Relayout();
        return;
    }
    rows.allowRegisterNames = host.InDebugMode() && host.Connected();
    // The old texts must be saved before EvaluateRow overwrites them, since MarkChangedValues
    // needs them at the end to find what changed.
    rows.SavePreviousTexts();
    auto* texts = TextsOf(frame_, name_);
    const int count = texts ? static_cast<int>(texts->size()) : 0;
    for (int i = 0; i < count; ++i) rows.EvaluateRow(i, (*texts)[static_cast<size_t>(i)]);
    // Rows and texts stay in step: a row past the texts has none.
    auto& top = list_->Model().Root().children;
    while (static_cast<int>(top.size()) > count) list_->Model().DeleteItem(top.back().get());
    list_->Relayout();
    rows.MarkChangedValues();
    list_->Relayout();
}

// Accepts null, so the result of a pane lookup can be passed in unchecked.
WatchPane* WatchPaneOf(QWidget* dock) {
    if (!dock) return nullptr;
    for (QWidget* w : dock->findChildren<QWidget*>())
        if (auto* pane = dynamic_cast<WatchPane*>(w)) return pane;
    return nullptr;
}

void RegisterWatchPanes(idecore::CommandRegistry& r, const DebugWindow* f) {
    using namespace cmd;
    static const char* const kWatchNames[] = {"Watch1", "Watch2", "Watch3", "Watch4"};
    auto content = [f](const char* name) -> std::function<QWidget*(QWidget*)> {
        // Without a window the panes are still registered, but with no content function, and the
        // setup below is left out.
        if (!f) return {};
        return [f, name](QWidget* parent) { return new WatchPane(f, name, parent); };
    };
    for (int i = 0; i < 4; ++i)
        r.AddPane({.command = kPaneWatchFirst + static_cast<uint32_t>(i), .titleId = IDS_WATCH, .controlId = 8642 + i,
                   .side = Qt::BottomDockWidgetArea, .tabOf = kPaneOutput, .name = kWatchNames[i], .weight = 360 + i,
                   .content = content(kWatchNames[i])});
    r.AddPane({.command = kPaneAuto, .titleId = 143, .secondField = true, .controlId = 143, .side = Qt::RightDockWidgetArea,
               .tabOf = kPaneOutput, .name = "Auto", .weight = 370, .content = content("Auto")});
    r.AddPane({.command = kPaneLocal, .titleId = 144, .secondField = true, .controlId = 144,
               .side = Qt::RightDockWidgetArea, .tabOf = kPaneOutput, .name = "Local", .weight = 380,
               .content = content("Local")});
    if (!f) return;
    r.AddSetup([f] {
        DebugSession* session = f->Session();
        std::vector<WatchPane*> panes;
        for (uint32_t command : {kPaneWatchFirst, kPaneWatchFirst + 1, kPaneWatchFirst + 2, kPaneWatchFirst + 3,
                                 kPaneAuto, kPaneLocal})
            if (WatchPane* pane = WatchPaneOf(f->services->frame ? f->services->frame->Pane(command) : nullptr))
                panes.push_back(pane);
        if (session)
            for (WatchPane* pane : panes) {
                // The two kinds register under different bits, so a refresh can address the
                // watches, the variables or both, as the display menu does.
                session->Panes().AddPaneRefresher(pane->IsVariablePane() ? debugger::kPaneVariables
                                                                         : debugger::kPaneWatch,
                                                  [pane] { pane->Refresh(); });
                session->Panes().debugInfoForgetters.push_back(
                    [list = QPointer<WatchListWidget>(pane->List())] {
                        // The list may be destroyed before this callback runs; the QPointer is
                        // then null.
                        if (!list) return;
                        list->Rows().ForgetTypes();
                        list->Relayout();
                    });
            }
        if (session)
            session->Panes().onProjectsChanged = [panes] {
                for (WatchPane* pane : panes) {
                    // The rows must come from the new project before they are evaluated. A hidden
                    // pane gets its rows now and its values when it is shown.
                    pane->RebuildList();
                    pane->Refresh();
                }
            };
    });
}

} // namespace shellapp
