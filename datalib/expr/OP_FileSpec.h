// A list of files named in a command: each file name a text constant keyed by the name.
#pragma once

#include "datalib/expr/OP_Expression.h"

class OP_FileSpec : public OP_Expression {
public:
    static OP_FileSpecPtr create();

    const QString& pattern() const { return pattern_; }
    void setPattern(const QString& v) { pattern_ = v; }
    const QString& fileType() const { return fileType_; }
    void setFileType(const QString& v) { fileType_ = v; }
    const QString& path() const { return path_; }
    void setPath(const QString& v) { path_ = v; }
    // Makes the file list a copy of fileList.
    void Initialise(const OP_ExpressionsPtr& fileList);

    OP_ExpressionsPtr Arguments() const override { return files_; }
    OP_ExpressionPtr Copy() const override;
    bool Equals(const OP_ExpressionPtr& ex) const override;
    QString toString() const override;
    QString className() const override { return QStringLiteral("OP_FileSpec"); }
    const rt::MemberTable* memberTable() const override;

private:
    QString pattern_;
    QString fileType_;
    QString path_;
    OP_ExpressionsPtr files_;
};
