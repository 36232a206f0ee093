/*
 * Hands out the interfaces of two loadable modules through one template, which resolves a module's
 * entry function, calls it and keeps the pointer it returns. The folders come from the override
 * once one is set, otherwise from the network module's list. New folders matter only for an
 * interface not yet loaded, since a kept pointer is returned without another search.
 */
#include "ui/DesktopModules.h"

#include "http/HttpGetter.h"
#include "ui/CalendarFiles.h"
#include "ui/RunSheetPrinter.h"

#include <QCoreApplication>

#include <optional>

namespace sonavell {
namespace {

std::optional<QStringList>& folderOverride()
{
    static std::optional<QStringList> folders;
    return folders;
}

QFunctionPointer resolveEntry(const char* moduleName, const char* entry, QString* why)
{
    return resolveModuleEntry(folderOverride().value_or(networkModuleFolders()), moduleName, entry, why);
}

// The static pointer exists once per interface type. The cast is unchecked, so the module's entry
// must have exactly the signature Get.
template <class Interface, class... EntryArguments>
const Interface* loaded(const char* moduleName, const char* entry, QString* why, EntryArguments... arguments)
{
    // Only the user-interface thread asks, so a failed load is simply tried again next time.
    static const Interface* instance = nullptr;
    if (!instance) {
        using Get = const Interface* (*)(EntryArguments...);
        if (auto get = reinterpret_cast<Get>(resolveEntry(moduleName, entry, why)))
            instance = get(arguments...);
    }
    return instance;
}

} // namespace

ical::TextTranslator calendarTexts()
{
    return [](const char* text) { return QCoreApplication::translate("sonavell::ical", text).toStdString(); };
}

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
