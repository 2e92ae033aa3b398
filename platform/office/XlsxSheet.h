// One worksheet of an open workbook, streamed: opening it reads the sheet once to find its used range
// (the bounding box of the cells that hold a value; formatting alone does not count) and to check
// every cell; rows are then read in one forward pass, which starts again from the top when a row
// above the last one read is asked for (for a large sheet its XML is read on a helper thread a few
// batches of rows ahead). Memory follows the rows being read and the shared strings the sheet uses,
// not the sheet or the workbook's strings.
#pragma once

#include "platform/office/XlsxRange.h"
#include "platform/runtime/Variant.h"
#include <QList>
#include <QString>
#include <QVector>
#include <memory>

namespace office {

class XlsxPackage;
class XlsxSharedStrings;
struct XlsxBookData;

class XlsxSheet {
public:
    XlsxSheet(std::shared_ptr<const XlsxPackage> package, std::shared_ptr<const XlsxBookData> book, QString part,
              QString name);
    ~XlsxSheet();
    XlsxSheet(const XlsxSheet&) = delete;
    XlsxSheet& operator=(const XlsxSheet&) = delete;

    const QString& name() const { return name_; }
    const XlsxRange& usedRange() const { return used_; }
    // The values of the cells of one row from firstColumn to lastColumn (1-based, inclusive); blank
    // cells give Empty. Raises errXlsxUnreadable when the sheet turns out damaged. A cell whose text
    // is longer than a cell can hold (xlsxMaxCellCharacters) was never kept: it raises
    // errXlsxCellTooLong with TooLongText, or, when refused is given, gives Empty and its column is
    // added to refused.
    QVector<rt::Variant> readRow(int row, int firstColumn, int lastColumn, QList<int>* refused = nullptr);
    // The description of errXlsxCellTooLong for the cell at row and column (1-based).
    static QString TooLongText(int row, int column);

private:
    class Parser;
    class RowPass;

    std::shared_ptr<const XlsxPackage> package_;
    std::shared_ptr<const XlsxBookData> book_;
    QString part_;
    QString name_;
    XlsxRange used_;
    std::unique_ptr<XlsxSharedStrings> strings_;  // those the sheet's cells use
    std::unique_ptr<RowPass> rows_;
    int lastAsked_ = 0;
};

}  // namespace office
