#include "editor/player/PlayerBackend.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
#include <QStringList>

#include <gst/gst.h>

#include <utility>
#include <vector>

namespace playerbackend {

namespace {

enum class Stage { idle, preparing, ready };

struct Waiting {
    QPointer<QObject> receiver;
    std::function<void()> fn;
};

// Main thread only: the worker reports back through platform::postToMainThread.
Stage stage = Stage::idle;
std::vector<Waiting>& waiting()
{
    static std::vector<Waiting> list;
    return list;
}

// Loads the plugin of each feature in list (already loaded ones cost nothing) and frees the list.
void loadFeatures(GList* list)
{
    for (GList* item = list; item; item = item->next)
        if (GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(item->data)))
            gst_object_unref(loaded);
    gst_plugin_feature_list_free(list);
}

// The elements Qt's player builds for every file, around the decoder GStreamer picks for it.
constexpr const char* kPlayerElements[] = {
    "uridecodebin", "decodebin",    "queue",         "tee",    "input-selector", "identity",     "capsfilter",
    "fakesink",     "audioconvert", "audioresample", "volume", "autoaudiosink",  "videoconvert", "videoscale"};

// GStreamer's FFV1 decoder hands libav its own picture buffers. For a pixel format GStreamer has no name for
// (4:4:0, 4:4:4 with alpha, 16 bits per sample) it has none to give, and libav then writes through a null
// pointer: the whole application dies on opening such a file. Without that direct rendering the decoder
// copies each picture out of libav's own buffer, and the same file fails with a stream error, which the
// editor answers with its compatible preview.
struct DecoderGuard {
    GstTracer parent;
};
struct DecoderGuardClass {
    GstTracerClass parent_class;
};
#define VANTLE_TYPE_DECODER_GUARD (vantle_decoder_guard_get_type())
GType vantle_decoder_guard_get_type();
G_DEFINE_TYPE(DecoderGuard, vantle_decoder_guard, GST_TYPE_TRACER)

void onElementNew(GstTracer*, GstClockTime, GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory || g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "avdec_ffv1") != 0)
        return;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "direct-rendering"))
        g_object_set(element, "direct-rendering", FALSE, nullptr);
}

void vantle_decoder_guard_class_init(DecoderGuardClass*) {}

void vantle_decoder_guard_init(DecoderGuard* guard)
{
    gst_tracing_register_hook(GST_TRACER(guard), "element-new", G_CALLBACK(onElementNew));
}

// The worker's part. mediaPluginFolders: the folders where Qt looks for its media plugins.
void warmUp(const QStringList& mediaPluginFolders)
{
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        // Qt meets the same failure when it starts GStreamer, and reports it its own way.
        g_clear_error(&error);
        return;
    }
    // Before any player exists; GStreamer keeps the guard for the life of the process.
    g_object_new(VANTLE_TYPE_DECODER_GUARD, nullptr);
    // Qt's GStreamer media plugin: loading it here maps the libraries it links, so loading it again when Qt
    // asks for it only counts a reference. The library is never unloaded.
    for (const QString& folder : mediaPluginFolders)
        for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*gstreamer*")}, QDir::Files)) {
            QLibrary library(file.absoluteFilePath());
            library.load();
        }
    // Qt starts watching the devices when it sets its backend up: the device providers' plugins are loaded here.
    loadFeatures(gst_device_provider_factory_list_get_device_providers(GST_RANK_NONE));
    // autoaudiosink tries the audio sinks from the highest rank down when a player is given its output.
    loadFeatures(gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_SINK | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_MARGINAL));
    GList* elements = nullptr;
    for (const char* name : kPlayerElements)
        if (GstElementFactory* factory = gst_element_factory_find(name))
            elements = g_list_prepend(elements, factory);
    loadFeatures(elements);
    // What tells a file's kind to the decoding bin.
    loadFeatures(gst_type_find_factory_get_list());
    // Qt lists the formats its backend reads and writes from the pads of every demuxer, muxer, decoder and
    // encoder; each pad's caps are parsed once, on first use, and kept.
    GList* formats =
        gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DEMUXER | GST_ELEMENT_FACTORY_TYPE_MUXER |
                                                  GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_ENCODER,
                                              GST_RANK_NONE);
    for (GList* item = formats; item; item = item->next)
        for (const GList* pad = gst_element_factory_get_static_pad_templates(GST_ELEMENT_FACTORY(item->data)); pad;
             pad = pad->next)
            gst_caps_unref(gst_static_caps_get(&static_cast<GstStaticPadTemplate*>(pad->data)->static_caps));
    gst_plugin_feature_list_free(formats);
}

void becomeReady()
{
    stage = Stage::ready;
    std::vector<Waiting> due;
    due.swap(waiting());
    for (Waiting& entry : due)
        if (!entry.receiver.isNull())
            entry.fn();
}

} // namespace

void prepare()
{
    if (stage != Stage::idle)
        return;
    stage = Stage::preparing;
    QStringList folders;
    for (const QString& path : QCoreApplication::libraryPaths())
        folders << QDir(path).filePath(QStringLiteral("multimedia"));
    platform::WorkerPool::run([folders] {
        warmUp(folders);
        platform::postToMainThread(&becomeReady);
    });
}

bool isReady()
{
    return stage == Stage::ready;
}

void whenReady(QObject* receiver, std::function<void()> fn)
{
    if (stage == Stage::ready) {
        fn();
        return;
    }
    waiting().push_back({receiver, std::move(fn)});
    prepare();
}

} // namespace playerbackend
