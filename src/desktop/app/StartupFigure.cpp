#include "app/StartupFigure.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace sonavell {
namespace {

class FirstPaintWatcher final : public QObject {
public:
    explicit FirstPaintWatcher(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Handled right after the whole window has been painted and flushed in this pass,
            // ahead of any work that was queued meanwhile (the answers of the first checks).
            QCoreApplication::postEvent(this, new QEvent(kShownEvent), Qt::HighEventPriority);
        }
        return false;
    }

    bool event(QEvent* event) override
    {
        if (event->type() != kShownEvent)
            return QObject::event(event);
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        std::fprintf(stderr, "sonavell: window shown at %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
        std::fflush(stderr);
        deleteLater();
        return true;
    }

private:
    static constexpr QEvent::Type kShownEvent = QEvent::User;
};

} // namespace

void reportFirstPaint(QWidget* window)
{
    if (window && std::getenv("SONAVELL_STARTUP_FIGURE"))
        new FirstPaintWatcher(window);
}

} // namespace sonavell
