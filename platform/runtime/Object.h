// Base of every object a Variant can hold, with the member table behind late-bound calls.
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

namespace rt {

using Args = QVector<Variant>;  // arguments of a late-bound call; a callee may write back by-reference ones

enum class CallType { Method = 1, Get = 2, Let = 4, Set = 8 };

// One published member: a method, or a property with a getter and optional setter.
struct Member {
    QString name;
    std::function<Variant(Object& self, Args& args)> call;     // method or property get
    std::function<void(Object& self, const Variant& value, Args& args)> set;  // property let/set
};

// The members a class publishes for calls by name, looked up without regard to case.
class MemberTable {
public:
    MemberTable() = default;
    explicit MemberTable(const MemberTable* base) : base_(base) {}

    template <class T>
    MemberTable& method(const QString& name, std::function<Variant(T&, Args&)> fn)
    {
        members_.push_back({name, [fn](Object& o, Args& a) { return fn(static_cast<T&>(o), a); }, {}});
        return *this;
    }
    template <class T>
    MemberTable& property(const QString& name, std::function<Variant(T&)> get,
                          std::function<void(T&, const Variant&)> set = {})
    {
        Member m{name, {}, {}};
        if (get)
            m.call = [get](Object& o, Args&) { return get(static_cast<T&>(o)); };
        if (set)
            m.set = [set](Object& o, const Variant& v, Args&) { set(static_cast<T&>(o), v); };
        members_.push_back(std::move(m));
        return *this;
    }
    const Member* find(const QString& name) const;

private:
    const MemberTable* base_ = nullptr;
    QVector<Member> members_;
};

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object();
    // The class name as TypeName shows it.
    virtual QString className() const;
    // Members published for calls by name; none by default.
    virtual const MemberTable* memberTable() const { return nullptr; }
    // The default member (what an object gives where a plain value is wanted); raises 438 by default.
    virtual Variant defaultValue() const;
    // Indexed default member (coll(key)); raises 438 by default.
    virtual Variant item(const Variant& index) const;
};

// Late-bound call through the object's member table; 91 for Nothing, 438 for a missing member.
Variant CallByName(const ObjectPtr& obj, const QString& member, CallType type = CallType::Method, Args args = {});
// The same, letting the callee write back into the caller's arguments (by-reference parameters).
Variant CallByNameRef(const ObjectPtr& obj, const QString& member, CallType type, Args& args);
// True when the object publishes the member.
bool HasMember(const ObjectPtr& obj, const QString& member);

}  // namespace rt
