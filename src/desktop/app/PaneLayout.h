#pragma once
// Where the seven panes of the main window lie in its client area of width W and height H:
// the side panel along the right edge, 216 pixels wide, and on the left a column of a title
// strip, the tab pane taking all spare height, and two title strips with their panes, 250
// pixels of fixed height in all up to a client height of 505 pixels. Taller than that, the
// now-playing and log panes each take a third of the extra height (up to 150 pixels more),
// so that a full-screen window shows more than two of their rows.

#include <QRect>
#include <QSize>

#include <algorithm>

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
// Up to this client height the lower panes keep their fixed heights.
inline constexpr int kFixedLayoutHeight = 505;
inline constexpr int kMostLowerPaneGrowth = 150;

inline PaneRects paneRects(QSize client)
{
    const int w = client.width();
    const int h = client.height();
    const int left = w - kSidePanelWidth;
    const int grow = h > kFixedLayoutHeight ? std::min((h - kFixedLayoutHeight) / 3, kMostLowerPaneGrowth) : 0;
    const int logHeight = 90 + grow;
    const int playingHeight = 82 + grow;
    const int logTop = h - logHeight;
    const int logStripTop = logTop - 26;
    const int playingTop = logStripTop - playingHeight;
    const int playingStripTop = playingTop - 26;
    PaneRects r;
    r.sidePanel = QRect(left, 0, kSidePanelWidth, h);
    r.planTitleStrip = QRect(0, 0, left, 26);
    r.tabPane = QRect(0, 26, left, playingStripTop - 26);
    r.playingTitleStrip = QRect(0, playingStripTop, left, 26);
    r.nowPlayingPane = QRect(0, playingTop, left, playingHeight);
    r.logTitleStrip = QRect(0, logStripTop, left, 26);
    r.logPane = QRect(0, logTop, left, logHeight);
    return r;
}

} // namespace sonavell
