// A workbook file (.xlsx, transitional or strict) opened for reading: its sheets in workbook order,
// the tab that was active when it was saved, the date system, and each worksheet's used range and
// cell values. Formulas are never computed: a formula cell gives the result saved with it.
// The package is outside input: parts are read within size caps, relationship targets only inside
// the package (external ones are never followed), and no XML part may declare a document type.
#pragma once

#include "platform/office/XlsxLimits.h"
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace office {

class XlsxPackage;
class XlsxSheet;
struct XlsxBookData;

class XlsxReader {
public:
    // Raise 53 when the file does not exist and errXlsxUnreadable (its description says why) when
    // the file is no readable workbook.
    static std::unique_ptr<XlsxReader> openFile(const QString& path, const XlsxLimits& limits = {});
    static std::unique_ptr<XlsxReader> openData(const QByteArray& data, const QString& name, const XlsxLimits& limits = {});
    ~XlsxReader();
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    int sheetCount() const { return int(sheets_.size()); }
    QString sheetName(int index) const;
    // True for a worksheet; chart sheets and the older dialog and macro sheets hold no cells to read.
    bool isWorksheet(int index) const;
    // True for a chart sheet.
    bool isChartsheet(int index) const;
    // Why the active sheet has no cells to read, as a sentence naming the workbook by path ("The
    // active sheet of the workbook /x/b.xlsx is a chart."); empty when it is a worksheet or there is
    // no sheet.
    QString activeSheetNote(const QString& path) const;
    // The 0-based index of the active tab; -1 when the workbook has no sheet.
    int activeSheet() const { return activeSheet_; }
    bool date1904() const;
    // Opens a worksheet and reads it once for its used range. Raises errXlsxUnreadable for a sheet
    // that is no worksheet or is damaged.
    std::unique_ptr<XlsxSheet> openSheet(int index) const;

private:
    explicit XlsxReader(std::shared_ptr<XlsxPackage> package);
    void load();

    struct SheetEntry {
        QString name;
        QString part;
        bool worksheet = false;
        bool chartsheet = false;
    };

    std::shared_ptr<XlsxPackage> package_;
    std::shared_ptr<XlsxBookData> book_;
    std::vector<SheetEntry> sheets_;
    int activeSheet_ = -1;
};

}  // namespace office
