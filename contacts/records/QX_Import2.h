// Writes each record of an import source into a staging table: each staging column is fed from the
// source column that the field map (SetMapping) names for it, or from the map's default value. Internal
// to the contacts library: not created by identifier.
#pragma once

#include "platform/runtime/Variant.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QX_Field;
namespace dao {
class Recordset;
}

namespace Clientbook {

class QX_Import2 {
public:
    QX_Import2();
    ~QX_Import2();
    QX_Import2(const QX_Import2&) = delete;
    QX_Import2& operator=(const QX_Import2&) = delete;

    void Initialise(const QString& tblName, const QString& mapName);
    // Opens the staging table (which must be a table of the open database, else 3078) and binds its
    // columns to the source headings by the map. 8333 without Initialise.
    void Prepare(const QStringList& headers);
    // Appends one staging row from the record's values (in source column order). A value that cannot
    // be stored (one that does not convert, or a text longer than the column holds, never cut) leaves
    // its column empty and is listed in BadCols, BadFields and BadMsg; the rest is stored, unless the
    // value is one of an Identifying column: then the record is not written at all (Refused), so that
    // it is never matched to a stored record without the value that identifies it. A row
    // that cannot be written is counted in FailedRows, its failure's text added to BadMsg, and the
    // failure raised to the caller. A stop request (18000) ends it unwritten.
    void AddRecord(const QList<rt::Variant>& columns);
    // The heading of the source column that feeds a staging column, empty when none does (a default).
    QString HeadingOf(const QString& stagingColumn) const;
    // The caption of the field a staging column fills (its name when it has none).
    QString CaptionOf(const QString& stagingColumn) const;

    QStringList MappedFields;   // staging columns that receive data, each once
    QStringList Identifying;    // staging columns whose values identify their record, set by the caller
    QList<int> BadCols;         // source positions (from 1) that failed, renewed per record
    QStringList BadFields;      // their staging columns, renewed per record
    QStringList BadMsg;         // their messages, renewed per record
    bool Refused = false;       // the record was not written: an identifying value failed
    long FailedRows = 0;        // rows that could not be written

private:
    struct Column {
        QString ExtField;
        QString FieldName;
        QString DefValue;
        std::shared_ptr<QX_Field> field;
        bool fed = false;
        bool hasDefault = false;  // DefValue is not blank
        int source = 0;     // 1-based source position, 0 = none
        int type = 0;       // the database field type
        int size = 0;       // and its size: a longer text does not fit the entity's column
        // A text staging column fed for a dictionary field of plain text (not capitalised, coded or
        // a time): its value is bound as read, trimmed unless the field is free-form, without the
        // converter's round of checks that would give the same text.
        bool plainText = false;
        bool freeForm = false;
    };
    void addMapped(const QString& name);
    void addBad(const Column& c, const QString& columnName, const QString& message);

    QString tableName_;
    QString mapName_;
    std::shared_ptr<dao::Recordset> rs_;
    QString insertSql_;
    std::vector<Column> columns_;
    QStringList columnNames_;  // the staging columns' names, in column order
    QStringList headings_;     // the source's headings
    QList<rt::Variant> row_;  // the row's values, kept between records
    long rowsSeen_ = 0;       // records added, for yielding to events every few of them
};

}  // namespace Clientbook
