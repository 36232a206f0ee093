/*
 * Writes, checks and removes the desktop entry that starts the program at login. The file is the
 * only state: nothing is cached, and each call works out its path afresh from the environment.
 * enable() stores the text that entryText() builds around execValue(), and state() compares the
 * stored Exec text with a freshly built one, so a change to the escaping makes existing entries
 * read as belonging to another program.
 */
#include "app/Autostart.h"

#include "ui/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <cstdlib>

namespace sonavell::autostart {
namespace {

// An unset variable and an empty one both satisfy isEmpty(), so callers need a single test.
QString environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? QFile::decodeName(value) : QString();
}

QString entryFileName()
{
    return QFile::decodeName(entryPath().c_str());
}

// A quoted argument of an Exec key: inside the double quotes, the characters ", `, $ and the
// backslash are escaped with a backslash.
QString quoteArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

// The escapes of every string value, applied over the quoting: a backslash becomes two,
// and line breaks and tabs their escape sequences.
QString escapeStringValue(const QString& value)
{
    // Has to run after quoteArgument(), because a reader undoes these escapes first and the
    // quoting second. For the path /opt/a$b the quoting gives "/opt/a\$b" and this step doubles
    // the backslash, so the file holds "/opt/a\\$b".
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': escaped += QStringLiteral("\\\\"); break;
        case u'\n': escaped += QStringLiteral("\\n"); break;
        case u'\t': escaped += QStringLiteral("\\t"); break;
        case u'\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Returns the raw text after the equals sign, still escaped, as execValue() produces it. A file
// that cannot be opened or has no such line gives an empty string.
QString readExecValue()
{
    QFile file(entryFileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Every group header switches the flag, so an Exec line of another group, such as a
        // desktop action, is passed over.
        if (line.startsWith(u'['))
            inMainGroup = line.trimmed() == QStringLiteral("[Desktop Entry]");
        else if (inMainGroup && line.startsWith(QStringLiteral("Exec=")))
            return line.mid(5);
    }
    return {};
}

} // namespace

std::filesystem::path entryPath()
{
    // Only an absolute XDG_CONFIG_HOME counts; a relative one is ignored.
    QString config = environment("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        QString home = environment("HOME");
        if (home.isEmpty())
            home = QDir::homePath();
        config = home + QStringLiteral("/.config");
    }
    return std::filesystem::path(QFile::encodeName(config).toStdString()) / "autostart" / "sonavell.desktop";
}

QString execValue(const QString& program)
{
    // The 1 stands outside the quotes and so is an argument of its own: /opt/50%/app becomes
    // "/opt/50%%/app" 1.
    QString value = quoteArgument(program) + QStringLiteral(" 1");
    // A literal percent sign would start a field code.
    value.replace(u'%', QStringLiteral("%%"));
    return escapeStringValue(value);
}

QString entryText(const QString& program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.0\n"
                          "Name=Sonavell\n"
                          "Comment=定时播放音乐\n"
                          "Exec=%1\n"
                          "Icon=sonavell\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execValue(program));
}

State state(const QString& program)
{
    if (!QFile::exists(entryFileName()))
        return State::notSet;
    // An unreadable entry counts as another program's, since its empty value never equals a quoted
    // path.
    return readExecValue() == execValue(program) ? State::setForThisProgram : State::setForAnotherProgram;
}

QString enable(const QString& program)
{
    const QString path = entryFileName();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return texts::writeFileFailed().arg(path, texts::folderNotCreated());
    // QSaveFile writes to a temporary file and replaces the entry only in commit(), which also
    // reports an earlier failed write; on failure the old entry stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return texts::writeFileFailed().arg(path, file.errorString());
    file.write(entryText(program).toUtf8());
    if (!file.commit())
        return texts::writeFileFailed().arg(path, file.errorString());
    return {};
}

QString disable()
{
    const QString path = entryFileName();
    QFile file(path);
    // An entry that is already gone counts as success, so calling this twice does no harm.
    if (!file.exists() || file.remove())
        return {};
    return texts::removeFileFailed().arg(path, file.errorString());
}

} // namespace sonavell::autostart
