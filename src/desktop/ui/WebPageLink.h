#pragma once
// Opening web pages, files and folders with the desktop's default handler. Failures cannot
// be acted on and are not reported; an unset page address opens nothing.

#include "system/Settings.h"

#include <QString>

#include <filesystem>

class QAction;
class QWidget;

namespace sonavell {

void openWebPage(WebPage page);

// Empty when the page has an address; otherwise why its entries cannot open it, for their
// tooltip (entries without an address are disabled rather than doing nothing).
QString webPageUnavailableReason(WebPage page);
// Enables `widget` (a menu entry or a button) when the page has an address; otherwise
// disables it with the reason as its tooltip.
void showWebPageState(QAction* action, WebPage page);
void showWebPageState(QWidget* widget, WebPage page);
void openLocalPath(const std::filesystem::path& path);

} // namespace sonavell
