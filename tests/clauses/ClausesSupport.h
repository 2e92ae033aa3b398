// What the clause-control tests share: an application object that records reported errors, status
// texts and event checks (and can stop at a given check); a small data dictionary; helpers to make
// and read expression lists.
#pragma once

#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Parameter.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/clauses/KGUI_ClauseControls.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/RuntimeError.h"
#include "support/QStringPrinter.h"
#include <QStringList>
#include <memory>

namespace clausestest {

// Stands in for the application so that tests can read afterwards what the controls reported. Its
// lists and counter only grow, so a test that reuses one object must clear them itself.
class RecordingApp : public QX_IApplication {
public:
    QStringList errors;
    QStringList statuses;
    int checks = 0;
    int stopAtCheck = 0;  // raise 18000 at this check (0: never)
    // Rethrows the exception being handled to learn its type, so it must be called from within a
    // catch block; with no current exception the bare throw ends the program.
    void ReportError() override
    {
        try {
            throw;
        } catch (const rt::RuntimeError& e) {
            errors << e.description();
        } catch (...) {
            errors << QStringLiteral("?");
        }
    }
    void ReportStatus(const QString& text, bool canStop) override
    {
        statuses << text + (canStop ? QStringLiteral(" [stop]") : QString());
    }
    void CheckEvents() override
    {
        ++checks;
        // The counter is raised first, so stopAtCheck = 3 lets two checks pass and raises at the
        // third. Because the test is for equality, checks after that one pass again.
        if (stopAtCheck > 0 && checks == stopAtCheck)
            rt::raise(rt::errCancelled, QStringLiteral("CheckEvents"), QStringLiteral("Request cancelled"));
    }
    rt::ObjectPtr CreateObject(const QString&, const rt::ObjectPtr&) override { return nullptr; }
};

// The caption is made different from the name, so a test can tell which of the two a control
// shows.
inline QX_FieldPtr makeField(const QString& name, bool visible = true, bool entity = false)
{
    auto f = QX_Field::create();
    f->setName(name);
    f->setCaption(QStringLiteral("Caption of ") + name);
    f->setDataType(10);
    f->setVisible(visible);
    f->setIsEntity(entity);
    return f;
}

// A dictionary of the named fields (all visible, none an entity) plus the given extra fields.
inline QX_FieldsPtr makeDictionary(const QStringList& names, const QVector<QX_FieldPtr>& extra = {})
{
    // Fields are keyed by their own name and added in the order given, with the extra ones last.
    auto dictionary = QX_Fields::create();
    for (const QString& n : names)
        dictionary->Add(makeField(n), n);
    for (const QX_FieldPtr& f : extra)
        dictionary->Add(f, f->Name());
    return dictionary;
}

// Each variable is added under its own name as key, in the order of the names.
inline OP_ExpressionsPtr variables(const QStringList& names)
{
    auto list = OP_Expressions::create();
    for (const QString& n : names)
        list->Add(OP_Lib::OP_FormVariable(n), n);
    return list;
}

inline OP_ExpressionPtr listOf(const QStringList& names) { return OP_Lib::OP_FormList(variables(names)); }

// A null list gives an empty result, the same as a list without expressions.
inline QStringList texts(const OP_ExpressionsPtr& list)
{
    QStringList out;
    if (list)
        for (const OP_ExpressionPtr& ex : *list)
            out << OP_Expression::textOf(ex);
    return out;
}

// A null expression gives a marker text, so a comparison fails readably instead of dereferencing
// null.
inline QString textOf(const OP_ExpressionPtr& ex) { return ex ? ex->toString() : QStringLiteral("<nothing>"); }

// A command parameter with its properties.
inline OP_ParameterPtr parameter(const QList<std::pair<QString, QString>>& properties)
{
    auto p = OP_Parameter::create();
    auto props = rt::Collection::create();
    // The pairs are key first, but the collection takes the value first and the key second.
    for (const auto& [key, value] : properties)
        props->Add(rt::Variant(value), key);
    p->setProperties(props);
    return p;
}

inline void registerClauseControls()
{
    // Lets every test call this without registering twice; the one class name stands for the whole
    // set of controls.
    if (!rt::ComponentRegistry::instance().isRegistered(QStringLiteral("Orvo2.Edit_ListOfValues")))
        KGUI_ClauseControls::Register(rt::ComponentRegistry::instance());
}

}  // namespace clausestest
