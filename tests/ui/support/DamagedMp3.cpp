#include "DamagedMp3.h"

#include <QByteArray>
#include <QFile>

namespace sonavell::test {

QString writeStackedTagsAndGarbage(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + from;
    // An ID3v2.3 tag holding one title frame of "Bell1": a 10-byte header, 30 bytes of frames.
    QByteArray tag("ID3\x03\x00\x00\x00\x00\x00\x1e", 10);
    tag += QByteArray("TIT2\x00\x00\x00\x07\x00\x00\x00" "Bell1", 16);
    tag += QByteArray(30 - 16, '\0');
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write ") + to;
    target.write(tag + tag + QByteArray(100000, '\0') + source.readAll());
    return {};
}

} // namespace sonavell::test
