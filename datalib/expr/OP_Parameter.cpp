#include "datalib/expr/OP_Parameter.h"
#include "common/Proc.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_PrintModes.h"
#include "datalib/expr/OP_Values.h"

OP_ParameterPtr OP_Parameter::create()
{
    auto p = std::make_shared<OP_Parameter>();
    p->properties_ = rt::Collection::create();
    return p;
}

OP_ExpressionPtr OP_Parameter::Copy() const
{
    auto p = std::make_shared<OP_Parameter>();
    p->properties_ = properties_;
    return p;
}

bool OP_Parameter::Equals(const OP_ExpressionPtr& ex) const
{
    return std::dynamic_pointer_cast<OP_Parameter>(ex) != nullptr;
}

namespace {
// A default's value is already the text of a value in the enquiry language. A plain word or number is
// quoted as before; any other text (a quoted text, a list, a range, a date, a marker) is written as it
// stands, so that saving the enquiry again does not quote it once more.
QString defaultText(const QString& text)
{
    bool plain = !text.isEmpty();
    for (QChar c : text)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_')))
            plain = false;
    if (plain && (text.compare(QLatin1String("Blank"), Qt::CaseInsensitive) == 0
                  || text.compare(QLatin1String("Nonblank"), Qt::CaseInsensitive) == 0))
        plain = false;
    return plain ? Proc::Quote(text, QStringLiteral("\"")) : text;
}
}  // namespace

QString OP_Parameter::toString() const
{
    if (OP_PrintModes::captionMode() || properties_->Count() == 0)
        return QStringLiteral("?");
    QStringList parts;
    for (const auto& item : *properties_) {
        auto pair = item.isObject() ? std::dynamic_pointer_cast<OP_Pair>(item.toObject()) : nullptr;
        if (!pair) {
            parts << OP_Values::tokenText(OP_Values::plainText(item));
            continue;
        }
        const QString value = OP_Values::plainText(pair->Value());
        if (pair->Name().compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
            parts << pair->Name() + QLatin1Char('=') + defaultText(value);
        else
            parts << pair->Name() + QLatin1Char('=') + Proc::Quote(value, QStringLiteral("\""));
    }
    return QStringLiteral("?(") + parts.join(QLatin1Char(' ')) + QLatin1Char(')');
}

const rt::MemberTable* OP_Parameter::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t(OP_Expression::contractTable());
        t.property<OP_Parameter>(
            "Properties", [](OP_Parameter& s) { return rt::Variant(s.Properties()); },
            [](OP_Parameter& s, const rt::Variant& v) { s.setProperties(v.as<rt::Collection>()); });
        return t;
    }();
    return &table;
}
