// A small data dictionary and function list for the enquiry-language tests, installed in the
// library globals for each test and reset afterwards.
#pragma once

#include "support/QStringPrinter.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IFunction.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Parse.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/RuntimeError.h"
#include <QString>
#include <gtest/gtest.h>
#include <optional>

// A registered enquiry function for the call syntax; expansion is not exercised here.
class TestFunction : public rt::Object, public QX_IFunction {
public:
    explicit TestFunction(QString name) : name_(std::move(name)) {}
    OP_ExpressionsPtr Expand(const OP_DescriptionPtr&, const OP_ExpressionsPtr&) override { return nullptr; }
    QString Name() const override { return name_; }

private:
    QString name_;
};

// Builds one dictionary field from its type code. Without a caption the name serves, so
// makeField("Sales", 7) is captioned "Sales". The field is not registered here; the caller adds it
// to a collection.
inline QX_FieldPtr makeField(const QString& name, int type, const QString& caption = QString(), bool entity = false)
{
    auto f = QX_Field::create();
    f->setName(name);
    f->setCaption(caption.isEmpty() ? name : caption);
    f->setDataType(std::int16_t(type));
    f->setIsEntity(entity);
    f->setVisible(true);
    // Types 6 and 7 total by SUM and the rest get NONE: Sales (7) and Score (6) are summed, while
    // Count (4) and Balance (5) are not.
    f->setAggrMethod(type == 7 || type == 6 ? QStringLiteral("SUM") : QStringLiteral("NONE"));
    return f;
}

class ExprTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Locale and globals come first, so that the fields and functions added below go into the
        // state the test will use.
        rt::Locale::setCurrent(rt::Locale::englishUK());
        modGlobals::InitGlobals();
        auto fields = QX_LibGlobals::QX_Fields();
        struct F { const char* name; int type; bool entity; } defs[] = {
            {"Sales", 7, false}, {"Count", 4, false}, {"Year", 4, false}, {"Region", 10, true},
            {"Amount", 7, false}, {"Name", 10, false}, {"Date", 8, false}, {"Customer", 10, true},
            {"Phone", 10, false}, {"UserId", 4, true}, {"UserFilter", 10, false}, {"Product", 4, true},
            {"a", 7, false}, {"b", 7, false}, {"c", 7, false}, {"Price", 7, false}, {"Qty", 4, false},
            {"Flag", 1, false}, {"StartTime", 22, false}, {"Stamp", 25, false}, {"Balance", 5, false},
            {"Notes", 12, false}, {"Blob", 11, false}, {"Surname", 10, false}, {"Shift", 22, false},
            {"Clock12", 22, false}, {"Town", 10, false}, {"Score", 6, false},
        };
        // The name is also the key that item() and field() look up. The caption is passed empty
        // and so equals the name until a test changes it.
        for (const auto& d : defs)
            fields->Add(makeField(d.name, d.type, QString(), d.entity), d.name);
        // These lookups need the loop above to have run. Shift and Clock12 have the same type 22
        // as StartTime and differ from it only by their sub-type.
        fields->item("Surname")->setIsCapital(true);
        fields->item("Shift")->setSubType(QStringLiteral("abc"));
        fields->item("Clock12")->setSubType(QStringLiteral("12"));
        auto functions = QX_LibGlobals::OP_FunctionList();
        functions->Add(rt::Variant(std::make_shared<TestFunction>("LastYear")), QStringLiteral("LastYear"));
        functions->Add(rt::Variant(std::make_shared<TestFunction>("f")), QStringLiteral("f"));
    }
    void TearDown() override
    {
        // Tests change fields and may switch the locale, so both are put back here as well as in
        // SetUp.
        modGlobals::InitGlobals();
        rt::Locale::setCurrent(rt::Locale::englishUK());
    }

    // Returns the dictionary's own entry, so a caption or visibility set through it affects what
    // the rest of the test prints.
    static QX_FieldPtr field(const char* name) { return QX_LibGlobals::QX_Fields()->item(name); }

    // Parses with a fresh parser by rule and checks that the whole text was read.
    static OP_ExpressionPtr parse(const QString& text, bool (OP_Parse::*rule)(OP_ExpressionPtr&) = &OP_Parse::Description)
    {
        OP_Parse p;
        p.Initialise(text);
        OP_ExpressionPtr result;
        // A refused rule gives null at once and skips the check for unread text, so a caller that
        // dereferences the result relies on a match.
        if (!(p.*rule)(result))
            return nullptr;
        // EXPECT records the failure and carries on, so the expression is returned even when text
        // is left. The position counts from 1 and mid() from 0, hence the - 1.
        EXPECT_TRUE(p.NextItem(QString())) << "text left after " << text.toStdString() << ": "
                                           << p.expr().mid(p.pos() - 1).toStdString();
        return result;
    }
    // An enquiry text, or a bare expression when it does not begin with "get".
    static OP_ExpressionPtr parseAny(const QString& text)
    {
        OP_Parse p;
        p.Initialise(text);
        OP_ExpressionPtr result;
        // Expression continues with the same parser and no new Initialise, so this relies on a
        // refused Description leaving the text unread. Its own return value is dropped.
        if (!p.Description(result))
            p.Expression(result);
        EXPECT_TRUE(p.NextItem(QString())) << "text left after " << text.toStdString();
        return result;
    }
    static QString print(const OP_ExpressionPtr& e) { return e ? e->toString() : QStringLiteral("<none>"); }

    struct Failure {
        int number = 0;
        QString description;
    };
    // The error a call raises, if any.
    template <class Fn>
    static std::optional<Failure> failure(Fn fn)
    {
        // Only rt::RuntimeError becomes a Failure; other exceptions pass through to GoogleTest. An
        // empty optional means that the call returned normally.
        try {
            fn();
        } catch (const rt::RuntimeError& e) {
            return Failure{e.number(), e.description()};
        }
        return std::nullopt;
    }

    // GoogleTest makes a new fixture object for each test, so the host exists before SetUp and
    // outlives TearDown.
    rt::FakeHost host;
};

