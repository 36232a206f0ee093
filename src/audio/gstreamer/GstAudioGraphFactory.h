#pragma once
// Makes GStreamer audio graphs, plays the alert sound and checks at start-up that the
// element factories the graphs need are installed. Usable from any Qt Core program (or none):
// all it needs from the program is an EventPoster onto its event loop.

#include "gstreamer/AlertSound.h"
#include "playback/AudioGraph.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace sonavell {

class GstAudioGraphFactory final : public AudioGraphFactory {
public:
    // Answers whether an element factory of that name is installed.
    using ElementLookup = std::function<bool(const std::string& factoryName)>;

    // The reports of every graph and the alert's end reach the user-interface thread
    // through `poster`, which must outlive the factory and its graphs. `lookup` replaces GStreamer's registry
    // in probeFilterClasses (tests use it to stand for a broken installation).
    explicit GstAudioGraphFactory(EventPoster& poster, ElementLookup lookup = {});
    // Gives the graphs released last up to two seconds to be set free.
    ~GstAudioGraphFactory();

    std::unique_ptr<AudioGraph> createGraph() override;
    MediaCheck probeFilterClasses() override;
    void playAlertSound(const std::filesystem::path& file) override;
    std::unique_ptr<PlaybackProbe> createPlaybackProbe() override;
    std::unique_ptr<LoudnessMeter> createLoudnessMeter() override;
    std::unique_ptr<SpeechRenderer> createSpeechRenderer() override;
    GstAlertSound& alertSound() { return *m_alert; }
    // For tests: how long the graphs made from now on may take to preroll.
    void setPrerollBound(std::chrono::milliseconds bound) { m_prerollBound = bound; }

    // Initialises GStreamer once for the process; safe to call again.
    static void initialize();
    // Drops from the process's registry every plugin file that no element in use comes from:
    // the registry otherwise holds a description of each plugin on the system for the whole
    // run. Kept whole while an output setting names elements of its own.
    static void releaseUnusedPlugins();

private:
    EventPoster& m_poster;
    ElementLookup m_lookup;
    std::unique_ptr<GstAlertSound> m_alert;
    std::chrono::milliseconds m_prerollBound;
};

} // namespace sonavell
