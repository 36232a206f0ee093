#include "ui/SidePanel.h"

// Placeholder until the side panel lands.
namespace sonavell {

SidePanel::SidePanel(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("sidePanel"));
}

SidePanel::~SidePanel() = default;

void SidePanel::handleDroppedPath(const QString&) {}

void SidePanel::closePreview() {}

} // namespace sonavell
