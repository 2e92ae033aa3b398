/*
 * Connects the enquiry code to the rest of the framework. Registration supplies a maker for the
 * form handler. Installation hands list views their row source and fills three slots (field lists,
 * selections, road), each only when nobody has filled it yet, so calling it again keeps the
 * objects already in place.
 */
#include "framework/enquiry/KGUI_EnquiryLibrary.h"
#include "framework/core/KGUI_IQryLists.h"
#include "framework/enquiry/KGUI_QryLists.h"
#include "framework/core/KGUI_ISelections.h"
#include "framework/enquiry/modSelections.h"
#include "framework/enquiry/KGUI_EnquiryData.h"
#include "framework/enquiry/KGUI_EnquiryRoad.h"
#include "framework/enquiry/KGUI_FormHandler.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Components.h"
#include <QWidget>

namespace KGUI_EnquiryLibrary {

void RegisterClasses(rt::ComponentRegistry& registry)
{
    registry.registerClass(QStringLiteral("Orvo2.KGUI_FormHandler"), [] { return rt::ObjectPtr(KGUI_FormHandler::create()); });
}

void Install()
{
    // List views open their rows through GetRecordSet.
    KGUI_ListEdit::setDefaultRecordSetOpener([](const OP_DescriptionPtr& desc, OP_ExpressionsPtr& fieldsList) {
        return KGUI_EnquiryData::GetRecordSet(desc, fieldsList);
    });
    // The enquiry editor's field lists.
    if (!KGUI_IQryLists::Current())
        KGUI_IQryLists::Install(std::make_shared<KGUI_QryLists>());
    // Auto-completion of typed values.
    if (!KGUI_ISelections::Current())
        KGUI_ISelections::Install(std::make_shared<modSelections>());
    // This test must stay the last step but for the road itself: it leaves the function, so a step
    // added below would be skipped whenever a road exists.
    if (KGUI_IEnquiryRoad::Current())
        return;
    auto road = KGUI_EnquiryRoad::create();
    road->setButtonBarBuilder([](const KGUI_WindowPtr& window, const QString& menuName, const QStringList& pairs) {
        // A window with no QWidget behind it simply gets no button bar; the editor still opens.
        auto* widget = window ? qobject_cast<QWidget*>(window->qObject()) : nullptr;
        if (!widget)
            return;
        auto list = rt::Collection::create();
        for (const QString& entry : pairs)
            list->Add(rt::Variant(entry));
        KGUI_ViewWidgets::BuildButtonBar(widget, menuName, list, nullptr, nullptr);
    });
    KGUI_IEnquiryRoad::Install(road);
}

}  // namespace KGUI_EnquiryLibrary
