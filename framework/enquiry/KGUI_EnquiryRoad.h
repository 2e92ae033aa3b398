// The road of an enquiry to a results window (KGUI_View.LoadQuery) and into the enquiry editor
// (EditQuery, PromptQueryParams, LoadQueryWithParam), with the planner's check before an enquiry runs
// from the editor (CheckQuery) and the open-window limit.
//
// LoadQuery creates the window through the window factory (by the window type named, or by the shape
// of the enquiry), gives it a form handler, hands it a record editor when it is editable, shows the
// enquiry through KGUI_IShowResults, logs the enquiry as a job while LogEnquiries is on, and keeps the
// number of open windows within the limit of the arrangement mode (6; 4 when tiling; 2 when split).
// The limit closes the oldest window that is not frozen; it never closes a window with unsaved edits,
// the enquiry editor or the parameter window, and it holds the windows by weak reference.
#pragma once

#include "framework/core/KGUI_IEnquiryRoad.h"
#include "platform/runtime/Object.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class KGUI_EnquiryRoad : public KGUI_IEnquiryRoad {
public:
    // A new job object (QX_Job, reached by member name); nothing: enquiries are not logged.
    using JobMaker = std::function<rt::ObjectPtr()>;
    // Fills the window's button bar with the (name, caption) pairs and the rows of the menu.
    using ButtonBarBuilder =
        std::function<void(const KGUI_WindowPtr& window, const QString& menuName, const QStringList& pairs)>;

    KGUI_EnquiryRoad();
    static std::shared_ptr<KGUI_EnquiryRoad> create() { return std::make_shared<KGUI_EnquiryRoad>(); }
    // The installed road as this class; nothing when another (or none) is installed.
    static std::shared_ptr<KGUI_EnquiryRoad> Installed();

    // Opens the enquiry in a new results window. Nothing for nothing, nor for an enquiry without data
    // items. 9121 or 9122 when no window can be made; 9122 when the window shows no results. An error
    // after the window was made unloads it, marks the job "FAILED" and is raised again (source
    // "LoadQuery").
    void LoadQuery(const OP_DescriptionPtr& description, bool readOnly, const QString& title,
                   const QString& formType) override;
    // Opens the enquiry editor (one at a time) on a copy of the enquiry, with its parameters filled
    // from the current results window, and returns at once.
    void EditQuery(const OP_DescriptionPtr& description, const QString& title, bool parameterMode) override;
    // A copy of the enquiry with its parameters filled from the current results window. When a
    // parameter stays open, or alwaysPrompt, the editor opens on it and 18000 ends the request.
    OP_DescriptionPtr PromptQueryParams(const OP_DescriptionPtr& description, bool alwaysPrompt, const QString& title);
    // An enquiry read from a file: always opens in the editor (the request ends with 18000).
    void LoadQueryWithParam(const OP_DescriptionPtr& description, const QString& title);
    // Asks the planner about every visible data item of the expanded enquiry; the user confirms
    // items that cannot be grouped or filtered as asked (18000 when declined). 19898 for an item
    // nothing can calculate.
    void CheckQuery(const OP_DescriptionPtr& description);

    // Windows tolerated by the open-window limit for an arrangement mode.
    static int WindowLimit(int arrangeMode);
    // Closes the oldest window the limit may close when more windows are open than the limit of the
    // current arrangement mode; at most one. Errors ignored.
    static void ApplyWindowLimit();
    // A window is frozen by its form handler's Frozen, else by its own member Frozen.
    static bool IsFrozen(const KGUI_WindowPtr& window);
    // Windows the limit never closes: the enquiry editor, the parameter window and windows with
    // unsaved edits (a window whose state cannot be read counts as one with edits).
    static bool IsProtected(const KGUI_WindowPtr& window);

    void setJobMaker(JobMaker maker) { jobMaker_ = std::move(maker); }
    void setButtonBarBuilder(ButtonBarBuilder builder) { buttonBar_ = std::move(builder); }

private:
    void unloadEditors();

    JobMaker jobMaker_;
    ButtonBarBuilder buttonBar_;
    std::weak_ptr<KGUI_Window> editor_;
};
