// Parameter prompting and value lists: what happens between a menu row and the command runner. The
// open parameters of a command are resolved from a replacement text, from the selection of the
// current results window or from the user in the parameter window frmSpecifyParams; the row's
// confirmation question is asked; then the command goes to the runner. The same class answers which
// values or fields may go into a place (SuggestValues), opens the value picker (SelectValues),
// recomputes the formula members of a record (RecalcFormulas) and opens the code's own statements
// (OpenSQL). As the prompting service of the command table it implements KGUI_IParamPrompting.
#pragma once

#include "datalib/engine/QX_IRecordset.h"
#include "datalib/expr/OP_Types.h"
#include "framework/core/KGUI_IParamPrompting.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Variant.h"
#include <QString>
#include <QVector>
#include <memory>

class KGUI_IShowResults;
class QX_DataMembers;

class KGUI_ParamPrompting : public KGUI_IParamPrompting {
public:
    // Runs the command of a menu row (attributes keyed by column name, plus the flags
    // "SkipParamPrompt", "AlwaysParamPrompt", "CloseParamScreen"). A replacement text replaces the
    // first "Description" or "FixedClause" parameter; open parameters open the parameter window, which
    // runs the command later (True at once). Raises 9767 for an unknown command, 9819 for a replacement
    // text that is neither an enquiry nor a filter clause, 18000 when the confirmation is not answered
    // with OK. Otherwise the runner's answer.
    static bool ExecWithParams(const rt::CollectionPtr& attributes, bool closeAfterRun, const QString& text);

    // Fills every "FixedClause" parameter of the command from the window's enquiry and selection
    // (no window: without context) and replaces it by the filled clause as one list. 18000 when a
    // clause is not valid afterwards.
    static void FixedParamsFromSelection(const QString& name, OP_ExpressionsPtr& parameters,
                                         const std::shared_ptr<KGUI_IShowResults>& window);

    // The values or fields that may go into a place: the command object of name + "_Parm" first (its
    // own SuggestValues, called by name, may change params and fixed); then a field's value list; then
    // a command's parameter index by its type; then the editor names "Edit_Enquiry" and "FixedClause".
    // Nothing otherwise. Only the command object's errors reach the caller.
    static OP_ExpressionPtr SuggestValues(const QString& name, OP_ExpressionsPtr& params, OP_ExpressionsPtr& fixed,
                                          int index);

    // Shows a new value picker modal; values becomes its selection. 18000 unless closed with OK.
    static void SelectValuesModal(const QString& typeName, const OP_ExpressionPtr& selectFrom, rt::Variant& values,
                                  const QString& selectType);

    // Recomputes member i of the record for expression i when its field has a formula (the formula of
    // the expression's variable) or when it has no field (the expression itself), and refreshes it.
    // Members whose field has no formula stay; a member that cannot be computed is left as it was.
    static void RecalcFormulas(const std::shared_ptr<QX_DataMembers>& record, const OP_ExpressionsPtr& expressions);

    // A record set over one SELECT statement of the code's own; nothing on failure. The statement
    // must be a single query: a text holding a statement separator or a comment outside its literals
    // is refused (nothing). Values that come from users go in through placeholders: each "?" outside
    // the literals takes the next value as a literal of the current dialect.
    static QX_IRecordsetPtr OpenSQL(const QString& sql, const QVector<rt::Variant>& values = {});
    // The statement with its placeholders filled; raises 5 when the text is not one plain query or the
    // number of values does not match.
    static QString BindStatement(const QString& sql, const QVector<rt::Variant>& values);

    // KGUI_IParamPrompting: SelectValuesModal.
    void SelectValues(const QString& typeName, const OP_ExpressionPtr& selectFrom, rt::Variant& values,
                      const QString& selectType) override;

    // Installs this class as the prompting service.
    static void Install();
    // Forgets the parameter window and the value picker (tests, and a closing session).
    static void Reset();
};
