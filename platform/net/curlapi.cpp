/*
 * Opens libcurl at run time and fills a table of function pointers from it. Load and Functions
 * both go through Once, whose static result holds either the filled table or the reason for the
 * failure. Load has to be asked first, since Functions hands out the table without looking at the
 * error.
 */
#include "curlapi.h"

#include <dlfcn.h>

#include <mutex>

namespace plat::curl {

namespace {

struct Loaded {
    Api api{};
    std::string error;  // empty: loaded
};

// Looks one symbol up and stores it with the slot's own type. The slot is left alone on failure.
template <class F>
bool Bind(void* lib, const char* name, F* slot, std::string* error) {
    void* sym = ::dlsym(lib, name);
    if (!sym) {
        *error = std::string("libcurl has no ") + name;
        return false;
    }
    *slot = reinterpret_cast<F>(sym);
    return true;
}

Loaded LoadOnce() {
    Loaded l;
    // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a transfer.
    void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = ::dlerror();
        l.error = std::string("Cannot load libcurl.so.4: ") + (why ? why : "not found");
        return l;
    }
    Api& a = l.api;
    CURLcode (*globalInit)(long) = nullptr;
    // The chain stops at the first missing function, so the error names that one and the slots
    // after it stay null.
    const bool ok = Bind(lib, "curl_global_init", &globalInit, &l.error) &&
                    Bind(lib, "curl_easy_init", &a.easy_init, &l.error) &&
                    Bind(lib, "curl_easy_setopt", &a.easy_setopt, &l.error) &&
                    Bind(lib, "curl_easy_perform", &a.easy_perform, &l.error) &&
                    Bind(lib, "curl_easy_getinfo", &a.easy_getinfo, &l.error) &&
                    Bind(lib, "curl_easy_cleanup", &a.easy_cleanup, &l.error) &&
                    Bind(lib, "curl_easy_strerror", &a.easy_strerror, &l.error) &&
                    Bind(lib, "curl_slist_append", &a.slist_append, &l.error) &&
                    Bind(lib, "curl_slist_free_all", &a.slist_free_all, &l.error) &&
                    Bind(lib, "curl_free", &a.free, &l.error) && Bind(lib, "curl_url", &a.url, &l.error) &&
                    Bind(lib, "curl_url_cleanup", &a.url_cleanup, &l.error) &&
                    Bind(lib, "curl_url_get", &a.url_get, &l.error) && Bind(lib, "curl_url_set", &a.url_set, &l.error);
    if (!ok) return l;
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) l.error = "libcurl cannot be set up";
    // The library stays loaded until the program ends.
    return l;
}

const Loaded& Once() {
    // The language runs this initialisation once even when threads arrive together. A failure is
    // kept as well: later calls get the same error without another try.
    static const Loaded loaded = LoadOnce();
    return loaded;
}

} // namespace

bool Load(std::string* error) {
    const Loaded& l = Once();
    if (!l.error.empty() && error) *error = l.error;
    return l.error.empty();
}

const Api& Functions() { return Once().api; }

} // namespace plat::curl
