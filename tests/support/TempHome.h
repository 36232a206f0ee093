#pragma once
// A temporary home for one test: HOME and the XDG folders point into a fresh folder that is
// removed afterwards, so no test touches the real user's files.

#include <filesystem>
#include <string>

namespace sonavell::test {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path home() const { return m_root / "home"; }
    std::filesystem::path configHome() const { return m_root / "home/.config"; }

private:
    std::filesystem::path m_root;
    std::string m_oldHome;
    std::string m_oldConfig;
    std::string m_oldRuntime;
};

// Writes bytes to a file, creating its folders.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

} // namespace sonavell::test
