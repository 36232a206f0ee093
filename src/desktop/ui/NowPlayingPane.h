#pragma once
// The pane under the plan area that shows the play queue, one row per request in queue
// order, and lets the user stop one request from its right-click menu.

#include "playback/NowPlayingView.h"

#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QTableWidget;

namespace sonavell {

class ColumnFit;
class PlayQueue;

class NowPlayingPane final : public QWidget, public NowPlayingView {
    Q_OBJECT
public:
    explicit NowPlayingPane(PlayQueue& queue, QWidget* parent = nullptr);

    QTableWidget* list() const { return m_list; }
    QMenu* contextMenu() const { return m_menu; }
    QAction* stopAction() const { return m_stop; }

    void appendRow(const std::u16string& planName, const std::u16string& contentPath, bool randomOrder) override;
    void setProgress(int row, const std::u16string& text) override;
    void removeRow(int row) override;

    int rowCount() const;
    // Whether the row shows that plan name and content.
    bool rowMatches(int row, const QString& planName, const QString& contentPath) const;
    // Where "终止播放" sends the row to stop, instead of this program's queue: the service
    // that plays the requests the pane shows.
    void setStopHandler(std::function<void(int row)> handler) { m_stopHandler = std::move(handler); }
    // Fits the columns into `paneWidth` (see ColumnFit), as the list does whenever it is resized.
    void fitColumnsTo(int paneWidth);

    // Enables "终止播放" only while a row is selected.
    void updateMenu();
    void showContextMenu(const QPoint& globalPos);

public slots:
    // Stops the first selected request; nothing without a selection.
    void stopSelected();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PlayQueue& m_queue;
    std::function<void(int row)> m_stopHandler;
    QTableWidget* m_list = nullptr;
    ColumnFit* m_columnFit = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_stop = nullptr;
};

} // namespace sonavell
