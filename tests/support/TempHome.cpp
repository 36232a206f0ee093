/*
 * Builds a throwaway folder tree, points HOME and XDG_RUNTIME_DIR into it and unsets
 * XDG_CONFIG_HOME; the destructor puts the three variables back and deletes the tree. The
 * environment belongs to the whole process, so two of these objects must be nested, not
 * overlapped.
 */
#include "TempHome.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace sonavell::test {
namespace {

std::string getEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An empty value stands for a variable that was unset before, because getEnv turns a null result
// into an empty string.
void restoreEnv(const char* name, const std::string& value)
{
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
}

} // namespace

TempHome::TempHome()
    : m_oldHome(getEnv("HOME"))
    , m_oldConfig(getEnv("XDG_CONFIG_HOME"))
    , m_oldRuntime(getEnv("XDG_RUNTIME_DIR"))
{
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer. A throw here
    // leaves the environment untouched.
    std::string pattern = (std::filesystem::temp_directory_path() / "sonavell-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    std::filesystem::create_directories(home());
    setenv("HOME", home().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    const std::filesystem::path runtime = m_root / "runtime";
    std::filesystem::create_directories(runtime);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

TempHome::~TempHome()
{
    restoreEnv("HOME", m_oldHome);
    restoreEnv("XDG_CONFIG_HOME", m_oldConfig);
    restoreEnv("XDG_RUNTIME_DIR", m_oldRuntime);
    std::error_code ignored;
    // Tests make files read-only; make everything writable so that removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(m_root, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The iterator enters a folder only on the next increment, so its permissions are widened
        // before its contents are read.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(m_root, ignored);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace sonavell::test
