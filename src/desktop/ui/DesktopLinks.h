#pragma once
// Opens web pages and files in the user's programs. Whether that works is not checked: the
// user cannot act on a missing browser. Tests replace the opener to see what was opened.

#include <QUrl>

#include <functional>

namespace sonavell {

// An empty or invalid address opens nothing.
void openExternal(const QUrl& url);
// A web address from the settings; empty means "not set": nothing is opened.
void openWebAddress(const std::string& address);

// Test hook: every open goes here instead of to the desktop; null restores the desktop.
void setExternalOpenerForTests(std::function<void(const QUrl&)> opener);

} // namespace sonavell
