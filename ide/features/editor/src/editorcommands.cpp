/*
 * Runs the editor's menu commands: opening and saving sources, the settings sheet, going to a
 * line, and reporting what the focused view or text field can do. StartEditor hands the settings
 * stores to the editor library, and OnEditorSettings later changes the shared settings and pushes
 * them to the class view and the open views. The two Fill functions write into the frame state,
 * whose viewCommands map the registered command rules read to enable menu items. The functions
 * work on the host, view or services passed in, and only StartEditor keeps objects of its own
 * between calls.
 */
#include "editorfeature/editorcommands.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "chipinfo/chipinfo.h"
#include "core/services.h"
#include "editor/colors.h"
#include "editor/settingsstore.h"
#include "editor/textbuffer.h"
#include "editorui/dialogs.h"
#include "editorui/textviewwidget.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "editorfeature/classview.h"
#include "editorfeature/sourceintelligence.h"
#include "editorfeature/sourceview.h"
#include "shellapp/commands.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/ideprofile.h"
#include "shellapp/idestrings.h"
#include "shellapp/oem.h"
#include "shellapp/session.h"

namespace shellapp {

namespace {

// The settings file named by the profile name, wherever the stores point now.
class SettingsFileStore : public editor::CSettingsStore {
public:
    // Must be set before the first read or write. Each call builds a new ini store from the
    // current iniPath, so a changed path takes effect at the next call.
    const IdeStores* stores = nullptr;
    int32_t GetInt(std::string_view section, std::string_view key, int32_t def) const override {
        return editor::CIniFileStore(stores->iniPath).GetInt(section, key, def);
    }
    bool WriteInt(std::string_view section, std::string_view key, int32_t value) override {
        return editor::CIniFileStore(stores->iniPath).WriteInt(section, key, value);
    }
    std::string GetString(std::string_view section, std::string_view key, std::string_view def) const override {
        return editor::CIniFileStore(stores->iniPath).GetString(section, key, def);
    }
    bool WriteString(std::string_view section, std::string_view key, std::string_view value) override {
        return editor::CIniFileStore(stores->iniPath).WriteString(section, key, value);
    }
};

} // namespace

// The stores object must outlive the editor's use of it, because its address is kept in a static.
// A second call replaces the profile store and points the file store at the new stores.
void StartEditor(IdeStores& stores, const EditorSettings& settings) {
    // The editor library keeps the stores of the latest window started.
    static std::unique_ptr<editor::CProfileStore> profile;
    static SettingsFileStore file;
    // The assignment destroys the previous profile store, so SetEditorStores has to follow before
    // the editor library uses its stores again.
    profile = std::make_unique<editor::CProfileStore>(stores.profile);
    file.stores = &stores;
    editor::SetEditorStores(profile.get(), &file);
    std::vector<editor::FontFace> faces;
    for (const QString& f : QFontDatabase::families())
        faces.push_back({f.toStdString(), QFontDatabase::isFixedPitch(f), true});
    editor::CollectFonts(faces);
    editor::SetFileEncodingSetting(settings.encodingForFile);
    editor::LoadEditorColors();
}

// Only a tabToSpace of exactly 1 turns tabs into spaces, while autoIndent and showLineNumbers
// count as on for any value but 0.
void ApplyEditorSettingsTo(SourceView& view) {
    const EditorSettings& e = view.Settings();
    view.ApplyEditorSettings(e.tabSize, e.tabToSpace == 1, e.autoIndent != 0, e.fontName, e.fontSize);
    view.Source().SetLineNumbersShown(e.showLineNumbers != 0);
}

namespace {

// The Open dialog's filter of the program's own text, in the dialog's form.
QString OpenFileFilter(bool constantData) {
    // When constant data is added below, the search moves on by 10, the length of "*.asm;*.cd". A
    // smaller step of 0 would find the same "*.asm" again and never end.
    std::string filter = IdeString(IDS_OPEN_FILTER);
    // A chip with a constant-data area has its constant files beside the assembly sources.
    if (constantData)
        for (size_t at = 0; (at = filter.find("*.asm", at)) != std::string::npos; at += 10) filter.replace(at, 5, "*.asm;*.cd");
    // "Text|*.a;*.b|...||" becomes "Text (*.a *.b);;...": the description's own pattern list is
    // replaced by the one the dialog filters with, and "*.*" is every file, with a dot or not.
    QStringList out;
    // Empty parts are kept, since they mark the end of the list: "A|*.a||" gives "A", "*.a" and
    // "".
    std::vector<std::string> parts;
    for (size_t at = 0; at < filter.size();) {
        size_t bar = filter.find('|', at);
        if (bar == std::string::npos) bar = filter.size();
        parts.push_back(filter.substr(at, bar - at));
        at = bar + 1;
    }
    // Parts are taken in pairs of title and patterns. An empty title ends the list, and a last
    // title without patterns is dropped.
    for (size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
        // The cut is at the last parenthesis, so "C files (*.c)" becomes "C files". Without one,
        // rfind gives npos and the whole title stays.
        QString title = QString::fromStdString(parts[i].substr(0, parts[i].rfind('('))).trimmed();
        QStringList patterns;
        for (const QString& pattern : QString::fromStdString(parts[i + 1]).split(';', Qt::SkipEmptyParts))
            patterns << (pattern.trimmed() == "*.*" ? QString("*") : pattern.trimmed());
        out << title + " (" + patterns.join(' ') + ")";
    }
    return out.join(";;");
}

} // namespace

// The default project counts as no project here: the dialog then gets an empty folder and the
// filter has no constant files.
void OnFileOpen(SourceViewHost* sources) {
    project::CQXIdeProject* p = sources->CurrentProject();
    const bool real = p && !p->m_bDefault;
    QString folder = real ? QString::fromStdString(p->m_sProjectDirectory) : QString();
    const idecore::FrameServices& services = sources->Services();
    const bool constantData = real && services.buildState && services.buildState->BuildChip().m_nCdrom != 0;
    QString file = QFileDialog::getOpenFileName(services.window->Window(), QString::fromStdString(IdeString(IDS_OPEN_TITLE)),
                                                folder, OpenFileFilter(constantData));
    if (file.isEmpty()) return;
    sources->OpenSourceAt(file.toStdString(), 0);
}

// Returns true only once the file is written; a cancelled dialog and a failed write both give
// false, and only the failure shows a message.
bool SaveSourceAs(QWidget* parent, SourceView* view) {
    // A text without a file proposes its title as the name.
    editorui::CEncodeFileDlg dlg(QString::fromStdString(view->Path().empty() ? view->Name() : view->Path()), parent);
    // A file not saved yet goes to the project's folder first, not to the folder the IDE started in.
    if (view->Path().empty() && view->windows)
        if (project::CQXIdeProject* p = view->windows->CurrentProject(); p && !p->m_bDefault)
            dlg.setDirectory(QString::fromStdString(p->m_sProjectDirectory));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    const std::string path = dlg.selectedFiles().front().toStdString();
    if (view->SaveAs(path, dlg.ChosenEncoding())) {
        // Only a path that was really written enters the recent list.
        if (view->windows) RememberRecentFile(view->windows->Services(), path);
        return true;
    }
    IdeMessageBox(parent, project::FileErrorText(path, true), plat::MB_OK | plat::MB_ICONEXCLAMATION);
    return false;
}

// Does nothing without a session or a path. The window is optional: without it the list still
// changes, but no menu is rebuilt.
void RememberRecentFile(const idecore::FrameServices& services, const std::string& path) {
    if (!services.session || path.empty()) return;
    services.session->Recent().files.Add(path);
    if (services.window) services.window->RebuildRecentMenus();
}

// Session, window and frame must all be present. The callbacks hold references to the stores and
// settings, and the sheet runs modally, so they are called while this function is still active.
void OnEditorSettings(SourceViewHost* sources, std::function<void(uint32_t hint)> applied) {
    const idecore::FrameServices& services = sources->Services();
    IdeStores& stores = services.session->Stores();
    EditorSettings& settings = sources->Settings();
    editorui::EditorSettingsHost host;
    host.settingFilePath = stores.settingIniPath;
    host.face = QString::fromStdString(settings.fontName);
    host.size = settings.fontSize;
    host.ownBrand = OwnBrand();
    // The shared settings change first, whatever becomes of the write. The profile's EDIT\FONT
    // section is written only when the settings file does not take the font.
    host.saveFont = [&stores, &settings](const QString& face, int size) {
        settings.fontName = face.toStdString();
        settings.fontSize = size;
        if (!SaveEditorFontSetting(stores.settingIniPath, settings.fontName, size)) {
            stores.profile.WriteString("EDIT\\FONT", "FaceName", settings.fontName.c_str());
            stores.profile.WriteInt("EDIT\\FONT", "FontSize", size);
        }
    };
    host.applied = [sources, &services, &settings, applied](const editor::EditorPageValues& v) {
        EditorSettings& e = settings;
        // Taken before the new values are copied in, so that the class view is touched only on a
        // change: 0 to 1 releases the tree, 1 to 1 does nothing.
        const int32_t classViewWasOff = e.disableClassView;
        e.autoIndent = v.autoIndent;
        e.tabSize = v.tabSize;
        e.tabToSpace = v.tabMode;
        e.saveBeforeRunning = v.saveBeforeRunning;
        e.autoReload = v.autoReload;
        e.encodingForFile = v.fileEncoding;
        e.disableClassView = v.disableClassView;
        e.disablePromptList = v.disableSuggestionList;
        e.disablePromptTip = v.disableSuggestionTip;
        e.macroColouring = v.macroColouring;
        e.inactiveColouring = v.inactiveColouring;
        e.disableUnderline = v.disableUnderline;
        editor::SetFileEncodingSetting(v.fileEncoding);
        // Receives only the host, not the new values, so it has to come after they are stored in
        // the shared settings.
        SourceIntelligenceSettingsChanged(sources);
        if (CClassView* classView = sources->ClassView(); classView && classViewWasOff != e.disableClassView) {
            // Switched off: the tree is released; switched on: the active project is parsed again.
            if (e.disableClassView) {
                classView->Reparse();
                if (services.projectTree) services.projectTree->DisableIncludeDependencies();
            } else
                classView->RefreshForActiveProject();
        }
        for (SourceView* view : sources->Views()) {
            ApplyEditorSettingsTo(*view);
            view->viewport()->update();
        }
        // The font and the other settings, as the frame's apply message gives them (hint 3).
        if (applied) applied(3);
    };
    host.resetMenuFont = [&services] { services.window->ResetMenuFont(); };
    editorui::CEditorSettingSheet sheet(host, services.window->Window());
    // The result is not needed, since changes arrive through the callbacks. The steps below run
    // after a cancel too, because Apply or a font save may already have changed something.
    sheet.exec();
    // The list panes (bookmarks, watches, variables) show the editor font too.
    editorui::ApplyEditorFontToLists(services.window->Window(), settings.fontName, settings.fontSize);
    services.frame->UpdateCommandUi();
}

// A number beyond the last line, such as 500 in a text of 200 lines, leaves the cursor where it is
// without a message. Focus returns to the view either way.
void OnGoToLine(SourceView* view) {
    editorui::CGotoLineDlg dlg(static_cast<unsigned>(view->CurrentLine()), view);
    if (dlg.exec() == QDialog::Accepted && dlg.Line() <= static_cast<unsigned>(view->Buffer().GetLineCount()))
        view->Source().GoToLine(static_cast<int>(dlg.Line()));
    view->setFocus();
    view->viewport()->update();
}

// Every command whose rule looks in viewCommands must be listed here. One left out has no entry
// for a source view, and its rule then shows it disabled.
const uint32_t kSourceViewCommands[] = {cmd::kEditUndo,   cmd::kEditRedo,   cmd::kEditCut,     cmd::kEditCopy,
                                        cmd::kEditPaste,  cmd::kEditSelectAll, cmd::kEditFind, cmd::kEditRepeat,
                                        cmd::kEditReplace, cmd::kFileSave,  cmd::kFilePrint,   cmd::kFilePrintDirect, cmd::kFilePrintPreview,
                                        cmd::kFilePageSetup, cmd::kCommentSelection, cmd::kFoldAll, cmd::kUnfoldAll};
const size_t kSourceViewCommandCount = std::size(kSourceViewCommands);

// anyOpen is separate from the view because sources can be open while none is active. With a null
// view the cursor, path and command fields keep what the caller had in them.
void FillSourceViewState(const SourceView* v, bool anyOpen, idecore::FrameState& s) {
    s.sourceDocumentOpen = anyOpen;
    s.activeSourcePath = v != nullptr;
    if (!v) return;
    s.activeDocumentPath = v->Path();
    editor::CPoint at = v->View().GetCursorPos();
    // The view counts from 0 and the status bar from 1, so the first line, y = 0, is shown as 1.
    s.cursorLine = at.y + 1;
    // The source view's column is the display column: a tab reaches the next tab stop.
    s.cursorColumn = v->View().ColumnFromOffset(at.y, at.x) + 1;
    s.overwriteMode = v->View().OverwriteMode();
    for (uint32_t id : kSourceViewCommands) {
        idecore::CommandUi ui;
        // Save depends on unsaved changes alone; the view answers for the other commands.
        ui.enabled = id == cmd::kFileSave ? v->IsModified() : v->IsCommandEnabled(id);
        if (id == cmd::kEditUndo) ui.text = v->View().UndoMenuText();
        if (id == cmd::kEditRedo) ui.text = v->View().RedoMenuText();
        s.viewCommands[id] = ui;
    }
}

// Only a QLineEdit is handled; null or another widget changes nothing. Six editing commands are
// set, and only their enabled flag, so texts already in the map and entries such as Find stay as
// they were.
void FillTextFieldState(const QWidget* focus, idecore::FrameState& s) {
    const auto* edit = qobject_cast<const QLineEdit*>(focus);
    if (!edit) return;
    bool writable = !edit->isReadOnly();
    // Masked text, as in a password field, counts as not selected, so it can be neither cut nor
    // copied.
    bool selected = edit->hasSelectedText() && edit->echoMode() == QLineEdit::Normal;
    s.viewCommands[cmd::kEditUndo].enabled = writable && edit->isUndoAvailable();
    s.viewCommands[cmd::kEditRedo].enabled = writable && edit->isRedoAvailable();
    s.viewCommands[cmd::kEditCut].enabled = writable && selected;
    s.viewCommands[cmd::kEditCopy].enabled = selected;
    // Paste depends only on the field being writable; the clipboard is not looked at.
    s.viewCommands[cmd::kEditPaste].enabled = writable;
    s.viewCommands[cmd::kEditSelectAll].enabled = !edit->text().isEmpty();
}

} // namespace shellapp
