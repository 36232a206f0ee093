#pragma once
// How a second start of the window program reaches the running one: the running program
// listens on a local socket beside its lock, and the second start sends its arguments
// there and ends. Only processes of the same user are heard.

#include <QObject>
#include <QStringList>

#include <filesystem>
#include <map>

class QSocketNotifier;

namespace sonavell {

class CommandLineChannel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kSocketName = "SonavellWindow.socket";
    // A command line longer than this is dropped.
    static constexpr std::size_t kMaxMessageBytes = 4096;

    explicit CommandLineChannel(QObject* parent = nullptr);
    ~CommandLineChannel() override;

    // Listens at `socketPath`, replacing a socket left by a program that ended. The caller
    // holds the window lock, so no running program listens there. False on failure.
    bool listen(const std::filesystem::path& socketPath);

    // Sends the arguments to the program listening at `socketPath`, trying for up to
    // `waitMs` while that program is still starting. False when none listens.
    static bool send(const std::filesystem::path& socketPath, const QStringList& arguments, int waitMs = 3000);

signals:
    void commandLineReceived(const QStringList& arguments);

private:
    struct Connection {
        QSocketNotifier* notifier = nullptr;
        QByteArray received;
    };

    void onIncoming();
    void onReadable(int fd);
    void closeConnection(int fd);

    std::filesystem::path m_path;
    int m_listenFd = -1;
    QSocketNotifier* m_listener = nullptr;
    std::map<int, Connection> m_connections;
};

} // namespace sonavell
