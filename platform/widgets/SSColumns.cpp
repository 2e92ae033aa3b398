/*
 * Keeps an ordered list of columns, each owned through a unique_ptr so that a reference returned
 * by Add or Item stays valid while other columns come and go. Add and Remove change the list,
 * renumber it and only then tell the host, so the host sees matching indexes. After detach the
 * list still works but notifies no host.
 */
#include "platform/widgets/SSColumns.h"
#include "platform/runtime/RuntimeError.h"

SSColumns::~SSColumns() = default;

SSColumn& SSColumns::Add(int index)
{
    // A position out of range means append: with 3 columns, Add(-1) and Add(9) both give index 3.
    if (index < 0 || index > Count())
        index = Count();
    items_.insert(items_.begin() + index, std::make_unique<SSColumn>(host_, index));
    renumber();
    if (host_)
        host_->columnsChanged();
    return *items_[size_t(index)];
}

SSColumn& SSColumns::Item(int index)
{
    if (index < 0 || index >= Count())
        rt::raise(rt::errSubscript, QStringLiteral("SSColumns::Item"));
    return *items_[size_t(index)];
}

const SSColumn& SSColumns::Item(int index) const
{
    return const_cast<SSColumns*>(this)->Item(index);
}

SSColumn& SSColumns::Item(const QString& name)
{
    int i = IndexOf(name);
    if (i < 0)
        rt::raise(rt::errSubscript, QStringLiteral("SSColumns::Item"));
    return *items_[size_t(i)];
}

int SSColumns::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void SSColumns::Remove(int index)
{
    if (index < 0 || index >= Count())
        rt::raise(rt::errSubscript, QStringLiteral("SSColumns::Remove"));
    items_[size_t(index)]->detach();
    items_.erase(items_.begin() + index);
    renumber();
    if (host_)
        host_->columnsChanged();
}

void SSColumns::RemoveAll()
{
    // An empty list stays silent, so the host gets no notice when nothing was removed.
    if (items_.empty())
        return;
    for (auto& c : items_)
        c->detach();
    items_.clear();
    if (host_)
        host_->columnsChanged();
}

void SSColumns::detach()
{
    host_ = nullptr;
    for (auto& c : items_)
        c->detach();
}

void SSColumns::renumber()
{
    for (size_t i = 0; i < items_.size(); ++i)
        items_[i]->setIndex(int(i));
}
