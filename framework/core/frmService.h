// The hidden service object of the framework: loaded by the library's main procedure, never shown.
// Its timer runs the idle routine every 200 ms with every error ignored; the framework's file dialogs
// go through the host's dialog service.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class frmService : public QObject {
    Q_OBJECT
public:
    explicit frmService(QObject* parent = nullptr);

    QString Caption() const { return QStringLiteral("Form1"); }
    // Starts the timer.
    void Load();
    void Unload();
    bool Loaded() const { return Timer1.isActive(); }
    int Interval() const { return Timer1.interval(); }

public Q_SLOTS:
    // One tick: the idle routine, errors ignored.
    void Timer1_Timer();

private:
    QTimer Timer1;
};
