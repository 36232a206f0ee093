#pragma once
// Keeps the play queue's plan sounds in step with planSound.txt in the plan folder: read at
// start and again whenever the file changes (saved by the window program, delivered by a
// sync tool). A file that does not parse is reported once per change and leaves the sounds
// in use as they were; a file that is gone means every plan sounds by default again.

#include "playback/PlanSound.h"

#include <QObject>
#include <QTimer>

#include <filesystem>
#include <string>

class QFileSystemWatcher;

namespace sonavell {

class PlayQueue;

class PlanSoundWatch final : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 300;

    // `builtInChime` is the program's chord.wav.
    PlanSoundWatch(PlayQueue& queue, std::filesystem::path planFolder, std::filesystem::path builtInChime,
                   QObject* parent = nullptr);

    // Reads the file now and hands what it holds to the queue.
    void readNow();

signals:
    // The queue was given what the file holds now (nothing, where there is no file).
    void soundsRead();
    // The file does not parse (line `line`, 0 when it could not be read at all).
    void refused(int line);

private:
    void watch();

    PlayQueue& m_queue;
    std::filesystem::path m_planFolder;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer m_settle;
    std::string m_lastRefusal; // the file's text at its last refusal, not reported twice
};

} // namespace sonavell
