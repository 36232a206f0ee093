#pragma once
// Owning holders for GStreamer and GLib references, so that every early return releases
// what a function took, and nothing is released twice.

#include <gst/gst.h>

#include <memory>

namespace sonavell::gstaudio {

struct ObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
struct CapsUnref {
    void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
struct MessageUnref {
    void operator()(GstMessage* message) const { gst_message_unref(message); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct CharsFree {
    void operator()(gchar* text) const { g_free(text); }
};
struct IteratorFree {
    void operator()(GstIterator* it) const { gst_iterator_free(it); }
};

template <typename T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;
using ElementPtr = ObjectPtr<GstElement>;
using BusPtr = ObjectPtr<GstBus>;
using PadPtr = ObjectPtr<GstPad>;
using ClockPtr = ObjectPtr<GstClock>;
using CapsPtr = std::unique_ptr<GstCaps, CapsUnref>;
using MessagePtr = std::unique_ptr<GstMessage, MessageUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using CharsPtr = std::unique_ptr<gchar, CharsFree>;
using IteratorPtr = std::unique_ptr<GstIterator, IteratorFree>;

// Takes a new element, floating or not, as a reference of our own.
inline ElementPtr adoptElement(GstElement* element)
{
    if (element)
        gst_object_ref_sink(element);
    return ElementPtr(element);
}

inline ElementPtr makeElement(const char* factory, const char* name = nullptr)
{
    return adoptElement(gst_element_factory_make(factory, name));
}

// The first element inside `bin`, at any depth, that the test accepts; owned by the bin.
template <typename Test>
inline GstElement* findInside(GstElement* bin, Test test)
{
    const IteratorPtr it(gst_bin_iterate_recurse(GST_BIN(bin)));
    GstElement* found = nullptr;
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(it.get(), &item)) {
        case GST_ITERATOR_OK: {
            auto* element = GST_ELEMENT(g_value_get_object(&item));
            if (test(element)) {
                found = element;
                done = true;
            }
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(it.get());
            break;
        default:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    return found;
}

} // namespace sonavell::gstaudio
