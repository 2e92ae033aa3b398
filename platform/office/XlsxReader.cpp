/*
 * Opens a workbook package and gathers what must be known before any cell is read: the sheet list,
 * the active tab, the date system, the styles that show dates and the place of the shared strings.
 * load follows relationships from the package root to the workbook part and from there to the
 * other parts, matching XML names without their namespace prefixes. Both open functions run load
 * before they return the reader. openSheet passes the package and the book data on as shared
 * pointers, so a sheet may outlive its reader.
 */
#include "platform/office/XlsxReader.h"

#include "platform/office/XlsxBookData.h"
#include "platform/office/XlsxCellValue.h"
#include "platform/office/XlsxPackage.h"
#include "platform/office/XlsxSheet.h"
#include "platform/runtime/RuntimeError.h"
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <cstring>
#include <pugixml.hpp>

namespace office {

namespace {

const QString kReaderSource = QStringLiteral("XlsxReader::open");

[[noreturn]] void xlsxReaderFail(const QString& why)
{
    rt::raise(errXlsxUnreadable, kReaderSource, QStringLiteral("The workbook is damaged: %1.").arg(why));
}

// Drops a namespace prefix, so that "x:sheet" and "sheet" both give "sheet" and the prefix a
// program chose does not matter. The result points into name itself, which xlsxReaderAttr uses to
// tell whether there was a prefix.
const char* xlsxReaderLocal(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// The type test passes over the white space between elements, which xlsxReaderLoad keeps as text
// nodes.
bool xlsxReaderIs(const pugi::xml_node& node, const char* local)
{
    return node.type() == pugi::node_element && std::strcmp(xlsxReaderLocal(node.name()), local) == 0;
}

// Gives an empty node when nothing matches. pugixml answers calls on an empty node with empty
// results, so lookups can be nested without a test at each level.
pugi::xml_node xlsxReaderChild(const pugi::xml_node& node, const char* local)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (xlsxReaderIs(c, local))
            return c;
    return {};
}

// An attribute by its local name; prefixed says whether it must carry a namespace prefix (r:id).
pugi::xml_attribute xlsxReaderAttr(const pugi::xml_node& node, const char* local, bool prefixed = false)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        const char* l = xlsxReaderLocal(name);
        // The pointers differ only when a prefix was skipped: in "r:id" l lies two characters
        // after name, in a plain "id" they are equal.
        if (std::strcmp(l, local) == 0 && (!prefixed || l != name))
            return a;
    }
    return {};
}

QString xlsxReaderText(const pugi::xml_attribute& a) { return QString::fromUtf8(a.value()); }

void xlsxReaderLoad(pugi::xml_document& doc, const XlsxPackage& package, const QString& part)
{
    const QByteArray data = package.readPart(part);
    // parse_doctype is what makes the check below work: without it pugixml drops a document type
    // silently and no such node would be found.
    const pugi::xml_parse_result result =
        doc.load_buffer(data.constData(), std::size_t(data.size()), pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_doctype);
    if (!result)
        xlsxReaderFail(QStringLiteral("the part %1 cannot be read: %2 (at byte %3)")
                           .arg(part, QString::fromUtf8(result.description()))
                           .arg(qlonglong(result.offset)));
    for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_doctype)
            xlsxReaderFail(QStringLiteral("the part %1 declares a document type, which is not allowed").arg(part));
}

struct XlsxRelationship {
    QString id;
    QString type;
    QString target;  // a part name inside the package; empty when external or outside the package
};

// The folder of a part ("xl/workbook.xml" gives "xl/").
QString xlsxReaderFolder(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target resolved against the folder of its source part; empty when it names a
// place outside the package.
QString xlsxReaderResolve(const QString& folder, const QString& rawTarget)
{
    // Decoded before the checks, so that they see the characters the target stands for: "%2E%2E"
    // counts as ".." and "%5C" as a backslash.
    QString target = QUrl::fromPercentEncoding(rawTarget.toUtf8());
    const qsizetype hash = target.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        target.truncate(hash);
    // Some programs write the part names of their targets with backslashes.
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (target.isEmpty())
        return QString();
    // A scheme ("http:", "file:") names something outside the package.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (scheme.match(target).hasMatch() || target.startsWith(QLatin1String("//")))
        return QString();
    // A leading slash starts at the package root, anything else at the folder: with "xl/",
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", while "/xl/styles.xml" ignores
    // the folder.
    const QString joined = target.startsWith(QLatin1Char('/')) ? target : folder + target;
    QStringList parts;
    for (const QString& segment : joined.split(QLatin1Char('/'))) {
        // The empty segment before a leading slash goes here too, so the result starts without a
        // slash, as part names do.
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            // Climbing above the root refuses the whole target. From "xl/", "../../a.xml" first
            // removes "xl" and then finds nothing left to remove.
            if (parts.isEmpty())
                return QString();
            parts.removeLast();
            continue;
        }
        parts.append(segment);
    }
    return parts.join(QLatin1Char('/'));
}

// The relationships of a part, from its .rels part (none when the package has no such part).
std::vector<XlsxRelationship> xlsxReaderRelationships(const XlsxPackage& package, const QString& part)
{
    const QString folder = xlsxReaderFolder(part);
    const QString fileName = part.mid(folder.size());
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty part gives "_rels/.rels", the
    // relationships of the package itself, which is how load finds the workbook.
    const QString relsPart = folder + QStringLiteral("_rels/") + fileName + QStringLiteral(".rels");
    std::vector<XlsxRelationship> result;
    if (!package.hasPart(relsPart))
        return result;
    pugi::xml_document doc;
    xlsxReaderLoad(doc, package, relsPart);
    const pugi::xml_node root = doc.document_element();
    for (pugi::xml_node r = root.first_child(); r; r = r.next_sibling()) {
        if (!xlsxReaderIs(r, "Relationship"))
            continue;
        XlsxRelationship rel;
        rel.id = xlsxReaderText(xlsxReaderAttr(r, "Id"));
        rel.type = xlsxReaderText(xlsxReaderAttr(r, "Type"));
        const bool external = QString::fromUtf8(xlsxReaderAttr(r, "TargetMode").value()).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0;
        if (!external)
            rel.target = xlsxReaderResolve(folder, xlsxReaderText(xlsxReaderAttr(r, "Target")));
        // An external relationship is kept with an empty target: a sheet that points to it still
        // finds its id, but is not taken for a worksheet.
        result.push_back(std::move(rel));
    }
    return result;
}

// The type of a relationship by its last segment, the same in transitional and strict packages.
bool xlsxReaderTypeIs(const QString& type, const char* last)
{
    // The slash is part of the comparison, so that "styles" does not match a longer last segment
    // that merely ends in it, such as "tableStyles".
    return type.endsWith(QLatin1Char('/') + QLatin1String(last), Qt::CaseInsensitive);
}

// The first relationship of the type that has a target inside the package wins; those with an
// empty target are passed over.
QString xlsxReaderTargetOfType(const std::vector<XlsxRelationship>& rels, const char* type)
{
    for (const auto& r : rels)
        if (xlsxReaderTypeIs(r.type, type) && !r.target.isEmpty())
            return r.target;
    return QString();
}

// A missing attribute reads as empty text and gives false, so a workbook without date1904 uses the
// 1900 date system.
bool xlsxReaderFlag(const pugi::xml_attribute& a)
{
    const QString v = QString::fromUtf8(a.value()).trimmed();
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

}  // namespace

XlsxReader::XlsxReader(std::shared_ptr<XlsxPackage> package) : package_(std::move(package)), book_(std::make_shared<XlsxBookData>()) {}

XlsxReader::~XlsxReader() = default;

std::unique_ptr<XlsxReader> XlsxReader::openFile(const QString& path, const XlsxLimits& limits)
{
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    std::unique_ptr<XlsxReader> reader(new XlsxReader(std::shared_ptr<XlsxPackage>(XlsxPackage::openFile(path, limits))));
    reader->load();
    return reader;
}

std::unique_ptr<XlsxReader> XlsxReader::openData(const QByteArray& data, const QString& name, const XlsxLimits& limits)
{
    std::unique_ptr<XlsxReader> reader(new XlsxReader(std::shared_ptr<XlsxPackage>(XlsxPackage::openData(data, name, limits))));
    reader->load();
    return reader;
}

// Runs once, on a new reader. The workbook's own relationships must be read before the sheets and
// styles, which are found through them. A missing workbook part raises, while a missing styles
// part only leaves dateStyles empty.
void XlsxReader::load()
{
    const XlsxPackage& package = *package_;
    const QString workbookPart = xlsxReaderTargetOfType(xlsxReaderRelationships(package, QString()), "officeDocument");
    if (workbookPart.isEmpty() || !package.hasPart(workbookPart))
        rt::raise(errXlsxUnreadable, kReaderSource, QStringLiteral("The file is not an .xlsx workbook."));
    // A binary workbook is a package of the same kind whose workbook is binary records, not XML: named
    // for what it is, it is not taken for a damaged .xlsx.
    if (workbookPart.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive))
        rt::raise(errXlsxUnreadable, kReaderSource,
                  QStringLiteral("The file is an Excel binary workbook (.xlsb), not an .xlsx workbook; save it as an .xlsx workbook first."));

    pugi::xml_document workbook;
    xlsxReaderLoad(workbook, package, workbookPart);
    const pugi::xml_node root = workbook.document_element();
    if (!xlsxReaderIs(root, "workbook"))
        rt::raise(errXlsxUnreadable, kReaderSource, QStringLiteral("The file is not an .xlsx workbook."));
    book_->date1904 = xlsxReaderFlag(xlsxReaderAttr(xlsxReaderChild(root, "workbookPr"), "date1904"));

    const std::vector<XlsxRelationship> rels = xlsxReaderRelationships(package, workbookPart);
    for (pugi::xml_node s = xlsxReaderChild(xlsxReaderChild(root, "sheets"), "sheet"); s; s = s.next_sibling()) {
        if (!xlsxReaderIs(s, "sheet"))
            continue;
        SheetEntry entry;
        entry.name = xlsxReaderText(xlsxReaderAttr(s, "name"));
        // The prefix is required because this id belongs to the relationships namespace; a plain
        // id attribute is not the link to the sheet's part.
        const QString id = xlsxReaderText(xlsxReaderAttr(s, "id", true));
        for (const auto& r : rels) {
            if (r.id != id)
                continue;
            entry.part = r.target;
            // A worksheet also needs a target, since openSheet reads its part; a chart sheet is
            // only reported, so its type is enough.
            entry.worksheet = xlsxReaderTypeIs(r.type, "worksheet") && !r.target.isEmpty();
            entry.chartsheet = xlsxReaderTypeIs(r.type, "chartsheet");
            break;
        }
        // A sheet without a matching relationship is listed too, with both flags false. Leaving it
        // out would shift the indices of the sheets after it, and activeTab counts them all.
        sheets_.push_back(std::move(entry));
    }
    if (!sheets_.empty()) {
        // The first sheet stands unless activeTab is a valid 0-based index: with three sheets, 2
        // selects the last, while 3, -1 or text that is no number leaves 0.
        activeSheet_ = 0;
        const pugi::xml_node view = xlsxReaderChild(xlsxReaderChild(root, "bookViews"), "workbookView");
        const pugi::xml_attribute tab = xlsxReaderAttr(view, "activeTab");
        if (tab) {
            bool ok = false;
            const int index = xlsxReaderText(tab).trimmed().toInt(&ok);
            if (ok && index >= 0 && index < int(sheets_.size()))
                activeSheet_ = index;
        }
    }

    // Number formats of the cell styles: which styles show dates.
    const QString stylesPart = xlsxReaderTargetOfType(rels, "styles");
    if (!stylesPart.isEmpty() && package.hasPart(stylesPart)) {
        pugi::xml_document styles;
        xlsxReaderLoad(styles, package, stylesPart);
        const pugi::xml_node sheet = styles.document_element();
        // Holds only the formats the workbook defines itself, by id; built-in formats usually have
        // no numFmt entry.
        QHash<int, QString> codes;
        for (pugi::xml_node f = xlsxReaderChild(xlsxReaderChild(sheet, "numFmts"), "numFmt"); f; f = f.next_sibling())
            if (xlsxReaderIs(f, "numFmt"))
                codes.insert(xlsxReaderAttr(f, "numFmtId").as_int(-1), xlsxReaderText(xlsxReaderAttr(f, "formatCode")));
        for (pugi::xml_node x = xlsxReaderChild(xlsxReaderChild(sheet, "cellXfs"), "xf"); x; x = x.next_sibling()) {
            if (!xlsxReaderIs(x, "xf"))
                continue;
            const int id = xlsxReaderAttr(x, "numFmtId").as_int(0);
            // A cell's style number is the position of its xf in cellXfs, so each xf adds one
            // entry, date or not; skipping one would shift the styles after it. For an id without
            // a numFmt entry the code passed is empty.
            book_->dateStyles.push_back(XlsxCellValue::isDateFormat(id, codes.value(id)));
        }
    }

    // Shared strings are read by each sheet, only those its cells use.
    book_->sharedStringsPart = xlsxReaderTargetOfType(rels, "sharedStrings");
}

QString XlsxReader::sheetName(int index) const
{
    // Raises for an index outside the list, where isWorksheet and isChartsheet answer false.
    if (index < 0 || index >= sheetCount())
        rt::raise(rt::errSubscript, QStringLiteral("XlsxReader::sheetName"));
    return sheets_[std::size_t(index)].name;
}

bool XlsxReader::isWorksheet(int index) const
{
    // openSheet relies on this answer to refuse a bad index with its own message.
    if (index < 0 || index >= sheetCount())
        return false;
    return sheets_[std::size_t(index)].worksheet;
}

bool XlsxReader::isChartsheet(int index) const
{
    return index >= 0 && index < sheetCount() && sheets_[std::size_t(index)].chartsheet;
}

QString XlsxReader::activeSheetNote(const QString& path) const
{
    if (activeSheet_ < 0 || isWorksheet(activeSheet_))
        return QString();
    return isChartsheet(activeSheet_) ? QStringLiteral("The active sheet of the workbook %1 is a chart.").arg(path)
                                      : QStringLiteral("The active sheet of the workbook %1 is no worksheet.").arg(path);
}

bool XlsxReader::date1904() const { return book_->date1904; }

std::unique_ptr<XlsxSheet> XlsxReader::openSheet(int index) const
{
    // sheetName would raise its subscript error for an index outside the list, so the message then
    // gives the 1-based number instead: index 7 in a workbook of three sheets is reported as sheet
    // 8.
    if (!isWorksheet(index))
        rt::raise(errXlsxUnreadable, QStringLiteral("XlsxReader::openSheet"),
                  QStringLiteral("The sheet %1 is no worksheet.").arg(index >= 0 && index < sheetCount() ? sheetName(index) : QString::number(index + 1)));
    const SheetEntry& entry = sheets_[std::size_t(index)];
    // Each call builds a new sheet, which scans its part from the start and keeps its own reading
    // position.
    return std::make_unique<XlsxSheet>(package_, book_, entry.part, entry.name);
}

}  // namespace office
