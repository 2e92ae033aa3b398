// Support of the exchange tests: the program folder (and so the ini file) of the framework library,
// a record editor that keeps the rows it writes, and a second reader of spreadsheet files (the zip
// members read back with unzip, the XML read with Qt's stream reader).
#pragma once

#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Pair.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/frmService.h"
#include "framework/core/modCommands.h"
#include "platform/runtime/RuntimeError.h"
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>
#include <functional>

namespace exchange {

// Makes folder the framework library's program folder, its ini file "TBK.INI" holding these lines.
inline void UseProgramFolder(const QString& folder, const QStringList& iniLines)
{
    QFile f(folder + QStringLiteral("/TBK.INI"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write((QStringLiteral("[TBK]\r\n") + iniLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    f.close();
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CommandString"),
                                 OP_Pair::create(QStringLiteral("CommandString"),
                                                 QStringLiteral("\"Tallybook\" TBK Path=\"%1\"").arg(folder)));
    modCommands::Main();
    // No idle routine during the test.
    if (const auto service = FrameworkState::instance().Service)
        service->Unload();
}

inline void ForgetProgramFolder()
{
    if (const auto service = FrameworkState::instance().Service)
        service->Unload();
    FrameworkState::instance().reset();
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CommandString"), nullptr);
}

// A record editor over the members of the list's columns. Rows it writes are kept as texts; it can
// refuse rows and raise a stop on a chosen write.
class RowEditor : public rt::Object, public QX_IAppObject {
public:
    std::shared_ptr<QX_DataMembers> members = QX_DataMembers::create();
    QVector<QStringList> written;
    int mode = 0;  // 0 nothing, 1 editing, 2 adding
    int addNews = 0;
    std::function<bool(const QStringList&)> refuse;  // raises 17877 for such a row
    int stopAtWrite = 0;                               // this write (from 1) raises 18000
    int writes = 0;
    QStringList readOnly;                              // members not updateable

    void Bind(const OP_DescriptionPtr&, const OP_ExpressionsPtr& fieldsList, const std::shared_ptr<QX_IRecordset>&) override
    {
        members = QX_DataMembers::create();
        for (int i = 1; fieldsList && i <= fieldsList->Count(); ++i) {
            const QString name = fieldsList->item(i)->toString();
            const auto m = members->AddNew(name);
            m->setIsUpdateable(!readOnly.contains(name, Qt::CaseInsensitive));
        }
    }
    rt::CollectionPtr CommandsList() override
    {
        auto c = rt::Collection::create();
        c->Add(rt::Variant(QStringLiteral("AddNew")));
        c->Add(rt::Variant(QStringLiteral("Edit")));
        return c;
    }
    void Delete() override {}
    void Edit() override { mode = 1; }
    std::shared_ptr<QX_DataMembers> Fields() override { return members; }
    void AddNew(const rt::CollectionPtr&) override
    {
        ++addNews;
        for (int i = 1; i <= members->Count(); ++i)
            members->item(i)->setValue(rt::Variant::null());
        mode = 2;
    }
    bool InsertMode() override { return mode == 2; }
    void Update() override
    {
        ++writes;
        QStringList row;
        for (int i = 1; i <= members->Count(); ++i)
            row << (members->item(i)->Value().isNull() ? QString() : members->item(i)->Value().toString());
        if (stopAtWrite && writes == stopAtWrite)
            rt::raise(18000, QStringLiteral("RowEditor::Update"), QStringLiteral("Request cancelled"));
        if (refuse && refuse(row))
            rt::raise(17877, QStringLiteral("RowEditor::Update"), QStringLiteral("Duplicate customer"));
        written << row;
        mode = 1;
    }
};

// A spreadsheet file read back: cell texts by A1 reference (numbers as written; texts shared or in
// their cells), the cells that carry a style, and the workbook names with their references.
struct Sheet {
    QMap<QString, QString> cells;
    QMap<QString, int> styles;
    QMap<QString, QString> names;
    QString sheetName;
    bool ok = false;
};

inline QByteArray ZipMember(const QString& path, const QString& member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, member});
    if (!unzip.waitForFinished(20000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

inline Sheet ReadSheet(const QString& path)
{
    Sheet sheet;
    QStringList shared;
    {
        QXmlStreamReader xml(ZipMember(path, QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inItem = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (xml.isStartElement() && xml.name() == u"t" && inItem) {
                current += xml.readElementText();
            } else if (xml.isEndElement() && xml.name() == u"si") {
                shared << current;
                inItem = false;
            }
        }
    }
    {
        const QByteArray data = ZipMember(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        sheet.ok = !data.isEmpty();
        QXmlStreamReader xml(data);
        QString ref, type;
        int style = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"c") {
                ref = xml.attributes().value(QStringLiteral("r")).toString();
                type = xml.attributes().value(QStringLiteral("t")).toString();
                style = xml.attributes().value(QStringLiteral("s")).toInt();
            } else if (xml.isStartElement() && xml.name() == u"v") {
                const QString v = xml.readElementText();
                sheet.cells[ref] = type == u"s" ? shared.value(v.toInt()) : v;
                if (style)
                    sheet.styles[ref] = style;
            } else if (xml.isStartElement() && xml.name() == u"t" && type == u"inlineStr") {
                // A text written in its cell (a workbook written row by row has no shared strings).
                sheet.cells[ref] += xml.readElementText();
                if (style)
                    sheet.styles[ref] = style;
            }
        }
    }
    {
        QXmlStreamReader xml(ZipMember(path, QStringLiteral("xl/workbook.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"sheet" && sheet.sheetName.isEmpty())
                sheet.sheetName = xml.attributes().value(QStringLiteral("name")).toString();
            if (xml.isStartElement() && xml.name() == u"definedName") {
                const QString name = xml.attributes().value(QStringLiteral("name")).toString();
                sheet.names[name] = xml.readElementText();
            }
        }
    }
    return sheet;
}

}  // namespace exchange
