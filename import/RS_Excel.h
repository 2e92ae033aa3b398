// The record source over the active sheet of a workbook file (.xlsx): the sheet's rows from row 1 to
// the last row of its used range are its records, each from column 1 to the range's last column, one
// row read per record. The workbook is named by the option "Workbook";
// without it the user chooses the file, and its path is written back into the options so that a
// later load of the same import reads the same file.
#pragma once

#include "datalib/engine/QX_IRecordSource.h"
#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

namespace office {
class XlsxReader;
class XlsxSheet;
}  // namespace office

namespace Zant_Import {

class RS_Excel : public rt::Object, public ::QX_IRecordSource {
public:
    RS_Excel();
    ~RS_Excel() override;
    static std::shared_ptr<RS_Excel> create() { return std::make_shared<RS_Excel>(); }

    bool firstRowHeadings() const { return firstRowHeadings_; }
    void setFirstRowHeadings(bool value) { firstRowHeadings_ = value; }
    // Kept for callers; the source neither sets nor reads it.
    int ErrTagCol() const { return errTagCol_; }
    void setErrTagCol(int value) { errTagCol_ = value; }

    void OpenSource(OP_ExpressionsPtr& expr) override;
    rt::CollectionPtr GetHeadings() override;
    rt::CollectionPtr GetRecord() override;

    QString className() const override { return QStringLiteral("RS_Excel"); }
    const rt::MemberTable* memberTable() const override;

private:
    // The workbook's path from the options, or chosen by the user and written into them.
    QString workbookPath(OP_ExpressionsPtr& expr);

    bool firstRowHeadings_ = false;
    int errTagCol_ = 0;
    std::unique_ptr<office::XlsxReader> reader_;
    std::unique_ptr<office::XlsxSheet> sheet_;
    int nextRow_ = 0;      // the sheet row that the next GetRecord reads
    int rowCount_ = 0;     // rows read: to the used range's last row
    int columnCount_ = 0;  // columns of a record: to the used range's last column
};

}  // namespace Zant_Import
