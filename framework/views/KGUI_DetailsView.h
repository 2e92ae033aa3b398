// The details view: the controller of a record form. It binds the controls of a form (or of one
// container or page of it) to the fields of one record through control objects, fills them from the
// Details enquiry it is shown, moves between the records of that enquiry, lets the user add, change,
// undo and delete records through a record editor (QX_IAppObject), and keeps the sub-lists of related
// records (sub-views) in step with the current record by asking the refresh queue to show them.
//
// It has no user interface of its own: it talks to its form through KGUI_IFormHost (Qt widgets on
// screen, a fake in tests). Its commands come through QX_ICommandHandler: moving ("cmdFirst",
// "cmdPrev", "cmdNext", "cmdLast", "cmdGoTo"), editing ("cmdAdd", "cmdSave", "cmdUndo", "cmdDelete"),
// re-reading ("cmdRequery", "cmdRefresh", "cmdShow"), configuration ("cmdEditLockFields",
// "cmdEditMandatoryFields", "cmdEditCommands", "ListOfValues", "SetStandardEditor",
// "SetCustomEditor"), the clipboard and "cmdClose"; questions go through the message-box service.
//
// Safety rules kept beyond the old behaviour:
// - a delete the record editor refuses (a locked row) is not done: the record stays shown and no
//   refresh of other windows is sent;
// - when re-reading the view fails (its record was deleted elsewhere, the user declines a new one)
//   the view never stays disconnected: its window closes, or a nested view shows an empty record;
//   after a successful re-read the record at the same position is shown;
// - a nested view (a container or page of another window) with an empty result shows an empty,
//   read-only record instead of closing the window that holds it;
// - closing on a new record the user typed into asks whether to save it (Yes saves and closes, No
//   gives it up, Cancel keeps it); an untouched new record is given up without a question;
// - a new record's Save is available as soon as it is begun.
#pragma once

#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/expr/OP_Types.h"
#include "framework/core/KGUI_IGetTips.h"
#include "framework/enquiry/KGUI_IUnsavedEdits.h"
#include "framework/views/KGUI_IFormHost.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Event.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class KGUI_MenuHandler;
class QX_DataMembers;
class QX_IAppObject;
class QX_IRecordset;
class QX_ITracer;
class QX_RSEdit;

class KGUI_DetailsView : public rt::Object,
                         public KGUI_IShowResults,
                         public QX_ICommandHandler,
                         public KGUI_IGetTips,
                         public KGUI_IUnsavedEdits {
public:
    // Opens the rows of an enquiry and gives its output list (KGUI_Application.GetRecordSet).
    using RecordSetOpener =
        std::function<std::shared_ptr<QX_IRecordset>(const OP_DescriptionPtr& desc, OP_ExpressionsPtr& fieldsList)>;

    KGUI_DetailsView();
    ~KGUI_DetailsView() override;
    static std::shared_ptr<KGUI_DetailsView> create() { return std::make_shared<KGUI_DetailsView>(); }

    // The opener of every details view (nothing: GetRecordSet of the enquiry road), and of this one.
    static void setDefaultRecordSetOpener(RecordSetOpener opener);
    void setRecordSetOpener(RecordSetOpener opener) { opener_ = std::move(opener); }

    // ---- Public members ---------------------------------------------------------------------------
    // Control objects and sub-views of the bound controls, keyed by control name.
    rt::CollectionPtr ctlObjects;
    // The records shown; with a record editor its in-memory copy rsEdit.
    std::shared_ptr<QX_IRecordset> DataRs;
    // The members of the current record.
    std::shared_ptr<QX_DataMembers> Fields;
    // True while the controls show the current record.
    bool Consistent = false;
    // Default values of a new record.
    rt::CollectionPtr Defaults;
    bool PromptBeforeSave = false;
    std::shared_ptr<QX_RSEdit> rsEdit;
    // The Requery method after a save or delete without rsEdit.
    int SaveRequeryMethod = 1;
    // The view was opened on a new record (Add_New).
    bool AddItem = false;
    QString TitleStr;
    // While set, "cmdRequery" is ignored (the view's own save is telling other windows).
    bool NoRequery = false;
    // Raised each time the controls show a record (opened, moved to, added, saved, undone): the window
    // names the record shown in its caption.
    rt::Event<> RecordShown;

    // ---- Members ----------------------------------------------------------------------------------
    // Takes the controls of a form (a KGUI_IFormHost); 9654 for anything else.
    void Initialise(const rt::ObjectPtr& frm);
    // Takes only the named controls of the form (a page or a single control): a nested view.
    void InitialiseControls(const KGUI_IFormHostPtr& host, const QStringList& controlNames);
    // Takes the controls inside a container of the form: a nested view.
    void InitialiseContainer(const KGUI_IFormHostPtr& host, const QString& containerName);
    void ListControls();
    void Refresh(bool incSubForms);
    void ReviewControls();
    void Disconnect();

    // ---- KGUI_IShowResults -------------------------------------------------------------------------
    OP_DescriptionPtr descript() override;
    OP_ExpressionsPtr selected() override;
    void SetObjectToEdit(const rt::ObjectPtr& AppObj) override;
    void Show(const OP_DescriptionPtr& ReqDesc) override;

    // ---- Commands, navigation and saving -----------------------------------------------------------
    void Navigate(const QString& cmdControl, bool& DoneIt, const QString& parms);
    void Requery(int Method);
    void Save();
    void CheckAndSave();
    bool Dirty();
    bool CanClose();
    int Assess(const QString& cmdControl, const QString& cmdTag) override;
    bool Execute(const QString& cmdControl, const QString& cmdTag) override;
    QString GetTips() override;
    bool HasUnsavedEdits() const override;
    // The enquiry as it names the record shown: the requested one with its filter on the entity
    // replaced by the current record's key, or without that filter while a new record is typed. The
    // requested enquiry itself when it does not name a record (no filter on its entity, or one that
    // is still a question) or the view shows no keyed record of its entity.
    OP_DescriptionPtr ShownRecord(const OP_DescriptionPtr& requested) const;

    // ---- State for the window, the refresh queue and tests -----------------------------------------
    KGUI_IFormHostPtr Host() const { return host_; }
    rt::ObjectPtr AppObj() const { return appObj_; }
    bool ReadOnly() const { return readOnly_; }
    bool Nested() const { return nested_; }
    // The state of one of the eight editing and moving commands (0, 1 or 2; 0 for others).
    int CommandState(const QString& name) const;
    // The names of the sub-views in binding order and their enquiries.
    const QStringList& SubViewNames() const { return subViewNames_; }
    rt::ObjectPtr SubView(const QString& name) const;

    QString className() const override { return QStringLiteral("KGUI_DetailsView"); }
    const rt::MemberTable* memberTable() const override;

private:
    void setHost(const KGUI_IFormHostPtr& host);
    void connectFormEvents();
    void BeginEdit();
    void RefreshFields(const QString& parms);
    void ReloadFields(const OP_ExpressionsPtr& expressions);
    OP_ExpressionsPtr RecordAsFixed();
    void refreshSubViews(bool isNew);
    void queueShow(const QString& name, const rt::ObjectPtr& subView, const QString& enquiry);
    void setButtons(bool isNew);
    void setState(const QString& name, int state);
    void closeWindow();
    void rebuild(int position);
    bool runClipboard(const QString& cmd, const QString& active, const rt::ObjectPtr& target);
    std::shared_ptr<QX_IRecordset> open(const OP_DescriptionPtr& desc, OP_ExpressionsPtr& fieldsList);
    std::shared_ptr<QX_IAppObject> editor() const;
    bool insertMode() const;
    bool isEmpty() const;
    bool hasCommand(const QString& name) const;
    rt::CollectionPtr defaults();
    // The editor's AddNew with the defaults; what the new record then holds is kept to tell what the
    // user typed into it.
    void beginNewRecord();
    // True when a member of the new record differs from what it held after beginNewRecord.
    bool newRecordTyped() const;
    rt::Variant windowMember(const QString& member, const QString& key) const;
    std::shared_ptr<QX_ICommandHandler> selfHandler();

    KGUI_IFormHostPtr host_;
    std::vector<rt::ScopedConnection> formEvents_;
    QStringList viewControls_;
    bool nested_ = false;
    QString container_;

    std::shared_ptr<QX_DataMembers> mFields_;
    rt::ScopedConnection mFieldsChanged_;
    rt::ObjectPtr appObj_;
    OP_DescriptionPtr descript_;
    QX_FieldPtr entityField_;
    OP_ExpressionsPtr fieldList_;
    // Keyed by the lower-cased button name: the name as the form has it and its handler.
    QHash<QString, std::pair<QString, std::shared_ptr<KGUI_MenuHandler>>> buttonHandlers_;
    std::shared_ptr<QX_ICommandHandler> selfHandler_;
    rt::CollectionPtr commandStates_;
    QString recIndexLabel_;
    rt::CollectionPtr subViews_;
    OP_DescriptionsPtr subDescs_;
    QStringList subViewNames_;
    OP_ExpressionsPtr controlExprs_;
    OP_ExpressionsPtr lockedFields_;
    OP_ExpressionsPtr mandatoryFields_;
    OP_DescriptionsPtr valueLists_;
    rt::CollectionPtr commandsList_;
    bool readOnly_ = false;
    // A nested view whose enquiry gave no record: it shows an empty, read-only record.
    bool empty_ = false;
    // The values of the new record's members as beginNewRecord left them.
    QVector<rt::Variant> newValues_;
    RecordSetOpener opener_;
};

using KGUI_DetailsViewPtr = std::shared_ptr<KGUI_DetailsView>;
