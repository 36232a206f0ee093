#pragma once
// The program icon shown by the dialogs: the application's window icon, or, while none is
// set, a drawn bell of the same colours.

#include <QIcon>

namespace sonavell {

QIcon programIcon();

} // namespace sonavell
