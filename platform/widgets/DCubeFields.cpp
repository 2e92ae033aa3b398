/*
 * Gives indexed and named access to fields through the callbacks in source_. No list is kept
 * between calls: each lookup asks for it again, so it follows fields being added, moved or
 * removed.
 */
#include "platform/widgets/DCubeFields.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/DCubeField.h"

namespace {

[[noreturn]] void dcubeFieldsOutOfRange()
{
    rt::raise(9, QStringLiteral("DCube::Fields"), QStringLiteral("Subscript out of range"));
}

}  // namespace

int DCubeFields::Count() const { return int(source_.list().size()); }

DCubeField& DCubeFields::Item(int index) const
{
    // One snapshot serves both the range check and the access, so the two agree.
    const auto all = source_.list();
    if (index < 0 || index >= int(all.size()))
        dcubeFieldsOutOfRange();
    return *all[size_t(index)];
}

DCubeField* DCubeFields::Find(const QString& name) const
{
    for (DCubeField* f : source_.list())
        if (f->Name().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

DCubeField& DCubeFields::Item(const QString& name) const
{
    if (DCubeField* f = Find(name))
        return *f;
    dcubeFieldsOutOfRange();
}

DCubeField& DCubeFields::Add(const QString& name, const QString& caption, int orientation)
{
    // Calling an empty std::function would throw std::bad_function_call; callers get runtime error
    // 438 instead.
    if (!source_.add)
        rt::raise(438, QStringLiteral("DCube::Fields"), QStringLiteral("Object doesn't support this property or method"));
    return source_.add(name, caption, orientation);
}

void DCubeFields::DeleteAll()
{
    if (source_.removeAll)
        source_.removeAll();
}
