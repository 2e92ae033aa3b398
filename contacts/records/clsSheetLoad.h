// The load of a workbook file's active sheet into a record editor: the sheet's headings are paired
// with the editor's fields by caption, each data row below them is written through the import writer,
// and the cells and rows that failed are marked in an annotated copy of the sheet written next to the
// workbook ("<name> - errors.xlsx"): red fills on the failed cells and the error text of each failed
// row in an "ErrTag" column. The workbook itself is never written. Cells are read directly, in row
// order, so a cell holding a tab, a quote or a line break lands whole in its field.
// Internal to the contacts library: modLoad::ReadFromExcel runs it.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>

class QX_IAppObject;

namespace office {
class XlsxReader;
class XlsxSheet;
}  // namespace office

namespace Clientbook {

class clsSheetLoad {
public:
    clsSheetLoad();
    ~clsSheetLoad();
    clsSheetLoad(const clsSheetLoad&) = delete;
    clsSheetLoad& operator=(const clsSheetLoad&) = delete;

    // Loads the workbook's active sheet into the editor (already bound by the caller). False when the
    // user declined to go on with missing columns (nothing loaded, the counts untouched); True when the
    // rows were scanned, also when the user stopped the scan (the rows before it stay loaded).
    // Failures before the scan raise 18200 around their text (18677 for a used range that runs to
    // the 256th column without an "ErrTag" heading); failures of single rows are counted and marked.
    bool Load(const QString& workbook, const std::shared_ptr<QX_IAppObject>& editor, std::int32_t& rowsRead,
              std::int32_t headingRow, std::int32_t& errorCount);

    // The annotated copy the load wrote; empty when it wrote none (a load without errors writes none,
    // nor does one whose copy could not be written).
    const QString& ErrorCopy() const { return errorCopy_; }
    // The sheet's rows that failed in the last load of the process, in order.
    static QList<int> LastFailedRows();

    // Where the annotated copy of workbook goes: beside it as "<name> - errors.xlsx", numbered
    // " (2)", " (3)" ... when that exists; in the per-user work folder when the workbook's folder
    // cannot be written.
    static QString ErrorCopyPath(const QString& workbook);

    // How long a batch of rows writes before it is committed, in milliseconds.
    static int BatchMs;

private:
    void openWorkbook(const QString& workbook);
    // Writes the sheet's cells with the marks into the copy; false when it could not be written.
    bool writeErrorCopy(const QString& path);

    std::unique_ptr<office::XlsxReader> reader_;
    std::unique_ptr<office::XlsxSheet> sheet_;
    int lastRow_ = 0;
    int lastColumn_ = 0;
    int headingRow_ = 1;
    int errorColumn_ = 0;        // the "ErrTag" column of the sheet or of the copy
    bool errorColumnAdded_ = false;
    QSet<std::uint64_t> red_;    // cells (row << 32 | column) to fill red
    QHash<int, QString> rowErrors_;  // the error text of each failed row
    QString errorCopy_;
};

}  // namespace Clientbook
