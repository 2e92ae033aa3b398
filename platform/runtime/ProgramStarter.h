// Starting a program of the program folder as a new process: an argument vector (never a shell
// string) and environment variables given to the child only. Tests install a fake.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // False when the program could not be started.
    virtual bool Start(const QString& program, const QStringList& arguments,
                       const QHash<QString, QString>& childEnvironment) = 0;

    static ProgramStarter& Current();
    // Nothing puts the default back.
    static void Install(const std::shared_ptr<ProgramStarter>& starter);
};
