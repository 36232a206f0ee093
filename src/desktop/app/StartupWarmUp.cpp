#include "app/StartupWarmUp.h"

#include "plans/PlanKind.h"

#include <QFontDatabase>
#include <QImageReader>

#include <fcntl.h>
#include <unistd.h>

namespace sonavell {
namespace {

// Returns once the reads are queued; a missing file is skipped.
void readAheadPlanFiles(const std::filesystem::path& planFolder)
{
    for (PlanKind kind : kAllPlanKinds) {
        for (std::string_view name : {countFileName(kind), dataFileName(kind)}) {
            const int fd = ::open((planFolder / name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
            if (fd < 0)
                continue;
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
            ::close(fd);
        }
    }
}

} // namespace

StartupWarmUp::StartupWarmUp(const std::filesystem::path& planFolder)
    : m_thread([planFolder] {
        readAheadPlanFiles(planFolder);
        QFontDatabase::families();
        // Telling a format by its content asks every image-format plugin, which loads them all.
        QImageReader(QStringLiteral(":/icons/hicolor/16x16/sonavell.png")).format();
    })
{
}

StartupWarmUp::~StartupWarmUp()
{
    m_thread.join();
}

} // namespace sonavell
