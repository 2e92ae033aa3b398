// A field: a column of a record set (its Value reads the current row), or the definition of a
// column of a table definition or index (name, type code, size, attributes).
#pragma once

#include "platform/dao/DaoConstants.h"
#include "platform/dao/ValueCodec.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

namespace dao {

class Recordset;

class Field : public rt::Object {
public:
    explicit Field(QString name = QString(), int type = dbText, int size = 0);
    ~Field() override;

    const QString& Name() const { return name_; }
    void setName(const QString& name);
    int Type() const { return type_; }
    void setType(int type);
    // Characters of a text field; bytes of the others (0 for memo and binary).
    int Size() const { return size_; }
    void setSize(int size);
    int Attributes() const { return attributes_; }
    void setAttributes(int attributes);
    bool Required() const { return required_; }
    void setRequired(bool required);
    bool AllowZeroLength() const { return allowZeroLength_; }
    void setAllowZeroLength(bool allow) { allowZeroLength_ = allow; }
    const QString& DefaultValue() const { return defaultValue_; }
    void setDefaultValue(const QString& value);
    int OrdinalPosition() const { return ordinal_; }
    void setOrdinalPosition(int position) { ordinal_ = position; }
    const QString& SourceTable() const { return sourceTable_; }
    const QString& SourceField() const { return sourceField_; }

    // A record set's field: the current row's value (3021 without a current row), or the value being
    // edited after Edit or AddNew. Setting it needs Edit or AddNew first (3020).
    rt::Variant Value() const
    {
        if (row_ && *row_)  // a record set's current row, read straight from its cache
            return ValueCodec::toVariant((*row_)[column_], type_);
        return valueSlow();
    }
    void setValue(const rt::Variant& value);
    // Part of a memo or binary value: characters of a text from offset (0-based), bytes of a binary.
    rt::Variant GetChunk(long offset, long length) const;
    long FieldSize() const;

    // Whether a value fits a column of the type and size: a text no longer than a sized text column
    // holds (characters, as the old engine counted); any other value fits.
    static bool Fits(int type, int size, const rt::Variant& value)
    {
        if (type != dbText || size <= 0)
            return true;
        const QString* text = std::get_if<QString>(&value.raw());
        return !text || text->size() <= size;
    }
    // Raises 3163 "The field is too small to accept the amount of data you attempted to add." when
    // the value does not fit.
    static void CheckFits(int type, int size, const rt::Variant& value, const QString& source);

    QString className() const override { return QStringLiteral("Field"); }
    rt::Variant defaultValue() const override { return Value(); }

    // For the layer.
    // row: where the record set keeps its current row's cells (null while it has none or edits).
    void bindToRecordset(Recordset* recordset, int column, const Cell* const* row)
    {
        recordset_ = recordset;
        column_ = column;
        row_ = row;
    }
    void setSource(const QString& table, const QString& field) { sourceTable_ = table; sourceField_ = field; }
    // Called when the field's definition belongs to a table that exists: changes are refused.
    void freeze() { frozen_ = true; }

private:
    void checkDefinable(const char* member) const;
    rt::Variant valueSlow() const;

    QString name_;
    int type_;
    int size_;
    int attributes_ = 0;
    bool required_ = false;
    bool allowZeroLength_ = true;
    QString defaultValue_;
    int ordinal_ = 0;
    QString sourceTable_;
    QString sourceField_;
    rt::Variant value_;  // the value of a field that is not bound to a record set
    Recordset* recordset_ = nullptr;
    const Cell* const* row_ = nullptr;
    int column_ = -1;
    bool frozen_ = false;
};

using FieldPtr = std::shared_ptr<Field>;

}  // namespace dao
