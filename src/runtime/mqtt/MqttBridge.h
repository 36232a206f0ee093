#pragma once
// The player on an MQTT broker, for Home Assistant: what is playing and each ended request
// published, and buttons (stop all, ring a plan) offered through Home Assistant's MQTT
// discovery. It lives in a module of its own (libsonavell-mqtt.so, on libmosquitto) that is
// loaded only when `[mqtt] host` is set, so that a player without it maps none of it and
// opens no socket.

#include "web/WebConsole.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace sonavell::mqtt {

struct MqttSettings {
    QString host;            // empty: no MQTT at all
    int port = 0;            // 0: 8883 with TLS, 1883 without
    QString user;
    QString passwordFile;    // the broker password's file, readable by its owner only
    QString caFile;          // PEM: the broker is reached over TLS and its certificate checked
    QString clientId;        // also names the player's topics and Home Assistant device
    QString topicPrefix = QStringLiteral("sonavell");
    QString discoveryPrefix = QStringLiteral("homeassistant");
    QStringList ringButtons; // plans offered as buttons, by name
    // Buttons that start and end the emergency broadcast of [emergency] content; off unless
    // set, for whoever may publish on the broker would reach every speaker.
    bool emergencyButtons = false;

    // [mqtt] host, port, user, password_file, ca_file, client_id, topic_prefix,
    // discovery_prefix, ring_buttons, emergency_buttons of sonavell.conf.
    static MqttSettings fromConfig();
};

// A running link to the broker; destroying it says "offline" and disconnects.
class Bridge {
public:
    virtual ~Bridge() = default;
};

// The bridge of sonavell.conf, if `[mqtt] host` names a broker: started, and a line on
// standard error (the journal) that says where it connects or why it does not. Its commands
// go to the backend as the console's do, and into the audit log.
std::unique_ptr<Bridge> startConfiguredBridge(web::ConsoleBackend& backend, const char* programName);

inline constexpr char kMqttModuleName[] = "libsonavell-mqtt.so";
inline constexpr char kMqttModuleStart[] = "sonavell_mqtt_start";
using StartBridge = Bridge* (*)(web::ConsoleBackend* backend, const MqttSettings* settings, QString* why);

} // namespace sonavell::mqtt
