// libsonavell-print.so: printing and PDF output of the run sheet on Qt Print Support, behind
// the RunSheetPrinter interface of the desktop library.

#include "ui/RunSheetPrinter.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

namespace sonavell {
namespace {

void render(const QString& html, QPrinter& printer)
{
    QTextDocument document;
    document.setHtml(html);
    document.print(&printer);
}

class QtRunSheetPrinter final : public RunSheetPrinter {
public:
    bool print(const QString& html, QWidget* parent) const override
    {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        render(html, printer);
        return true;
    }

    void writePdf(const QString& html, const QString& file) const override
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        render(html, printer);
    }
};

} // namespace
} // namespace sonavell

extern "C" Q_DECL_EXPORT const sonavell::RunSheetPrinter* sonavell_run_sheet_printer()
{
    static const sonavell::QtRunSheetPrinter printer;
    return &printer;
}
