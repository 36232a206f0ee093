/*
 * Reads the MQTT section of the configuration into a settings value and, if that names a host, has
 * a separately loaded module build the bridge from it. Without a host the module isn't looked for.
 * A module that can't be resolved and a start that yields no bridge both end in one line on
 * standard error and a null result.
 */
#include "mqtt/MqttBridge.h"

#include "http/HttpGetter.h"
#include "plans/Folders.h"
#include "system/Settings.h"

#include <cstdio>

#include <unistd.h>

namespace sonavell::mqtt {

MqttSettings MqttSettings::fromConfig()
{
    const auto value = [](const char* key) {
        return settings::configValue(QStringLiteral("mqtt/") + QLatin1String(key)).toString().trimmed();
    };
    MqttSettings result;
    result.host = value("host");
    bool ok = false;
    const int port = value("port").toInt(&ok);
    // Text that isn't a number, or one out of range such as 70000, leaves the port at 0, so the
    // default for TLS or plain applies.
    if (ok && port > 0 && port <= 65535)
        result.port = port;
    result.user = value("user");
    result.passwordFile = value("password_file");
    result.caFile = value("ca_file");
    result.clientId = value("client_id");
    if (result.clientId.isEmpty()) {
        // Zeroed and filled to one byte short, so that a cut-off host name still ends in a null.
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        result.clientId = QStringLiteral("sonavell-") + QString::fromLocal8Bit(name);
    }
    if (!value("topic_prefix").isEmpty())
        result.topicPrefix = value("topic_prefix");
    if (!value("discovery_prefix").isEmpty())
        result.discoveryPrefix = value("discovery_prefix");
    // A list in the INI file comes as a list when it has commas.
    const QVariant buttons = settings::configValue(QStringLiteral("mqtt/ring_buttons"));
    // An unset key splits into one empty text, which the check below drops.
    for (const QString& name : buttons.typeId() == QMetaType::QStringList ? buttons.toStringList()
                                                                           : buttons.toString().split(QLatin1Char(','))) {
        if (!name.trimmed().isEmpty())
            result.ringButtons.append(name.trimmed());
    }
    // Only the exact lower-case word turns this on; "1" or "True" leaves it off.
    result.emergencyButtons = value("emergency_buttons") == QLatin1String("true");
    return result;
}

std::unique_ptr<Bridge> startConfiguredBridge(web::ConsoleBackend& backend, const char* programName)
{
    const MqttSettings settings = MqttSettings::fromConfig();
    if (settings.host.isEmpty())
        return nullptr;
    QString why;
    auto start = reinterpret_cast<StartBridge>(resolveModuleEntry(networkModuleFolders(), kMqttModuleName,
                                                                  kMqttModuleStart, &why));
    // The module gets a pointer to a local, valid only until this function returns.
    std::unique_ptr<Bridge> bridge(start ? start(&backend, &settings, &why) : nullptr);
    if (!bridge) {
        std::fprintf(stderr, "%s: no MQTT: %s\n", programName, qPrintable(why));
        return nullptr;
    }
    std::fprintf(stderr, "%s: MQTT to %s://%s:%d as %s\n", programName, settings.caFile.isEmpty() ? "mqtt" : "mqtts",
                 qPrintable(settings.host), settings.port ? settings.port : (settings.caFile.isEmpty() ? 1883 : 8883),
                 qPrintable(settings.clientId));
    return bridge;
}

} // namespace sonavell::mqtt
