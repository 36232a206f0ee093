#include "online/OnlineChecks.h"

#include <QDialog>

// Placeholder until the online checks land: no request is made.
namespace sonavell {

OnlineChecks::OnlineChecks(QObject* parent) : QObject(parent) {}
OnlineChecks::~OnlineChecks() = default;
void OnlineChecks::start() {}

int runNewVersionDialog(int, QWidget*)
{
    return QDialog::Rejected;
}

} // namespace sonavell
