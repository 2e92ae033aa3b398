// A copy of the demonstration database opened by a session with the contacts library started as the
// program starts it, for the benchmarks of its commands: the library's first start-up, the user "joe"
// and the application's set-up. Include from benchmarks that link the contacts library.
#pragma once

#include "BenchSession.h"
#include "contacts/app/modGlobals.h"
#include "contacts/app/modSale.h"
#include "datalib/expr/OP_Pair.h"
#include <QTemporaryDir>

namespace benchcontacts {

inline bool openDemo(const QTemporaryDir& dir, const QStringList& libraries, benchsession::Session& out)
{
    const QString path = dir.filePath(QStringLiteral("demo.mdb"));
    if (!QFile::copy(QStringLiteral(CB_BIN_DIR "/Database/VurAvazeDevu.mdb"), path))
        return false;
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!benchsession::open(path, dir.path(), libraries, out))
        return false;
    Clientbook::modGlobals::Main();
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("userId"), OP_Pair::create(QStringLiteral("userId"), QStringLiteral("joe")));
    Clientbook::modSale::InitApplication();
    return true;
}

}  // namespace benchcontacts
