#include "linux/CliSupport.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets an environment variable (or removes it) for one test and puts it back after.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A service without User=, or `env -i`: no HOME, or a relative one. The folders are then
// the user's own from the password database, never a shared folder such as /tmp.
TEST(CliFolders, WithoutAnAbsoluteHomeTheFoldersAreInThePasswordDatabasesHome)
{
    const struct passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    const std::filesystem::path home = entry->pw_dir;
    ScopedVariable config("XDG_CONFIG_HOME", nullptr);
    ScopedVariable state("XDG_STATE_HOME", nullptr);
    for (const char* value : {static_cast<const char*>(nullptr), "relative/home", ""}) {
        ScopedVariable variable("HOME", value);
        EXPECT_EQ(HomeFolder(), home);
        EXPECT_EQ(ConfigFolder(), home / ".config/lumivar");
        EXPECT_EQ(StateFolder(), home / ".local/state/lumivar");
    }
    ScopedVariable absolute("HOME", "/home/somebody");
    EXPECT_EQ(StateFolder(), std::filesystem::path("/home/somebody/.local/state/lumivar"));
}

}  // namespace
