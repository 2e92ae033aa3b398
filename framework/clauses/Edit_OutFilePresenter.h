// The logic of the output-file control: the label shows the parameter's file type, the box takes one
// file name, and a name typed without an extension gets the extension of the parameter's pattern.
#pragma once

#include "framework/clauses/Edit_ClausePresenter.h"
#include "platform/runtime/Event.h"
#include <QString>

class Edit_OutFilePresenter : public Edit_ClausePresenter {
public:
    Edit_OutFilePresenter() = default;
    static std::shared_ptr<Edit_OutFilePresenter> create() { return std::make_shared<Edit_OutFilePresenter>(); }

    // Written: a parameter gives the label ("FileType") and the default extension (of "Pattern").
    OP_ExpressionPtr DataDisplayed() override { return nullptr; }
    void setDataDisplayed(const OP_ExpressionPtr& value) override;
    // Read: a file spec of one text constant, the typed name (with the default extension when it has
    // none), or a constant without value for a blank box. Written: only a parameter is taken.
    OP_ExpressionPtr DataSelected() override;
    void setDataSelected(const OP_ExpressionPtr& value) override;

    const QString& LabelText() const { return label_; }
    const QString& DefaultExtension() const { return extension_; }
    const QString& FileName() const { return fileName_; }
    // The user typed into the box.
    void setFileName(const QString& name) { fileName_ = name; }
    // The user left the box.
    void NameLeft() { notifyChanged(); }

    // Raised after the label or the font changed.
    rt::Event<> Changed;

    QString className() const override { return QStringLiteral("Edit_OutFile"); }
    const rt::MemberTable* memberTable() const override { return contractTable(); }

private:
    QString label_;
    QString extension_;
    QString fileName_;
};
