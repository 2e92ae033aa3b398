// A public utility class kept for its name: counters for unique temporary names of one extraction.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>

class OP_Transaction : public rt::Object {
public:
    rt::ObjectPtr Requests;
    rt::ObjectPtr Productions;
    rt::ObjectPtr Redirect;
    rt::Variant DB_ConnectionType;

    // Advances the name counter and gives name, "_" and the counter.
    QString GetUniqueName(const QString& Name);
    // Gives the query counter plus one and the name counter plus one.
    void InitTo(int& QTempN, int& TempN) const;
    // Advances both counters by one through InitTo and records the new query counter.
    void InitFrom(const OP_Transaction& op);
    QString GetTempQueryName() const { return QString(); }

    int queryCounter() const { return queryCounter_; }
    int nameCounter() const { return nameCounter_; }

    QString className() const override { return QStringLiteral("OP_Transaction"); }

private:
    int queryCounter_ = 0;
    int nameCounter_ = 0;
};
