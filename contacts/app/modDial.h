// Dialling the telephone number of the selected record of the main entity through a modem on a serial
// port: the first phone field that is not blank, "ATDT" + number + ";" CR, the modem's "OK" awaited
// while events go on (the stop button ends the wait), a message to pick up the receiver, "ATH" CR.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QByteArray>
#include <QString>

namespace Clientbook {

class modDial {
public:
    // Line settings of the modem.
    static QString LineSettings() { return QStringLiteral("9600,N,8,1"); }

    // Only the characters of a dialling string: digits, space, + * # , - ( ) and W P T (upper-cased);
    // a run of "+" is kept as one. A value holding CR, "AT" or "+++" can thus not send modem commands.
    static QString DialString(const QString& number);
    // The dial command for a number, and the hang-up command.
    static QByteArray DialCommand(const QString& number);
    static QByteArray HangUpCommand() { return QByteArrayLiteral("ATH\r"); }
    // The modem has accepted: the text received holds "OK" (no case distinction).
    static bool ModemAnswered(const QByteArray& received);

    // The settings file where the user sets the port: the user's own (the user's data folder, short name
    // + ".INI"), which is read before the program folder's.
    static QString IniFileName();
    // The device to open: DIALDEVICE when it is not blank, else /dev/ttyS<n - 1> for DIALPORT n; portName
    // gets the name messages use ("COM<n>" or the device). 18989 when DIALDEVICE is blank and DIALPORT
    // is not a whole number from 1.
    static QString PortDevice(QString& portName);

    // Fixed: the selection naming a record of the main entity. Nothing happens when the entity has no
    // phone field; 18500 without a record, 18988 without a number to dial (no digit left), 18989 for a
    // bad port, 18990 when the port cannot be opened, 18000 when the user stops the wait.
    static void Dial(const OP_ExpressionsPtr& Fixed);
};

}  // namespace Clientbook
