// One ODBC statement handle with its bound parameter values: prepared once, executed (again after
// a rewind), cancelled through its back end, freed with the object.
#pragma once

#include "platform/dao/Backend.h"
#include <deque>
#include <memory>
#include <vector>

namespace dao {

class OdbcBackend;

class OdbcStatement {
public:
    OdbcStatement(std::shared_ptr<OdbcBackend> backend, const QString& sql, const Params& params, const QString& source);
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    // Runs it; false when the driver answers "no data" (an UPDATE that touched nothing).
    bool execute();
    // The rows the last execution touched (0 when the driver does not know).
    long rowCount();
    // Closes an open result so that execute() can run again.
    void closeCursor();
    void* handle() const { return stmt_; }
    OdbcBackend& backend() const { return *backend_; }
    const QString& source() const { return source_; }

private:
    struct Buffer {
        std::vector<char> data;
        long long indicator = 0;
    };
    void bind(const Params& params);

    std::shared_ptr<OdbcBackend> backend_;
    QString source_;
    void* stmt_ = nullptr;
    std::deque<Buffer> buffers_;  // a deque keeps addresses while it grows
};

}  // namespace dao
