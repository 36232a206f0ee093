#include "gstreamer/GstAudioGraphFactory.h"

#include "gstreamer/GstAudioGraph.h"
#include "gstreamer/GstAudioOutput.h"

#include <gst/gst.h>

#include <set>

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

// Every element that the program's graphs, the alert sound and the output device make; the
// tolerant chain's decodebin finds its parts among these too (it plugs only MP3 elements).
constexpr const char* kElementsInUse[] = {
    "filesrc", "id3demux", "apedemux", "mpegaudioparse", "mpg123audiodec", "decodebin",
    "audioconvert", "audioresample", "volume", "wavparse", "pulsesink", "alsasink",
};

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
        if (GstPluginFeature* feature = gst_registry_lookup_feature(registry, element)) {
            keepPluginOf(feature);
            gst_object_unref(feature);
        }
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
    return std::make_unique<GstAudioGraph>(m_poster);
}

bool GstAudioGraphFactory::findDefaultAudioRenderer()
{
    gstaudio::OutputSink output = gstaudio::openOutputSink();
    if (!output.element)
        return false;
    gst_element_set_state(output.element, GST_STATE_NULL);
    gst_object_unref(output.element);
    return true;
}

int GstAudioGraphFactory::probeFilterClasses()
{
    for (const NeededElement& needed : kNeededElements) {
        if (!m_lookup(needed.factory))
            return needed.resultWhenMissing;
    }
    return 1;
}

} // namespace sonavell
