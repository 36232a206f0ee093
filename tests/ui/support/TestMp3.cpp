/*
 * Makes MP3 files for tests by running sox and lame as child processes, and damaged copies by
 * writing extra bytes in front of an existing file. Errors travel as text, with an empty string
 * for success, and lame runs only if sox returned one.
 */
#include "TestMp3.h"

#include <QFile>
#include <QProcess>

namespace sonavell::test {

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Merges error output into the stream that readAll() returns, so the failure message includes
    // it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return program + QStringLiteral(" did not start");
    if (!process.waitForFinished(60000)) {
        process.kill();
        // kill() does not wait, so this gives the process time to end before the QProcess is
        // destroyed.
        process.waitForFinished(5000);
        return program + QStringLiteral(" did not end within 60 s");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
    return {};
}

QString makeTestMp3(const QString& path, double seconds, int frequencyHz, const QString& title)
{
    const QString wav = path + QStringLiteral(".source.wav");
    QString error = runTool(QStringLiteral("sox"),
                            {QStringLiteral("-R"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                             QStringLiteral("-c"), QStringLiteral("2"), wav, QStringLiteral("synth"),
                             QString::number(seconds), QStringLiteral("sine"), QString::number(frequencyHz),
                             QStringLiteral("vol"), QStringLiteral("0.5")});
    if (error.isEmpty()) {
        QStringList arguments {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128")};
        if (!title.isEmpty())
            arguments << QStringLiteral("--tt") << title;
        arguments << wav << path;
        error = runTool(QStringLiteral("lame"), arguments);
    }
    // The intermediate WAV is removed whether or not the tools succeeded.
    QFile::remove(wav);
    return error;
}

QString writeStackedTagsAndGarbage(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + from;
    // An ID3v2.3 tag holding one title frame of "Bell1": a 10-byte header, 30 bytes of frames.
    QByteArray tag("ID3\x03\x00\x00\x00\x00\x00\x1e", 10);
    // The length is explicit because of the embedded zeros, and the literal is split because the B
    // would otherwise be read as another hex digit. The frame has 10 header bytes and 6 of
    // content; its size of 7 also covers the first zero of the padding that follows.
    tag += QByteArray("TIT2\x00\x00\x00\x07\x00\x00\x00" "Bell1", 16);
    tag += QByteArray(30 - 16, '\0');
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write ") + to;
    // Each tag takes 40 bytes, so the source's own bytes begin at offset 2 * 40 + 100000 = 100080.
    target.write(tag + tag + QByteArray(100000, '\0') + source.readAll());
    return {};
}

} // namespace sonavell::test
