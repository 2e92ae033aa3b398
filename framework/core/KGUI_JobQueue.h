// The local part of the job queue that the job list drives: the current user's submitted local jobs
// are run one at a time through the command handler. Each job is first claimed (moved from
// "SUBMITTED" to "STARTED" by one statement that only succeeds for a job still waiting and owned by
// the user), so a job never runs on two stations and never for another user; it ends "COMPLETE" when
// the command answered true, else "FAILED" (also when the command raised).
#pragma once

#include <QString>

class KGUI_JobQueue {
public:
    // The statement that lists the user's submitted local jobs, oldest first.
    static QString SubmittedJobsSql(const QString& userName);
    // Runs the jobs; gives how many this station ran. Nothing while events are being let through.
    static int RunSubmittedJobs();
};
