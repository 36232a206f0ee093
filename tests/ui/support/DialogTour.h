#pragma once
// Opens every dialog of the program in turn over a started program, so that a test can look
// at each while it is open: the edit dialogs of the five kinds, the holiday import, the date
// pickers, the notes of the Operations and Help menus, the new-version dialog, the run sheet
// and the editor of the calendar's day types.

#include <QDialog>
#include <QStringList>

#include <functional>

namespace sonavell {
class AppContext;
}

namespace sonavell::test {

// Hands each open dialog to `inspect`, then closes it. The object names of the dialogs that
// were seen, in order; a dialog that did not open within its bound is missing from them.
QStringList tourDialogs(AppContext& app, QWidget* owner, const std::function<void(QDialog*)>& inspect);

// Every dialog that tourDialogs opens.
QStringList allDialogNames();

} // namespace sonavell::test
