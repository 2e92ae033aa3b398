// The import command object ("Clientbook.ImpExp"): a set-up command reads the headings of a source
// (delimited text files, a workbook, a contacts folder of the mail store), offers them on the mapping
// screen and remembers the source; LoadFromLastSource reads every record of the remembered source
// into a staging table through the field map (SetMapping) and copies the staged rows entity by
// entity into the business tables through record editors, parents first, updating the records that
// the de-duplication fields find instead of adding them again.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <QStringList>

class DB_Object;

namespace Clientbook {

class ImpExp : public rt::Object {
public:
    static std::shared_ptr<ImpExp> create() { return std::make_shared<ImpExp>(); }

    // "FieldMapFromText" (input files, options): False, so that its files stay for the load;
    // "FieldMapFromExcel" (options), "FieldMapOutlContact" (options), "LoadFromLastSource": True;
    // any other command: False. Compared without regard to case.
    bool ExecCommand(const QString& Command, const QString& parameters);

    // Fills the headings table, points the rule "ExtFieldList" at it, remembers the source and opens
    // the mapping screen (menu row MnuDisplayFieldMap) on the map the options name. Raises 9555 when
    // the rule is missing or of another class.
    void LaunchFieldMap(const rt::CollectionPtr& Headings, const OP_ExpressionsPtr& Optns, const QString& SourceClass,
                        const OP_ExpressionsPtr& params);

    // Stages every record of the source through the map named by the option Map and copies the rows
    // into the business tables; the command handler's answer to the closing message. Records whose
    // values could not all be stored count as failed; the 101st failure ends the load.
    bool LoadData(const QString& SourceClass, const OP_ExpressionsPtr& params, const OP_ExpressionsPtr& Optns);

    // The set-ups.
    void SetupFieldMapFromText(const OP_ExpressionPtr& inFiles, const OP_ExpressionsPtr& options);
    void SetupFieldMapFromExcel(const OP_ExpressionsPtr& options);
    void SetupFieldMapFromOutlook(const OP_ExpressionsPtr& options);
    // LoadData of the remembered source; 18500 asking for the set-up when none ran in this process.
    bool LoadFromLastSource();

    // The remembered source (shared by all objects of the process, empty until a set-up ran).
    static QString RememberedSourceClass();
    static OP_ExpressionsPtr RememberedOptions();
    static OP_ExpressionsPtr RememberedParams();
    static std::shared_ptr<DB_Object> HeadingsTable();
    // Forgets the source and lets the headings table go (a closed database, tests).
    static void ForgetSource();

    QString className() const override { return QStringLiteral("ImpExp"); }
    const rt::MemberTable* memberTable() const override;
};

}  // namespace Clientbook
