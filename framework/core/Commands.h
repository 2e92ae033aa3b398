// The framework's whole outside interface towards the shell, created by the identifier
// "Orvo2.Commands": starting up, passing commands on, the idle routine and the form list.
#pragma once

#include "platform/runtime/Collection.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

class KGUI_IShowResults;

class Commands : public rt::Object {
public:
    static std::shared_ptr<Commands> create() { return std::make_shared<Commands>(); }

    // The main window's active child as a results window; nothing when there is none, when it is not a
    // results window or when it is not visible.
    std::shared_ptr<KGUI_IShowResults> ActiveDesc();
    // Passes the command to the application object's Execute; the answer is dropped.
    void ExecCommand(const QString& cmd, const QString& parm);
    void ExecDelayedCommand();
    // Adds formName to the form list (a duplicate is ignored) and a field of that name to the engine's
    // fields (errors ignored).
    void Form_Add(const QString& formName);
    void Idle();
    // The main window is about to close: every framework window closes first as its user would; false
    // when one stays open, which keeps the program open.
    bool QueryUnload();
    // The form list, made empty when missing.
    rt::CollectionPtr MyFormList();
    // Unloads the enquiry editor or parameter window when it is the active form, then requeries.
    void Requery();
    // The start-up sequence; true when it completed.
    bool start();

    QString className() const override { return QStringLiteral("Commands"); }
    const rt::MemberTable* memberTable() const override;
};
