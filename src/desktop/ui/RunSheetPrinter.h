#pragma once
// Printing and PDF output of the run sheet, on Qt Print Support, which lives in a module of its
// own (libsonavell-print.so, see DesktopModules.h): the window maps it only when the run sheet
// is first printed or written as PDF.

#include <QString>

class QWidget;

namespace sonavell {

class RunSheetPrinter {
public:
    virtual ~RunSheetPrinter() = default;

    // Asks for a printer over `parent` and prints the HTML document there; false when cancelled.
    virtual bool print(const QString& html, QWidget* parent) const = 0;
    // Writes the HTML document as a PDF file, as the printer would print it.
    virtual void writePdf(const QString& html, const QString& file) const = 0;
};

// The module's file name and the symbol that gives its one RunSheetPrinter.
inline constexpr char kPrintModuleName[] = "libsonavell-print.so";
inline constexpr char kPrintModuleEntry[] = "sonavell_run_sheet_printer";
using GetRunSheetPrinter = const RunSheetPrinter* (*)();

} // namespace sonavell
