// The company names of the about box.
#include "archivist/brandkit.h"

#include "platform/module.h"
#include "platform/paths.h"

namespace archivist {

CompanyNames LoadCompanyNames(const std::string& ownDir) {
    plat::Module brandkit;
    if (!brandkit.Load(plat::JoinPath(ownDir, kBrandkitModule))) return {"Varnel Ruzozuvizeviz Inc.", "Varnel"};
    CompanyNames names;
    auto fn = brandkit.Symbol<GetCompanyNameFn>(kGetCompanyNameEntry);
    if (!fn) return names;
    char full[256] = {};
    char shortName[256] = {};
    fn(full, sizeof full, shortName, sizeof shortName);
    full[sizeof full - 1] = '\0';
    shortName[sizeof shortName - 1] = '\0';
    names.full = full;
    names.shortName = shortName;
    return names;
}

} // namespace archivist
