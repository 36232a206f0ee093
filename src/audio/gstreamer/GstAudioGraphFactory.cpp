#include "gstreamer/GstAudioGraphFactory.h"

#include "gstreamer/GstAudioGraph.h"
#include "gstreamer/GstAudioOutput.h"
#include "gstreamer/GstHandles.h"
#include "gstreamer/GstPlaybackProbe.h"
#include "gstreamer/Loudness.h"
#include "speech/EspeakSpeechRenderer.h"
#include "gstreamer/SerialWorker.h"

#include <gst/gst.h>

#include <set>

namespace sonavell {

namespace {

struct NeededElement {
    const char* factory;
    MediaCheck resultWhenMissing;
};

// In the order of the check: the decoder and the tolerant chain's type-finding parser
// stand for what installs with the program, the rest for the media framework.
constexpr NeededElement kNeededElements[] = {
    {"mpg123audiodec", MediaCheck::programPartMissing},
    {"decodebin", MediaCheck::programPartMissing},
    {"mpegaudioparse", MediaCheck::frameworkPartMissing},
    {"filesrc", MediaCheck::frameworkPartMissing},
    {"id3demux", MediaCheck::frameworkPartMissing},
    {"audioconvert", MediaCheck::frameworkPartMissing},
    {"audioresample", MediaCheck::frameworkPartMissing},
    {"volume", MediaCheck::frameworkPartMissing},
};

// Every element that the program's graphs, the alert sound and the output device make; the
// tolerant chain's decodebin finds its parts among these too (it plugs only MP3 elements).
constexpr const char* kElementsInUse[] = {
    "filesrc", "id3demux", "apedemux", "mpegaudioparse", "mpg123audiodec", "decodebin",
    "audioconvert", "audioresample", "volume", "wavparse", "pulsesink", "alsasink",
    "audiotestsrc", // the silence that the pre-flight check opens the output's stream with
    "rganalysis",   // the loudness analysis of matched plans
};

bool registryHas(const std::string& factoryName)
{
    return gstaudio::ObjectPtr<GstElementFactory>(gst_element_factory_find(factoryName.c_str())) != nullptr;
}

} // namespace

GstAudioGraphFactory::GstAudioGraphFactory(EventPoster& poster, ElementLookup lookup)
    : m_poster(poster)
    , m_lookup(lookup ? std::move(lookup) : ElementLookup(registryHas))
    , m_alert(std::make_unique<GstAlertSound>(poster))
    , m_prerollBound(GstAudioGraph::kPrerollBound)
{
    initialize();
}

GstAudioGraphFactory::~GstAudioGraphFactory()
{
    m_alert.reset();
    gstaudio::waitForIdleWorkers(std::chrono::seconds(2));
}

void GstAudioGraphFactory::initialize()
{
    gstaudio::initializeGstreamer();
}

void GstAudioGraphFactory::releaseUnusedPlugins()
{
    initialize();
    // A configured output may name any element, so then every plugin stays.
    if (!gstaudio::audioSinkSetting().empty())
        return;

    GstRegistry* registry = gst_registry_get();
    std::set<std::string> kept;
    auto keepPluginOf = [&kept](GstPluginFeature* feature) {
        if (const gchar* plugin = gst_plugin_feature_get_plugin_name(feature))
            kept.insert(plugin);
    };
    for (const char* element : kElementsInUse) {
        if (const gstaudio::ObjectPtr<GstPluginFeature> feature {gst_registry_lookup_feature(registry, element)})
            keepPluginOf(feature.get());
    }
    // decodebin recognises a stream through the type finders, wherever they live.
    GList* typeFinders = gst_registry_get_feature_list(registry, GST_TYPE_TYPE_FIND_FACTORY);
    for (GList* item = typeFinders; item; item = item->next)
        keepPluginOf(GST_PLUGIN_FEATURE(item->data));
    gst_plugin_feature_list_free(typeFinders);

    GList* plugins = gst_registry_get_plugin_list(registry);
    for (GList* item = plugins; item; item = item->next) {
        GstPlugin* plugin = GST_PLUGIN(item->data);
        // Plugins built into the core library (bin and pipeline among them) have no file.
        if (gst_plugin_get_filename(plugin) && !kept.count(gst_plugin_get_name(plugin)))
            gst_registry_remove_plugin(registry, plugin);
    }
    gst_plugin_list_free(plugins);
}

std::unique_ptr<AudioGraph> GstAudioGraphFactory::createGraph()
{
    auto graph = std::make_unique<GstAudioGraph>(m_poster);
    graph->setPrerollBound(m_prerollBound);
    return graph;
}

MediaCheck GstAudioGraphFactory::probeFilterClasses()
{
    for (const NeededElement& needed : kNeededElements) {
        if (!m_lookup(needed.factory))
            return needed.resultWhenMissing;
    }
    return MediaCheck::complete;
}

std::unique_ptr<PlaybackProbe> GstAudioGraphFactory::createPlaybackProbe()
{
    return std::make_unique<GstPlaybackProbe>();
}

std::unique_ptr<LoudnessMeter> GstAudioGraphFactory::createLoudnessMeter()
{
    return std::make_unique<GstLoudnessMeter>();
}

std::unique_ptr<SpeechRenderer> GstAudioGraphFactory::createSpeechRenderer()
{
    return std::make_unique<EspeakSpeechRenderer>();
}

void GstAudioGraphFactory::playAlertSound(const std::filesystem::path& file)
{
    m_alert->play(file);
}

} // namespace sonavell
