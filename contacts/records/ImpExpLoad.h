// The mapped data load of the import command object, step by step: the field map read into an entity
// order (parents before the entities that refer to them) and a staging table, every record of the
// source staged, then the staged rows copied entity by entity through record
// editors, each parent's key handed down to its children. Only map rows whose entity is a database
// object holding the field take part; identifiers are quoted and values bound.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class DB_Object;
class QX_IRecordSource;

namespace Clientbook {

class QX_Import2;

class ImpExpLoad {
public:
    static constexpr long MaxFailures = 100;
    // How long one transaction of the staging or the copy goes on (it ends after the row that passes
    // it): long enough that a fast copy flushes the file seldom, short enough that another station
    // waiting to write is not kept waiting long.
    static int CopyBatchMs;
    // Staged rows read at once by the copy of the last entity on a database file.
    static constexpr long CopySliceRows = 500;

    explicit ImpExpLoad(QString mapName);
    ~ImpExpLoad();
    ImpExpLoad(const ImpExpLoad&) = delete;
    ImpExpLoad& operator=(const ImpExpLoad&) = delete;

    // Reads the map and makes the staging table. 18500 when no row names a field of its entity's object.
    void ReadMap();
    // Binds the staging columns to the source's headings; the columns of the entities' identifying
    // fields are marked so. 18500 when no column is fed.
    void Prepare(const QStringList& headings);
    // Stages every record of the source, in timed batches (other stations write between them). A
    // record fails when it cannot be read or written or when one of its values could not be stored
    // (a text longer than its field among them: stored empty, or, for a field that identifies the
    // record, the record not loaded); each failure is logged naming the record, the column's position,
    // heading and field, and kept in Problems; the 101st raises its number with its text and " - more
    // than 100 errors encountered". A stop (18000) is raised again.
    void Stage(QX_IRecordSource& source);
    // Copies the staged rows into the business tables; the rows written for the last entity. 18510 for
    // an entity without a column to copy; other failures end the copy at once, their text followed by
    // what was stored of each entity (the records of the batches written whole stay).
    long Copy();

    const QStringList& EntityOrder() const { return order_; }
    long Records() const { return records_; }
    long Failures() const { return failures_; }
    // Each failed record, "Record n: " and what failed, in the source's order.
    const QStringList& Problems() const { return problems_; }
    // The fields that identify a record of the entity (its de-duplication fields): the map's own flags
    // when it has them, else the designed ones, else every field of the entity that is not itself an
    // entity; flagged tells whether flags named them.
    QStringList IdentifyingFields(const QString& entity, bool& flagged) const;
    const std::shared_ptr<DB_Object>& StagingTable() const { return staging_; }

private:
    long copyEntity(int j);
    // What a copy stopped by a fault stored: each entity's records up to the one it stopped in.
    QString StoredText(int stoppedAt) const;

    QString mapName_;
    QStringList order_;
    QList<QStringList> orderFields_;  // each entity's database object fields
    std::shared_ptr<DB_Object> staging_;
    std::unique_ptr<QX_Import2> writer_;
    long records_ = 0;
    long failures_ = 0;
    QStringList problems_;
    QList<long> stored_;  // the records stored of each entity of the order
};

}  // namespace Clientbook
