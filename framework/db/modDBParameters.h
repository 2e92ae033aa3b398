// The database parameters (table ZuRez_Parameters: ParamName, ParamValue), read once per database
// into a process-wide cache and answered from memory until the cache is reset.
#pragma once

#include <QString>

namespace modDBParameters {

// The value of the parameter as text; empty when it is missing, Null or the table cannot be read.
// The first call after a reset reads the whole table (errors ignored).
QString GetParameter(const QString& name);
// Writes the parameter's value (its rows, or a new row) and forgets the cache.
void SetParameter(const QString& name, const QString& value);
// Forgets the cache (the database closed).
void ResetParameters();

}  // namespace modDBParameters
