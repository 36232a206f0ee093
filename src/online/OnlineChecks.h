#pragma once
// The version check and the usage report, made once per start without blocking the window.
// With no product host set, no request is made at all.

#include <QObject>

namespace sonavell {

class OnlineChecks : public QObject {
    Q_OBJECT
public:
    explicit OnlineChecks(QObject* parent = nullptr);
    ~OnlineChecks() override;

    // The version check, then the usage report.
    void start();

signals:
    // The answer began with "_tell".
    void newVersion();
    // The answer began with "_must": after the dialog the program ends.
    void versionObsolete();
};

// The new-version dialog for WM_NEWVERSION (32870) or WM_VERSIONOBSOLETE (32869).
int runNewVersionDialog(int message, QWidget* owner);

inline constexpr int WM_VERSIONOBSOLETE = 32869;
inline constexpr int WM_NEWVERSION = 32870;

} // namespace sonavell
