#include "app/StartupFigure.h"

#include <QEvent>
#include <QTimer>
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
            // After the whole window has been painted and flushed in this pass.
            QTimer::singleShot(0, this, [this] {
                timespec now {};
                clock_gettime(CLOCK_REALTIME, &now);
                std::fprintf(stderr, "sonavell: window shown at %lld.%09ld\n", static_cast<long long>(now.tv_sec),
                             now.tv_nsec);
                std::fflush(stderr);
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

void reportFirstPaint(QWidget* window)
{
    if (window && std::getenv("SONAVELL_STARTUP_FIGURE"))
        new FirstPaintWatcher(window);
}

} // namespace sonavell
