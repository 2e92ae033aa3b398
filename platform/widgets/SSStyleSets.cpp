/*
 * Owns the style sets, each allocated on its own, so a reference handed out stays valid while
 * others are added or removed. Add, Remove and RemoveAll tell the host once the list has changed,
 * and each new set gets the same host for its own notices. Failed lookups raise an error, except
 * in find, which returns null.
 */
#include "platform/widgets/SSStyleSets.h"
#include "platform/runtime/RuntimeError.h"

SSStyleSets::~SSStyleSets() = default;

SSStyleSet& SSStyleSets::Add(const QString& name)
{
    if (Exists(name))
        rt::raise(rt::errDuplicateKey, QStringLiteral("SSStyleSets::Add"));
    items_.push_back(std::make_unique<SSStyleSet>(host_, name));
    if (host_)
        host_->styleSetsChanged();
    return *items_.back();
}

// The reference is good until that set is removed.
SSStyleSet& SSStyleSets::Item(const QString& name)
{
    if (auto* s = find(name))
        return const_cast<SSStyleSet&>(*s);
    rt::raise(rt::errSubscript, QStringLiteral("SSStyleSets::Item"));
}

// Positions follow the order of adding and close up after a removal.
SSStyleSet& SSStyleSets::Item(int index)
{
    if (index < 0 || index >= Count())
        rt::raise(rt::errSubscript, QStringLiteral("SSStyleSets::Item"));
    return *items_[size_t(index)];
}

// Case is ignored, and an empty name matches no set.
const SSStyleSet* SSStyleSets::find(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    for (auto& s : items_)
        if (s->Name().compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

void SSStyleSets::Remove(const QString& name)
{
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if ((*it)->Name().compare(name, Qt::CaseInsensitive) == 0) {
            (*it)->detach();
            items_.erase(it);
            // Told only after the erase, so a host that reads the list now no longer finds the
            // set.
            if (host_)
                host_->styleSetsChanged();
            return;
        }
    rt::raise(rt::errSubscript, QStringLiteral("SSStyleSets::Remove"));
}

void SSStyleSets::RemoveAll()
{
    for (auto& s : items_)
        s->detach();
    items_.clear();
    if (host_)
        host_->styleSetsChanged();
}

// Clears the host here and in each set; sets added later start without a host too.
void SSStyleSets::detach()
{
    host_ = nullptr;
    for (auto& s : items_)
        s->detach();
}
