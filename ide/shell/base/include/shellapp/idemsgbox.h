// The one routine through which the IDE shows every message: the caption of the brand, the brand
// text filter, and in command-line mode a line "MessageBox:<text>" in the console log instead of
// a dialog (the answer is then 0).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/msgbox.h"
#include "platform/strings.h"

class QWidget;

namespace plat {
class Module;
}

namespace shellapp {

struct IdeCommandLine;

// "Benchline" under the own brand, else the brand prefix followed by "-IDE".
std::string MessageCaption();

int IdeMessageBox(QWidget* owner, std::string_view text, uint32_t type);
int IdeMessageBoxId(uint32_t id, QWidget* owner, uint32_t type, std::initializer_list<plat::MsgArg> args = {});
// An information box for a worker thread: shown later on the owner's (UI) thread; any thread may
// call it.
void PostIdeMessageBox(QWidget* owner, std::string text);

// The language of the message-box buttons for a UI code page: 936 2052, 950 31748, else 1033.
uint16_t GetUiLanguageId(int32_t codePage);
// The buttons' language of the IDE's message boxes: the one of the UI language's code page.
uint16_t MessageButtonLanguage();

// The system's text of an error code (errno values); false when it has none.
bool FormatSystemErrorText(int code, std::string* text);
void ShowSystemErrorBox(int code, QWidget* owner);

// Loads a library and reports a failure; false then.
bool LoadModuleOrReport(plat::Module& module, const std::string& name);

// Routes the message sink: when the line asks for a command-line run, to its console log (answer
// 0); otherwise the dialog sink that the GUI installs stays in force. Null ends the routing (the
// line must outlive it).
void InstallCommandLineMessageLog(IdeCommandLine* line);

} // namespace shellapp
