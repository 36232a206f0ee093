#pragma once
// Hands tasks from any thread (GStreamer's streaming threads) to the Qt event loop.

#include "playback/AudioGraph.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace sonavell {

class QtEventPoster final : public EventPoster {
public:
    void post(std::function<void()> task) override
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    }
};

} // namespace sonavell
