/*
 * Serves a field in two roles: a definition with a value of its own, or a view of one column of a
 * record set. While bound, reads and writes go to the record set by column number; unbound, they
 * use value_. The setters in this part that change the definition first pass checkDefinable, so
 * they work until the field is bound or frozen.
 */
#include "platform/dao/Field.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Error.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TypeMap.h"
#include "platform/runtime/RuntimeError.h"

namespace dao {

// A text size of 0 is kept here and becomes 50 below; another type without a size takes TypeMap's
// default.
Field::Field(QString name, int type, int size)
    : name_(std::move(name)), type_(type), size_(size > 0 || type == dbText ? size : TypeMap::defaultSize(type))
{
    if (type_ == dbText && size_ <= 0)
        size_ = 50;
    attributes_ = TypeMap::isTextType(type_) || type_ == dbLongBinary ? dbVariableField : dbFixedField;
}

Field::~Field() = default;

void Field::CheckFits(int type, int size, const rt::Variant& value, const QString& source)
{
    if (!Fits(type, size, value))
        DBEngine::raise(errFieldTooSmall, source, Error::standardText(errFieldTooSmall));
}

void Field::checkDefinable(const char* member) const
{
    if (frozen_ || recordset_)
        rt::raise(errNotSupported, QStringLiteral("Field::") + QString::fromLatin1(member),
                  QStringLiteral("Invalid operation: the field's definition cannot be changed here."));
}

void Field::setName(const QString& name)
{
    checkDefinable("Name");
    name_ = name;
}

void Field::setType(int type)
{
    checkDefinable("Type");
    type_ = type;
    // A type other than text overwrites the size with its default, so a chosen size must be set
    // after the type.
    if (type_ == dbText && size_ <= 0)
        size_ = 50;
    else if (type_ != dbText)
        size_ = TypeMap::defaultSize(type_);
}

void Field::setSize(int size)
{
    checkDefinable("Size");
    size_ = size;
}

void Field::setAttributes(int attributes)
{
    checkDefinable("Attributes");
    attributes_ = attributes;
}

void Field::setRequired(bool required)
{
    checkDefinable("Required");
    required_ = required;
}

void Field::setDefaultValue(const QString& value)
{
    checkDefinable("DefaultValue");
    defaultValue_ = value;
}

// Value comes here when it has no cached row to read. A column number without a record set marks a
// field that was bound once; raising keeps it from answering with value_, which never held that
// column's data.
rt::Variant Field::valueSlow() const
{
    if (recordset_)
        return recordset_->fieldValue(column_);
    if (column_ >= 0)  // its record set is gone
        rt::raise(errObjectInvalid, QStringLiteral("Field::Value"), Error::standardText(errObjectInvalid));
    return value_;
}

void Field::setValue(const rt::Variant& value)
{
    if (recordset_) {
        recordset_->setFieldValue(column_, value);
        return;
    }
    if (column_ >= 0)
        rt::raise(errObjectInvalid, QStringLiteral("Field::Value"), Error::standardText(errObjectInvalid));
    value_ = value;
}

// On an unbound field an offset at or past the end gives Null, and mid shortens the last piece:
// ten characters read from offset 8 with length 5 give two.
rt::Variant Field::GetChunk(long offset, long length) const
{
    if (offset < 0 || length < 0)
        rt::raise(errInvalidArgument, QStringLiteral("Field::GetChunk"), Error::standardText(errInvalidArgument));
    if (recordset_)
        return recordset_->fieldChunk(column_, offset, length);
    const rt::Variant v = Value();
    if (v.isNull())
        return v;
    if (v.isByteArray())
        return offset >= v.toByteArray().size() ? rt::Variant::null() : rt::Variant(v.toByteArray().mid(offset, length));
    const QString s = v.toString();
    return offset >= s.size() ? rt::Variant::null() : rt::Variant(s.mid(offset, length));
}

// Bytes for a byte array, otherwise the length of the value's text, so a number counts the
// characters it is written with.
long Field::FieldSize() const
{
    const rt::Variant v = Value();
    if (v.isNull())
        return 0;
    if (v.isByteArray())
        return long(v.toByteArray().size());
    return long(v.toString().size());
}

}  // namespace dao
