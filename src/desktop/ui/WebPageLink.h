#pragma once
// Opening web pages, files and folders with the desktop's default handler. Failures cannot
// be acted on and are not reported; an unset page address opens nothing.

#include "system/Settings.h"

#include <filesystem>

namespace sonavell {

void openWebPage(WebPage page);
void openLocalPath(const std::filesystem::path& path);

} // namespace sonavell
