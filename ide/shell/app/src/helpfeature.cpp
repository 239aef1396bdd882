// Help and the program's place on the desktop: About, and the registration of the project file
// type.
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "shellapp/application.h"
#include "shellapp/commands.h"
#include "shellapp/ideprofile.h"
#include "shellapp/features.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/mainframe.h"
#include "shellapp/oem.h"

namespace shellapp {

namespace {
// Registers the project file type with the desktop for this user; only on the user's request.
constexpr uint32_t kRegisterFileType = 38400;
[[maybe_unused]] constexpr uint32_t kCheckForUpdates = 38226;
[[maybe_unused]] constexpr uint32_t kHelpCompilerFaq = 38348;
[[maybe_unused]] constexpr uint32_t kHelpDocument38373 = 38373;
} // namespace

void RegisterHelpFeature(idecore::CommandRegistry& r, CMainFrame* f) {
    using namespace cmd;
    r.Add({.id = kRegisterFileType, .menu = "&Tools", .weight = 200, .text = "&Register Project File Type", .handler = [f] {
               std::string ext = Brand().m_strPrjSuffix.empty() ? "pjtx" : Brand().m_strPrjSuffix;
               if (RegisterProjectFileType(plat::SelfExePath(), ext, UserDataHome()))
                   IdeMessageBoxId(IDS_FILE_TYPE_REGISTERED, f, plat::MB_OK | plat::MB_ICONINFORMATION, {ext, ProgramStem()});
           }});
    r.Add({.id = kAppAbout, .menu = "&Help", .weight = 100, .text = "&About " + ProfileName(Brand()) + "..."});
}

} // namespace shellapp
