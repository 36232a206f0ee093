#pragma once
// Makes GStreamer audio graphs, finds the output device and checks at start-up that the
// element factories the graphs need are installed.

#include "playback/AudioGraph.h"

#include <functional>
#include <memory>
#include <string>

namespace sonavell {

class GstAudioGraphFactory final : public AudioGraphFactory {
public:
    // Answers whether an element factory of that name is installed.
    using ElementLookup = std::function<bool(const std::string& factoryName)>;

    // Bus notifications of every graph reach the user-interface thread through `poster`,
    // which must outlive the factory and its graphs. `lookup` replaces GStreamer's registry
    // in probeFilterClasses (tests use it to stand for a broken installation).
    explicit GstAudioGraphFactory(EventPoster& poster, ElementLookup lookup = {});

    std::unique_ptr<AudioGraph> createGraph() override;
    bool findDefaultAudioRenderer() override;
    int probeFilterClasses() override;

    // Initialises GStreamer once for the process; safe to call again.
    static void initialize();
    // Drops from the process's registry every plugin file that no element in use comes from:
    // the registry otherwise holds a description of each plugin on the system for the whole
    // run. Kept whole while an output setting names elements of its own.
    static void releaseUnusedPlugins();

private:
    EventPoster& m_poster;
    ElementLookup m_lookup;
};

} // namespace sonavell
