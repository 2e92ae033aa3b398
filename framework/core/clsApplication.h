// The framework's application services object: the object factory of the whole system, the error
// reporter that owns every error the user sees, the status and busy-state service, the yield point of
// long loops, and the command handler, value converter and caption renderer of the data engine.
#pragma once

#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/expr/OP_IToString.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Object.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QHash>
#include <QString>
#include <memory>

class KGUI_IWaitWindow;

class clsApplication : public rt::Object,
                       public QX_IApplication,
                       public QX_ICommandHandler,
                       public QX_IConvert,
                       public OP_IToString {
public:
    static std::shared_ptr<clsApplication> create() { return std::make_shared<clsApplication>(); }
    // Installs app in the data engine as its application, converter, caption renderer and command
    // handler, in this order.
    static void Install(const std::shared_ptr<clsApplication>& app);

    // ---- QX_IApplication
    // Reports the error being handled (or, outside a handler, the last error a tracer recorded): the
    // log gets the error, the engine's errors and the call stack; the user gets a box by the error's
    // class. 18000 and the file dialog's cancel are neither logged nor shown. Never fails.
    void ReportError() override;
    // Blank text ends the busy state; "*" shows the hourglass only; other text shows in the wait window.
    // Raises 18000 after the user pressed the wait window's stop button.
    void ReportStatus(const QString& statusText, bool CanCancel) override;
    // Lets waiting events through at most once per clock second; raises 18000 after a stop request.
    void CheckEvents() override;
    // The object factory: names the framework answers itself, "QX_", "FN_", "OP_" and "DB_" names from
    // the data library, programmatic identifiers, and classes of the framework library.
    rt::ObjectPtr CreateObject(const QString& className, const rt::ObjectPtr& Parameters) override;

    // ---- QX_ICommandHandler
    // Always cmdUnavaliable: the framework itself never enables a standard menu item.
    int Assess(const QString& cmdControl, const QString& cmdTag) override;
    // The command road: the active window's form handler, then (while the window is visible) the
    // window or its control object as command handler, then the framework command table, then a
    // command definition that names a command object. True when one of them handled the command.
    // Ignored (false) while events are let through. Failures are reported here; the status is cleared
    // and the standard menu items refreshed after every command.
    bool Execute(const QString& cmdControl, const QString& cmdTag) override;

    // ---- Code tables: a coded field F (its dictionary entry names a code table) shows the name that
    // the table's column F + "_Name" gives its code in column F. The tables are held in memory per field.
    // The codes-to-names cache, keyed by field name (a collection of names keyed by code text);
    // "cmdRefreshEntity" with a field's name drops its entry.
    rt::CollectionPtr CodesToNames();
    // The names-to-codes cache, keyed by field name (a collection of codes keyed by name).
    rt::CollectionPtr NamesToCodes();
    void DropCodeTable(const QString& fieldName);
    // Empties the caches and loads the table of every coded field of the dictionary; errors ignored.
    void LoadCodeTables();
    // Empties the caches: a field's table is loaded when a code of it is first translated or typed.
    void ResetCodeTables();
    // (Re)loads one field's table ("SELECT F, F_Name FROM table"), stopping with 18000 when the user
    // asks; duplicate codes and names keep the first. A failure leaves the field's entries as they were.
    void LoadCodeTable(const QX_FieldPtr& fld);
    // The name of a code; the code followed by "**" when the table has none (the user sees that the code
    // is unknown). A missing code reloads the table at most once per 15 seconds. A pattern typed for the
    // companion "_Name" field is kept.
    QString Translate(const QX_FieldPtr& fld, const rt::Variant& value);
    // The code of the row of fld's table whose character column (F + "_Code", the character's code, as
    // the separators of text imports keep it) holds the one typed character: "," typed is the row of
    // code 44 ("Comma"). Null for a letter, a digit, a longer text, a table without such a column or
    // no such row.
    rt::Variant codeOfCharacter(const QX_FieldPtr& fld, const QString& typed);

    // ---- QX_IConvert
    // A stored value as the text a control shows: a coded field's name (when decode is asked, or when
    // the dictionary has no companion "_Name" field to show it), the field's format, "Yes"/"No",
    // durations, otherwise the value's text; a blank value shows "". A date is always shown, also
    // 1 January 1980, so that saving the shown text never clears a real date.
    QString toString(const QX_FieldPtr& fld, const rt::Variant& Value, bool decode) override;
    // Typed text as the value to store: Null for a blank text; a coded field's text that ends in "**"
    // and is no name loses the "**" (a shown unknown code read back); upper case for capital fields; free
    // texts as typed, a coded field's name among them read as its code; times of a "Time" text field as
    // "hh:nn" (four digits 0930 read as 09:30; else 12377); a coded field's name as its code, or the
    // character its row keeps (codeOfCharacter), 17655 for an unknown name of a numeric field; other
    // texts trimmed; other types read as one constant of the field (18600 when that fails, 11100 when
    // it is no constant), moved back to the Sunday of its week for "Week" fields, and checked to lie
    // between 0 and 1 for "Fraction" fields (18601).
    rt::Variant fromString(const QX_FieldPtr& fld, const QString& text) override;
    // ---- OP_IToString: the caption of a constant (its code's name, its formatted value); "" for any
    // other expression, which its caller renders itself.
    QString toString(const OP_ExpressionPtr& ex) override;

    // True while this object lets events through inside ReportStatus or CheckEvents; commands are
    // ignored meanwhile.
    bool InYield() const { return inYield_; }
    // A form this object keeps; ReportStatus unloads it once it is no longer visible.
    KGUI_WindowPtr myForm;

    QString className() const override { return QStringLiteral("clsApplication"); }
    const rt::MemberTable* memberTable() const override;

private:
    void processEventsInYield();
    std::shared_ptr<KGUI_IWaitWindow> loadWaitWindow();
    void unloadWaitWindow();
    rt::ObjectPtr formByDescription(const rt::ObjectPtr& Parameters);
    // The field's names-to-codes entry, its table loaded first when it has none yet.
    rt::CollectionPtr namesToCodesOf(const QX_FieldPtr& fld);

    bool inYield_ = false;
    long long lastYield_ = -1;  // whole seconds of the clock
    rt::CollectionPtr codesToNames_;
    rt::CollectionPtr namesToCodes_;
    QHash<QString, double> loadTimes_;  // lower-case field name -> date and time of the last load
    // The names of a code table by whole-number code, made when the table loads, so that decoding a
    // numeric key (one per row of a long export or list) is one array or hash read.
    struct CodeIndex;
    QHash<QString, std::shared_ptr<const CodeIndex>> codeIndex_;  // field name as loaded -> index
    // The field decoded last and its index, trusted while the caches have not been handed out or
    // changed since (each such step counts up cacheGeneration_).
    quint64 cacheGeneration_ = 0;
    const QX_Field* lastField_ = nullptr;
    quint64 lastGeneration_ = 0;
    std::shared_ptr<const CodeIndex> lastIndex_;
    // The name of value in the index of fld's table when names is still the entry it was made from;
    // that index becomes the last one.
    const QString* indexedName(const QX_FieldPtr& fld, const rt::CollectionPtr& names, const rt::Variant& value);
    // The name of value in the last index used, when fld is its field and nothing changed since.
    const QString* lastIndexedName(const QX_FieldPtr& fld, const rt::Variant& value) const;
};
