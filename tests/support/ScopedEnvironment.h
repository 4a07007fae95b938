// An environment variable set or removed for one test and restored afterwards (Linux).
#pragma once
#include <optional>
#include <string>

// While the object lives the variable holds `value`, or is unset without one; afterwards it holds
// what it held before, or is unset again. Not for tests that run threads reading the environment.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};
