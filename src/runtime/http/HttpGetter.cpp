/*
 * Finds the network module in a list of folders and takes from it either a bare symbol or a
 * finished getter. Both loaders try the folders in order, return at the first success and
 * otherwise hand back the last reason noted.
 */
#include "http/HttpGetter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace sonavell {

#ifndef SONAVELL_MODULE_FOLDER
#define SONAVELL_MODULE_FOLDER "lib/sonavell"
#endif

QStringList networkModuleFolders()
{
    const QDir program(QCoreApplication::applicationDirPath());
    // For a program in /usr/bin with the default folder, the second entry becomes
    // /usr/lib/sonavell.
    return {program.absolutePath(),
            QDir::cleanPath(program.absoluteFilePath(QStringLiteral("../" SONAVELL_MODULE_FOLDER)))};
}

QFunctionPointer resolveModuleEntry(const QStringList& folders, const char* moduleName, const char* entry, QString* why)
{
    QString reason = QStringLiteral("%1 not found").arg(QLatin1String(moduleName));
    for (const QString& folder : folders) {
        const QString path = QDir(folder).absoluteFilePath(QLatin1String(moduleName));
        // Skipped without touching `reason`, so a load error from an earlier folder survives.
        if (!QFileInfo(path).isFile())
            continue;
        QLibrary module(path);
        // resolve() loads the library when needed, and QLibrary's destructor does not unload it,
        // so the pointer outlives `module`.
        if (QFunctionPointer function = module.resolve(entry))
            return function;
        reason = module.errorString();
    }
    if (why)
        *why = reason;
    return nullptr;
}

std::unique_ptr<HttpGetter> loadHttpGetter(const QStringList& folders, QString* why)
{
    QString reason = QStringLiteral("%1 not found").arg(QLatin1String(kNetworkModuleName));
    for (const QString& folder : folders) {
        const QString path = QDir(folder).absoluteFilePath(QLatin1String(kNetworkModuleName));
        if (!QFileInfo(path).isFile())
            continue;
        // Never unloaded: Qt Network keeps threads and statics of its own once used.
        QLibrary module(path);
        // The cast is unchecked: the module's function must have exactly the CreateHttpGetter
        // signature.
        auto create = reinterpret_cast<CreateHttpGetter>(module.resolve(kNetworkModuleEntry));
        if (!create) {
            reason = module.errorString();
            continue;
        }
        // The caller owns the getter; a null one moves the search to the next folder.
        if (HttpGetter* getter = create())
            return std::unique_ptr<HttpGetter>(getter);
        reason = QStringLiteral("%1 made no getter").arg(path);
    }
    if (why)
        *why = reason;
    return nullptr;
}

} // namespace sonavell
