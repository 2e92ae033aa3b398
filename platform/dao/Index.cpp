/*
 * Keeps an index definition and converts it to and from the plain IndexInfo record. A new index
 * can be changed through its setters until it is frozen; one made by fromInfo starts frozen. The
 * sort direction travels as the value 1 in each field's Attributes, written by setFields and
 * fromInfo and read back by info.
 */
#include "platform/dao/Index.h"
#include "platform/dao/Backend.h"
#include "platform/runtime/RuntimeError.h"

namespace dao {

Index::Index(QString name) : name_(std::move(name)), fields_(std::make_shared<DaoCollection<Field>>(QStringLiteral("Fields"))) {}

void Index::checkDefinable(const char* member) const
{
    if (frozen_)
        rt::raise(errNotSupported, QStringLiteral("Index::") + QString::fromLatin1(member),
                  QStringLiteral("Invalid operation: the index exists; delete it and append a new one."));
}

void Index::setName(const QString& name)
{
    checkDefinable("Name");
    name_ = name;
}

void Index::setUnique(bool unique)
{
    checkDefinable("Unique");
    unique_ = unique;
}

void Index::setPrimary(bool primary)
{
    checkDefinable("Primary");
    primary_ = primary;
}

void Index::setRequired(bool required)
{
    checkDefinable("Required");
    required_ = required;
}

void Index::setIgnoreNulls(bool ignore)
{
    checkDefinable("IgnoreNulls");
    ignoreNulls_ = ignore;
}

// Replaces the whole list. "+A; - B" gives A ascending and B descending: spaces are trimmed on
// both sides of the sign, and empty parts between semicolons are skipped.
void Index::setFields(const QString& list)
{
    checkDefinable("Fields");
    fields_->clearLoaded();
    for (QString part : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        const bool desc = part.startsWith(QLatin1Char('-'));
        if (part.startsWith(QLatin1Char('-')) || part.startsWith(QLatin1Char('+')))
            part = part.mid(1).trimmed();
        auto f = std::make_shared<Field>(part);
        // The Field constructor has put flags of its own into the attributes; overwriting them
        // keeps info from taking one for a sort direction.
        f->setAttributes(desc ? 1 : 0);
        fields_->Append(f);
    }
}

FieldPtr Index::CreateField(const QString& name, int type, int size)
{
    auto f = std::make_shared<Field>(name, type, size);
    f->setAttributes(0);  // in an index the attributes say only whether the field sorts downwards
    return f;
}

IndexInfo Index::info() const
{
    IndexInfo i;
    i.name = name_;
    // Read through the getters, so a primary index is reported as unique and required as well.
    i.unique = Unique();
    i.primary = primary_;
    i.required = Required();
    i.ignoreNulls = ignoreNulls_;
    for (const FieldPtr& f : *fields_) {
        i.fields << f->Name();
        i.descending << ((f->Attributes() & 1) != 0);
    }
    return i;
}

std::shared_ptr<Index> Index::fromInfo(const IndexInfo& info)
{
    auto ix = std::make_shared<Index>(info.name);
    ix->unique_ = info.unique;
    ix->primary_ = info.primary;
    ix->required_ = info.required;
    ix->ignoreNulls_ = info.ignoreNulls;
    for (int i = 0; i < info.fields.size(); ++i) {
        auto f = std::make_shared<Field>(info.fields[i]);
        // Fields beyond the end of the descending list sort upwards. The attributes must be set
        // before freeze, after which setAttributes raises.
        f->setAttributes(i < info.descending.size() && info.descending[i] ? 1 : 0);
        f->freeze();
        ix->fields_->addLoaded(f);
    }
    ix->frozen_ = true;
    return ix;
}

}  // namespace dao
