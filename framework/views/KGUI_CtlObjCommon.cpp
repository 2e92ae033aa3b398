/*
 * Converts values between a field and its control, and applies a member's look to the control.
 * Conversion goes through the engine's converter when there is one and falls back on plain text.
 * Look settings are applied under tryRun, so a control that refuses one can still take the others,
 * whereas FromText lets an error out for its caller to catch and pass to ReportError.
 */
#include "framework/views/KGUI_CtlObjCommon.h"
#include "common/Proc.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "framework/views/KGUI_BoundControl.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <cmath>
#include <functional>

QString KGUI_CtlObjCommon::ToText(const QX_FieldPtr& field, const rt::Variant& value, bool decode)
{
    if (const auto convert = QX_LibGlobals::QX_Convert())
        return convert->toString(field, value, decode);
    return RawText(value);
}

rt::Variant KGUI_CtlObjCommon::FromText(const QX_FieldPtr& field, const QString& text)
{
    if (const auto convert = QX_LibGlobals::QX_Convert())
        return convert->fromString(field, text);
    return rt::Variant(text);
}

QString KGUI_CtlObjCommon::RawText(const rt::Variant& value)
{
    if (value.isNull() || value.isEmpty())
        return QString();
    QString text;
    // When the conversion raises, the text stays empty, so the caller cannot tell such a value
    // from Null.
    rt::tryRun([&] { text = value.toString(); });
    return text;
}

bool KGUI_CtlObjCommon::HasCodeTable(const QX_FieldPtr& field)
{
    return field && !Proc::IsBlank(field->codeTable());
}

QX_FieldPtr KGUI_CtlObjCommon::Companion(const QX_FieldPtr& field)
{
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    // For a field named Dept this looks up Dept_Name.
    return field && fields ? fields->item(field->Name() + QStringLiteral("_Name")) : nullptr;
}

bool KGUI_CtlObjCommon::ShowsCodes(const KGUI_BoundControl& control)
{
    return control.Tag().contains(QLatin1String("Code"), Qt::CaseInsensitive);
}

void KGUI_CtlObjCommon::ApplyLabel(KGUI_BoundControl& control, const QX_DataMember& member)
{
    rt::tryRun([&] { control.setLabelBold(member.isMandatory()); });
}

void KGUI_CtlObjCommon::ApplyStyle(KGUI_BoundControl& control, const QX_DataMember& member)
{
    if (Proc::IsBlank(rt::Variant(member.Style())))
        return;
    rt::CollectionPtr style;
    rt::tryRun([&] {
        // A global that is not a collection casts to null and counts as no style.
        style = std::dynamic_pointer_cast<rt::Collection>(
            QX_LibGlobals2::QX_GetGlobal(QStringLiteral("Style:") + member.Style(), QString()));
    });
    if (!style)
        return;
    auto item = [&](const char* key, const std::function<void(const rt::Variant&)>& apply) {
        const QString k = QLatin1String(key);
        if (style->Exists(k))
            rt::tryRun([&] { apply(style->Item(rt::Variant(k))); });
    };
    // The number must lie between 0 and 4294967295 for this cast. Double holds that range exactly,
    // so 0x80000005 (2147483653) arrives unchanged.
    item("BackColor", [&](const rt::Variant& v) { control.setBackColor(std::uint32_t(v.toDouble())); });
    item("ForeColor", [&](const rt::Variant& v) { control.setForeColor(std::uint32_t(v.toDouble())); });
    // The font parts are gathered first and set in one call; a part missing from the style stays
    // unset, so the control keeps its own.
    SSFontSpec font;
    item("Font", [&](const rt::Variant& v) { font.Name = v.toString(); });
    item("FontSize", [&](const rt::Variant& v) { font.Size = v.toDouble(); });
    item("FontBold", [&](const rt::Variant& v) { font.Bold = v.toBool(); });
    item("FontItalic", [&](const rt::Variant& v) { font.Italic = v.toBool(); });
    if (!font.isEmpty())
        rt::tryRun([&] { control.setControlFont(font); });
}

void KGUI_CtlObjCommon::ReportError()
{
    if (const auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportError(); });
}

long long KGUI_CtlObjCommon::NowSecond()
{
    const double serial = rt::HostServices::clock().now().serial;
    // The serial counts days, so a fraction of 0.5 adds 43200 seconds. Rounding can leave a whole
    // second just short, as 43200.9999999; the added 1e-6 keeps floor from giving the second
    // before.
    return static_cast<long long>(std::floor(serial * 86400.0 + 1e-6));
}
