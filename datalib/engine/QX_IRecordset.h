// The record-set contract every window, editor and export reads rows through. The current row is
// exposed as a collection of data members, one per column in column order.
#pragma once

#include "platform/runtime/Variant.h"
#include <memory>

class QX_DataMembers;

class QX_IRecordset {
public:
    virtual ~QX_IRecordset() = default;

    // 1-based number of the current row.
    virtual long AbsolutePosition() = 0;
    virtual void setAbsolutePosition(long position) = 0;
    // Before the first row / after the last row ("EOF" is a macro of the C library).
    virtual bool Bof() = 0;
    virtual bool Eof() = 0;
    // The members of the current row, keyed by column name.
    virtual std::shared_ptr<QX_DataMembers> Fields() = 0;
    // Kept for callers of the contract; both record-set kinds answer False.
    virtual bool Find(const rt::Variant& crit, const rt::Variant& mode, bool doError)
    {
        (void)crit;
        (void)mode;
        (void)doError;
        return false;
    }
    virtual void MoveFirst() = 0;
    virtual void MoveNext() = 0;
    virtual void MoveLast() = 0;
    virtual void MovePrevious() = 0;
    // Reads the rows again.
    virtual void Requery() = 0;
};

using QX_IRecordsetPtr = std::shared_ptr<QX_IRecordset>;
