#pragma once
// A busy animation: twelve spokes, one lit more brightly each 100 ms, looping while shown.

#include <QTimer>
#include <QWidget>

namespace sonavell {

class BusySpinner : public QWidget {
public:
    explicit BusySpinner(QWidget* parent = nullptr);

    static constexpr int kFrames = 12;
    static constexpr int kFrameMs = 100;

    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    int frame() const { return m_frame; }

    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
    int m_frame = 0;
    bool m_wanted = true;
};

} // namespace sonavell
