// Window helpers of the module KGUI_View that need no widgets: captions of results windows, field
// descriptions and widths, the drill-down filter of a row, the date stamp, the reference folder and
// the "..." action of file and web references, sub-menus run as configuration commands, and the
// entries of a window's button bar. (The widget side of the module is KGUI_ViewWidgets.)
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include <QString>
#include <QVector>
#include <memory>

class QX_DataMember;
class QX_DataMembers;
class QX_ICommandHandler;

class KGUI_ViewHelpers {
public:
    // The caption of a window showing the enquiry: the title (blank: the caption of the record type of
    // the enquiry's Details item, else of its data), ": " and the filter's caption (FilterCaption, the
    // record's variable being the Details item's or the last break-by variable) when there is one,
    // and, when the BreakBy caption is not blank, " by " and that caption, unless the title already ends
    // with it. The sort is not named.
    static QString GetQueryCaption(const QString& title, const OP_DescriptionPtr& description);
    // The caption of filter items as a user reads them: items whose value is still a question (a
    // parameter, an empty list of files) are left out; an item that picks one record of `record`
    // shows that record's display name (the name of its code) alone; the others their caption.
    static QString FilterCaption(const OP_ExpressionsPtr& fixed, const OP_VariablePtr& record);
    // The caption of a chosen value: of a list of filter items, those answered (FilterCaption); of a
    // file list the names of its files, of a constant its caption; empty while it is still a question.
    static QString ValueCaption(const OP_ExpressionPtr& value, const OP_VariablePtr& record = nullptr);
    // The field's attribute "Description" up to its first line break; empty for nothing.
    static QString GetFieldDescription(const QX_FieldPtr& field);
    // Characters to show: the field's width (a coded field shown decoded: its "_Name" companion's);
    // 50 for nothing or a width of 0; at most 200 for a long text.
    static int GetFieldWidth(const QX_FieldPtr& field, bool showCodes);
    // The fixed items of a row's members whose field is an entity or is not totalled (AggrMethod
    // "NONE"), keyed by field name.
    static OP_ExpressionsPtr DataMembersToFixed(const std::shared_ptr<QX_DataMembers>& record);
    // The selection of a window with sub-lists: the fixed items of the list's marked rows, then those
    // of the window's own record about variables the list's items leave out, keyed by variable name.
    static OP_ExpressionsPtr JoinSelections(const OP_ExpressionsPtr& rows, const OP_ExpressionsPtr& record);
    // Stamps an updateable member with today (type 8), the time (22) or both (25) and refreshes it;
    // false for nothing, a read-only member or one without field.
    static bool InsertDateTime(const std::shared_ptr<QX_DataMember>& member);

    // The reference folder of file references: the ini key FileRefArea, else the database parameter;
    // "ABSPATH" (any case) gives the empty text (references hold absolute paths); a folder gets a
    // trailing separator. Published as the named global "FileRefArea". 11301 when neither is set.
    static QString GetFileRefArea();
    // The "..." action of a reference field (value: a constant, a file specification or a parameter).
    // A value that is not blank is opened: a file (only inside the reference folder, never a program
    // or script; 12403 for a file outside it), or a web address (http, https and mailto only; 18789
    // otherwise); false. A blank web address raises 19666. A blank file reference lets the user choose
    // files inside the reference folder (12403 for one outside it; the dialog's cancel error when
    // cancelled); value becomes a file specification of the names relative to the folder; true.
    static bool BrowseReference(const QX_FieldPtr& field, OP_ExpressionPtr& value, bool multiSelect);
    // The folder the file dialog of BrowseReference opens next (empty: the reference folder).
    static QString LastBrowseFolder();
    static void setLastBrowseFolder(const QString& folder);

    // Runs every row of the menu "Sub_" + menuName as cmdHandler.Execute(Command, params); errors ignored.
    static void ExecSubMenu(const QString& menuName, const std::shared_ptr<QX_ICommandHandler>& cmdHandler);

    // One button of a button bar: its name ("RightClick" + name when prefixed), caption and tip.
    struct ButtonEntry {
        bool prefixed = false;
        QString name;
        QString caption;
        QString toolTip;
        QString buttonName() const { return prefixed ? QStringLiteral("RightClick") + name : name; }
    };
    // The entries of a button bar: pairs (name, caption; captions translated, tips from toolTips by
    // name), then the rows of menu "Menu_" + menuName while fewer than 91 entries are listed (prefixed
    // unless the row's command is "cmdSave"; every row when prefixAll), then morePairs. Raises 9 beyond
    // 100 entries.
    static QVector<ButtonEntry> ButtonBarEntries(const QString& menuName, const rt::CollectionPtr& pairs,
                                                 const rt::CollectionPtr& morePairs, const rt::CollectionPtr& toolTips,
                                                 bool prefixAll = false);
};
