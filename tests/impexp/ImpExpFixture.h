// Fixture of the import tests: a copy of the demonstration database opened by the framework's session
// with the contacts library in front, the commands it sends recorded, the import library registered,
// and a mail store in a temporary folder named by the library's ini file.
#pragma once

#include "salesandcomms/RecordEditorFixture.h"

#include "contacts/records/ImpExp.h"
#include "contacts/records/RS_OutlookContact.h"
#include "import/RS_Files.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

class ImpExpFixture : public RecordEditorFixture {
protected:
    void SetUp() override
    {
        RecordEditorFixture::SetUp();
        if (HasFatalFailure())
            return;
        static bool registered = false;
        if (!registered) {
            registered = true;
            // Linked, so that the import library's record sources can be created by identifier.
            (void)&Zant_Import::RS_Files::create;
            RunRegistrationEntryOf("libZant_Import.so");
        }
        open({}, QStringLiteral("Database/VurAvazeDevu.mdb"));
        sent = recordCommands();
        Clientbook::ImpExp::ForgetSource();
        mailRoot = dir.filePath(QStringLiteral("Mail"));
        writeLibraryIni(Clientbook::LibraryState::instance().ApplicationName, {QStringLiteral("MailStore=") + mailRoot});
    }
    void TearDown() override
    {
        Clientbook::ImpExp::ForgetSource();
        RecordEditorFixture::TearDown();
    }

    // The command road's call of the import command object: ExecCommand by name.
    bool impExp(const QString& command, const QString& parameters = QString())
    {
        if (!importer)
            importer = rt::ComponentRegistry::instance().create(QStringLiteral("Clientbook.ImpExp"));
        return rt::CallByName(importer, QStringLiteral("ExecCommand"), rt::CallType::Method,
                              {rt::Variant(command), rt::Variant(parameters)})
            .toBool();
    }
    // The number of the error the call raises (0 for none); its text in lastError.
    int errorOf(const std::function<void()>& call)
    {
        lastError.clear();
        try {
            call();
        } catch (const rt::RuntimeError& e) {
            lastError = e.description();
            return e.number();
        }
        return 0;
    }
    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    void mapRow(const QString& map, const QString& entity, const QString& field, const QString& extField,
                const QString& defValue = QString())
    {
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("INSERT INTO SetMapping (Map, Entity, Field, ExtField, DefValue) VALUES (?, ?, ?, ?, ?)"),
                                        dao::Params{rt::Variant(map), rt::Variant(entity), rt::Variant(field),
                                                    extField.isNull() ? rt::Variant::null() : rt::Variant(extField),
                                                    defValue.isNull() ? rt::Variant::null() : rt::Variant(defValue)});
    }
    // The last message the library showed through cmdAlert.
    QString lastAlert() const { return sent->lastAlert(); }

    std::shared_ptr<SentCommands> sent;
    rt::ObjectPtr importer;
    QString mailRoot;
    QString lastError;
};
