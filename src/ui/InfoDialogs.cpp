#include "ui/InfoDialogs.h"

// Placeholders until the dialogs land.
namespace sonavell {

void runBackupNoteDialog(AppContext&, QWidget*) {}
void runAboutDialog(QWidget*) {}
void runAutostartDialog(QWidget*) {}

} // namespace sonavell
