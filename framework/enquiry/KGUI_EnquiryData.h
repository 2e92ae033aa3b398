// How a window turns an enquiry into rows (KGUI_Application.GetRecordSet) and finds the record editor
// for it (KGUI_Application.GetAppObject). GetRecordSet asks the data engine for a database view of the
// enquiry and opens one statement over that view: the enquiry's outputs (aliased where they have no
// column name; an output repeating an earlier one's variable and column selected once), then the view's
// further columns, ordered as the enquiry's Sort clause asks; the records of a Details item with
// group-by fields come ordered by those fields first, so that each group's records stand together.
//
// Column aliases are chosen in a register of their own for each record set, which starts with the
// view's column names and the outputs' names: an alias never takes the name of a view column or of
// another output, so no column is silently replaced.
//
// The extraction and the opening of the record set go through replaceable steps (the data engine's
// QX_ExtractData and the database service's OpenRecordSet by default).
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <functional>
#include <memory>

class DB_Object;
class DB_Query;
class DB_View;
class QX_IRecordset;

class KGUI_EnquiryData {
public:
    using ExtractData = std::function<void(const OP_DescriptionPtr& desc, const QString& dboClassName,
                                           const OP_ExpressionsPtr& fieldsList, std::shared_ptr<DB_Object>& dbo,
                                           bool ListNulls)>;
    using OpenRecordSet =
        std::function<std::shared_ptr<DB_Object>(const std::shared_ptr<DB_Object>& dbo, const QString& className)>;

    // The group-by fields that group the records of a Details enquiry, copies in their order: its
    // break-by items other than the record's own entity (which groups nothing). Empty for an enquiry
    // whose first data item is no Details item.
    static OP_ExpressionsPtr GroupingFields(const OP_DescriptionPtr& description);

    // Replace the steps; nothing restores the default.
    static void setExtractData(ExtractData step);
    static void setOpenRecordSet(OpenRecordSet step);
    // True while neither step is replaced (the engine's extraction and the database service open).
    static bool UsesOwnSteps();

    // The rows of the enquiry as an open "QX_RecordSet"; fieldsList receives the output columns. Raises
    // 9300 when no alias can be found for an output, 6666 when the statement would lose an output, and
    // what the extraction and the database raise. With DebugQuery on, the statement is shown first.
    static std::shared_ptr<QX_IRecordset> GetRecordSet(const OP_DescriptionPtr& description, OP_ExpressionsPtr& fieldsList);
    static std::shared_ptr<QX_IRecordset> GetRecordSet(const OP_DescriptionPtr& description);

    // The statement over view for the enquiry whose extraction gave outputs (keyed by their texts):
    // repeated key columns dropped, aliases given, select list, order and uses set. newOutputs receives
    // the output columns in order. Raises 9300 and 6666 as GetRecordSet.
    static std::shared_ptr<DB_Query> BuildQuery(const OP_DescriptionPtr& description, const OP_ExpressionsPtr& outputs,
                                                const std::shared_ptr<DB_View>& view, OP_ExpressionsPtr& newOutputs);

    // The application object's record editor (a QX_IAppObject) for the enquiry; nothing when the
    // factory has none.
    static rt::ObjectPtr GetAppObject(const OP_DescriptionPtr& description);
};
