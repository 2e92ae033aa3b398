// A list view over the fake grid for the list tests: a small dictionary, a record set of rows held by
// the test, an application object that records reports, and helpers to show an enquiry and read what
// the grid shows.
#pragma once

#include "support/QStringPrinter.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_IToString.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/views/KGUI_ListEdit.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/FakeSSDBGrid.h"
#include <QStringList>
#include <QVector>
#include <gtest/gtest.h>
#include <functional>
#include <optional>


// Rows held in memory behind the record-set contract; members read the current row.
class FakeRecordset : public rt::Object, public QX_IRecordset {
public:
    // Makes one field per name and loads row 1, so the first row can be read without a MoveFirst.
    // Positions count from 1.
    FakeRecordset(const QStringList& names, QVector<QVector<rt::Variant>> rows) : rows_(std::move(rows))
    {
        fields_ = QX_DataMembers::create();
        for (const QString& n : names)
            fields_->AddNew(n);
        load();
    }
    long AbsolutePosition() override { return pos_; }
    // Accepts any position without clamping; outside the rows every field becomes an empty
    // Variant.
    void setAbsolutePosition(long p) override
    {
        pos_ = p;
        load();
    }
    bool Bof() override { return pos_ < 1 || rows_.isEmpty(); }
    // With three rows, position 4 is Eof and position 0 is Bof; with no rows both are true at any
    // position.
    bool Eof() override { return pos_ > rows_.size() || rows_.isEmpty(); }
    std::shared_ptr<QX_DataMembers> Fields() override { return fields_; }
    void MoveFirst() override { setAbsolutePosition(1); }
    void MoveNext() override
    {
        // Raises before moving, so the position and field values stay on the previous row. With
        // failAtRow 3, the step from row 2 to row 3 fails; 0 turns this off. The other moves do
        // not check it, and a failed step is not counted in moves.
        if (failAtRow && pos_ + 1 == failAtRow)
            rt::raise(3021, QStringLiteral("FakeRecordset"), QStringLiteral("No current record"));
        setAbsolutePosition(pos_ + 1);
        ++moves;
    }
    void MoveLast() override { setAbsolutePosition(rows_.size()); }
    void MovePrevious() override { setAbsolutePosition(pos_ - 1); }
    void Requery() override {}

    long failAtRow = 0;  // moving onto this row raises
    int moves = 0;

private:
    void load()
    {
        // Fields count from 1 and the stored cells from 0, so row 2, column 3 is rows_[1][2]. A
        // row shorter than the column list gives empty Variants for the rest. The field objects
        // are reused, so code holding one sees the new row's value.
        for (int i = 1; i <= fields_->Count(); ++i) {
            const bool in = pos_ >= 1 && pos_ <= rows_.size();
            fields_->item(i)->setValue(in && i - 1 < rows_[pos_ - 1].size() ? rows_[pos_ - 1][i - 1] : rt::Variant());
        }
    }
    QVector<QVector<rt::Variant>> rows_;
    std::shared_ptr<QX_DataMembers> fields_;
    long pos_ = 1;
};

// The application object: reports, status and event yields, with a stop request on demand.
class ListTestApp : public QX_IApplication {
public:
    QVector<int> errors;
    QStringList statuses;
    int checks = 0;
    int stopAtCheck = 0;  // CheckEvents raises 18000 at this call
    std::function<void(int)> onCheck;  // runs at every CheckEvents, as a user event would
    // Rethrows the exception being handled in order to read it, so it must be called from inside a
    // catch block; with no active exception the bare throw ends the program. Exceptions of other
    // types are noted as -1 and leave lastError and lastSource unchanged.
    void ReportError() override
    {
        try {
            throw;
        } catch (const rt::RuntimeError& e) {
            errors << e.number();
            lastError = e.description();
            lastSource = e.source();
        } catch (...) {
            errors << -1;
        }
    }
    void ReportStatus(const QString& text, bool) override { statuses << text; }
    void CheckEvents() override
    {
        // Counting starts at 1, so a stopAtCheck of 0 never stops. The call that raises does not
        // reach onCheck, and later calls pass again because only an exact match raises.
        if (++checks == stopAtCheck)
            rt::raise(18000, QStringLiteral("CheckEvents"), QStringLiteral("Request cancelled"));
        if (onCheck)
            onCheck(checks);
    }
    rt::ObjectPtr CreateObject(const QString&, const rt::ObjectPtr&) override { return nullptr; }
    QString lastError;
    QString lastSource;
};

// Decodes coded values as "<code>=name".
class ListTestConvert : public QX_IConvert {
public:
    QString toString(const QX_FieldPtr& fld, const rt::Variant& v, bool decode) override
    {
        // A value of 3 becomes "3=name" only when decoding is asked for and the field has a code
        // table; null and empty values keep their plain text.
        if (decode && fld && !fld->codeTable().isEmpty() && !v.isNull() && !v.isEmpty())
            return v.toString() + QStringLiteral("=name");
        return v.toString();
    }
    rt::Variant fromString(const QX_FieldPtr&, const QString& text) override { return text; }
};

// SQL text of a column: its variable's database name.
class ListTestSql : public OP_IToString {
public:
    QString toString(const OP_ExpressionPtr& ex) override
    {
        // An expression from which no variable can be taken gives an empty text.
        const auto var = OP_Lib::OP_GetVariable(ex);
        return var ? var->DBName().toString() : QString();
    }
};

// A test calls show(), which stores columns and rows and has the list open them through opener();
// cells() and rowStyles() then read the result back from the grid. The source, opened and opens
// members tell what the list asked for.
class ListEditFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resets the globals first, because the application, the SQL object and the fields
        // registered below all live in them.
        modGlobals::InitGlobals();
        app = std::make_shared<ListTestApp>();
        QX_LibGlobals::setQX_Application(app);
        QX_LibGlobals::setQX_GetSQLObj(std::make_shared<ListTestSql>());
        auto fields = QX_LibGlobals::QX_Fields();
        struct F {
            const char* name;
            int type;
            const char* aggr;
        } defs[] = {
            {"Region", 10, "NONE"}, {"City", 10, "NONE"},  {"Customer", 10, "NONE"}, {"Product", 10, "NONE"},
            {"Phone", 10, "NONE"},  {"Rep", 10, "NONE"},   {"Qty", 4, "SUM"},        {"Amount", 7, "SUM"},
            {"Price", 7, "AVG"},    {"Date", 8, "NONE"},   {"CustId", 4, "NONE"},    {"Status", 4, "NONE"},
            {"Margin", 7, "SUM"},   {"Notes", 12, "NONE"},
        };
        for (const auto& d : defs) {
            auto f = QX_Field::create();
            f->setName(d.name);
            // The caption equals the name, so one text serves to find a field and to recognise its
            // column.
            f->setCaption(d.name);
            f->setDataType(std::int16_t(d.type));
            f->setAggrMethod(d.aggr);
            f->setVisible(true);
            f->setWidth(30);
            fields->Add(f, d.name);
        }
        // These two are set after the loop, since field() finds them by name in the shared
        // collection: CustId becomes an entity and Status a coded field.
        field("CustId")->setIsEntity(true);
        field("Status")->setCodeTable(QStringLiteral("StatusCodes"));

        grid = FakeSSDBGrid::create();
        grid->setViewSize(9000, 4000);
        list = KGUI_ListEdit::create();
        list->Initialise(grid);
        list->setRecordSetOpener(opener());
    }
    void TearDown() override
    {
        // The list lets go of the grid before the globals it works with are reset.
        list->Disconnect();
        // The default scheduler is static and would carry over into the next test if it were left
        // set.
        KGUI_ListEdit::setDefaultScheduler(nullptr);
        modGlobals::InitGlobals();
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("Style:Reminder"), nullptr);
    }

    // Opens the test's rows as the record set of an enquiry: one column per name, in order.
    KGUI_ListEdit::RecordSetOpener opener()
    {
        // Captures the fixture rather than its data, so each opening uses the columns and rows
        // current at that moment.
        return [this](const OP_DescriptionPtr& desc, OP_ExpressionsPtr& fieldsList) {
            opened = desc;
            ++opens;
            for (const QString& n : columns) {
                auto v = OP_Lib::OP_FormVariable(n);
                // The database name is the column name itself, so ListTestSql answers "City" for
                // the column City.
                v->setDBName(n);
                fieldsList->Add(v, n);
            }
            // The record set gets its own copy of the rows, so changing the fixture's rows
            // afterwards does not affect one that is already open.
            source = std::make_shared<FakeRecordset>(columns, rows);
            // Copied at opening time, so a test has to set the fixture's failAtRow before show();
            // later it must change source->failAtRow.
            source->failAtRow = failAtRow;
            return source;
        };
    }

    static QX_FieldPtr field(const char* name) { return QX_LibGlobals::QX_Fields()->item(name); }
    static OP_DescriptionPtr enquiry(const QString& text)
    {
        // Gives null when the text reads as something other than a description.
        return std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(text));
    }

    // Shows the enquiry over the rows given; the record set's columns are named.
    void show(const QString& text, const QStringList& cols, QVector<QVector<rt::Variant>> data)
    {
        // Both must be stored before Show, because the opener reads them when the list asks for
        // its record set.
        columns = cols;
        rows = std::move(data);
        list->Show(enquiry(text));
    }

    // Every row's visible cells, as the grid shows them.
    QVector<QStringList> cells()
    {
        QVector<QStringList> out;
        for (int r = 0; r < grid->Rows(); ++r)
            out << rowTexts(r);
        return out;
    }
    QStringList rowTexts(int r)
    {
        QStringList row;
        // Starts at 1, so column 0 is never reported. Hidden columns are skipped and the result
        // closes up: with column 2 of 3 hidden, column 3 is at index 1.
        for (int c = 1; c < grid->Columns().Count(); ++c)
            if (grid->Columns().Item(c).Visible())
                row << grid->text(r, c);
        return row;
    }
    QStringList rowStyles(int r)
    {
        rowTexts(r);  // draws the row
        QStringList row;
        // Walks the columns exactly as rowTexts does, so a style and a text at the same index
        // belong to the same cell.
        for (int c = 1; c < grid->Columns().Count(); ++c)
            if (grid->Columns().Item(c).Visible())
                row << grid->style(r, c);
        return row;
    }

    std::shared_ptr<ListTestApp> app;
    std::shared_ptr<FakeSSDBGrid> grid;
    std::shared_ptr<KGUI_ListEdit> list;
    std::shared_ptr<FakeRecordset> source;
    OP_DescriptionPtr opened;
    int opens = 0;
    QStringList columns;
    QVector<QVector<rt::Variant>> rows;
    long failAtRow = 0;
};
