/*
 * Writes small letter and label documents whose bodies are merge fields, and enters the merge type
 * and data source into an existing .docx file. The writers build the body as XML text, and
 * templateWritePackage wraps it in the parts a package needs. setMergeSettings instead parses the
 * parts it changes: it follows the relationships from the package to the main document and on to
 * its settings, creates the settings part if there is none, and replaces the merge source and the
 * merge settings. It needs a file that already exists, and saves to the same path only after its
 * last check. No state is kept between calls.
 */
#include "platform/office/DocxMergeTemplate.h"

#include "platform/office/DocxLimits.h"
#include "platform/office/DocxPackage.h"
#include "platform/runtime/RuntimeError.h"
#include <QUrl>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>
#include <sstream>

namespace office {

namespace {

const QString kMergeTemplateSource = QStringLiteral("DocxMergeTemplate");
// These addresses serve as identifiers and are compared character by character with those in the
// package; a changed letter makes a relationship impossible to find.
const char* const kTemplateWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const kTemplateRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kTemplatePkgRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kTemplateSettingsType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
const char* const kTemplateMergeSourceType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/mailMergeSource";
const char* const kTemplateSettingsContent = "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml";

QByteArray templateXmlEscape(const QString& text)
{
    // Fit for element text and for attributes in either kind of quotes. The apostrophe comes after
    // the other characters, so that the & of &apos; is not escaped again.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&apos;")).toUtf8();
}

// A twip is 1/1440 inch and an inch 25.4 mm: 210 mm gives 11905.5, rounded to 11906.
int templateTwips(double mm) { return int(std::lround(mm * 1440.0 / 25.4)); }

QByteArray templateFieldParagraph(const QString& instruction, const QString& shown)
{
    // The run inside the field is the result shown until the field is filled or updated; for NEXT
    // it is empty.
    return "<w:p><w:fldSimple w:instr=\" " + templateXmlEscape(instruction) + " \"><w:r><w:t>" + templateXmlEscape(shown) +
           "</w:t></w:r></w:fldSimple></w:p>";
}

QByteArray templateMergeFields(const QStringList& fields)
{
    QByteArray out;
    // A paragraph for each field, in the order given; an empty list gives no XML at all, which
    // writeLabels has to allow for.
    for (const QString& f : fields)
        out += templateFieldParagraph(QStringLiteral("MERGEFIELD ") + f, QStringLiteral("\u00AB") + f + QStringLiteral("\u00BB"));
    return out;
}

QByteArray templateSection(double widthMm, double heightMm, double marginLeftMm, double marginTopMm)
{
    // The right margin repeats the left one. The bottom margin is 0, so a label table may reach
    // down to the page's edge. The callers put this last because section properties close the
    // body.
    return "<w:sectPr><w:pgSz w:w=\"" + QByteArray::number(templateTwips(widthMm)) + "\" w:h=\"" + QByteArray::number(templateTwips(heightMm)) +
           "\"/><w:pgMar w:top=\"" + QByteArray::number(templateTwips(marginTopMm)) + "\" w:right=\"" +
           QByteArray::number(templateTwips(marginLeftMm)) + "\" w:bottom=\"0\" w:left=\"" + QByteArray::number(templateTwips(marginLeftMm)) +
           "\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>";
}

// A package of the document body alone, with an empty settings part for the merge settings.
void templateWritePackage(const QString& path, const QByteArray& body)
{
    // The parts refer to each other by name: the package's relationships lead to
    // word/document.xml, whose own lead to settings.xml, and the content types list both. A
    // renamed part has to change in each of these places. Since the settings part is already
    // linked, setMergeSettings finds it and need not create one.
    DocxPackage package;
    package.setPart(QStringLiteral("[Content_Types].xml"),
                    QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                               "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                               "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                               "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                               "<Override PartName=\"/word/settings.xml\" ContentType=\"") +
                        kTemplateSettingsContent + "\"/></Types>");
    package.setPart(QStringLiteral("_rels/.rels"),
                    QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships xmlns=\"") + kTemplatePkgRelNs +
                        "\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                        "Target=\"word/document.xml\"/></Relationships>");
    package.setPart(QStringLiteral("word/_rels/document.xml.rels"),
                    QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships xmlns=\"") + kTemplatePkgRelNs +
                        "\"><Relationship Id=\"rId1\" Type=\"" + kTemplateSettingsType + "\" Target=\"settings.xml\"/></Relationships>");
    package.setPart(QStringLiteral("word/settings.xml"), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:settings xmlns:w=\"") +
                                                             kTemplateWordNs + "\" xmlns:r=\"" + kTemplateRelNs + "\"/>");
    package.setPart(QStringLiteral("word/document.xml"), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document xmlns:w=\"") +
                                                             kTemplateWordNs + "\" xmlns:r=\"" + kTemplateRelNs + "\"><w:body>" + body +
                                                             "</w:body></w:document>");
    package.save(path);
}

bool templateParse(pugi::xml_document& doc, const QByteArray& bytes)
{
    // An empty part counts as unreadable. White space is kept where it is an element's only
    // content and dropped between elements, so indentation does not end up as text nodes.
    return bytes.isEmpty() ? false : bool(doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_ws_pcdata_single));
}

QByteArray templateXmlBytes(const pugi::xml_document& doc)
{
    std::ostringstream out;
    // Raw output adds no line breaks or indentation. The parser does not keep the XML declaration,
    // so pugixml writes a fresh one; the text is UTF-8, its default.
    doc.save(out, "", pugi::format_raw);
    return QByteArray::fromStdString(out.str());
}

// The folder part of a part name ("word/document.xml" -> "word/").
QString templatePartFolder(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString templateRelsOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    // "word/document.xml" gives "word/_rels/document.xml.rels"; a name without a folder gives
    // "_rels/" and the name.
    return templatePartFolder(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Target of the first relationship of the type in a .rels part, resolved against the folder; "" when none.
QString templateTarget(const DocxPackage& package, const QString& relsPart, const char* type, const QString& folder)
{
    pugi::xml_document rels;
    if (!templateParse(rels, package.part(relsPart)))
        return QString();
    for (pugi::xml_node r : rels.child("Relationships").children("Relationship"))
        if (std::strcmp(r.attribute("Type").value(), type) == 0) {
            QString target = QString::fromUtf8(r.attribute("Target").value());
            // A target with a leading slash counts from the package's root, and part names are
            // held without that slash. Otherwise "settings.xml" in the folder "word/" becomes
            // "word/settings.xml".
            return target.startsWith(QLatin1Char('/')) ? target.mid(1) : folder + target;
        }
    return QString();
}

// The relationship part as a document, made when missing.
void templateLoadRels(pugi::xml_document& rels, const DocxPackage& package, const QString& relsPart)
{
    if (!templateParse(rels, package.part(relsPart)) || !rels.child("Relationships")) {
        // Clears whatever a failed parse left behind, so that the new root is the only one.
        rels.reset();
        rels.append_child("Relationships").append_attribute("xmlns") = kTemplatePkgRelNs;
    }
}

// A relationship id not used in the part.
QString templateFreeId(const pugi::xml_document& rels, const char* stem)
{
    // Ids need to be unique only within one relationship part. The search ends because a part
    // holds a limited number of them.
    for (int n = 1;; ++n) {
        const QByteArray id = QByteArray(stem) + QByteArray::number(n);
        if (!rels.child("Relationships").find_child_by_attribute("Relationship", "Id", id.constData()))
            return QString::fromLatin1(id);
    }
}

// The elements a settings part holds before w:mailMerge, in their schema order.
const char* const kTemplateBeforeMailMerge[] = {
    "w:writeProtection", "w:view", "w:zoom", "w:removePersonalInformation", "w:removeDateAndTime", "w:doNotDisplayPageBoundaries",
    "w:displayBackgroundShape", "w:printPostScriptOverText", "w:printFractionalCharacterWidth", "w:printFormsData",
    "w:embedTrueTypeFonts", "w:embedSystemFonts", "w:saveSubsetFonts", "w:saveFormsData", "w:mirrorMargins", "w:alignBordersAndEdges",
    "w:bordersDoNotSurroundHeader", "w:bordersDoNotSurroundFooter", "w:gutterAtTop", "w:hideSpellingErrors", "w:hideGrammaticalErrors",
    "w:activeWritingStyle", "w:proofState", "w:formsDesign", "w:attachedTemplate", "w:linkStyles", "w:stylePaneFormatFilter",
    "w:stylePaneSortMethod", "w:documentType",
};

}  // namespace

// The measures are the defaults of LabelSheet's members, so changing those defaults changes this
// sheet.
DocxMergeTemplate::LabelSheet DocxMergeTemplate::LabelSheet::a4() { return LabelSheet{}; }

// Measures in millimetres: a page of 8.5 by 11 inches with three columns of ten labels. The labels
// take 200.1 by 254 mm, which leaves margins of 7.9 mm at the sides and 12.7 mm at the top when
// writeLabels centres them.
DocxMergeTemplate::LabelSheet DocxMergeTemplate::LabelSheet::usLetter()
{
    LabelSheet s;
    s.pageWidth = 215.9;
    s.pageHeight = 279.4;
    s.columns = 3;
    s.rows = 10;
    s.labelWidth = 66.7;
    s.labelHeight = 25.4;
    return s;
}

void DocxMergeTemplate::writeLetter(const QString& path, const QStringList& fields)
{
    // An A4 page with 25 mm margins at the left, top and right.
    templateWritePackage(path, templateMergeFields(fields) + templateSection(210.0, 297.0, 25.0, 25.0));
}

void DocxMergeTemplate::writeLabels(const QString& path, const QStringList& fields, const LabelSheet& sheet)
{
    // Zero or negative counts become 1, so the table has at least the cell that holds the first
    // record.
    const int columns = std::max(1, sheet.columns);
    const int rows = std::max(1, sheet.rows);
    const QByteArray width = QByteArray::number(templateTwips(sheet.labelWidth));
    const QByteArray height = QByteArray::number(templateTwips(sheet.labelHeight));
    // The width is rounded for one label and then multiplied, so the table is exactly as wide as
    // its columns: 66.7 mm gives 3781 twips and three columns 11343, while rounding 200.1 mm would
    // give 11344.
    QByteArray table = "<w:tbl><w:tblPr><w:tblW w:w=\"" + QByteArray::number(templateTwips(sheet.labelWidth) * columns) +
                       "\" w:type=\"dxa\"/><w:tblLayout w:type=\"fixed\"/><w:tblCellMar><w:left w:w=\"113\" w:type=\"dxa\"/>"
                       "<w:right w:w=\"113\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid>";
    for (int c = 0; c < columns; ++c)
        table += "<w:gridCol w:w=\"" + width + "\"/>";
    table += "</w:tblGrid>";
    const QByteArray fieldsXml = templateMergeFields(fields);
    for (int r = 0; r < rows; ++r) {
        // An exact height keeps long content from stretching the row, and cantSplit keeps a row on
        // one page; otherwise the labels below would move off their places on the sheet.
        table += "<w:tr><w:trPr><w:cantSplit/><w:trHeight w:val=\"" + height + "\" w:hRule=\"exact\"/></w:trPr>";
        for (int c = 0; c < columns; ++c) {
            table += "<w:tc><w:tcPr><w:tcW w:w=\"" + width + "\" w:type=\"dxa\"/></w:tcPr>";
            // The first cell shows the record the page starts with, so it has no NEXT field; each
            // other cell moves on by one record first. Three columns of ten rows thus use 30
            // records with 29 NEXT fields. A cell needs at least one paragraph, hence the empty
            // one when there are no fields.
            if (r == 0 && c == 0)
                table += fieldsXml.isEmpty() ? QByteArray("<w:p/>") : fieldsXml;
            else
                table += templateFieldParagraph(QStringLiteral("NEXT"), QString()) + fieldsXml;
            table += "</w:tc>";
        }
        table += "</w:tr>";
    }
    table += "</w:tbl>";
    // Centres the labels on the page; where they are wider or higher than the page the margin is
    // 0, not negative.
    const double marginLeft = std::max(0.0, (sheet.pageWidth - sheet.labelWidth * columns) / 2.0);
    const double marginTop = std::max(0.0, (sheet.pageHeight - sheet.labelHeight * rows) / 2.0);
    // A paragraph after the table is required; it is made as small as can be.
    templateWritePackage(path, table + "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/></w:pPr></w:p>" +
                                   templateSection(sheet.pageWidth, sheet.pageHeight, marginLeft, marginTop));
}

void DocxMergeTemplate::setMergeSettings(const QString& path, int mainDocumentType, const QString& dataSource)
{
    // Takes the values of FormLetters (0) and MailingLabels (1) only. Any other type, Catalog
    // included, raises 5 before the file is opened.
    const char* typeName = mainDocumentType == 0 ? "formLetters" : mainDocumentType == 1 ? "mailingLabels" : nullptr;
    if (!typeName)
        rt::raise(5, kMergeTemplateSource, QStringLiteral("Invalid procedure call or argument"));
    DocxPackage package = DocxPackage::fromFile(path);
    // The main document is found by its relationship, as its part name is not fixed.
    const QString mainPart = templateTarget(package, QStringLiteral("_rels/.rels"),
                                            "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument", QString());
    // The relationship may name a part that the package does not hold, so both are tested.
    if (mainPart.isEmpty() || !package.hasPart(mainPart))
        rt::raise(errDocxUnreadable, kMergeTemplateSource, QStringLiteral("The file is not a .docx document: %1").arg(path));
    const QString mainRels = templateRelsOf(mainPart);
    QString settingsPart = templateTarget(package, mainRels, kTemplateSettingsType, templatePartFolder(mainPart));
    if (settingsPart.isEmpty()) {
        // A document without settings gets a settings part of its own.
        settingsPart = templatePartFolder(mainPart) + QStringLiteral("settings.xml");
        // A part can have this name without being linked as settings; it is not overwritten, the
        // new one becoming settings2.xml, settings3.xml and so on.
        for (int n = 2; package.hasPart(settingsPart); ++n)
            settingsPart = templatePartFolder(mainPart) + QStringLiteral("settings%1.xml").arg(n);
        pugi::xml_document rels;
        templateLoadRels(rels, package, mainRels);
        pugi::xml_node rel = rels.child("Relationships").append_child("Relationship");
        // The new element is already in the list but has no id value yet, so it cannot collide
        // with the id being searched for.
        rel.append_attribute("Id") = templateFreeId(rels, "rIdSettings").toUtf8().constData();
        rel.append_attribute("Type") = kTemplateSettingsType;
        // Written relative to the main document's folder, which templateTarget puts in front again
        // when reading.
        rel.append_attribute("Target") = settingsPart.mid(templatePartFolder(mainPart).size()).toUtf8().constData();
        package.setPart(mainRels, templateXmlBytes(rels));
        pugi::xml_document types;
        // The content types are not made anew when missing, unlike relationships: without them the
        // other parts would have no type.
        if (!templateParse(types, package.part(QStringLiteral("[Content_Types].xml"))) || !types.child("Types"))
            rt::raise(errDocxUnreadable, kMergeTemplateSource, QStringLiteral("The file is not a .docx document: %1").arg(path));
        // One content type per part name: a stale one for the name is taken over.
        const QByteArray partName = (QLatin1Char('/') + settingsPart).toUtf8();
        pugi::xml_node over;
        // Compared without regard to case, since part names that differ only in case name the same
        // part.
        for (pugi::xml_node o : types.child("Types").children("Override"))
            if (QString::fromUtf8(o.attribute("PartName").value()).compare(QString::fromUtf8(partName), Qt::CaseInsensitive) == 0)
                over = o;
        if (!over) {
            over = types.child("Types").append_child("Override");
            over.append_attribute("PartName") = partName.constData();
            over.append_attribute("ContentType");
        }
        // An entry found above may lack the attribute, and pugixml ignores an assignment to an
        // attribute that does not exist.
        if (!over.attribute("ContentType"))
            over.append_attribute("ContentType");
        over.attribute("ContentType") = kTemplateSettingsContent;
        package.setPart(QStringLiteral("[Content_Types].xml"), templateXmlBytes(types));
        package.setPart(settingsPart, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:settings xmlns:w=\"") +
                                          kTemplateWordNs + "\" xmlns:r=\"" + kTemplateRelNs + "\"/>");
    }
    pugi::xml_document settings;
    // A settings part just created is read back here too, so old and new ones take the same way
    // from here on. pugixml does not resolve namespaces, so the root has to use the prefix w
    // literally.
    if (!templateParse(settings, package.part(settingsPart)) || !settings.child("w:settings"))
        rt::raise(errDocxUnreadable, kMergeTemplateSource, QStringLiteral("The settings of %1 cannot be read").arg(path));
    pugi::xml_node root = settings.child("w:settings");
    // The r:id attribute written below needs this prefix to be declared.
    if (!root.attribute("xmlns:r"))
        root.append_attribute("xmlns:r") = kTemplateRelNs;
    // The data source: an outside file named by a relationship of the settings part.
    const QString settingsRels = templateRelsOf(settingsPart);
    pugi::xml_document rels;
    templateLoadRels(rels, package, settingsRels);
    pugi::xml_node relationships = rels.child("Relationships");
    // The next node is fetched first because removing a node ends its use. Earlier merge sources
    // all go, so repeated calls do not pile them up.
    for (pugi::xml_node r = relationships.first_child(); r;) {
        pugi::xml_node next = r.next_sibling();
        if (std::strcmp(r.attribute("Type").value(), kTemplateMergeSourceType) == 0)
            relationships.remove_child(r);
        r = next;
    }
    // Chosen after the removal, so an id freed there can be used again.
    const QString sourceId = templateFreeId(rels, "rIdMergeSource");
    pugi::xml_node rel = relationships.append_child("Relationship");
    // pugixml copies the text during the assignment, so the temporary byte array may end with the
    // statement.
    rel.append_attribute("Id") = sourceId.toUtf8().constData();
    rel.append_attribute("Type") = kTemplateMergeSourceType;
    rel.append_attribute("Target") = QUrl::fromLocalFile(dataSource).toString(QUrl::FullyEncoded).toUtf8().constData();
    // Marks the target as lying outside the package; otherwise it would be taken for the name of a
    // part.
    rel.append_attribute("TargetMode") = "External";
    package.setPart(settingsRels, templateXmlBytes(rels));
    // The merge settings replace any there were, in their place among the settings.
    root.remove_child("w:mailMerge");
    // Ends up as the last child whose name is in the list. With w:zoom, w:proofState and
    // w:defaultTabStop present it is w:proofState, and w:mailMerge goes between that and
    // w:defaultTabStop. With no such child it goes first.
    pugi::xml_node after;
    for (pugi::xml_node child : root.children())
        for (const char* name : kTemplateBeforeMailMerge)
            if (std::strcmp(child.name(), name) == 0)
                after = child;
    pugi::xml_node merge = after ? root.insert_child_after("w:mailMerge", after) : root.prepend_child("w:mailMerge");
    // The schema fixes the order of these children as well, so a new one has to be put in its
    // place and not simply at the end.
    merge.append_child("w:mainDocumentType").append_attribute("w:val") = typeName;
    merge.append_child("w:linkToQuery");
    merge.append_child("w:dataType").append_attribute("w:val") = "textFile";
    merge.append_child("w:connectString").append_attribute("w:val") = "";
    // The query holds the path as it was given, while the relationship holds it as an encoded URI.
    merge.append_child("w:query").append_attribute("w:val") = (QStringLiteral("SELECT * FROM ") + dataSource).toUtf8().constData();
    // Ties the settings to the relationship added above; the two ids have to be the same.
    merge.append_child("w:dataSource").append_attribute("r:id") = sourceId.toUtf8().constData();
    package.setPart(settingsPart, templateXmlBytes(settings));
    package.save(path);
}

}  // namespace office
