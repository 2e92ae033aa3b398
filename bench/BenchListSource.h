// The rows of a list window in the benchmarks: the dictionary of its columns, and the list's opener,
// which reads the statement from a database file as a snapshot, its columns the output variables of the
// list (named as the statement's columns).
#pragma once

#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/views/KGUI_ListEdit.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Locale.h"
#include <QStringList>
#include <cstdint>
#include <initializer_list>

namespace benchlist {

struct Field {
    const char* name;  // also its caption
    int type;          // the dictionary's type code
    const char* format = "";
    const char* aggr = "";
};

// The engine's globals in the English (UK) locale, with the fields in the dictionary, visible.
inline void dictionary(std::initializer_list<Field> fields)
{
    rt::Locale::setCurrent(rt::Locale::englishUK());
    modGlobals::InitGlobals();
    for (const Field& d : fields) {
        auto f = QX_Field::create();
        f->setName(QString::fromLatin1(d.name));
        f->setCaption(QString::fromLatin1(d.name));
        f->setDataType(std::int16_t(d.type));
        f->setFormat(QString::fromLatin1(d.format));
        if (*d.aggr)
            f->setAggrMethod(QString::fromLatin1(d.aggr));
        f->setVisible(true);
        QX_LibGlobals::QX_Fields()->Add(f, QString::fromLatin1(d.name));
    }
}

inline KGUI_ListEdit::RecordSetOpener opener(const dao::DatabasePtr& db, const QStringList& columns, const char* select)
{
    return [db, columns, select](const OP_DescriptionPtr&, OP_ExpressionsPtr& fieldsList) {
        for (const QString& c : columns) {
            auto v = OP_Lib::OP_FormVariable(c);
            v->setDBName(c);
            fieldsList->Add(v, c);
        }
        auto rs = QX_RecordSet::create();
        rs->Initialise(db->OpenRecordset(QString::fromLatin1(select), dao::dbOpenSnapshot));
        return std::static_pointer_cast<QX_IRecordset>(rs);
    };
}

}  // namespace benchlist
