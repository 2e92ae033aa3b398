#pragma once

#include "platform/runtime/Collection.h"
#include <QString>

// Holds a key in QX_Resources while a rule assesses or translates, so that planning further down the
// same extraction does not come back to it (and STACK clauses of other rules can see it). The key
// goes on release or at the end, unless it was held further up already.
class QX_ResourceGuard {
public:
    explicit QX_ResourceGuard(const QString& key);
    ~QX_ResourceGuard() { release(); }
    void release();
    // True when the key was held further up (or has been released).
    bool alreadyHeld() const { return held_; }
    QX_ResourceGuard(const QX_ResourceGuard&) = delete;
    QX_ResourceGuard& operator=(const QX_ResourceGuard&) = delete;

private:
    QString key_;
    rt::CollectionPtr resources_;
    bool held_ = false;
};
