// Fixture of the lists, plans, user reports and catalogue tests: a copy of the demonstration database
// opened by the framework's session with the contacts library in front, the commands the library sends
// recorded, and its command objects reached by name as the command road reaches them.
#pragma once

#include "salesandcomms/RecordEditorFixture.h"

#include "platform/runtime/RuntimeError.h"

class ListsFixture : public RecordEditorFixture {
protected:
    void openDemo(const QStringList& statements = {})
    {
        open(statements, QStringLiteral("Database/VurAvazeDevu.mdb"));
        sent = recordCommands();
        boxes().prompts.clear();
        boxes().answers.clear();
        host.inputBox->prompts.clear();
        host.inputBox->answers.clear();
    }
    void TearDown() override
    {
        objects.clear();
        RecordEditorFixture::TearDown();
    }
    // ExecCommand of the library's object "Clientbook.<name>" (one object per name, as the framework
    // keeps them).
    bool run(const char* object, const QString& command, const QString& parameters = QString())
    {
        rt::ObjectPtr& o = objects[QLatin1String(object)];
        if (!o)
            o = rt::ComponentRegistry::instance().create(QStringLiteral("Clientbook.") + QLatin1String(object));
        return rt::CallByName(o, QStringLiteral("ExecCommand"), rt::CallType::Method, {rt::Variant(command), rt::Variant(parameters)})
            .toBool();
    }
    // The error number a command raises, 0 when it succeeds.
    int errorOf(const char* object, const QString& command, const QString& parameters = QString())
    {
        try {
            run(object, command, parameters);
        } catch (const rt::RuntimeError& e) {
            lastError = e.description();
            return e.number();
        }
        return 0;
    }
    static QStringList column(const QString& sql)
    {
        QStringList out;
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !r->Eof(); r->MoveNext()) {
            const rt::Variant v = r->value(0);
            out << (v.isNull() ? QStringLiteral("<null>") : v.toInvariantString());
        }
        return out;
    }

    std::shared_ptr<SentCommands> sent;
    QMap<QString, rt::ObjectPtr> objects;
    QString lastError;
};
