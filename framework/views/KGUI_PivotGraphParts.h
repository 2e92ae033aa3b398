// Helpers shared by the files that hold KGUI_PivotGraph's members (framework/views/KGUI_PivotGraph*.cpp):
// text and value tests, the defaults the handler's setters install, and walks over enquiry items.
// Private to those files.
#pragma once

#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/views/KGUI_Layouts.h"
#include "framework/views/KGUI_PivotGraph.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Variant.h"
#include <QString>
#include <functional>

inline const QString kPivotClass = QStringLiteral("KGUI_PivotGraph");
// 1 January 1980 as a date serial: the day the cube's day counts start from.
inline constexpr double kPivotDayZero = 29221.0;

inline bool pivotSame(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

inline bool pivotBlank(const rt::Variant& v)
{
    return v.isEmpty() || v.isNull() || (v.isString() && (v.toString().trimmed().isEmpty() || v.toString() == QLatin1String("**BLANK**")));
}

// A stored value as a key that tells Null, Empty, numbers and texts apart.
inline QString pivotValueKey(const rt::Variant& v)
{
    if (v.isEmpty())
        return QStringLiteral("\x01E");
    if (v.isNull())
        return QStringLiteral("\x01N");
    if (v.isNumber() || v.isDate())
        return QStringLiteral("\x01#") + v.toInvariantString();
    return QStringLiteral("\x01T") + v.toString();
}

inline KGUI_PivotGraph::ConnectionSource& pivotDefaultConnection()
{
    static KGUI_PivotGraph::ConnectionSource source;
    return source;
}
inline KGUI_PivotGraph::Extractor& pivotDefaultExtractor()
{
    static KGUI_PivotGraph::Extractor extractor;
    return extractor;
}
inline KGUI_PivotGraph::DrillMenuPopper& pivotDefaultPopper()
{
    static KGUI_PivotGraph::DrillMenuPopper popper;
    return popper;
}
inline std::function<void()>& pivotDefaultBeeper()
{
    static std::function<void()> beeper;
    return beeper;
}
inline std::function<bool()>& pivotEnquiryMenuCheck()
{
    static std::function<bool()> check;
    return check;
}
inline KGUI_PivotGraph::MenuPopper& pivotDefaultMenuPopper()
{
    static KGUI_PivotGraph::MenuPopper popper;
    return popper;
}
inline std::function<void()>& pivotDefaultYield()
{
    static std::function<void()> yield;
    return yield;
}

// Walks an expression tree, calling fn on every variable node (inside operations and lists).
inline void pivotEachVariable(const OP_ExpressionPtr& ex, const std::function<void(const OP_VariablePtr&)>& fn)
{
    if (!ex)
        return;
    if (auto v = std::dynamic_pointer_cast<OP_Variable>(ex)) {
        fn(v);
        return;
    }
    if (auto args = ex->Arguments())
        for (const OP_ExpressionPtr& a : *args)
            pivotEachVariable(a, fn);
}

inline void pivotRemoveByText(const OP_ExpressionsPtr& list, const QString& text)
{
    if (!list)
        return;
    for (int i = list->Count(); i >= 1; --i)
        if (OP_Expression::textOf(list->item(i)).compare(text, Qt::CaseInsensitive) == 0)
            list->Remove(i);
}

inline bool pivotContainsText(const OP_ExpressionsPtr& list, const QString& text)
{
    if (!list)
        return false;
    for (const OP_ExpressionPtr& e : *list)
        if (OP_Expression::textOf(e).compare(text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The graph settings in the profile database.
inline constexpr int kPivotGraphFieldSize = 255;

inline std::shared_ptr<dao::Database> pivotGraphProfile()
{
    const auto db = KGUI_Layouts::ProfileDatabase();
    if (!db || !db->isOpen())
        rt::raise(rt::errObjectNotSet, kPivotClass + QStringLiteral("::GraphSettings"), QStringLiteral("No profile database is open"));
    return db;
}

// The defined size of ZuRez_GraphSetting's Field, read through an empty selection.
inline int pivotGraphFieldSize(dao::Database& db)
{
    int size = 0;
    rt::tryRun([&] {
        const auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_GraphSetting WHERE 1=2"), dao::dbOpenSnapshot);
        size = rs->Fields(QStringLiteral("Field"))->Size();
    });
    return size > 0 ? size : kPivotGraphFieldSize;
}

inline void pivotGraphStatus(const QString& text, bool canCancel)
{
    rt::tryRun([&] {
        if (const auto app = QX_LibGlobals::QX_Application())
            app->ReportStatus(text, canCancel);
    });
}

// Header texts of levels 1..levels joined with single blanks; a blank text adds no blank while the
// label is still blank.
inline QString pivotGraphJoin(const QStringList& texts)
{
    QString label;
    for (const QString& t : texts)
        label = label.isEmpty() ? t : label + QLatin1Char(' ') + t;
    return label;
}

inline rt::Variant pivotGraphField(const std::shared_ptr<dao::Recordset>& rs, const char* name)
{
    rt::Variant v;
    rt::tryRun([&] { v = rs->Fields(QString::fromLatin1(name))->Value(); });
    return v;
}

inline bool pivotGraphHas(const rt::Variant& v) { return !v.isEmpty() && !v.isNull(); }
