/*
 * Makes audio graphs for the player and answers two questions about the machine: whether an audio
 * output opens, and whether the needed GStreamer elements are installed. The constructor
 * initializes GStreamer, which has to happen before the registry or a sink is used. The element
 * check goes through a replaceable lookup, with the registry as the default.
 */
#include "playback/gstreamer/GstAudioGraphFactory.h"

#include "playback/gstreamer/GstAudioGraph.h"
#include "playback/gstreamer/GstAudioOutput.h"

#include <gst/gst.h>

namespace sonavell {

namespace {

struct NeededElement {
    const char* factory;
    int resultWhenMissing;
};

// In the order of the check: the decoder and the tolerant chain's type-finding parser
// stand for what installs with the program (-1), the rest for the media framework (0).
constexpr NeededElement kNeededElements[] = {
    {"mpg123audiodec", -1},
    {"decodebin", -1},
    {"mpegaudioparse", 0},
    {"filesrc", 0},
    {"id3demux", 0},
    {"audioconvert", 0},
    {"audioresample", 0},
    {"volume", 0},
};

// The find call returns a reference that must be dropped; no element is created.
bool registryHas(const std::string& factoryName)
{
    GstElementFactory* factory = gst_element_factory_find(factoryName.c_str());
    if (!factory)
        return false;
    gst_object_unref(factory);
    return true;
}

} // namespace

GstAudioGraphFactory::GstAudioGraphFactory(EventPoster& poster, ElementLookup lookup)
    : m_poster(poster)
    , m_lookup(lookup ? std::move(lookup) : ElementLookup(registryHas))
{
    initialize();
}

void GstAudioGraphFactory::initialize()
{
    gstaudio::initializeGstreamer();
}

std::unique_ptr<AudioGraph> GstAudioGraphFactory::createGraph()
{
    return std::make_unique<GstAudioGraph>(m_poster);
}

bool GstAudioGraphFactory::findDefaultAudioRenderer()
{
    gstaudio::OutputSink output = gstaudio::openOutputSink();
    if (!output.element)
        return false;
    // The sink was opened only to see that it can be, so it is shut down before its release.
    gst_element_set_state(output.element, GST_STATE_NULL);
    gst_object_unref(output.element);
    return true;
}

// The first missing element in table order decides: without decodebin and filesrc the result is
// -1, without volume alone it is 0, and with everything present 1.
int GstAudioGraphFactory::probeFilterClasses()
{
    for (const NeededElement& needed : kNeededElements) {
        if (!m_lookup(needed.factory))
            return needed.resultWhenMissing;
    }
    return 1;
}

} // namespace sonavell
