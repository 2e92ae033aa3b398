// The views of a SQL Server database that use the tables a schema run changed, directly or through
// other views, and their re-compilation at the end of the run. A view is first refreshed in place
// (sp_refreshview); only when that fails is it dropped and created again from its full stored
// definition, both in one transaction, so that a failing CREATE puts the view back as it was. A
// view that is not re-compiled is named for manual re-compilation.
#pragma once

#include "platform/runtime/Collection.h"
#include <QString>
#include <QStringList>

class DependentViews {
public:
    DependentViews();

    // Adds the views that use the table, and the views that use those, breadth-first; each view is
    // held once, and a view collected for an earlier table is not searched again.
    void Collect(const QString& tableName);
    // The collected views in the order found.
    QStringList Names() const;
    // Re-compiles every collected view in order and analyses each one re-compiled into the system
    // tables. A failing DROP VIEW (after the refresh failed) ends the run with its error.
    void Recompile();
    // After the run's summary: the log line naming the views re-compiled, and the report of those
    // left to manual re-compilation.
    void WriteClosingOutputs() const;

    // The part of a view's definition after "CREATE VIEW" and its name (an owner and a point before
    // the name passed over): the column list, if any, and the AS clause. Line ends and tabs in the
    // head count as blanks.
    static QString ViewBody(const QString& definition);

    // The texts the steps fill: CR LF + name for each view re-compiled; the names of the others,
    // separated by ", ".
    const QString& RecompiledList() const { return recompiled_; }
    const QString& ManualList() const { return manual_; }

private:
    void addManual(const QString& view);

    rt::CollectionPtr views_;
    QString recompiled_;
    QString manual_;
};
