// The record source over delimited text files: one or more files read one after another as a single
// stream of records, with the separator chosen from the code table TxtDelimiter and an optional text
// qualifier. Files that hold no character are passed over wherever they stand in the list.
#pragma once

#include "datalib/engine/QX_IRecordSource.h"
#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

namespace rt {
class TextStream;
}

namespace Zant_Import {

class RS_Files : public rt::Object, public ::QX_IRecordSource {
public:
    RS_Files();
    ~RS_Files() override;
    static std::shared_ptr<RS_Files> create() { return std::make_shared<RS_Files>(); }

    // Reads the first record and builds the headings from it; without a heading row the current file
    // is opened again from its start, so that the record is given again as the first data record. A
    // source without any record (its files empty, or holding a byte-order mark alone) raises 18500
    // "No data found".
    rt::CollectionPtr GetHeadings() override;
    // expr: item 1 an OP_FileSpec of the files in reading order, item 2 an expression whose arguments
    // are the options (fixed items keyed by variable): "firstRowHeadings", "TxtDelimiter" (required)
    // and "TxtQualifier". Opens the first file. Raises 9801, 9802, 18500, the errors of the first
    // file's opening, and 5 when the options lack "TxtDelimiter".
    void OpenSource(OP_ExpressionsPtr& expr) override;
    // The next record, passing on to the next file at the end of one; nothing when every file is
    // read. Reports "Processing file <name>, line <n>" on lines 1, 42, 83 and so on. Raises 7, naming
    // the file, when a value outgrows the memory.
    rt::CollectionPtr GetRecord() override;

    QString className() const override { return QStringLiteral("RS_Files"); }
    const rt::MemberTable* memberTable() const override;

private:
    // Opens the file at fileIndex, releasing the stream held before. Raises 18701 when it is not an
    // existing regular file, 18667 when permission is denied, 18000 + n for another failure n.
    void OpenNextFile();
    int fileCount() const;

    QString delimiter;
    QString qualifier;
    bool firstRowHeadings = false;
    OP_FileSpecPtr fileSpec;
    QString currentFile;
    std::unique_ptr<rt::TextStream> stream;
    int fileIndex = 0;
    // The record given last: filled again for the next one when its reader has let it go.
    rt::CollectionPtr lastRecord;
};

}  // namespace Zant_Import
