#include "ui/DesktopModules.h"

#include "http/HttpGetter.h"
#include "ui/CalendarFiles.h"
#include "ui/RunSheetPrinter.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <optional>

namespace sonavell {
namespace {

std::optional<QStringList>& folderOverride()
{
    static std::optional<QStringList> folders;
    return folders;
}

// The entry of the first of the folders that holds the module.
QFunctionPointer resolveEntry(const char* moduleName, const char* entry, QString* why)
{
    QString reason = QStringLiteral("%1 not found").arg(QLatin1String(moduleName));
    for (const QString& folder : folderOverride().value_or(networkModuleFolders())) {
        const QString path = QDir(folder).absoluteFilePath(QLatin1String(moduleName));
        if (!QFileInfo(path).isFile())
            continue;
        QLibrary module(path);
        if (QFunctionPointer function = module.resolve(entry))
            return function;
        reason = module.errorString();
    }
    if (why)
        *why = reason;
    return nullptr;
}

template <class Interface>
const Interface* loaded(const char* moduleName, const char* entry, QString* why)
{
    // Only the user-interface thread asks, so a failed load is simply tried again next time.
    static const Interface* instance = nullptr;
    if (!instance) {
        using Get = const Interface* (*)();
        if (auto get = reinterpret_cast<Get>(resolveEntry(moduleName, entry, why)))
            instance = get();
    }
    return instance;
}

} // namespace

const CalendarFiles* calendarFiles(QString* why)
{
    return loaded<CalendarFiles>(kCalendarModuleName, kCalendarModuleEntry, why);
}

const RunSheetPrinter* runSheetPrinter(QString* why)
{
    return loaded<RunSheetPrinter>(kPrintModuleName, kPrintModuleEntry, why);
}

void setDesktopModuleFolders(const QStringList& folders)
{
    folderOverride() = folders;
}

} // namespace sonavell
