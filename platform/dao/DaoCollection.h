// The collections of the database layer (Fields, Indexes, TableDefs, QueryDefs, Errors, ...): ordered,
// 0-based, items found by position or by name without regard to case. An owner may attach actions that
// run when an item is appended or deleted (a table definition's Fields.Append adds the column).
#pragma once

#include "platform/dao/DaoConstants.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/RuntimeError.h"
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

namespace dao {

template <class T>
class DaoCollection : public rt::Object {
public:
    using Ptr = std::shared_ptr<T>;

    explicit DaoCollection(QString className = QStringLiteral("Collection")) : className_(std::move(className)) {}

    int Count() const { return int(items_.size()); }

    // By 0-based position; 3265 when out of range.
    const Ptr& Item(int index) const
    {
        if (index < 0 || index >= items_.size())
            rt::raise(errFieldNotFound, className_ + QStringLiteral("::Item"), notFoundText());
        return items_[index];
    }
    // By name without regard to case; 3265 when missing.
    const Ptr& Item(const QString& name) const
    {
        const int i = IndexOf(name);
        if (i < 0)
            rt::raise(errFieldNotFound, className_ + QStringLiteral("::Item"), notFoundText());
        return items_[i];
    }
    // A number is a position, anything else a name.
    const Ptr& Item(const rt::Variant& indexOrName) const
    {
        if (indexOrName.isNumber())
            return Item(int(indexOrName.toLong()));
        return Item(indexOrName.toString());
    }
    const Ptr& operator[](int index) const { return Item(index); }
    const Ptr& operator[](const QString& name) const { return Item(name); }

    // 0-based position of a name, -1 when missing.
    int IndexOf(const QString& name) const
    {
        for (int i = 0; i < items_.size(); ++i)
            if (items_[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    bool Exists(const QString& name) const { return IndexOf(name) >= 0; }

    // Appends an item: the owner's action runs first (it may raise); a name already present raises 3367.
    void Append(const Ptr& item)
    {
        if (!item)
            rt::raise(rt::errObjectNotSet, className_ + QStringLiteral("::Append"));
        if (Exists(item->Name()))
            rt::raise(errNameExists, className_ + QStringLiteral("::Append"),
                      QStringLiteral("Cannot append. An object named '%1' already exists in the collection.").arg(item->Name()));
        if (onAppend_)
            onAppend_(item);
        items_.push_back(item);
    }
    // Deletes by name: the owner's action runs first; 3265 when missing.
    void Delete(const QString& name)
    {
        const int i = IndexOf(name);
        if (i < 0)
            rt::raise(errFieldNotFound, className_ + QStringLiteral("::Delete"), notFoundText());
        if (onDelete_)
            onDelete_(items_[i]);
        items_.removeAt(i);
    }
    // Reads the items again from the database when the owner can.
    void Refresh()
    {
        if (onRefresh_)
            onRefresh_();
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // For the owner: fill without actions, and the actions themselves.
    void addLoaded(const Ptr& item) { items_.push_back(item); }
    void clearLoaded() { items_.clear(); }
    void setOnAppend(std::function<void(const Ptr&)> fn) { onAppend_ = std::move(fn); }
    void setOnDelete(std::function<void(const Ptr&)> fn) { onDelete_ = std::move(fn); }
    void setOnRefresh(std::function<void()> fn) { onRefresh_ = std::move(fn); }

    QString className() const override { return className_; }
    rt::Variant item(const rt::Variant& index) const override { return rt::Variant(rt::ObjectPtr(Item(index))); }

private:
    static QString notFoundText() { return QStringLiteral("Item not found in this collection."); }

    QString className_;
    QVector<Ptr> items_;
    std::function<void(const Ptr&)> onAppend_;
    std::function<void(const Ptr&)> onDelete_;
    std::function<void()> onRefresh_;
};

}  // namespace dao
