// Qt Serial Port's port for the modem, opened with the line settings. Part of the library opened on
// first use (WidgetsOnDemand.h); SerialPort reaches it through CbOpenSerialPort.
#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

class QIODevice;

class SerialPortDevice {
public:
    // The device opened for reading and writing with the settings (parity N, E, O, M or S); nullptr
    // with error set when it cannot be opened or set up.
    static std::unique_ptr<QIODevice> Open(const QString& device, qint32 baud, char parity, int dataBits, int stopBits,
                                           QString& error);
    // Drops what the port received and was not yet read, in the driver as well.
    static void ClearInput(QIODevice& port);
};
