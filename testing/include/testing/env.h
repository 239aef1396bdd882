// Sets or clears an environment variable, or changes the working folder, for one scope.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace bltest {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Works in `dir` for one scope, so that what a tool writes beside its inputs lands there.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& dir) : old_(::getcwd(nullptr, 0)) { ok_ = ::chdir(dir.c_str()) == 0; }
    ~ScopedCwd() {
        if (old_ != nullptr) (void)::chdir(old_);
        std::free(old_);
    }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;
    bool ok() const { return ok_; }

private:
    char* old_;
    bool ok_ = false;
};

} // namespace bltest
