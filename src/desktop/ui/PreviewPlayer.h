#pragma once
// The side panel's audition player: one MP3 file at a time, played once through its own
// graph beside scheduled playback, with a progress text refreshed every 50 ms. A file that
// no chain can be built for is repaired once and tried again. Builds report back later, so
// the window never waits for the file or the device.

#include "playback/AudioGraph.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

namespace sonavell {

class PreviewPlayer final : public QObject, public GraphEventSink {
    Q_OBJECT
public:
    // `volume` gives the value for the graph: -10000 while muted, else the volume. Message
    // boxes and the file dialog are owned by `owner`.
    PreviewPlayer(AudioGraphFactory& factory, std::function<int()> volume, QWidget* owner,
                  QObject* parent = nullptr);
    ~PreviewPlayer() override;

    static constexpr int kTimerIntervalMs = 50;

    // Closes what was open (or was being opened), then begins to open `path`; with an empty
    // path the file dialog asks. True when the file is being opened: it plays, or its message
    // is shown, once its graph has reported. False when the dialog was cancelled, or while
    // the repair of another file runs.
    bool open(const QString& path = {});
    void close();
    // One twentieth of the length on or back, clamped to the file.
    void forward();
    void rewind();
    // The 50 ms tick: the progress text, and the end of the file closes the preview.
    void onTimer();
    // A build's result, or a streaming error, which closes the preview and is shown.
    void onGraphReport(GraphId graph, const AudioResult& result) override;

    // Gives the value to the open graph, if any.
    void setVolume(int volume);

    bool isOpen() const { return m_graph != nullptr; }
    // A file is being opened: its graph has not reported yet.
    bool isOpening() const { return m_building != nullptr; }
    // "(%d%%)-(%s/%s)\r\n%s", or empty while closed.
    QString statusText() const { return m_statusText; }
    // The file last opened; kept after the preview closes.
    QString previewPath() const { return m_previewPath; }
    bool isTimerActive() const { return m_timer.isActive(); }

    // The repair run between the two build attempts; by default the busy dialog with mp3val.
    using RepairFunction = std::function<void(const QString& path)>;
    void setRepairFunction(RepairFunction repair) { m_repair = std::move(repair); }

signals:
    void statusTextChanged(const QString& text);
    // Open: all four buttons enabled; closed: only "打开".
    void openChanged(bool open);

private:
    // Where the file being opened is: two attempts, each the fixed chain and then the
    // tolerant one, with the repair between them.
    enum class Step { firstFixed, firstTolerant, secondFixed, secondTolerant };

    void setStatusText(const QString& text);
    void writeStatus();
    void beginBuild(Step step);
    void onBuildFailed(const AudioResult& result);
    void play();
    static void freeGraph(std::unique_ptr<AudioGraph>& graph);

    AudioGraphFactory& m_factory;
    std::function<int()> m_volume;
    QPointer<QWidget> m_owner;
    RepairFunction m_repair;
    std::unique_ptr<AudioGraph> m_graph;    // the graph playing
    std::unique_ptr<AudioGraph> m_building; // the graph of the file being opened
    Step m_step = Step::firstFixed;
    QString m_openingPath;
    GraphId m_graphId = 0; // of m_building or m_graph; reports of any other are stale
    GraphId m_lastGraphId = 0;
    QTimer m_timer;
    QString m_statusText;
    QString m_previewPath;
    bool m_repairing = false;
};

// "(%d%%)-(%s/%s)\r\n%s": the percentage of the length played (0 for a length of 0),
// position and length as hh:mm:ss, and the file.
QString previewStatusText(int positionMs, int lengthMs, const QString& path);

} // namespace sonavell
