/*
 * Opens a serial port, applies the line settings to it and hands it over as a plain QIODevice, so
 * that callers need not know Qt Serial Port. The two C functions at the end wrap the class.
 */
#include "platform/widgets_ondemand/SerialPortDevice.h"
#include "platform/widgets/WidgetsOnDemand.h"

#include <QSerialPort>

std::unique_ptr<QIODevice> SerialPortDevice::Open(const QString& device, qint32 baud, char parity, int dataBits,
                                                  int stopBits, QString& error)
{
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(device);
    if (!port->open(QIODevice::ReadWrite)) {
        error = port->errorString();
        return nullptr;
    }
    // 'N' and unknown letters both leave the port without parity.
    QSerialPort::Parity qtParity = QSerialPort::NoParity;
    switch (parity) {
    case 'E': qtParity = QSerialPort::EvenParity; break;
    case 'O': qtParity = QSerialPort::OddParity; break;
    case 'M': qtParity = QSerialPort::MarkParity; break;
    case 'S': qtParity = QSerialPort::SpaceParity; break;
    default: break;
    }
    // The chain stops at the first setting refused, so the error text read below belongs to that
    // one. The cast works because Qt's data bits values equal the number of bits; any stop bits
    // value but 2 means one.
    const bool set = port->setBaudRate(baud) && port->setParity(qtParity) &&
                     port->setDataBits(static_cast<QSerialPort::DataBits>(dataBits)) &&
                     port->setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
                     port->setFlowControl(QSerialPort::NoFlowControl);
    if (!set) {
        error = port->errorString();
        port->close();
        return nullptr;
    }
    return port;
}

void SerialPortDevice::ClearInput(QIODevice& port)
{
    if (auto* serial = qobject_cast<QSerialPort*>(&port))
        serial->clear(QSerialPort::Input);
}

extern "C" {

QIODevice* CbOpenSerialPort(const QString& device, qint32 baud, char parity, int dataBits, int stopBits, QString* error)
{
    // Ownership passes to the caller as a raw pointer, and error must not be null.
    return SerialPortDevice::Open(device, baud, parity, dataBits, stopBits, *error).release();
}

void CbClearSerialInput(QIODevice* port)
{
    if (port)
        SerialPortDevice::ClearInput(*port);
}

}  // extern "C"
