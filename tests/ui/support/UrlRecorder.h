#pragma once
// Catches what the program asks the desktop to open (web pages, folders), instead of
// starting a browser or a file manager.

#include <QList>
#include <QObject>
#include <QUrl>

namespace sonavell::test {

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder();
    ~UrlRecorder() override;

    const QList<QUrl>& opened() const { return m_opened; }
    void clear() { m_opened.clear(); }

public slots:
    void open(const QUrl& url);

private:
    QList<QUrl> m_opened;
};

} // namespace sonavell::test
