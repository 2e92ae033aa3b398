// A serial port for the modem: a device path (such as /dev/ttyS1 or /dev/ttyACM0), line settings in
// the old "9600,N,8,1" form, writes, and reads that wait in short slices so that the caller can let
// events through between them. Free of Qt Serial Port: the port itself is made by the library opened
// on first use (SerialPortDevice).
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // The device path to open.
    void setDevice(const QString& device) { device_ = device; }
    QString Device() const { return device_; }
    // "baud,parity,data bits,stop bits" with parity N, E, O, M or S (no case distinction); false for a
    // text that does not read so (the settings are then unchanged).
    bool setSettings(const QString& settings);
    QString Settings() const;

    // Opens the device for reading and writing with the settings; false (with ErrorText) when it
    // cannot be opened or set up.
    bool Open();
    bool IsOpen() const;
    void Close();
    QString ErrorText() const { return error_; }

    // Drops what was received and not yet read.
    void ClearInput();
    // Writes all of the bytes, waiting at most timeoutMs for them to go out; false when they did not.
    bool Write(const QByteArray& bytes, int timeoutMs = 2000);
    // What has arrived, waiting at most waitMs for something when nothing is there yet.
    QByteArray Read(int waitMs);

private:
    struct Port;
    std::unique_ptr<Port> port_;
    QString device_;
    qint32 baud_ = 9600;
    char parity_ = 'N';
    int dataBits_ = 8;
    int stopBits_ = 1;
    QString error_;
};
