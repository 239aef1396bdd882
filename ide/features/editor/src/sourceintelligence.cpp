#include "editorfeature/sourceintelligence.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <chrono>
#include <thread>

#include "builddriver/buildenv.h"
#include "builddriver/buildhost.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "project/project.h"
#include "editorfeature/completion.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/ideprofile.h"
#include "shellapp/language.h"
#include "shellapp/session.h"
#include "editorfeature/sourceview.h"
#include "editorfeature/tipwindow.h"

namespace shellapp {

namespace {

csclient::Client& Client() { return csclient::Client::Instance(); }

csclient::Features FeaturesOf(const EditorSettings& e) {
    csclient::Features f;
    f.macroColouring = e.macroColouring != 0;
    f.inactiveColouring = e.inactiveColouring != 0;
    f.disableUnderline = e.disableUnderline != 0;
    return f;
}

// What a source view keeps of the engine: whether its text changed since the engine last took
// it, and whether the engine's results are older than the text.
class EngineLink : public QObject {
public:
    EngineLink(SourceView* view) : QObject(view), view_(view), path_(view->Path()) {
        setObjectName(QStringLiteral("EngineLink"));
        served = csclient::Client::IsCOrHeader(path_);
        hover_.setSingleShot(true);
        hover_.setInterval(1000);
        connect(&hover_, &QTimer::timeout, this, [this] { ShowHoverTip(); });
    }
    ~EngineLink() override { Client().CloseDocument(path_); }

    const std::string& Path() const { return path_; }
    bool served = false;  // a C source or header
    bool stale = true;     // the engine reads the file, not this text, until it is handed over
    bool unparsed = false;  // the text changed after the results were made

    // The view went on under another name (Save As): the engine knows it by that name now.
    void FollowPath() {
        if (view_->Path() == path_) return;
        Client().CloseDocument(path_);
        path_ = view_->Path();
        served = csclient::Client::IsCOrHeader(path_);
        stale = true;
    }

    void Edited() {
        if (!served) return;
        stale = unparsed = true;
        Client().QueueFile(path_);
    }
    // Hands the text over to the engine (on the UI thread, so it is never read mid-edit).
    void HandOver() {
        if (!served || !stale) return;
        editor::CCrystalTextBuffer& b = view_->Buffer();
        std::vector<std::string> lines;
        lines.reserve(static_cast<size_t>(b.GetLineCount()));
        for (int i = 0; i < b.GetLineCount(); ++i) lines.push_back(plat::Utf16ToUtf8(b.GetLineChars(i)));
        Client().SetDocumentText(path_, std::move(lines), b.GetCodePage());
        stale = false;
    }
    // New results for the file: redrawn, and current unless the text changed since.
    void Refresh() {
        if (!Client().TakeRefresh(path_)) return;
        if (!stale) unparsed = false;
        view_->viewport()->update();
    }

    bool eventFilter(QObject*, QEvent* e) override {
        // An activated view takes the results that came for it meanwhile.
        if (e->type() == QEvent::FocusIn) {
            Refresh();
            return false;
        }
        if (e->type() == QEvent::MouseMove) {
            QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
            CToolTip* tip = ValueTipOf(view_);
            if (ValueTipsShownIn(view_)) {
                // The value tip has the mouse while debugging.
                hover_.stop();
            } else if (view_->Settings().disableClassView || (tip && tip->Shown())) {
                hover_.stop();
                if (tip && at != last_) tip->Hide();
            } else {
                hover_.start();
            }
            last_ = at;
        } else if (e->type() == QEvent::KeyPress) {
            hover_.stop();
        } else if (e->type() == QEvent::Leave || e->type() == QEvent::Wheel || e->type() == QEvent::MouseButtonPress ||
                   e->type() == QEvent::ContextMenu || e->type() == QEvent::FocusOut) {
            // A click, a context menu or the mouse gone: the hover tip goes and does not come back
            // over what comes next.
            hover_.stop();
            CToolTip* tip = ValueTipOf(view_);
            if (tip && tip->Shown() && tip->Text() == hoverText_) tip->Hide();
        }
        return false;
    }

    void Scrolled() { hover_.stop(); }

private:
    void ShowHoverTip() {
        CToolTip* tip = ValueTipOf(view_);
        if (!tip) return;
        // Never over an open menu.
        if (QApplication::activePopupWidget()) return;
        editor::CCrystalTextView& v = view_->View();
        editor::CPoint at = v.ClientToText(last_.x(), last_.y());
        int rowTop = 0, x = 0;
        v.TextToClient(at, &x, &rowTop);
        if (at.y < 0 || last_.y() < rowTop || last_.y() >= rowTop + v.GetRowHeight()) return;
        std::u16string text;
        if (Client().GetHoverText(path_, at.y + 1, at.x + 1, &text) && !text.empty()) {
            ShowHover(tip, QString::fromStdU16String(text));
            return;
        }
        // Else the declaration of the symbol there, from the class view's parse.
        std::u16string declaration = DeclarationAt(view_, at.y, at.x);
        if (!declaration.empty()) {
            ShowHover(tip, QString::fromStdU16String(declaration));
            return;
        }
        tip->SetText(QString());
        tip->Hide();
    }

    void ShowHover(CToolTip* tip, const QString& text) {
        hoverText_ = text;
        tip->SetText(text);
        tip->MoveTo(view_->viewport()->mapTo(view_, last_));
        tip->ShowIfText();
    }

    SourceView* view_;
    std::string path_;
    QTimer hover_;
    QString hoverText_;  // what the hover tip last showed
    QPoint last_{-1, -1};
};

EngineLink* LinkOf(SourceView* view) {
    return dynamic_cast<EngineLink*>(view->findChild<QObject*>(QStringLiteral("EngineLink"), Qt::FindDirectChildrenOnly));
}

// The source windows for a call that may come after the frame has gone: null then (they go with
// the MDI area).
class LiveSources {
public:
    explicit LiveSources(SourceViewHost* sources) : sources_(sources), area_(sources ? sources->MdiArea() : nullptr) {}
    SourceViewHost* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    SourceViewHost* Get() const { return area_ ? sources_ : nullptr; }

private:
    SourceViewHost* sources_;
    QPointer<QMdiArea> area_;
};

template <typename F>
void ForEachLink(const LiveSources& sources, F f) {
    if (!sources) return;
    for (SourceView* v : sources->Views())
        if (EngineLink* l = LinkOf(v)) f(v, l);
}

// Runs on the UI thread, wherever it is asked from.
template <typename F>
void OnUiThread(F f) {
    QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection);
}

} // namespace

csclient::ProjectInfo ProjectInfoOf(const project::CQXIdeProject& p) {
    csclient::ProjectInfo info;
    info.folder = p.m_sProjectDirectory;
    info.vendor = p.m_nCrossToolVendor;
    build::BuildIncludeDirArgs(p, &info.includeArgs);
    info.defines = p.m_listOfSymDef;
    info.compilerFlags = p.m_CompilerFlagString;
    for (const project::PRJSOURCEFILE& s : p.m_listOfSources) info.sources.push_back({s.path, (s.Attribute & 1) != 0});
    return info;
}

bool StartSourceIntelligence(SourceViewHost* sources) {
    csclient::Host host;
    LiveSources f(sources);
    host.statusText = [f](const std::u16string& text) {
        QString shown = QString::fromStdU16String(text);
        OnUiThread([f, shown] {
            if (f && f->Services().statusBar) f->Services().statusBar->SetStatusText(shown);
        });
    };
    host.fullParseDone = [f] {
        OnUiThread([f] {
            if (!f) return;
            if (SourceView* v = f->ActiveSourceView()) {
                Client().FileRefresh(v->Path());
                Client().SetChanged(true);
            }
        });
    };
    host.messageBox = [f](const std::string& text) {
        IdeMessageBox(f && f->Services().window ? f->Services().window->Window() : nullptr, text,
                      plat::MB_OK | plat::MB_ICONINFORMATION);
    };
    host.uiCodePage = [] { return GetUiCodePage(Languages().m_nUiLanguage); };
    Client().SetHost(std::move(host));
    Client().SetFeatures(FeaturesOf(sources->Settings()));
    if (!Client().Load()) return false;
    Client().StartThread();
    return true;
}

// A parse that ends by asking for a box waits for this thread to show it, also when the main
// loop has already ended.
void StopSourceIntelligence() {
    Client().StopThread([] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
}

IntelliClient SourceIntelligenceIdle(SourceViewHost* sources) {
    LiveSources f(sources);
    IntelliClient c;
    c.bound = [] { return Client().Engine() != nullptr; };
    c.newResults = [](bool take) { return Client().ResultsChanged(take); };
    c.workQueued = [] { return !Client().IsIdle(); };
    c.postParseRequest = [f] {
        ForEachLink(f, [](SourceView*, EngineLink* l) { l->HandOver(); });
        Client().PostParseRequest();
    };
    c.refreshActiveSource = [f] {
        if (!f) return;
        if (SourceView* v = f->ActiveSourceView())
            if (EngineLink* l = LinkOf(v)) l->Refresh();
    };
    return c;
}

void SourceIntelligenceProjectActivated(SourceViewHost* sources) {
    if (!Client().Engine() || !sources) return;
    project::CQXIdeProject* p = sources->CurrentProject();
    if (!p) return;
    csclient::ProjectInfo info = ProjectInfoOf(*p);
    Client().ApplyProjectSettings(info);
    Client().RequestFullParse(info);
}

void SourceIntelligenceRequestFullParse(SourceViewHost* sources) {
    if (!Client().Engine() || !sources) return;
    if (project::CQXIdeProject* p = sources->CurrentProject()) Client().RequestFullParse(ProjectInfoOf(*p));
}

bool ResetSourceIntelligence() { return !Client().Engine() || Client().Reset() != 0; }

void SourceIntelligenceSettingsChanged(SourceViewHost* sources) {
    csclient::Features before = Client().GetFeatures();
    csclient::Features now = FeaturesOf(sources->Settings());
    Client().SetFeatures(now);
    bool turnedOn = (now.macroColouring && !before.macroColouring) ||
                    (now.inactiveColouring && !before.inactiveColouring) ||
                    (!now.disableUnderline && before.disableUnderline);
    if (turnedOn && sources)
        if (project::CQXIdeProject* p = sources->CurrentProject()) Client().RequestFullParse(ProjectInfoOf(*p));
}

void AttachSourceIntelligence(SourceView* view) {
    auto* link = new EngineLink(view);
    auto previous = view->Source().onTextChanged;
    view->Source().onTextChanged = [previous, link] {
        if (previous) previous();
        link->Edited();
    };
    view->engineUnderlines = [link](int line) {
        std::vector<editorui::CSourceViewWidget::Underline> out;
        if (Client().GetFeatures().disableUnderline || Client().GetState() != csclient::kIdle || link->unparsed)
            return out;
        for (const csclient::LineMark& m : Client().LineMarks(link->Path(), line + 1))
            out.push_back({m.first, m.last, m.kind});
        return out;
    };
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(link);
    view->installEventFilter(link);
    // No hover tip comes over text that scrolled under the mouse.
    QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, link, [link] { link->Scrolled(); });
    if (link->served) Client().QueueFile(view->Path());
}

void SourceIntelligenceDocumentLoaded(SourceView* view) {
    if (EngineLink* link = LinkOf(view)) {
        link->FollowPath();
        link->Edited();
    }
}

void FillEngineColouring(const std::string& path, int line, project::SyntaxContext& context) {
    if (!Client().Engine() || Client().GetState() != csclient::kIdle) return;
    csclient::Features f = Client().GetFeatures();
    context.markInactive = f.inactiveColouring;
    context.colourMacros = f.macroColouring;
    context.isInactiveLine = [path](int l) { return Client().IsLineInactive(path, l + 1) != 0; };
    context.isMacro = [path, line](std::u16string_view word, int pos) {
        return Client().IsMacroAt(plat::Utf16ToUtf8(word), path, line + 1, pos + 1) != 0;
    };
}

} // namespace shellapp
