// An index of a table definition: its name, kind (unique, primary) and fields in order.
#pragma once

#include "platform/dao/DaoCollection.h"
#include "platform/dao/Field.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <QStringList>
#include <memory>

namespace dao {

struct IndexInfo;

class Index : public rt::Object {
public:
    explicit Index(QString name = QString());

    const QString& Name() const { return name_; }
    void setName(const QString& name);
    bool Unique() const { return unique_ || primary_; }
    void setUnique(bool unique);
    bool Primary() const { return primary_; }
    void setPrimary(bool primary);
    bool Required() const { return required_ || primary_; }
    void setRequired(bool required);
    bool IgnoreNulls() const { return ignoreNulls_; }
    void setIgnoreNulls(bool ignore);
    bool Foreign() const { return false; }
    // The fields in order; a field's Attributes dbDescending (1) sorts it downwards.
    const std::shared_ptr<DaoCollection<Field>>& Fields() const { return fields_; }
    // "+A;-B" as the old engine took it: names separated by ";", "-" for descending.
    void setFields(const QString& list);
    FieldPtr CreateField(const QString& name, int type = dbText, int size = 0);

    QString className() const override { return QStringLiteral("Index"); }

    // For the layer.
    IndexInfo info() const;
    static std::shared_ptr<Index> fromInfo(const IndexInfo& info);
    void freeze() { frozen_ = true; }

private:
    void checkDefinable(const char* member) const;

    QString name_;
    bool unique_ = false;
    bool primary_ = false;
    bool required_ = false;
    bool ignoreNulls_ = false;
    bool frozen_ = false;
    std::shared_ptr<DaoCollection<Field>> fields_;
};

using IndexPtr = std::shared_ptr<Index>;

}  // namespace dao
