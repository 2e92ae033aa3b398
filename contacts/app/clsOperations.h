// The contacts library's main command object: the framework calls its ExecCommand by name for every
// command that the command definitions give to "Clientbook.clsOperations". ExecCommand parses the
// parameters by the command's parameter types, runs the start-up step and dispatches on the name.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <QStringList>

namespace Clientbook {

class clsOperations : public rt::Object {
public:
    static std::shared_ptr<clsOperations> create() { return std::make_shared<clsOperations>(); }

    // True for every command of the command table (compared without regard to case), False for any
    // other name, after the parameters were parsed and the start-up step ran.
    bool ExecCommand(const QString& Command, const QString& parameters);

    // The commands of the table, in dispatch order.
    static const QStringList& CommandNames();

    // ---- Members that answer here
    // New records from the selection (fixed items), written through the entities' own editors; the new
    // record's window opens by a menu row. Raise 9899 for a database without the entity's object.
    // A sale of the record the selection names, dated today: "MnuViewSaleDetails".
    void NewSale(const OP_ExpressionsPtr& Fixed);
    // A communication of the main-entity record the selection names; further values (or nothing) fill
    // the editor's members of their names. A selection without that record asks whether to link one:
    // Cancel raises 18000, Yes runs "MnuSelectContact" and creates nothing, No goes on unlinked.
    void NewComm(const OP_ExpressionsPtr& Fixed, const OP_ExpressionsPtr& Further);
    // A communication of the one main-entity record the criteria find (the picker chooses among
    // several); 18500 when they find none.
    void NewComm2(const OP_ExpressionsPtr& Fixed, const OP_ExpressionsPtr& Criteria);
    // A contact of the selection with further values, opened in its own details window
    // ("MnuContDetails"), where the user goes on to give its name.
    void NewContact(const OP_ExpressionsPtr& Fixed, const OP_ExpressionsPtr& Further);
    // The details of a communication: "MnuReminderDetails" for a to-do item, "MnuGenCommDetails" for
    // another, "MnuViewCommDetails" in a database without the reminder row; nothing without menu rows.
    void CommDetails(const OP_ExpressionsPtr& Fixed);
    // Tab-delimited exports: a caption line of the visible fields, then one line per record, each
    // ending in CR LF, UTF-8 without byte order mark. outFile names the file (asking before an existing
    // one is replaced); without it the save dialog chooses, starting in the export folder. Cancel raises
    // the dialog's silent error; a file that cannot be written raises before or while writing, and the
    // closing message "Exported n record(s) into <file>" comes only after a complete export.
    // The enquiry narrowed by the selection's fixed items.
    void ExportData(const OP_DescriptionPtr& desc1, const OP_ExpressionsPtr& Fixed, const OP_ExpressionPtr& outFile);
    // The sales, or sale items when the database designs them, of the selected customers.
    void ExportSales(const OP_ExpressionsPtr& Fixed, const OP_ExpressionPtr& outFile);
    void SelectAndClose(const OP_ExpressionsPtr& Fixed);
    // New values in, or deletion of, every record of a table that the selection finds.
    void BulkUpdate(const QString& entName, const OP_ExpressionsPtr& Fixed, const OP_ExpressionsPtr& NewValues);
    void BulkDelete(const QString& tableName, const OP_ExpressionsPtr& Fixed);
    // The duplicate-matching fields of an entity and the list of records that share their values.
    void SetupDuplicatesParam(const QString& entName, const QString& MnuItem);
    void SetupDuplicatesEntry(const QString& entName, const OP_ExpressionsPtr& Fixed);
    void ShowDuplicatesParam(const OP_DescriptionPtr& desc1);
    void ShowDuplicates(const OP_DescriptionPtr& desc1, const OP_ExpressionsPtr& Fixed);
    // Merges the highlighted records into the one the user keeps, in one transaction.
    void MergeContacts(const QString& entName, const OP_ExpressionsPtr& Fixed);
    // Merges the record with key merged into the record with key RecNum (inside the caller's transaction).
    void MergeToRecord(const QString& entName, qint64 merged, qint64 RecNum);
    // A new field definition after the highlighted one; deletion of the highlighted definitions.
    void InsertField(const OP_ExpressionsPtr& Fixed);
    void RemoveField(const OP_ExpressionsPtr& Fixed);
    void RemoveFieldOld(const OP_ExpressionsPtr& Fixed);
    // The calendar tables up to the end of next year, then the home screen, the quick search bar when
    // its ini key says so, and the one-time menu rows.
    void ShowSwitchboard();
    // Years, months and days of the calendar tables up to the end of next year.
    void CheckYear();
    // Dials the phone number of the main-entity record the selection names, through the modem.
    void Dial(const OP_ExpressionsPtr& Fixed);
    // Opens the help page of a topic number (module * 100000 + topic).
    void HelpContext(const QString& topicNumber);
    // The launcher's about screen.
    void ShowAbout();
    // The quick search bar, offering to open it with the home screen from now on.
    void ShowQuickSearch();
    // The sub-menu window of the menu row being run ("curMenuName"), titled "TitleStr".
    void Switchboard2(bool closeAfterSelect);
    // User reports: a new one from the modal enquiry editor, and removal of the selected ones (only
    // rows marked as user reports).
    void ReportAdd();
    void ReportDelete(const OP_ExpressionsPtr& RepFixed);
    // A merge of a word-processing template chosen by the user over the records the selection finds
    // (the template's ENTITY field names their entity); the path of the merged document, which opens
    // in the desktop's program for it.
    QString MailMerge(const OP_ExpressionsPtr& Fixed);
    // Loads of a workbook file the user chooses: customers, communications, sales in two stages through
    // a temporary work table, and the older one-stage sales load that no command reaches.
    void LoadCustomers();
    void LoadComms();
    void LoadSales();
    void LoadSales1();
    // A load test writing 10,000 contacts; only with the developer ini setting, else False.
    bool Test22();

    QString className() const override { return QStringLiteral("clsOperations"); }
    const rt::MemberTable* memberTable() const override;
};

}  // namespace Clientbook
