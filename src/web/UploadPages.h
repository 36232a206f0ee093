#pragma once
// The pages of the two uploads of the edit pages: an iCalendar file of holidays and a backup
// of the plan files. Each is a form with a file field, then a preview of what it would change
// with the question, as the window's import and restore dialogs ask it.

#include "Pages.h"

#include <QByteArray>
#include <QString>

namespace sonavell::web {

// The form of an upload; `error` is why the file last sent was not taken.
QByteArray calendarUploadPage(const PageFrame& frame, const QString& error = {});
QByteArray backupUploadPage(const PageFrame& frame, const QString& error = {});

// The file's entries, holidays and make-up workdays, each with a check box (named "e" and its
// index); those held already are not ticked. `previewId` names the preview kept for the session.
QByteArray calendarPreviewPage(const PageFrame& frame, const QString& fileName, const QList<ImportedEntry>& entries,
                               const QByteArray& previewId);
QByteArray backupPreviewPage(const PageFrame& frame, const QString& fileName, const RestorePreview& preview,
                             const QByteArray& previewId);

// A confirmed upload that was not made, or was made with a warning.
QByteArray uploadAnswerPage(const PageFrame& frame, bool restore, const EditAnswer& answer);

} // namespace sonavell::web
