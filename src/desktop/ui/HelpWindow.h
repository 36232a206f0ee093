#pragma once
// The program's own help, built into it in both of its languages: the user's part of the
// README as a page with a table of contents, in a window of its own beside the main window.

#include <QDialog>
#include <QLocale>

class QTextBrowser;

namespace sonavell {

class HelpWindow final : public QDialog {
public:
    explicit HelpWindow(QWidget* owner = nullptr);

    QTextBrowser* browser() const { return m_browser; }
    // ":/help/help_en.html" when the program speaks English, else the Chinese page.
    static QString pageFor(QLocale::Language language);

private:
    QTextBrowser* m_browser = nullptr;
};

} // namespace sonavell
