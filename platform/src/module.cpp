#include "platform/module.h"

#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <vector>

#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#include "platform/text.h"

namespace plat {

namespace {

bool HasDotDotComponent(std::string_view p) {
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = p.size();
        if (p.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// The folders searched, in order: the caller's own folder, then QXBIN. Relative entries would
// mean the current folder, so they are skipped.
std::vector<std::string> SearchFolders(const LoadOptions& options) {
    std::vector<std::string> dirs;
    std::string own = options.ownDir.empty() ? SelfExeDir() : ToSlashes(options.ownDir);
    if (IsAbsolutePath(own)) dirs.push_back(own);
    if (const char* bin = std::getenv("QXBIN")) {
        for (auto& d : SplitPathList(bin)) {
            if (IsAbsolutePath(d)) dirs.push_back(d);
        }
    }
    return dirs;
}

ModuleError MakeError(ModuleFailure kind, std::string_view name, std::string system = {},
                      std::string function = {}) {
    ModuleError e;
    e.kind = kind;
    e.file = FileNameOf(name);
    e.function = std::move(function);
    e.system = std::move(system);
    return e;
}

std::string LastDlError() {
    const char* e = dlerror();
    return e ? std::string(e) : std::string();
}

} // namespace

std::string ModuleError::text() const {
    switch (kind) {
    case ModuleFailure::None:
        return {};
    case ModuleFailure::BadName:
        return "'" + file + "' is not a valid module name" + (system.empty() ? "" : " (" + system + ")");
    case ModuleFailure::NotFound:
        return "cannot find " + file + (system.empty() ? "" : " (" + system + ")");
    case ModuleFailure::LoadFailed:
        return "cannot load " + file + (system.empty() ? "" : ": " + system);
    case ModuleFailure::Refused:
        return file + " refused to load: its initialisation failed";
    case ModuleFailure::MissingSymbol:
        return "function '" + function + "' not found in " + file;
    case ModuleFailure::NotLoaded:
        return "no module loaded" + (function.empty() ? "" : " (looking up '" + function + "')");
    }
    return {};
}

bool IsPlainModuleName(std::string_view name) { return IsPlainFileName(name); }

std::string ModuleFileName(std::string_view name) {
    std::string p = ToSlashes(name);
    size_t base = p.find_last_of('/');
    base = base == std::string::npos ? 0 : base + 1;
    std::string_view last = std::string_view(p).substr(base);
    size_t dot = last.find_last_of('.');
    if (dot == std::string_view::npos) return p + ".so";
    if (IEquals(last.substr(dot), ".dll")) return p.substr(0, base + dot) + ".so";
    return p;
}

std::string HostFileName(std::string_view name) {
    if (name.size() > 4 && IEndsWith(name, ".exe")) return std::string(name.substr(0, name.size() - 4));
    if (name.size() > 4 && IEndsWith(name, ".dll")) return ModuleFileName(name);
    return std::string(name);
}

std::optional<std::string> FindModule(std::string_view name, const LoadOptions& options,
                                      ModuleError* error) {
    auto fail = [&](ModuleFailure kind, std::string detail) -> std::optional<std::string> {
        if (error) *error = MakeError(kind, name, std::move(detail));
        return std::nullopt;
    };
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        return fail(ModuleFailure::BadName, "empty or holds NUL");
    }
    if (options.plainNameOnly && !IsPlainModuleName(name)) {
        return fail(ModuleFailure::BadName, "a plain file name is required");
    }
    if (HasDotDotComponent(name)) return fail(ModuleFailure::BadName, "'..' is not allowed");

    std::string file = ModuleFileName(name);
    if (IsAbsolutePath(file)) {
        if (auto p = ResolveNoCase(file); p && FileExists(*p)) return p;
        return fail(ModuleFailure::NotFound, "looked for " + file);
    }
    bool plain = file.find('/') == std::string::npos;
    std::vector<std::string> dirs = SearchFolders(options);
    for (auto& d : dirs) {
        std::optional<std::string> p = plain ? FindNoCase(d, file) : ResolveNoCase(JoinPath(d, file));
        if (p && FileExists(*p)) return p;
    }
    std::string where = "looked for " + file + " in ";
    if (dirs.empty()) where += "no folder";
    for (size_t i = 0; i < dirs.size(); ++i) where += (i ? ", " : "") + dirs[i];
    return fail(ModuleFailure::NotFound, where);
}

Module::Module(Module&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)), file_(std::move(other.file_)),
      error_(std::move(other.error_)) {
    other.handle_ = nullptr;
    other.path_.clear();
}

Module& Module::operator=(Module&& other) noexcept {
    if (this != &other) {
        Unload();
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        file_ = std::move(other.file_);
        error_ = std::move(other.error_);
        other.handle_ = nullptr;
        other.path_.clear();
    }
    return *this;
}

bool Module::Load(std::string_view name, const LoadOptions& options) {
    Unload();
    error_ = {};
    file_ = FileNameOf(name);
    auto found = FindModule(name, options, &error_);
    if (!found) return false;

    dlerror();
    void* h = dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL | (options.keepMapped ? RTLD_NODELETE : 0));
    if (!h) {
        error_ = MakeError(ModuleFailure::LoadFailed, name, LastDlError());
        return false;
    }
    handle_ = h;
    path_ = *found;

    if (auto init = reinterpret_cast<int (*)()>(RawSymbol(kModuleInitEntry))) {
        if (init() == 0) {
            Unload();
            error_ = MakeError(ModuleFailure::Refused, name);
            return false;
        }
    }
    error_ = {};
    return true;
}

void Module::Unload() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
    path_.clear();
}

void* Module::RawSymbol(const char* name) {
    std::string fn = name ? name : "";
    if (!handle_) {
        error_ = MakeError(ModuleFailure::NotLoaded, file_, {}, fn);
        return nullptr;
    }
    dlerror();
    void* p = name && *name ? dlsym(handle_, name) : nullptr;
    if (p) {
        // dlsym also searches the module's dependencies; an entry the module does not define
        // itself counts as missing, as it would for a Windows module's export table.
        Dl_info info{};
        link_map* owner = nullptr;
        link_map* self = nullptr;
        if (!dladdr1(p, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) ||
            dlinfo(handle_, RTLD_DI_LINKMAP, &self) != 0 || owner != self) {
            p = nullptr;
        }
    }
    if (!p) {
        error_ = MakeError(ModuleFailure::MissingSymbol, file_, LastDlError(), fn);
    }
    return p;
}

} // namespace plat
