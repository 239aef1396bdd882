// Loading the suite's shared modules by the names callers use ("iceport.dll", "%s_Encode.dll",
// "QSystem\\IC_Manager.dll") and binding their entries by name.
//
// A name's ".dll" suffix (any case) becomes ".so"; a last component without a suffix gets ".so".
// The file is looked for, without regard to case (exact name first), in the caller's own folder
// (the program's folder unless the caller names the folder of its own module, see ModuleDirOf)
// and then in each absolute folder of the ';'-separated QXBIN list. The current folder and the
// system's library path are never searched.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/export.h"

namespace plat {

// Why the last load or lookup failed. Callers turn this into their own message: NotFound is the
// "Cannot find" case, BadName/LoadFailed/Refused the "Unable to load" case, MissingSymbol the
// "Unable to get function" case.
enum class ModuleFailure {
    None,
    BadName,        // empty, NUL, ".." component, or not plain where a plain name is required
    NotFound,       // no such file in the folders searched
    LoadFailed,     // the dynamic loader rejected the file (see `system`)
    Refused,        // the module's one-time initialisation failed (see BL_MODULE_INIT)
    MissingSymbol,  // the module lacks the entry
    NotLoaded,      // a lookup on a Module that holds nothing
};

struct ModuleError {
    ModuleFailure kind = ModuleFailure::None;
    std::string file;      // the module's file name as the caller gave it ("iceport.dll")
    std::string function;  // the entry that was asked for (MissingSymbol, NotLoaded)
    std::string system;    // the dynamic loader's own text; may be empty
    std::string text() const;  // one line for logs and message details; "" when kind is None
};

struct LoadOptions {
    // The caller's own folder, searched first. Empty: the running program's folder.
    std::string ownDir;
    // The name was built from data (a chip name): only a plain file name is accepted.
    bool plainNameOnly = false;
    // The code stays mapped after the last unload (RTLD_NODELETE): for a module whose process-wide
    // objects (attached devices, their threads) outlive the caller's handle.
    bool keepMapped = false;
};

// A plain module name: not empty, no '/' or '\', no NUL, no "..". Names built from data must
// pass this before they are used to form a module's file name.
bool IsPlainModuleName(std::string_view name);

// The file name we look for: "X.dll" (any case) -> "X.so", "X" -> "X.so", other suffixes kept.
// Only the last component changes; separators become '/'.
std::string ModuleFileName(std::string_view name);
// A program's or library's name as messages give it here: "icecheck32.EXE" is "icecheck32" (the
// program is found without the suffix), "iceport.dll" is "iceport.so"; other names as they stand.
std::string HostFileName(std::string_view name);

// Where Load would find the module, or nullopt (with the reason in *error when given).
std::optional<std::string> FindModule(std::string_view name, const LoadOptions& options = {},
                                      ModuleError* error = nullptr);

// The name of the entry through which a module may refuse its load; see BL_MODULE_INIT.
inline constexpr const char kModuleInitEntry[] = "BlModuleInit";

// One loaded module (RTLD_NOW | RTLD_LOCAL), unloaded when the object goes.
class Module {
public:
    Module() = default;
    ~Module() { Unload(); }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    Module(Module&& other) noexcept;
    Module& operator=(Module&& other) noexcept;

    // Unloads what was held, then resolves and loads the module. When the module exports
    // kModuleInitEntry, it is called and a zero result unloads it again (Refused).
    bool Load(std::string_view name, const LoadOptions& options = {});
    void Unload();

    // The entry of this module itself (never one of its dependencies), or nullptr with a
    // MissingSymbol error naming the file and the function. The module stays loaded.
    void* RawSymbol(const char* name);
    template <class T>
    T Symbol(const char* name) {
        static_assert(std::is_pointer_v<T>, "Symbol<T> needs a pointer type");
        return reinterpret_cast<T>(RawSymbol(name));
    }

    bool loaded() const { return handle_ != nullptr; }
    const std::string& path() const { return path_; }  // the resolved file; "" when not loaded
    const ModuleError& error() const { return error_; }
    std::string errorText() const { return error_.text(); }

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string file_;  // the caller's name, for error texts
    ModuleError error_;
};

// For module authors: runs the module's initialisation once per process (thread-safe) and keeps
// its result, so that every export can fail as for a missing module after a failed start.
class OnceInit {
public:
    explicit OnceInit(bool (*init)()) : init_(init) {}
    bool Ok() {
        std::call_once(flag_, [this] {
            try {
                ok_ = init_ && init_();
            } catch (...) {
                ok_ = false;
            }
        });
        return ok_;
    }

private:
    bool (*init_)();
    std::once_flag flag_;
    bool ok_ = false;
};

} // namespace plat

// Defined by BL_MODULE_INIT in the module that uses it: whether the module's start succeeded.
bool BlModuleReady();

// Put once into one source file of a module whose start can fail: `fn` is a `bool ()` run at the
// first load (or the first export call). A false result makes Module::Load fail with Refused;
// exports begin with `if (!BlModuleReady()) return <the missing-module result>;` for callers
// that reach them some other way.
#define BL_MODULE_INIT(fn)                                  \
    bool BlModuleReady() {                                  \
        static ::plat::OnceInit blModuleOnce(fn);           \
        return blModuleOnce.Ok();                           \
    }                                                       \
    BL_EXPORT int BlModuleInit() { return BlModuleReady() ? 1 : 0; }
