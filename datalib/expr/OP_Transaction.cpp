/*
 * Numbers temporary names by stepping a counter before use, so a new object turns "T" into "T_1"
 * and then "T_2".
 */
#include "datalib/expr/OP_Transaction.h"

QString OP_Transaction::GetUniqueName(const QString& Name)
{
    ++nameCounter_;
    return Name + QLatin1Char('_') + QString::number(nameCounter_);
}

void OP_Transaction::InitTo(int& QTempN, int& TempN) const
{
    QTempN = queryCounter_ + 1;
    TempN = nameCounter_ + 1;
}

void OP_Transaction::InitFrom(const OP_Transaction& op)
{
    int q = 0;
    int n = 0;
    op.InitTo(q, n);
    queryCounter_ = q;
    nameCounter_ = n;
}
