/*
 * Turns a selection of one record into a dialled call. Dial asks dialPhoneFields which fields may
 * hold a number, lets dialReadNumber fetch the first filled one, reduces it with DialString and
 * sends it as DialCommand to the port PortDevice names. Number and port name are settled before
 * the port is opened, so an error in the data or the settings leaves no port to close. Once the
 * port is open, a failure passes through one handler that hangs up and closes before the error
 * goes on.
 */
#include "contacts/app/modDial.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/RecordValues.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SerialPort.h"
#include <QApplication>
#include <QStringList>
#include <algorithm>

namespace Clientbook {

namespace {

const QString kDialSource = QStringLiteral("clsOperations::Dial");

// Does nothing without an application object. Dial passes an empty text and false to clear the
// message when it is done.
void dialStatus(const QString& text, bool canCancel)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, canCancel);
}

// Lets events through; the stop button raises 18000 here.
void dialCheckEvents()
{
    // Dial calls this in its waiting loop, so the host's events have to run even when there is no
    // application object to ask.
    if (const auto app = QX_LibGlobals::QX_Application())
        app->CheckEvents();
    else
        rt::HostServices::eventPump().processEvents();
}

QString dialMainEntity()
{
    // A blank setting falls back to "Customer", so the enquiry text built from the result has an
    // entity name.
    const QString main = LibraryState::instance().MainEntity.trimmed();
    return main.isEmpty() ? QStringLiteral("Customer") : main;
}

// The fields of the main entity's object whose names contain "Phone", in the object's order.
QStringList dialPhoneFields(const QString& entity)
{
    QStringList names;
    const DB_ObjectPtr object = RecordValues::dbObject(entity);
    // An entity without an object or field list gives an empty list, which makes Dial end quietly
    // instead of failing.
    if (!object || !object->Fields())
        return names;
    for (const OP_ExpressionPtr& f : *object->Fields()) {
        const QString name = OP_Expression::textOf(f).trimmed();
        // Case is ignored in both tests: "HomePhone" followed by "homephone" gives one entry, in
        // the first spelling.
        if (name.contains(QLatin1String("Phone"), Qt::CaseInsensitive) && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

// The first phone value that is not blank in the first row the selection finds.
QString dialReadNumber(const QString& entity, const QStringList& fields, const OP_ExpressionsPtr& Fixed)
{
    // For Customer with the fields Phone and HomePhone the text is "get (Phone, HomePhone) by
    // (Customer)". The cast gives null when the text was not read as a description.
    const auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(
        QStringLiteral("get (") + fields.join(QStringLiteral(", ")) + QStringLiteral(") by (") + entity + QLatin1Char(')')));
    if (!desc)
        rt::raise(rt::errObjectNotSet, kDialSource, QStringLiteral("No phone enquiry"));
    // The description gets its own copy of the selection, and an empty list when the caller passed
    // null.
    desc->setFixed(Fixed ? Fixed->Copy() : OP_Expressions::create());
    auto outputs = OP_Expressions::create();
    std::shared_ptr<DB_Object> view;
    QX_Lib::QX_ExtractData(desc, QStringLiteral("DB_View"), outputs, view, true);
    rt::HostServices::eventPump().processEvents();
    const auto database = QX_LibGlobals::DB_Database();
    if (!database || !view)
        rt::raise(rt::errObjectNotSet, kDialSource, QStringLiteral("No database open"));
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(database->OpenRecordSet(view, QStringLiteral("QX_RecordSet")));
    rt::HostServices::eventPump().processEvents();
    if (!rows)
        rt::raise(rt::errTypeMismatch, kDialSource, QStringLiteral("The database gave no record set"));
    // An error from MoveFirst is not passed on, so that an empty record set reaches the Eof test
    // and is reported as 18500.
    rt::tryRun([&] { rows->MoveFirst(); });
    if (rows->Eof())
        rt::raise(18500, kDialSource, QStringLiteral("No records found"));
    const auto members = rows->Fields();
    // Members count from 1. The entity's own column is among them because of the "by" part and is
    // skipped, since its value would otherwise be taken for a phone number.
    for (int i = 1; members && i <= members->Count(); ++i) {
        const QX_DataMemberPtr m = members->item(i);
        if (!m || RecordValues::same(m->Name(), entity))
            continue;
        if (!Proc::IsBlank(m->Value(), Proc::Flavour::Contacts))
            return RecordValues::text(m->Value());
    }
    // All phone columns were blank. The empty text has no digit, so Dial raises 18988 for it.
    return QString();
}

}  // namespace

// Example: "++44 (0)20/555" becomes "+44 (0)20555": the second plus and the slash are dropped, the
// blank and the brackets stay.
QString modDial::DialString(const QString& number)
{
    QString out;
    for (const QChar c : number) {
        const QChar u = c.toUpper();
        // The digit range is spelled out because QChar::isDigit also accepts digits of other
        // scripts, which DialCommand could not convert to Latin-1.
        const bool keep = (u >= QLatin1Char('0') && u <= QLatin1Char('9')) || QStringLiteral(" +*#,-()WPT").contains(u);
        if (!keep)
            continue;
        // The test looks at the output, not the input, so two pluses parted only by a dropped
        // character also become one: "+x+" gives "+".
        if (u == QLatin1Char('+') && out.endsWith(QLatin1Char('+')))
            continue;
        out += u;
    }
    return out.trimmed();
}

// "555 01" gives "ATDT555 01;" and CR. The semicolon returns the modem to command mode after
// dialling, so it answers "OK" without waiting for a carrier and takes "ATH" later.
QByteArray modDial::DialCommand(const QString& number)
{
    return QByteArrayLiteral("ATDT") + DialString(number).toLatin1() + QByteArrayLiteral(";\r");
}

// An echo of the dial command cannot match by itself, because DialString lets neither O nor K
// through.
bool modDial::ModemAnswered(const QByteArray& received) { return received.toUpper().contains("OK"); }

QString modDial::IniFileName()
{
    // The user's own settings file: what the user changes goes there (the program folder's file holds
    // the defaults every user shares, and a new build replaces it). Settings are read from it first.
    const QString own = Proc::UserIniFile();
    if (!own.isEmpty())
        return own;
    const LibraryState& state = LibraryState::instance();
    const QString name = state.ApplicationName.trimmed().isEmpty() ? QStringLiteral("Clientbook") : state.ApplicationName;
    return state.ApplicationFolder + QLatin1Char('/') + name + QStringLiteral(".INI");
}

QString modDial::PortDevice(QString& portName)
{
    const QString device = Proc::ReadIni(QStringLiteral("DIALDEVICE")).trimmed();
    if (!device.isEmpty()) {
        // The name equals the device only on this path; Dial relies on that to tell which setting
        // its error message should mention.
        portName = device;
        return device;
    }
    const QString port = Proc::ReadIni(QStringLiteral("DIALPORT")).trimmed();
    bool ok = false;
    // Blank or non-numeric text clears ok. Zero and negative numbers are refused too, as the
    // device number below is n - 1.
    const int n = port.toInt(&ok);
    if (!ok || n < 1)
        rt::raise(18989, kDialSource,
                  QStringLiteral("Invalid port number specified. Please specify parameter DIALPORT=<port number> in file ") +
                      IniFileName());
    portName = QStringLiteral("COM") + QString::number(n);
    // DIALPORT 3 gives the name "COM3" and the device /dev/ttyS2, because the ttyS devices count
    // from 0.
    return QStringLiteral("/dev/ttyS") + QString::number(n - 1);
}

void modDial::Dial(const OP_ExpressionsPtr& Fixed)
{
    dialStatus(QStringLiteral("Retrieving phone number"), true);
    const QString entity = dialMainEntity();
    const QStringList fields = dialPhoneFields(entity);
    if (fields.isEmpty()) {
        dialStatus(QString(), false);
        return;
    }
    // A value without a digit (what is left of "AT&F", say) is no number to dial.
    const QString number = DialString(dialReadNumber(entity, fields, Fixed));
    if (!std::any_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); }))
        rt::raise(18988, kDialSource, QStringLiteral("No telephone number to dial"));

    QString portName;
    const QString device = PortDevice(portName);
    SerialPort port;
    port.setDevice(device);
    port.setSettings(LineSettings());
    if (!port.Open())
        rt::raise(18990, kDialSource,
                  QStringLiteral("Port ") + portName + QStringLiteral(" not available. Change the settings for ") +
                      (portName == device ? QStringLiteral("DialDevice") : QStringLiteral("DialPort")) +
                      QStringLiteral(" in file ") + IniFileName() + QStringLiteral(" to select another port"));

    try {
        // Bytes left from earlier traffic could hold an old "OK" that would end the wait at once.
        port.ClearInput();
        dialStatus(QStringLiteral("Dialing ") + number, true);
        if (!port.Write(DialCommand(number)))
            rt::raise(18990, kDialSource, QStringLiteral("Port ") + portName + QStringLiteral(" does not take the dial command"));
        QByteArray received;
        // The answer may arrive in pieces, so the text is collected before each test. The loop has
        // no time limit: it ends with the modem's "OK" or with an error, such as the 18000 of the
        // stop button.
        while (!ModemAnswered(received)) {
            received += port.Read(50);
            // Only the end of a long chatter can still complete the answer.
            if (received.size() > 4096)
                received = received.right(16);
            dialCheckEvents();
        }
        dialStatus(QString(), false);
        // The beep belongs to QApplication; under a plain QCoreApplication the cast gives null and
        // it is left out.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::beep();
        modGlobals::ShowMessage(QStringLiteral("Dialling %s1, press Ok when the phone is answered"), rt::vbOKOnly,
                                {rt::Variant(number)});
        port.Write(HangUpCommand());
        port.Close();
    } catch (...) {
        // Each clean-up step has its own guard, so a failing one neither skips the next nor
        // replaces the error that is thrown on below.
        rt::tryRun([&] { port.Write(HangUpCommand()); });
        rt::tryRun([&] { port.Close(); });
        rt::tryRun([] { dialStatus(QString(), false); });
        throw;
    }
}

}  // namespace Clientbook
