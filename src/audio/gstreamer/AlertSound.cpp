#include "gstreamer/AlertSound.h"

#include "gstreamer/GstAudioOutput.h"
#include "gstreamer/GstHandles.h"
#include "playback/AudioGraph.h"

#include <atomic>
#include <system_error>

namespace sonavell {

using namespace gstaudio;

namespace {

// Long enough for any file under 1 MiB of 16-bit audio, with room for a slow device; a
// sound server that stops answering must not keep an alert for ever.
constexpr std::chrono::seconds kPlayBound {30};

} // namespace

// Only on the user-interface thread, apart from the worker.
struct GstAlertSound::Core {
    EventPoster* poster = nullptr;
    SerialWorker worker;
    std::shared_ptr<Playback> current;
    int playedToTheEnd = 0;
};

struct GstAlertSound::Playback {
    std::weak_ptr<Core> core;
    EventPoster* poster = nullptr;
    std::atomic<bool> ended {false}; // its end is on its way to the user-interface thread
    // Only on the worker.
    ElementPtr pipeline;
    BusPtr bus;
};

namespace {

using Core = GstAlertSound::Core;
using Playback = GstAlertSound::Playback;

void release(const std::shared_ptr<Playback>& playback)
{
    if (!playback->pipeline)
        return;
    gst_element_set_state(playback->pipeline.get(), GST_STATE_NULL);
    gst_bus_set_sync_handler(playback->bus.get(), nullptr, nullptr, nullptr);
    playback->bus.reset();
    playback->pipeline.reset();
}

// On the user-interface thread.
void onEnded(const std::shared_ptr<Playback>& playback, bool toTheEnd)
{
    const std::shared_ptr<Core> core = playback->core.lock();
    if (!core)
        return; // the alert went first and released it
    if (core->current == playback) {
        core->current.reset();
        if (toTheEnd)
            ++core->playedToTheEnd;
    }
    core->worker.post([playback] { release(playback); });
}

// From any thread; the first end counts.
void announceEnd(const std::shared_ptr<Playback>& playback, bool toTheEnd)
{
    if (playback->ended.exchange(true))
        return;
    playback->poster->post([playback, toTheEnd] { onEnded(playback, toTheEnd); });
}

GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data)
{
    const std::shared_ptr<Playback>& playback = *static_cast<std::shared_ptr<Playback>*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
        announceEnd(playback, true);
    else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        announceEnd(playback, false);
    // Dropped, so ours to free; each message holds its source, and with it the pipeline.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

// On the worker: the output device opens here, and may wait for the sound server.
void start(const std::shared_ptr<Playback>& playback, const std::filesystem::path& file)
{
    if (playback->ended)
        return; // replaced before it began
    OutputSink output = openOutputSink();
    ElementPtr pipeline = adoptElement(gst_pipeline_new("alert"));
    ElementPtr source = makeElement("filesrc");
    ElementPtr parser = makeElement("wavparse");
    ElementPtr convert = makeElement("audioconvert");
    ElementPtr resample = makeElement("audioresample");
    if (!output.element || !pipeline || !source || !parser || !convert || !resample) {
        announceEnd(playback, false);
        return;
    }
    g_object_set(source.get(), "location", file.c_str(), nullptr);
    for (GstElement* element : {source.get(), parser.get(), convert.get(), resample.get(), output.element.get()})
        gst_bin_add(GST_BIN(pipeline.get()), element);
    playback->bus.reset(gst_element_get_bus(pipeline.get()));
    gst_bus_set_sync_handler(playback->bus.get(), onBusMessage, new std::shared_ptr<Playback>(playback),
                             [](gpointer data) { delete static_cast<std::shared_ptr<Playback>*>(data); });
    playback->pipeline = std::move(pipeline);
    const bool started = gst_element_link_many(source.get(), parser.get(), convert.get(), resample.get(),
                                               output.element.get(), nullptr)
        && gst_element_set_state(playback->pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    if (!started)
        announceEnd(playback, false);
}

} // namespace

bool isPlayableAlertFile(const std::filesystem::path& file)
{
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error))
        return false;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return !error && size > 0 && size < kMaxAlertSoundSize;
}

GstAlertSound::GstAlertSound(EventPoster& poster)
    : m_core(std::make_shared<Core>())
{
    initializeGstreamer();
    m_core->poster = &poster;
}

GstAlertSound::~GstAlertSound()
{
    if (std::shared_ptr<Playback> playback = std::move(m_core->current)) {
        playback->ended = true;
        m_core->worker.post([playback] { release(playback); });
    }
}

void GstAlertSound::play(const std::filesystem::path& file)
{
    if (!isPlayableAlertFile(file))
        return;
    if (std::shared_ptr<Playback> previous = std::move(m_core->current)) {
        previous->ended = true;
        m_core->worker.post([previous] { release(previous); });
    }
    auto playback = std::make_shared<Playback>();
    playback->core = m_core;
    playback->poster = m_core->poster;
    m_core->current = playback;
    m_core->worker.post([playback, file] { start(playback, file); });
    runAfter(kPlayBound, [playback] { announceEnd(playback, false); });
}

bool GstAlertSound::isPlaying() const
{
    return m_core->current != nullptr;
}

int GstAlertSound::playedToTheEnd() const
{
    return m_core->playedToTheEnd;
}

} // namespace sonavell
