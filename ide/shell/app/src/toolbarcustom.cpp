#include "shellapp/toolbarcustom.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <cstdlib>

#include "platform/settings.h"
#include "shellapp/commandicons.h"
#include "shellapp/commands.h"
#include "shellapp/idestrings.h"

namespace shellapp {

namespace {

constexpr const char* kSection = "ToolBars";
// The profile's string for "nothing stored" (no stored list holds a control character).
constexpr const char* kMissing = "\x01";

std::string Key(const char* what, int id) { return std::string(what) + std::to_string(id); }

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) out.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : ",") + s;
    return out;
}

// A plain command id of a stored list ("-" and "w<n>" are not); 0 otherwise.
uint32_t CommandToken(const std::string& token) {
    if (token.empty() || token.find_first_not_of("0123456789") != std::string::npos || token.size() > 9) return 0;
    return static_cast<uint32_t>(std::strtoul(token.c_str(), nullptr, 10));
}

// Where a button dragged off a bar came from, while its drag runs.
struct DragSource {
    QPointer<QToolBar> bar;
    QPointer<QAction> action;
    bool copy = false;
};
DragSource g_dragSource;

} // namespace

std::vector<std::string> ParseBarButtons(const std::string& stored) {
    std::vector<std::string> out;
    for (const std::string& token : Split(stored)) {
        const bool control = token.size() > 1 && token[0] == 'w' && token.size() <= 4 &&
                             token.find_first_not_of("0123456789", 1) == std::string::npos;
        if (token == "-" || control || CommandToken(token) != 0) out.push_back(token);
    }
    return out;
}

std::string JoinBarButtons(const std::vector<std::string>& buttons) { return Join(buttons); }

ToolBarCustomizer::ToolBarCustomizer(QMainWindow& window, plat::AppProfile& profile,
                                     std::function<QAction*(uint32_t)> command)
    : window_(window), profile_(profile), command_(std::move(command)) {
    // The presses on the bars' buttons come to the buttons, not the bars.
    qApp->installEventFilter(this);
}

void ToolBarCustomizer::Adopt(QToolBar* bar, int id) {
    BarState& state = bars_[id];
    state.bar = bar;
    for (QAction* a : bar->actions())
        if (qobject_cast<QWidgetAction*>(a)) state.controls.push_back(a);
    // The Customize button: its menu holds the Customize command.
    auto* button = new QToolButton(bar);
    button->setObjectName("Customize");
    button->setArrowType(Qt::DownArrow);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolTip(QString::fromStdString(IdeString(125)));
    auto* menu = new QMenu(button);
    if (QAction* customize = command_(cmd::kCustomize)) menu->addAction(customize);
    button->setMenu(menu);
    state.customize = bar->addWidget(button);
    state.defaults = Buttons(state);
    bar->setAcceptDrops(true);
    bar->installEventFilter(this);
    QObject::connect(bar, &QObject::destroyed, this, [this, id, bar] {
        auto it = bars_.find(id);
        if (it != bars_.end() && it->second.bar == bar) bars_.erase(it);
    });
}

const ToolBarCustomizer::BarState* ToolBarCustomizer::StateOf(const QToolBar* bar) const {
    for (const auto& [id, state] : bars_)
        if (state.bar == bar) return &state;
    return nullptr;
}

ToolBarCustomizer::BarState* ToolBarCustomizer::StateOf(const QToolBar* bar) {
    for (auto& [id, state] : bars_)
        if (state.bar == bar) return &state;
    return nullptr;
}

std::vector<QToolBar*> ToolBarCustomizer::Bars() const {
    std::vector<QToolBar*> out;
    for (const auto& [id, state] : bars_)
        if (id < kFirstUserBar) out.push_back(state.bar);
    for (const auto& [id, state] : bars_)
        if (id >= kFirstUserBar) out.push_back(state.bar);
    return out;
}

QToolBar* ToolBarCustomizer::BarById(int id) const {
    auto it = bars_.find(id);
    return it == bars_.end() ? nullptr : it->second.bar;
}

int ToolBarCustomizer::IdOf(const QToolBar* bar) const {
    for (const auto& [id, state] : bars_)
        if (state.bar == bar) return id;
    return 0;
}

QAction* ToolBarCustomizer::CustomizeButton(const QToolBar* bar) const {
    const BarState* s = StateOf(bar);
    return s ? s->customize : nullptr;
}

std::vector<std::string> ToolBarCustomizer::Buttons(const BarState& state) const {
    std::vector<std::string> out;
    for (QAction* a : state.bar->actions()) {
        if (a == state.customize) continue;
        if (a->isSeparator()) {
            out.push_back("-");
            continue;
        }
        auto control = std::find(state.controls.begin(), state.controls.end(), a);
        if (control != state.controls.end()) {
            out.push_back("w" + std::to_string(control - state.controls.begin()));
            continue;
        }
        if (uint32_t id = a->data().toUInt()) out.push_back(std::to_string(id));
    }
    return out;
}

std::vector<uint32_t> ToolBarCustomizer::Commands(const QToolBar* bar) const {
    std::vector<uint32_t> out;
    if (const BarState* s = StateOf(bar))
        for (const std::string& token : Buttons(*s))
            if (uint32_t id = CommandToken(token)) out.push_back(id);
    return out;
}

void ToolBarCustomizer::Give(QToolBar* bar, const std::vector<std::string>& buttons) {
    BarState* s = StateOf(bar);
    if (!s) return;
    for (QAction* a : bar->actions()) {
        if (a == s->customize) continue;
        bar->removeAction(a);
        if (a->isSeparator() && a->parent() == bar) a->deleteLater();
    }
    for (const std::string& token : buttons) {
        if (token == "-") {
            bar->insertSeparator(s->customize);
        } else if (token.size() > 1 && token[0] == 'w') {
            const std::string digits = token.substr(1);
            const uint32_t n = CommandToken(digits);
            if ((n > 0 || digits == "0") && n < s->controls.size()) bar->insertAction(s->customize, s->controls[n]);
        } else if (uint32_t id = CommandToken(token)) {
            if (QAction* a = command_(id)) {
                if (a->icon().isNull()) a->setIcon(DeferredCommandIcon(id, a->text(), &window_));
                bar->insertAction(s->customize, a);
            }
        }
    }
}

QToolBar* ToolBarCustomizer::MakeUserBar(int id, const QString& name) {
    auto* bar = new QToolBar(name, &window_);
    bar->setObjectName(QString("ToolBar%1").arg(id));
    window_.addToolBar(bar);
    Adopt(bar, id);
    bars_[id].defaults.clear();
    return bar;
}

QToolBar* ToolBarCustomizer::NewUserBar(const QString& name) {
    for (int id = kFirstUserBar; id <= kLastUserBar; ++id)
        if (!bars_.count(id)) {
            QToolBar* bar = MakeUserBar(id, name);
            Changed();
            return bar;
        }
    return nullptr;
}

void ToolBarCustomizer::RenameUserBar(QToolBar* bar, const QString& name) {
    if (!IsUserBar(bar) || name.trimmed().isEmpty()) return;
    bar->setWindowTitle(name.trimmed());
    Changed();
}

void ToolBarCustomizer::DeleteUserBar(QToolBar* bar) {
    if (!IsUserBar(bar)) return;
    bars_.erase(IdOf(bar));
    window_.removeToolBar(bar);
    bar->deleteLater();
    Changed();
}

void ToolBarCustomizer::ResetBar(QToolBar* bar) {
    const BarState* s = StateOf(bar);
    if (!s || IsUserBar(bar)) return;
    Give(bar, std::vector<std::string>(s->defaults));
    Changed();
}

void ToolBarCustomizer::SetTextLabels(QToolBar* bar, bool on) {
    bar->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

bool ToolBarCustomizer::TextLabels(const QToolBar* bar) const { return bar->toolButtonStyle() == Qt::ToolButtonTextUnderIcon; }

std::vector<ToolBarCustomizer::Bar> ToolBarCustomizer::Snapshot() const {
    std::vector<Bar> out;
    for (const auto& [id, state] : bars_)
        out.push_back({.id = id, .name = state.bar->windowTitle(), .buttons = Buttons(state),
                       .labels = TextLabels(state.bar), .visible = !state.bar->isHidden()});
    return out;
}

void ToolBarCustomizer::Apply(const std::vector<Bar>& bars) {
    std::vector<int> gone;
    for (const auto& [id, state] : bars_)
        if (id >= kFirstUserBar &&
            std::none_of(bars.begin(), bars.end(), [id = id](const Bar& b) { return b.id == id; }))
            gone.push_back(id);
    for (int id : gone) DeleteUserBar(bars_[id].bar);
    for (const Bar& b : bars) {
        QToolBar* bar = BarById(b.id);
        if (!bar && b.id >= kFirstUserBar && b.id <= kLastUserBar) bar = MakeUserBar(b.id, b.name);
        if (!bar) continue;
        if (b.id >= kFirstUserBar) bar->setWindowTitle(b.name);
        if (Buttons(*StateOf(bar)) != b.buttons) Give(bar, b.buttons);
        SetTextLabels(bar, b.labels);
        bar->setVisible(b.visible);
    }
    Changed();
}

void ToolBarCustomizer::ForgetStored(plat::AppProfile& profile) { profile.WriteString(kSection, nullptr, nullptr); }

void ToolBarCustomizer::RestoreStored() {
    // The registry's bars as the features' set-up left them (a brand may take a button off).
    for (auto& [id, state] : bars_)
        if (id < kFirstUserBar) state.defaults = Buttons(state);
    for (const std::string& token : Split(profile_.GetString(kSection, "UserBars"))) {
        const int id = static_cast<int>(CommandToken(token));
        if (id < kFirstUserBar || id > kLastUserBar || bars_.count(id)) continue;
        std::string name = profile_.GetString(kSection, Key("Name", id));
        MakeUserBar(id, QString::fromStdString(name.empty() ? "Custom" : name));
    }
    for (auto& [id, state] : bars_) {
        std::string buttons = profile_.GetString(kSection, Key("Buttons", id), kMissing);
        if (buttons != kMissing) Give(state.bar, ParseBarButtons(buttons));
        SetTextLabels(state.bar, profile_.GetInt(kSection, Key("Labels", id), 0) != 0);
    }
}

void ToolBarCustomizer::Store() {
    std::vector<std::string> users;
    for (int id = kFirstUserBar; id <= kLastUserBar; ++id) {
        auto it = bars_.find(id);
        if (it == bars_.end()) {
            for (const char* what : {"Name", "Buttons", "Labels"}) profile_.WriteString(kSection, Key(what, id).c_str(), nullptr);
            continue;
        }
        users.push_back(std::to_string(id));
        profile_.WriteString(kSection, Key("Name", id).c_str(), it->second.bar->windowTitle().toStdString().c_str());
    }
    profile_.WriteString(kSection, "UserBars", Join(users).c_str());
    for (const auto& [id, state] : bars_) {
        const std::vector<std::string> buttons = Buttons(state);
        // A registry's bar as it was made keeps no list, so that it follows the program.
        if (id < kFirstUserBar && buttons == state.defaults)
            profile_.WriteString(kSection, Key("Buttons", id).c_str(), nullptr);
        else
            profile_.WriteString(kSection, Key("Buttons", id).c_str(), Join(buttons).c_str());
        if (TextLabels(state.bar))
            profile_.WriteInt(kSection, Key("Labels", id), 1);
        else
            profile_.WriteString(kSection, Key("Labels", id).c_str(), nullptr);
    }
}

QAction* ToolBarCustomizer::DropPlace(QToolBar* bar, QPoint pos) const {
    const BarState* s = StateOf(bar);
    if (!s) return nullptr;
    const bool across = bar->orientation() == Qt::Horizontal;
    for (QAction* a : bar->actions()) {
        if (a == s->customize) break;
        QWidget* w = bar->widgetForAction(a);
        if (!a->isVisible() || !w || w->isHidden()) continue;
        const QRect g = w->geometry();
        if (across ? pos.x() < g.center().x() : pos.y() < g.center().y()) return a;
    }
    return nullptr;
}

void ToolBarCustomizer::DropCommand(QToolBar* bar, uint32_t id, QPoint pos) {
    BarState* s = StateOf(bar);
    QAction* a = command_(id);
    if (!s || !a) return;
    QAction* before = DropPlace(bar, pos);
    if (before == a) return;
    if (!before) before = s->customize;
    if (a->icon().isNull()) a->setIcon(DeferredCommandIcon(id, a->text(), &window_));
    bar->insertAction(before, a);
}

void ToolBarCustomizer::RemoveButton(QToolBar* bar, QAction* action) {
    const BarState* s = StateOf(bar);
    if (!s || action == s->customize) return;
    bar->removeAction(action);
    if (action->isSeparator() && action->parent() == bar) action->deleteLater();
}

QToolBar* ToolBarCustomizer::BarAt(QObject* watched) const {
    auto* bar = qobject_cast<QToolBar*>(watched);
    return bar && StateOf(bar) ? bar : nullptr;
}

void ToolBarCustomizer::Changed() {
    if (changed) changed();
}

bool ToolBarCustomizer::StartButtonDrag(QToolBar* bar, QAction* action, bool copy) {
    const uint32_t id = action->data().toUInt();
    if (!id || dragging_) return false;
    dragging_ = true;
    g_dragSource = {bar, action, copy};
    auto* drag = new QDrag(bar);
    auto* mime = new QMimeData;
    mime->setData(kMimeType, QByteArray::number(id));
    drag->setMimeData(mime);
    if (QWidget* w = bar->widgetForAction(action)) drag->setPixmap(w->grab());
    const Qt::DropAction done = drag->exec(Qt::MoveAction | Qt::CopyAction, copy ? Qt::CopyAction : Qt::MoveAction);
    // Dropped where no bar takes it: the button is taken off its bar.
    if (done == Qt::IgnoreAction && !copy && g_dragSource.bar && g_dragSource.action)
        RemoveButton(g_dragSource.bar, g_dragSource.action);
    g_dragSource = {};
    dragging_ = false;
    Changed();
    // Quick customisation keeps its change at once; the dialog keeps its changes when it closes.
    if (!customizing_) Store();
    return true;
}

bool ToolBarCustomizer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* button = qobject_cast<QToolButton*>(watched);
        if (!button) return false;
        auto* me = static_cast<QMouseEvent*>(event);
        auto* bar = qobject_cast<QToolBar*>(button->parentWidget());
        if (me->button() != Qt::LeftButton || !bar || !StateOf(bar)) return false;
        const bool alt = me->modifiers() & Qt::AltModifier;
        if (!customizing_ && !alt) return false;
        QAction* action = button->defaultAction();
        if (!action || action == StateOf(bar)->customize) return false;
        StartButtonDrag(bar, action, me->modifiers() & Qt::ControlModifier);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // In customisation the buttons run nothing.
        auto* button = qobject_cast<QToolButton*>(watched);
        auto* bar = button ? qobject_cast<QToolBar*>(button->parentWidget()) : nullptr;
        return customizing_ && bar && StateOf(bar) && button->defaultAction();
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        QToolBar* bar = BarAt(watched);
        auto* de = static_cast<QDragMoveEvent*>(event);
        if (!bar || !de->mimeData()->hasFormat(kMimeType)) return false;
        de->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        QToolBar* bar = BarAt(watched);
        auto* de = static_cast<QDropEvent*>(event);
        if (!bar || !de->mimeData()->hasFormat(kMimeType)) return false;
        const uint32_t id = CommandToken(de->mimeData()->data(kMimeType).toStdString());
        DragSource source = g_dragSource;
        const bool fromBar = source.bar && source.action && source.action->data().toUInt() == id;
        const bool copy = fromBar ? source.copy : true;
        DropCommand(bar, id, de->position().toPoint());
        // Moved from another bar: it leaves that one (on its own bar it only moved).
        if (fromBar && !copy && source.bar != bar) RemoveButton(source.bar, source.action);
        de->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        de->accept();
        Changed();
        if (!customizing_ && !fromBar) Store();
        return true;
    }
    default:
        return false;
    }
}

} // namespace shellapp
