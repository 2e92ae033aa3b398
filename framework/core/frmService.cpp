/*
 * Ties a 200 ms timer to the idle routine: Load starts the ticks, Unload stops them, and an error
 * from one tick is dropped so that the next still comes.
 */
#include "framework/core/frmService.h"
#include "framework/core/modCommands.h"

frmService::frmService(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("frmService"));
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(200);
    connect(&Timer1, &QTimer::timeout, this, &frmService::Timer1_Timer);
}

void frmService::Load()
{
    Timer1.start();
}

void frmService::Unload()
{
    Timer1.stop();
}

void frmService::Timer1_Timer()
{
    try {
        modCommands::OnIdle();
    } catch (...) {
        // The idle routine's failures stay with it.
    }
}
