/*
 * Keeps the line settings and at most one open device. The settings are only stored here and reach
 * the device at the next Open, which closes an earlier one first. On a closed port, reading
 * returns nothing, writing fails and clearing does nothing.
 */
#include "platform/widgets/SerialPort.h"

#include "platform/widgets/WidgetsOnDemand.h"
#include <QIODevice>
#include <QStringList>

struct SerialPort::Port {
    std::unique_ptr<QIODevice> serial;
};

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() { Close(); }

bool SerialPort::setSettings(const QString& settings)
{
    const QStringList parts = settings.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool okBaud = false, okData = false, okStop = false;
    const qint32 baud = parts[0].trimmed().toInt(&okBaud);
    const QString parity = parts[1].trimmed().toUpper();
    const int data = parts[2].trimmed().toInt(&okData);
    const int stop = parts[3].trimmed().toInt(&okStop);
    // Each part is checked before the first one is stored. The length test on parity matters
    // because contains would also accept an empty text or "NE". For example "9600, n,8,1" passes
    // and reads back as "9600,N,8,1".
    if (!okBaud || baud <= 0 || parity.size() != 1 || !QStringLiteral("NEOMS").contains(parity) || !okData || data < 5 ||
        data > 8 || !okStop || (stop != 1 && stop != 2))
        return false;
    baud_ = baud;
    parity_ = parity.at(0).toLatin1();
    dataBits_ = data;
    stopBits_ = stop;
    return true;
}

QString SerialPort::Settings() const
{
    return QStringLiteral("%1,%2,%3,%4").arg(baud_).arg(QLatin1Char(parity_)).arg(dataBits_).arg(stopBits_);
}

bool SerialPort::Open()
{
    Close();
    error_.clear();
    // The port itself is Qt Serial Port's, made by the library opened on first use.
    QIODevice* device = RT_WIDGETS_ON_DEMAND(CbOpenSerialPort)(device_, baud_, parity_, dataBits_, stopBits_, &error_);
    if (!device)
        return false;
    port_ = std::make_unique<Port>();
    port_->serial.reset(device);
    return true;
}

bool SerialPort::IsOpen() const { return port_ && port_->serial->isOpen(); }

void SerialPort::Close()
{
    if (!port_)
        return;
    if (port_->serial->isOpen())
        port_->serial->close();
    port_.reset();
}

void SerialPort::ClearInput()
{
    if (!IsOpen())
        return;
    RT_WIDGETS_ON_DEMAND(CbClearSerialInput)(port_->serial.get());
    port_->serial->readAll();
}

bool SerialPort::Write(const QByteArray& bytes, int timeoutMs)
{
    if (!IsOpen())
        return false;
    QIODevice& s = *port_->serial;
    if (s.write(bytes) != bytes.size())
        return false;
    // The limit applies to each wait, so bytes that go out in three pieces may take up to three
    // times timeoutMs.
    while (s.bytesToWrite() > 0)
        if (!s.waitForBytesWritten(timeoutMs))
            return false;
    return true;
}

QByteArray SerialPort::Read(int waitMs)
{
    if (!IsOpen())
        return {};
    QIODevice& s = *port_->serial;
    // The outcome of the wait needs no test: after a timeout readAll simply returns an empty
    // array.
    if (s.bytesAvailable() == 0)
        s.waitForReadyRead(waitMs);
    return s.readAll();
}
