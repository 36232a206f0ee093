#pragma once
// Where the seven panes of the main window lie in its client area of width W and height H:
// the side panel along the right edge, 216 pixels wide, and on the left a column of a title
// strip, the tab pane taking all spare height, and two title strips with their panes, 250
// pixels of fixed height in all.

#include <QRect>
#include <QSize>

namespace sonavell {

struct PaneRects {
    QRect sidePanel;
    QRect planTitleStrip;
    QRect tabPane;
    QRect playingTitleStrip;
    QRect nowPlayingPane;
    QRect logTitleStrip;
    QRect logPane;
};

inline constexpr int kSidePanelWidth = 216;

inline PaneRects paneRects(QSize client)
{
    const int w = client.width();
    const int h = client.height();
    const int left = w - kSidePanelWidth;
    PaneRects r;
    r.sidePanel = QRect(left, 0, kSidePanelWidth, h);
    r.planTitleStrip = QRect(0, 0, left, 26);
    r.tabPane = QRect(0, 26, left, h - 250);
    r.playingTitleStrip = QRect(0, h - 224, left, 26);
    r.nowPlayingPane = QRect(0, h - 198, left, 82);
    r.logTitleStrip = QRect(0, h - 116, left, 26);
    r.logPane = QRect(0, h - 90, left, 90);
    return r;
}

} // namespace sonavell
