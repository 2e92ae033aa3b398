// Saved layouts in the profile database: one ZuRez_Templ row per layout name (header lines or field
// columns, row height or window share, up to three sort fields, direction, totals) and one
// ZuRez_TemplDetails row per column (width, visibility, code display, pivot display and orientation).
// Lists, details windows, generated forms, pivot tables and the auto-complete sort all store here.
//
// Every statement binds its values ("?" markers): layout and field names typed or made from enquiries
// never become SQL text. Names are cut to their column's declared size at a character boundary, so a
// name longer than the column is stored and found by the same first characters.
//
// Headless: it speaks to the profile database through the DAO-shaped layer only.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Variant.h"
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <memory>

namespace dao {
class Database;
}

class KGUI_Layouts {
public:
    // The layout's ZuRez_Templ row. Values the row leaves Null stay Empty here.
    struct Settings {
        bool found = false;
        long code = 0;
        rt::Variant hdrHeight;   // list: header lines; details and forms: field columns
        rt::Variant rowHeight;   // list: row height (twips); details and forms: share of the area in percent
        QStringList sortFields;  // Sort, Sort2, Sort3 that are not blank, in that order
        bool ascending = false;
        QString totals;          // break-by clause text, as stored
    };
    // One ZuRez_TemplDetails row.
    struct Column {
        QString name;
        bool showCodes = false;
        double width = 0;
        bool visible = true;
        rt::Variant displayAs;    // pivot: how a data field is shown
        rt::Variant orientation;  // pivot: where the field stands; list: the column's place from the left
    };

    // Longest layout name any writer stores.
    static constexpr int kMaxName = 255;

    // On the database given, or the published profile database ("DBProfile") when nothing.
    explicit KGUI_Layouts(std::shared_ptr<dao::Database> db = nullptr);

    // The profile database the framework opened at start-up; nothing when none is open.
    static std::shared_ptr<dao::Database> ProfileDatabase();
    bool isOpen() const;

    // ---- Layout names by window kind ----------------------------------------------------------------
    // List view: the title when not blank, else the Data text, " by " and the BreakBy text.
    static QString ListName(const QString& title, const OP_DescriptionPtr& desc);
    // Details window and generated form (they share an enquiry's row): "Details2: " and the Data text.
    static QString DetailsName(const OP_DescriptionPtr& desc);
    // Pivot table: the Data text, "-" and the BreakBy text.
    static QString PivotName(const OP_DescriptionPtr& desc);
    // Sort of a value list's auto-completion: the Data text, " by " and the BreakBy text.
    static QString AutoCompleteName(const OP_DescriptionPtr& desc);

    // The text cut to at most size UTF-16 units without splitting a character (a surrogate pair or a
    // letter with its combining marks goes whole or not at all).
    static QString CutName(const QString& text, int size);
    // The name as stored in ZuRez_Templ: cut to 255 and to the column's declared size.
    QString LayoutKey(const QString& name);
    // A field name as stored in ZuRez_TemplDetails.
    QString FieldKey(const QString& name);

    // ---- Reading ------------------------------------------------------------------------------------
    // Templ_Code of the layout, 0 when there is none.
    long Code(const QString& name);
    Settings Read(const QString& name);
    // The layout's column rows in the order they were written.
    QVector<Column> Columns(long code);
    // For a layout not saved yet: per column name, the row of the newest layout (highest code) that
    // shows the column wider than 2 twips.
    QVector<Column> NewestColumns();
    // The first row of the list with this name (compared as stored, without regard to case).
    const Column* Find(const QVector<Column>& rows, const QString& name);

    // ---- Writing ------------------------------------------------------------------------------------
    // How many times layouts were written through this class in this process (a reader that keeps what
    // it read compares it): every writer below counts, whether it succeeds or fails.
    static std::uint64_t WriteCount();
    // The layout's row, added with its name when missing; gives its code. The name is looked up and
    // added in one transaction that holds the file's write lock, so stations saving the same new name
    // at once make one row; a unique index on the name (made here when the file lacks it) guards it.
    long Ensure(const QString& name);
    // List view: header lines into the layout's row (added when missing); gives its code.
    long SaveHeader(const QString& name, int headLines);
    // Replaces every column row of the layout; a name repeated (as stored) is written once.
    void ReplaceColumns(long code, const QVector<Column>& columns);
    // Sort fields (up to three), direction, totals text and row height into the layout's row.
    void SaveSettings(const QString& name, const QStringList& sortFields, bool ascending, const QString& totals,
                      double rowHeight);
    // Pivot table: totals text (Null when blank), ranking text (Null when blank) and, only with a
    // ranking, its direction into the layout's row (added when missing); gives its code.
    long SavePivotSettings(const QString& name, const QString& totals, const QString& sort, bool ascending);
    // Details window or generated form: the number of field columns and the share in percent.
    void SaveGeometry(const QString& name, int fieldColumns, double sharePercent);
    // Pivot table: updates the column row of that name, or adds it; other rows stay.
    void SaveColumn(long code, const Column& column);

private:
    dao::Database& db(const char* member) const;
    int columnSize(const QString& table, const QString& column, int& cache);
    // Adds the unique index on Templ_Name to a profile database made without it (once per object;
    // left as it is when rows already share a name).
    void ensureUniqueNames(dao::Database& d);

    std::shared_ptr<dao::Database> db_;
    int nameSize_ = -1;
    int fieldNameSize_ = -1;
    bool uniqueChecked_ = false;
};
