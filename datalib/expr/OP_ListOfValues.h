// A public class kept for its name: a list of values with a text form that has no behaviour.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>

class OP_ListOfValues : public rt::Object {
public:
    QString toString() const { return QString(); }
    QString className() const override { return QStringLiteral("OP_ListOfValues"); }
};
