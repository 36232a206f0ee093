/*
 * Puts a single-shot QTimer behind the timer interface: each timeout calls the inherited fire(),
 * which runs the handler set at that moment.
 */
#include "system/OneShotTimer.h"

#include <QTimer>

namespace sonavell {
namespace {

class QtOneShotTimer final : public OneShotTimer {
public:
    QtOneShotTimer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { fire(); });
    }
    void start(int ms) override { m_timer.start(ms); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

OneShotTimers qtOneShotTimers()
{
    // Every call of the factory makes a separate timer.
    return [] { return std::make_unique<QtOneShotTimer>(); };
}

} // namespace sonavell
