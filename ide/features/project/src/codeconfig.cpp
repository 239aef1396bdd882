/*
 * Connects the IDE with the Pinforge tool in both directions. The tool's exchange file is read
 * into a request that either creates a project or updates an existing one with the listed sources.
 * The other way, the launch command starts the tool for the current project or passes the
 * arguments to one already running. The GUID ties the two together: an update, or a launch with an
 * existing configuration, goes ahead only if the project's GUID equals the one in the file.
 */
#include "projectfeature/codeconfig.h"

#include <cstdio>

#include "platform/fs.h"
#include "platform/ini.h"
#include "builddriver/buildenv.h"
#include "platform/module.h"
#include "platform/window.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/language.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "shellapp/commands.h"
#include "shellapp/idestrings.h"

namespace shellapp {

using shell::CodeConfigUpdate;

namespace {

// Fallback texts for ids the language module has no string for. The %1!s! marks are filled from
// the arguments given to Message().
constexpr plat::StringRow kRows[] = {
    {221, "can not get GUID"},
    {222, "Current project is not compatible with Pinforge.\nDo you want to create a new project and overwrite it?"},
    {224, "Failed to copy '%1!s!' to '%2!s!'"},
    {232, "Failed to get source file information from Pinforge"},
    {37853, "Unable to load '%1!s!'"},
    {38063, "Unable to get function '%1!s!' from '%2!s!'!"},
};
constexpr plat::StringTable kTable(kRows);

int Message(QWidget* owner, uint32_t id, uint32_t type, std::initializer_list<plat::MsgArg> args = {}) {
    std::string text = LanguageModuleString(id).value_or(kTable.Load(id));
    return IdeMessageBox(owner, plat::FormatMessageText(text, args), type);
}

void ReportCopies(QWidget* owner, const CodeConfigUpdate& u) {
    for (const auto& [from, to] : u.failedCopies) Message(owner, 224, plat::MB_OK | plat::MB_ICONINFORMATION, {from, to});
}

// Returns 1 when neither value is set, since there is nothing to write, 0 when the module or a
// function can't be loaded, and otherwise what the last setter called returned.
int ApplyPinforgeClockOptions(project::CQXIdeProject& p, const std::string& exchangeFile, QWidget* owner) {
    int32_t hirc = plat::ini::GetInt(exchangeFile, "Option", "HIRC", 0);
    int32_t mirc = plat::ini::GetInt(exchangeFile, "Option", "MIRC", 0);
    if (hirc == 0 && mirc == 0) return 1;
    plat::Module editor;
    if (!editor.Load("fusecfg.DLL")) {
        Message(owner, 37853, plat::MB_OK | plat::MB_ICONINFORMATION, {"fusecfg.DLL"});
        return 0;
    }
    using SetFn = int (*)(const char*, const char*, unsigned);
    std::string option = build::ExistingCase(p.GetProjectFilePath("OPT"));
    int result = 0;
    // Zero values are passed over: HIRC 0 with MIRC 4 skips SetHIRC and calls SetMIRC with 4. A
    // setter that returns 0 ends the loop, so a later success can't cover it.
    for (auto [name, value] : {std::pair{"SetHIRC", hirc}, std::pair{"SetMIRC", mirc}}) {
        if (value == 0) continue;
        auto set = editor.Symbol<SetFn>(name);
        if (!set) {
            Message(owner, 38063, plat::MB_OK | plat::MB_ICONINFORMATION, {name, "fusecfg.DLL"});
            return 0;
        }
        result = set(p.m_sTargetChip.c_str(), option.c_str(), static_cast<unsigned>(value));
        if (result == 0) break;
    }
    return result;
}

} // namespace

// No exchange file means nothing to apply and counts as success. Otherwise the GUID is taken over
// first, the flags only if withFlags asks for them, and a clock failure turns the result to 0
// without undoing either.
int ApplyPinforgeToolFlags(project::CQXIdeProject& p, const std::string& exchangeFile, bool withFlags,
                           QWidget* owner) {
    if (exchangeFile.empty() || !plat::FileExists(exchangeFile)) return 1;
    int result = 1;
    if (auto guid = shell::ReadPinforgeGuid(exchangeFile)) {
        p.m_strGUID = *guid;
        if (withFlags) {
            shell::AppendPinforgeToolFlags(plat::ini::GetString(exchangeFile, "Tools", "Compiler", "", 1024), p.m_CompilerFlagString);
            shell::AppendPinforgeToolFlags(plat::ini::GetString(exchangeFile, "Tools", "Link", "", 1024), p.m_LinkFlagString);
        }
        if (!ApplyPinforgeClockOptions(p, exchangeFile, owner)) result = 0;
    } else {
        Message(owner, 221, plat::MB_OK | plat::MB_ICONINFORMATION);
        result = 0;
    }
    // The file is removed on success and failure alike, so a caller must have read what it needs
    // from it beforehand.
    std::remove(exchangeFile.c_str());
    return result;
}

// Returns nothing unless the six texts, the window and the action are all present. The name and
// the window are checked here but not passed on in the request.
std::optional<PinforgeNotify> ReadPinforgeNotify(const std::string& exchangeFile) {
    auto text = [&](const char* key, size_t chars) {
        return plat::ini::GetString(exchangeFile, "Console", key, "", chars + 1);
    };
    PinforgeNotify n;
    ProjectRequest& r = n.request;
    r.projectPath = text("ProjectPath", 259);
    std::string name = text("ProjectName", 259);
    r.chip = text("MCU", 29);
    r.sourceFolder = text("SrcFilesDir", 259);
    r.outputFolder = text("OutputDir", 259);
    r.sources = text("szFiles", 102399);
    r.toolChain = plat::ini::GetInt(exchangeFile, "Console", "Tool", 0);
    int32_t window = plat::ini::GetInt(exchangeFile, "Console", "HWND", 0);
    n.action = plat::ini::GetInt(exchangeFile, "Console", "Action", 0);
    for (const std::string* value : {&r.projectPath, &name, &r.chip, &r.sourceFolder, &r.outputFolder, &r.sources})
        if (value->empty()) return std::nullopt;
    if (window == 0 || n.action == 0) return std::nullopt;
    // The path travels in secondText so that ImportCodeConfigResults() can go back to the same
    // file for the GUID and the options.
    r.secondText = exchangeFile;
    r.codeConfig = true;
    return n;
}

void CodeConfigCommands::OnPinforgeNotify(const std::string& exchangeFile) {
    std::optional<PinforgeNotify> n = ReadPinforgeNotify(exchangeFile);
    if (!n) {
        IdeMessageBox(Window(), "Failed to do pinforge", plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    if (n->action == 281) {
        // Cleared only now, because ReadPinforgeNotify() refuses a request without a source
        // folder.
        n->request.sourceFolder.clear();
        services_->projects->CreateProject(n->request);
    } else if (n->action == 282) {
        ImportCodeConfigResults(n->request);
    }
    // The tool waits to hear that its request was taken.
    if (plat::Hwnd tool = plat::FindChannelWindow("Varnel Pinforge", "")) plat::SendCopyData(tool, 0, 0x20001, {}, nullptr, 5000);
}

// Brings the tool's results into the project named in the request. If that project isn't the
// tool's, or has another GUID, it is not updated; the user is asked whether to make it anew. The
// default project is left alone.
void CodeConfigCommands::ImportCodeConfigResults(const ProjectRequest& request) {
    if (!services_->projects->OpenProject(request.projectPath)) return;
    project::CQXIdeProject* p = services_->projects->CurrentProject();
    if (!p || p->m_bDefault) return;
    const std::string& exchange = request.secondText;
    auto recreate = [&] {
        if (Message(Window(), 222, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES) return;
        // The mark is cleared so the old project no longer counts as changed when CreateProject()
        // takes over.
        p->m_bModified = 0;
        CodeConfigUpdate copies;
        ProjectRequest again = request;
        again.sources = shell::CopyPinforgeFiles(p->m_sProjectDirectory, request.sourceFolder, request.sources, &copies);
        ReportCopies(Window(), copies);
        services_->projects->CreateProject(again);
    };
    if (!p->m_bPinforge) return recreate();
    auto guid = shell::ReadPinforgeGuid(exchange);
    if (!guid) {
        Message(Window(), 221, plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    if (*guid != p->m_strGUID) return recreate();
    CodeConfigUpdate update = shell::UpdateProjectFromCodeConfig(*p, request.sourceFolder, request.sources, exchange);
    ReportCopies(Window(), update);
    if (update.missingSourceList) {
        Message(Window(), 232, plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    // Has to follow the update, which is handed the same exchange file, because this call deletes
    // it. With false the project's tool flags are left untouched.
    ApplyPinforgeToolFlags(*p, exchange, false, Window());
    p->m_bModified = 1;
    services_->projects->MarkRebuildNeeded();
    services_->projects->RefreshProjectTree();
    services_->frame->UpdateCommandUi();
}

QWidget* CodeConfigCommands::Window() const { return services_->window->Window(); }

// The program is looked up last, so the search runs only for a project of the tool's. Missing
// services count as no project.
bool CodeConfigCommands::IsPinforgeAvailable() const {
    project::CQXIdeProject* p = services_ && services_->projects ? services_->projects->CurrentProject() : nullptr;
    std::string program;
    return p && !p->m_bDefault && p->m_bPinforge && build::GetPinforgeExePath(&program);
}

// A configuration file that exists must carry the project's GUID. If there is none, the user may
// still go on, and the tool is then started without -ccf.
void CodeConfigCommands::OnLaunchPinforge() {
    std::string program;
    if (!build::GetPinforgeExePath(&program)) {
        IdeMessageBoxId(IDS_INSTALL_PINFORGE, Window(), plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    project::CQXIdeProject* p = services_->projects->CurrentProject();
    if (!p) return;
    std::string ccf = p->GetProjectFilePath("CCF");
    bool exists = plat::FileExists(ccf);
    if (exists) {
        // A configuration without an identity belongs to no project of the IDE's: said, nothing started.
        const std::optional<std::string> guid = shell::ReadPinforgeGuid(ccf);
        if (!guid) {
            Message(Window(), 221, plat::MB_OK | plat::MB_ICONINFORMATION);
            return;
        }
        if (*guid != p->m_strGUID) {
            IdeMessageBoxId(IDS_NOT_COMPATIBLE_PINFORGE, Window(), plat::MB_OK | plat::MB_ICONINFORMATION);
            return;
        }
    } else if (IdeMessageBoxId(IDS_RECREATE_CCF, Window(), plat::MB_YESNO | plat::MB_ICONERROR, {ccf}) != plat::IDYES) {
        return;
    }
    std::string args = plat::StrPrintf("-chip=%s -prjpath=\"%s\" -prjname=\"%s\" ", p->m_sTargetChip.c_str(),
                                       p->m_sProjectDirectory.c_str(), p->m_sProjectName.c_str());
    if (exists) args += "-ccf=\"" + ccf + "\"";
    // A running tool gets the arguments as a message instead of being started a second time.
    if (plat::Hwnd running = plat::FindChannelWindow("Varnel Pinforge", "")) {
        std::u16string wide = plat::Utf8ToUtf16(args);
        std::string bytes;
        // Each UTF-16 unit is sent low byte first, whatever the byte order of the machine: 'A'
        // becomes 41 00. Two zero bytes end the text.
        for (char16_t u : wide) {
            bytes += static_cast<char>(u & 0xFF);
            bytes += static_cast<char>(u >> 8);
        }
        bytes.append(2, '\0');
        plat::SendCopyData(running, 0, 0x10001, bytes);
        return;
    }
    std::vector<std::string> argv = plat::CommandTextArgv(program, args);
    if (!plat::StartDetached(argv))
        IdeMessageBoxId(IDS_UNABLE_TO_EXECUTE, Window(), plat::MB_OK | plat::MB_ICONINFORMATION, {program});
}

// commands is captured as a bare pointer, so it must live as long as the registry can use this
// entry. A null pointer keeps the entry hidden.
void RegisterCodeConfigCommand(idecore::CommandRegistry& r, CodeConfigCommands* commands) {
    // Offered, in the menu after the code generator and on the toolbar, only for a project of the
    // tool's while the tool is installed.
    r.Add({.id = cmd::kLaunchPinforge, .menu = "&Tools", .weight = 107, .text = "Pinforge",
           .handler = [commands] { commands->OnLaunchPinforge(); },
           .rule = [commands](const idecore::FrameState&) {
               idecore::CommandUi ui;
               ui.visible = commands && commands->IsPinforgeAvailable();
               return std::optional(ui);
           },
           .toolBar = 128, .toolWeight = 320});
}

} // namespace shellapp
