#pragma once
// A thin strip above a pane: its title in bright red and a hint in parentheses in dark red.
// Dragging it moves the main window, as its caption bar would. The move is handed to the window
// manager only once the pointer has gone past the drag distance: a window manager that takes
// the press keeps every click, and the mark's double click would never arrive.

#include <QWidget>

#include <optional>

namespace sonavell {

class TitleStrip final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 26;

    TitleStrip(const QString& title, const QString& hint, int textWidth, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    // A short text shown at the strip's right end (the notices of this run); empty hides it.
    void setMark(const QString& mark, const QString& toolTip);
    // Room kept free at the right end (for a button laid over the strip), left of which the mark stands.
    void setMarkMargin(int pixels) { m_markMargin = pixels; update(); }
    QString mark() const { return m_mark; }
    QString hint() const { return m_hint; }
    QSize sizeHint() const override { return {m_textWidth, kHeight}; }

    static const QColor& titleColor();
    static const QColor& hintColor();

signals:
    // The mark was double-clicked.
    void markActivated();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_title;
    QString m_hint;
    int m_markMargin = 0;
    int m_textWidth;
    QString m_mark;
    std::optional<QPointF> m_pressedAt;
};

} // namespace sonavell
