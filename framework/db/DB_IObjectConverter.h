// What the database class hands on to its object converter: turning a logical database object into
// another kind of object of the open database (a query text, a view, a table, a record set) or
// dropping it ("Nothing"). The converter writes the SQL of the open database's dialect and reads the
// database class's kind, work database, connection suffix and counter of temporary objects.
#pragma once

#include "datalib/engine/DB_Object.h"
#include <QString>

class DB_IObjectConverter {
public:
    virtual ~DB_IObjectConverter() = default;
    virtual DB_ObjectPtr toDBObject(const DB_ObjectPtr& Req, const QString& dboClassName, const QString& dboObjName) = 0;
};
