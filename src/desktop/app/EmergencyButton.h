#pragma once
// The window's red button for the emergency broadcast, on the now-playing strip: pressed (or
// F12) it starts the broadcast of [emergency] content in sonavell.conf, or of a file the user
// picks where none is set; pressed again it ends it. While the broadcast is on the button
// says so and so does the strip, with the warning that muting and the volume do not hold it.

#include <QPushButton>
#include <QString>

#include <functional>

class QTimer;

namespace sonavell {

class EmergencyButton final : public QPushButton {
    Q_OBJECT
public:
    struct Handlers {
        // The error text, empty when it started.
        std::function<QString(const QString& content)> start;
        std::function<bool()> end;
        std::function<bool()> isOn;
    };

    explicit EmergencyButton(QWidget* parent = nullptr);
    // Where the broadcast plays: this program's queue, or the service over the bus.
    void setHandlers(Handlers handlers);
    // Asks for the file when sonavell.conf names none; tests hand in their own.
    void setFileChooser(std::function<QString()> choose) { m_choose = std::move(choose); }

    bool isOn() const { return m_on; }
    // Starts it when it is off, ends it when it is on.
    void toggle();
    // Reads again whether it is on (the service may have been told by someone else).
    void refresh();

signals:
    void stateChanged(bool on, const QString& content);

private:
    Handlers m_handlers;
    std::function<QString()> m_choose;
    QTimer* m_poll = nullptr;
    QString m_content;
    bool m_on = false;
};

} // namespace sonavell
