// A job: one row of the job queue ZuRez_JobQueue, a command queued to run later or elsewhere, or a
// command being run and logged. This class creates the row, writes its statuses with their time stamps
// and adds message rows (ZuRez_Messages). Every statement goes through the engine's database service;
// every value is written as a literal of the current dialect.
//
// Statuses: "SETUP" (row exists), "SUBMITTED" (waiting), "STARTED", "COMPLETE", "FAILED", "ABORT".
#pragma once

#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

class QX_Job;
using QX_JobPtr = std::shared_ptr<QX_Job>;

class QX_Job : public rt::Object {
public:
    static QX_JobPtr create() { return std::make_shared<QX_Job>(); }

    // The row's key in ZuRez_JobQueue.
    long Job() const { return job_; }
    void setJob(long job) { job_ = job; }
    // The status last written by this object.
    const QString& Status() const { return status_; }
    void setStatusText(const QString& status) { status_ = status; }
    // The job is to run elsewhere.
    bool isRemote() const { return isRemote_; }
    void setIsRemote(bool remote) { isRemote_ = remote; }

    // Marks the job "ABORT"; Status follows only when exactly one row was touched.
    void Abort();
    // Adds a message row for the job.
    void InsertMessage(const QString& command, const QString& Parameters);
    // Creates the row ("SETUP", today's date and time) and reads its key back: the key the database
    // service reports for the row it made (its member ExecuteInsert), else the highest key of this
    // user's "SETUP" rows of the command, so that rows other users insert meanwhile are never taken.
    void Setup(const QString& command, const QString& userName);
    // Writes the status: "STARTED" with the start date and time, "COMPLETE" and "FAILED" (any case)
    // with the finish date and time, any other status alone. Status keeps the case given.
    void SetStatus(const QString& NewStatus);
    // Stores the parameters and marks the job "SUBMITTED" (Status is left as it was).
    void Submit(const QString& Parameters);

    // A logged run: stores the parameters and moves the row from "SETUP" straight to "STARTED", so the
    // run is never "SUBMITTED" and no job list can pick it up meanwhile.
    void Start(const QString& Parameters);
    // Takes a submitted local job of userName for running here: one statement moves it from
    // "SUBMITTED" to "STARTED" only when it is still submitted and belongs to that user. True when this
    // call took it (exactly one row changed); false when another station was first, the job is not
    // the user's, or it is no longer waiting.
    bool Claim(const QString& userName);

    QString className() const override { return QStringLiteral("QX_Job"); }
    const rt::MemberTable* memberTable() const override;

private:
    void execute(const QString& member, const QString& sql) const;
    long recordsAffected() const;

    long job_ = 0;
    QString status_;
    bool isRemote_ = false;
};
