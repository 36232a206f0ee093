#pragma once
// Start at login through the desktop's autostart folder: the entry
// $XDG_CONFIG_HOME/autostart/sonavell.desktop (else ~/.config/autostart) runs the program
// with the argument "1", which starts it hidden in the tray.

#include <QString>

#include <filesystem>

namespace sonavell::autostart {

enum class State {
    notSet,
    setForThisProgram,
    setForAnotherProgram, // an entry exists, but it starts a program elsewhere
};

std::filesystem::path entryPath();

// The Exec value that starts `program` with "1": the path quoted and escaped as desktop
// entries require, so that any file name survives.
QString execValue(const QString& program);
QString entryText(const QString& program);

State state(const QString& program);
// Empty on success, else the text of a message box.
QString enable(const QString& program);
QString disable();

} // namespace sonavell::autostart
