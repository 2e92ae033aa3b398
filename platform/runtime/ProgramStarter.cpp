/*
 * Starts programs through one replaceable, process-wide starter, which Current() creates as the
 * detached kind on first use if none is installed.
 */
#include "platform/runtime/ProgramStarter.h"
#include <QProcess>
#include <QProcessEnvironment>

namespace {

class DetachedStarter : public ProgramStarter {
public:
    bool Start(const QString& program, const QStringList& arguments,
               const QHash<QString, QString>& childEnvironment) override
    {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        // setProcessEnvironment() replaces the whole set, so the child's variables are laid over a
        // copy of this process's; without that copy the child would lose PATH and the rest.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = childEnvironment.cbegin(); it != childEnvironment.cend(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        return process.startDetached();
    }
};

std::shared_ptr<ProgramStarter>& installed()
{
    static std::shared_ptr<ProgramStarter> starter;
    return starter;
}

}  // namespace

ProgramStarter& ProgramStarter::Current()
{
    if (!installed())
        installed() = std::make_shared<DetachedStarter>();
    return *installed();
}

void ProgramStarter::Install(const std::shared_ptr<ProgramStarter>& starter)
{
    // A reference obtained earlier from Current() does not keep the replaced starter alive.
    installed() = starter;
}
