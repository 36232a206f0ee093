#pragma once
// The pane at the bottom of the plan column: the log entries of this run, newest last, and
// a right-click menu that opens the whole log file.

#include "playback/LogView.h"

#include <QWidget>

#include <filesystem>

class QAction;
class QMenu;
class QTableWidget;

namespace sonavell {

class LogPane final : public QWidget, public LogView {
    Q_OBJECT
public:
    explicit LogPane(std::filesystem::path logFile, QWidget* parent = nullptr);

    QTableWidget* list() const { return m_list; }
    QMenu* contextMenu() const { return m_menu; }
    QAction* viewLogAction() const { return m_viewLog; }

    void appendRow(const std::u16string& time, const std::u16string& category, const std::u16string& message) override;
    void removeFirstRow() override;

    void showContextMenu(const QPoint& globalPos);

public slots:
    // Opens playLog.txt in the user's viewer.
    void viewLogFile();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::filesystem::path m_logFile;
    QTableWidget* m_list = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_viewLog = nullptr;
};

} // namespace sonavell
