/*
 * Holds a presentation as a zip package of XML parts and edits it in memory. New builds a minimal
 * package, while Open and OpenData attach an existing archive, whose parts are read on demand and
 * cached in parts_. Changes go through put, which also marks the part in written_; Save takes
 * marked parts from memory and the rest straight from the source archive, so parts nobody touched
 * pass through without being parsed. Parts refer to one another by relationship ids, so appending
 * a slide has to change the slide list, the relationships and the content types together.
 */
#include "platform/office/PptxPresentation.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <pugixml.hpp>
#include "platform/office/ZipCalls.h"
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace office {

namespace {

const char* const kPptxNsP = "http://schemas.openxmlformats.org/presentationml/2006/main";
const char* const kPptxNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char* const kPptxNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kPptxNsRels = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kPptxNsTypes = "http://schemas.openxmlformats.org/package/2006/content-types";
// Start of a relationship's type; pptxAddRel appends the short name, such as "slide" or "image".
const QString kPptxRel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
const QString kPptxTypeBase = QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.");
// English Metric Units per point: an inch is 914400 units or 72 points, and 914400 / 72 = 12700. A
// box edge at 36 points is therefore stored as 457200.
constexpr double kPptxEmu = 12700.0;
// Serves both as the uri that tells a graphic frame what it holds and as the namespace of the "c"
// prefix inside it.
const char* const kPptxChartUri = "http://schemas.openxmlformats.org/drawingml/2006/chart";

QString pptxText(const pugi::char_t* s) { return QString::fromUtf8(s); }
// Callers take constData() of the returned temporary within one expression. That works because
// pugixml copies the string into the document before the temporary goes.
QByteArray pptxUtf8(const QString& s) { return s.toUtf8(); }

// Characters an XML 1.0 document cannot hold (controls other than tab, line feed and return) are left out.
QString pptxClean(const QString& text)
{
    // The test runs over UTF-16 units, so the surrogate pairs of characters beyond U+FFFF pass
    // unchanged. A text "A", U+0001, "B" comes out as "AB".
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
            if (c.unicode() != 0xFFFE && c.unicode() != 0xFFFF)
                out += c;
    return out;
}

// Returns false for empty data too, so the empty result part() gives for a missing or unreadable
// part needs no separate test by the caller. After a failure the document can still be walked: it
// yields null nodes.
bool pptxParse(pugi::xml_document& doc, const QByteArray& data)
{
    // No entity of the document's own or from outside is expanded; only the five predefined ones.
    const unsigned options = pugi::parse_default & ~pugi::parse_doctype;
    return !data.isEmpty() && doc.load_buffer(data.constData(), size_t(data.size()), options, pugi::encoding_utf8);
}

// Written raw, without indentation, so no white space is added between text runs. Parsing with the
// default options drops a part's XML declaration, and save() then puts a plain one in its place;
// documents from pptxNewDoc keep the declaration they were given.
QByteArray pptxWrite(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

// The declaration has to be the first node, so callers append their root element after it.
pugi::xml_document pptxNewDoc()
{
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    return doc;
}

// The local name of a node ("p:sldId" -> "sldId").
QString pptxLocal(const pugi::xml_node& n)
{
    const QString name = pptxText(n.name());
    const int colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

// Compares the local name, because a file may bind the namespaces to other prefixes than the usual
// "p" and "a". Gives the first match, or a null node; looking for a child of a null node gives a
// null node again, so calls can be nested without a test at each level.
pugi::xml_node pptxChild(const pugi::xml_node& n, const char* local)
{
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && pptxLocal(c) == QLatin1String(local))
            return c;
    return {};
}

// An attribute by local name ("r:id" as "id" with the prefix given).
QString pptxAttr(const pugi::xml_node& n, const char* local, bool prefixed = false)
{
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        const QString name = pptxText(a.name());
        const int colon = name.indexOf(QLatin1Char(':'));
        if ((colon >= 0) == prefixed && (colon < 0 ? name : name.mid(colon + 1)) == QLatin1String(local))
            return pptxText(a.value());
    }
    return QString();
}

// A relationship's target as a part name, resolved against the folder of the part that names it;
// empty for an external target or one leaving the package.
QString pptxResolve(const QString& sourcePart, const QString& target)
{
    if (target.isEmpty() || target.contains(QLatin1String("://")))
        return QString();
    // A leading slash counts from the package's root, anything else from the source part's folder.
    // From "ppt/slides/slide1.xml", "../media/image1.png" becomes "ppt/slides/../media/image1.png"
    // and, once the segments are folded, "ppt/media/image1.png".
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QFileInfo(sourcePart).path() + QLatin1Char('/') + target;
    // QFileInfo gives "." as the path of a part at the package's root.
    if (path.startsWith(QLatin1String("./")))
        path = path.mid(2);
    QStringList out;
    for (const QString& seg : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (seg == QLatin1String("."))
            continue;
        // A step up with nothing left to drop would leave the package, so the whole target is
        // refused and not cut short at the root.
        if (seg == QLatin1String("..")) {
            if (out.isEmpty())
                return QString();
            out.removeLast();
            continue;
        }
        out << seg;
    }
    return out.join(QLatin1Char('/'));
}

// The box of a shape's transform (its "off" and "ext"), in points.
QVector<double> pptxBox(const pugi::xml_node& x)
{
    // Yields four values even when the transform lacks its children (they become 0), so an empty
    // vector elsewhere means that no box has been found yet.
    return {pptxAttr(pptxChild(x, "off"), "x").toDouble() / kPptxEmu, pptxAttr(pptxChild(x, "off"), "y").toDouble() / kPptxEmu,
            pptxAttr(pptxChild(x, "ext"), "cx").toDouble() / kPptxEmu, pptxAttr(pptxChild(x, "ext"), "cy").toDouble() / kPptxEmu};
}

// Where the package format keeps a part's relationships: "ppt/presentation.xml" has them in
// "ppt/_rels/presentation.xml.rels". A part at the root gets no folder before "_rels/".
QString pptxRelsOf(const QString& part)
{
    const QFileInfo info(part);
    const QString dir = info.path() == QLatin1String(".") ? QString() : info.path() + QLatin1Char('/');
    return dir + QStringLiteral("_rels/") + info.fileName() + QStringLiteral(".rels");
}

// The relationships of a part: id -> (type, resolved target).
QMap<QString, std::pair<QString, QString>> pptxRelations(const QString& part, const QByteArray& rels)
{
    // Stays empty when the relationships are missing or do not parse; a lookup then gives a pair
    // of empty strings, which callers treat as an unresolved reference.
    QMap<QString, std::pair<QString, QString>> out;
    pugi::xml_document doc;
    if (!pptxParse(doc, rels))
        return out;
    for (pugi::xml_node r = pptxChild(doc, "Relationships").first_child(); r; r = r.next_sibling()) {
        // External relationships are left out here though their ids remain taken, which is why
        // pptxFreeRelId also looks at the raw bytes.
        if (pptxLocal(r) != QLatin1String("Relationship") || pptxAttr(r, "TargetMode") == QLatin1String("External"))
            continue;
        out.insert(pptxAttr(r, "Id"), {pptxAttr(r, "Type"), pptxResolve(part, pptxAttr(r, "Target"))});
    }
    return out;
}

// The lowest free "rId" number. The raw text is searched as well as the map, because the map lacks
// external relationships: with rId1 and rId2 in the map and an external rId3, the result is rId4.
// The quotes belong to the search, so that "rId10" is not taken for "rId1".
QString pptxFreeRelId(const QMap<QString, std::pair<QString, QString>>& rels, const QByteArray& raw)
{
    for (int n = 1;; ++n) {
        const QString id = QStringLiteral("rId%1").arg(n);
        if (!rels.contains(id) && !raw.contains(QByteArray("\"") + id.toUtf8() + "\""))
            return id;
    }
}

// The type is the short name that follows kPptxRel, and the target is relative to the folder of
// the part owning the relationships, not to the package's root.
void pptxAddRel(pugi::xml_node root, const QString& id, const QString& type, const QString& target)
{
    auto r = root.append_child("Relationship");
    r.append_attribute("Id") = pptxUtf8(id).constData();
    r.append_attribute("Type") = pptxUtf8(kPptxRel + type).constData();
    r.append_attribute("Target") = pptxUtf8(target).constData();
}

// Each entry is id, short type and target, in that order. The ids must be the same ones the owning
// part's XML uses.
QByteArray pptxRels(const QVector<std::array<QString, 3>>& rels)
{
    auto doc = pptxNewDoc();
    auto root = doc.append_child("Relationships");
    root.append_attribute("xmlns") = kPptxNsRels;
    for (const auto& r : rels)
        pptxAddRel(root, r[0], r[1], r[2]);
    return pptxWrite(doc);
}

// To be called on a part's root element, so that the "a", "r" and "p" prefixes used below it are
// bound.
void pptxNamespaces(pugi::xml_node n)
{
    n.append_attribute("xmlns:a") = kPptxNsA;
    n.append_attribute("xmlns:r") = kPptxNsR;
    n.append_attribute("xmlns:p") = kPptxNsP;
}

// The properties of the shape tree itself, which the format requires ahead of any shape. They take
// id 1, so the shapes on a slide or layout count from 2.
void pptxGroupHeader(pugi::xml_node tree)
{
    auto nv = tree.append_child("p:nvGrpSpPr");
    auto pr = nv.append_child("p:cNvPr");
    pr.append_attribute("id") = 1;
    pr.append_attribute("name") = "";
    nv.append_child("p:cNvGrpSpPr");
    nv.append_child("p:nvPr");
    tree.append_child("p:grpSpPr");
}

// A shape's transform (a shape's "a:xfrm", a graphic frame's "p:xfrm") at a box given in points.
void pptxXfrm(pugi::xml_node parent, double left, double top, double width, double height, const char* element = "a:xfrm")
{
    auto x = parent.append_child(element);
    auto off = x.append_child("a:off");
    // Coordinates are whole units in the format, so the product is rounded and not cut off: a
    // width of 612 points becomes 7772400.
    off.append_attribute("x") = qint64(std::llround(left * kPptxEmu));
    off.append_attribute("y") = qint64(std::llround(top * kPptxEmu));
    auto ext = x.append_child("a:ext");
    ext.append_attribute("cx") = qint64(std::llround(width * kPptxEmu));
    ext.append_attribute("cy") = qint64(std::llround(height * kPptxEmu));
}

// The smallest master the format accepts: an empty shape tree, the colour map and a list with one
// layout.
QByteArray pptxMaster()
{
    auto doc = pptxNewDoc();
    auto m = doc.append_child("p:sldMaster");
    pptxNamespaces(m);
    auto tree = m.append_child("p:cSld").append_child("p:spTree");
    pptxGroupHeader(tree);
    auto map = m.append_child("p:clrMap");
    // Binds the colour names used on slides to the theme's slots: background 1 to the light
    // colour, text 1 to the dark one.
    const std::pair<const char*, const char*> mapping[] = {{"bg1", "lt1"},         {"tx1", "dk1"},          {"bg2", "lt2"},
                                                           {"tx2", "dk2"},         {"accent1", "accent1"}, {"accent2", "accent2"},
                                                           {"accent3", "accent3"}, {"accent4", "accent4"}, {"accent5", "accent5"},
                                                           {"accent6", "accent6"}, {"hlink", "hlink"},     {"folHlink", "folHlink"}};
    for (const auto& [key, value] : mapping)
        map.append_attribute(key) = value;
    auto id = m.append_child("p:sldLayoutIdLst").append_child("p:sldLayoutId");
    // Layout ids share one number range with master ids, starting at 2147483648 (2^31). The master
    // takes that first number in pptxNewPresentation, so the layout has the next one.
    id.append_attribute("id") = "2147483649";
    // Must match the layout's id in the master's relationships, which New writes.
    id.append_attribute("r:id") = "rId1";
    return pptxWrite(doc);
}

QByteArray pptxLayout()
{
    auto doc = pptxNewDoc();
    auto l = doc.append_child("p:sldLayout");
    pptxNamespaces(l);
    // layoutForTitleOnly looks for this type, so slides appended to a new presentation find this
    // layout.
    l.append_attribute("type") = "titleOnly";
    l.append_attribute("preserve") = "1";
    auto csld = l.append_child("p:cSld");
    csld.append_attribute("name") = "Title Only";
    auto tree = csld.append_child("p:spTree");
    pptxGroupHeader(tree);
    auto sp = tree.append_child("p:sp");
    auto nv = sp.append_child("p:nvSpPr");
    auto pr = nv.append_child("p:cNvPr");
    pr.append_attribute("id") = 2;
    pr.append_attribute("name") = "Title 1";
    nv.append_child("p:cNvSpPr").append_child("a:spLocks").append_attribute("noGrp") = 1;
    nv.append_child("p:nvPr").append_child("p:ph").append_attribute("type") = "title";
    // The same box appendSlide gives a title on a slide 720 points wide: 36 from the left and 720
    // - 72 = 648 wide.
    pptxXfrm(sp.append_child("p:spPr"), 36, 30, 648, 80);
    auto body = sp.append_child("p:txBody");
    body.append_child("a:bodyPr");
    body.append_child("a:lstStyle");
    body.append_child("a:p");
    l.append_child("p:clrMapOvr").append_child("a:masterClrMapping");
    return pptxWrite(doc);
}

// Colours, fonts and formats that the master's colour map and the shapes draw on. The part needs
// no relationships of its own.
QByteArray pptxTheme()
{
    auto doc = pptxNewDoc();
    auto t = doc.append_child("a:theme");
    t.append_attribute("xmlns:a") = kPptxNsA;
    t.append_attribute("name") = "Office Theme";
    auto el = t.append_child("a:themeElements");
    auto clr = el.append_child("a:clrScheme");
    clr.append_attribute("name") = "Office";
    const std::pair<const char*, const char*> colours[] = {{"a:dk1", "000000"},     {"a:lt1", "FFFFFF"},     {"a:dk2", "1F497D"},
                                                           {"a:lt2", "EEECE1"},     {"a:accent1", "4F81BD"}, {"a:accent2", "C0504D"},
                                                           {"a:accent3", "9BBB59"}, {"a:accent4", "8064A2"}, {"a:accent5", "4BACC6"},
                                                           {"a:accent6", "F79646"}, {"a:hlink", "0000FF"},   {"a:folHlink", "800080"}};
    for (const auto& [name, rgb] : colours)
        clr.append_child(name).append_child("a:srgbClr").append_attribute("val") = rgb;
    auto fonts = el.append_child("a:fontScheme");
    fonts.append_attribute("name") = "Office";
    for (const char* which : {"a:majorFont", "a:minorFont"}) {
        auto f = fonts.append_child(which);
        f.append_child("a:latin").append_attribute("typeface") = "Arial";
        f.append_child("a:ea").append_attribute("typeface") = "";
        f.append_child("a:cs").append_attribute("typeface") = "";
    }
    auto fmt = el.append_child("a:fmtScheme");
    fmt.append_attribute("name") = "Office";
    auto fills = fmt.append_child("a:fillStyleLst");
    auto lines = fmt.append_child("a:lnStyleLst");
    auto effects = fmt.append_child("a:effectStyleLst");
    auto backs = fmt.append_child("a:bgFillStyleLst");
    // The format asks for at least three entries in each of the four style lists, for subtle,
    // moderate and intense. "phClr" stands for the colour of the shape using the style. The line
    // widths come to 9525, 19050 and 28575 units, that is 0.75, 1.5 and 2.25 points.
    for (int i = 0; i < 3; ++i) {
        fills.append_child("a:solidFill").append_child("a:schemeClr").append_attribute("val") = "phClr";
        auto ln = lines.append_child("a:ln");
        ln.append_attribute("w") = 9525 * (i + 1);
        ln.append_child("a:solidFill").append_child("a:schemeClr").append_attribute("val") = "phClr";
        effects.append_child("a:effectStyle").append_child("a:effectLst");
        backs.append_child("a:solidFill").append_child("a:schemeClr").append_attribute("val") = "phClr";
    }
    return pptxWrite(doc);
}

// Has no slide list yet; appendSlide adds one before the slide size when the first slide comes.
QByteArray pptxNewPresentation()
{
    auto doc = pptxNewDoc();
    auto p = doc.append_child("p:presentation");
    pptxNamespaces(p);
    auto id = p.append_child("p:sldMasterIdLst").append_child("p:sldMasterId");
    id.append_attribute("id") = "2147483648";
    // The master's id in the relationships New writes for the presentation.
    id.append_attribute("r:id") = "rId1";
    auto size = p.append_child("p:sldSz");
    // 9144000 / 12700 = 720 points wide and 6858000 / 12700 = 540 high. The notes page has the
    // same sides turned upright.
    size.append_attribute("cx") = 9144000;
    size.append_attribute("cy") = 6858000;
    size.append_attribute("type") = "screen4x3";
    auto notes = p.append_child("p:notesSz");
    notes.append_attribute("cx") = 6858000;
    notes.append_attribute("cy") = 9144000;
    return pptxWrite(doc);
}

// Types for the parts New creates: the two defaults go by file extension, and an override names a
// single part. Slides, tags, charts and pictures are entered by appendSlide as they are added.
QByteArray pptxContentTypes()
{
    auto doc = pptxNewDoc();
    auto t = doc.append_child("Types");
    t.append_attribute("xmlns") = kPptxNsTypes;
    auto d = t.append_child("Default");
    d.append_attribute("Extension") = "rels";
    d.append_attribute("ContentType") = "application/vnd.openxmlformats-package.relationships+xml";
    d = t.append_child("Default");
    d.append_attribute("Extension") = "xml";
    d.append_attribute("ContentType") = "application/xml";
    const std::pair<const char*, QString> overrides[] = {
        {"/ppt/presentation.xml", kPptxTypeBase + QStringLiteral("presentation.main+xml")},
        {"/ppt/slideMasters/slideMaster1.xml", kPptxTypeBase + QStringLiteral("slideMaster+xml")},
        {"/ppt/slideLayouts/slideLayout1.xml", kPptxTypeBase + QStringLiteral("slideLayout+xml")},
        {"/ppt/theme/theme1.xml", QStringLiteral("application/vnd.openxmlformats-officedocument.theme+xml")}};
    // Part names here start with a slash, unlike the entry names in the zip and in parts_.
    for (const auto& [part, type] : overrides) {
        auto o = t.append_child("Override");
        o.append_attribute("PartName") = part;
        o.append_attribute("ContentType") = pptxUtf8(type).constData();
    }
    return pptxWrite(doc);
}

}  // namespace

PptxPresentation::PptxPresentation() = default;

// The archive is only read from, so it is discarded and not closed with a write. This runs before
// the members are destroyed, so the bytes in data_ that an archive from OpenData reads are still
// there.
PptxPresentation::~PptxPresentation()
{
    if (zip_)
        zip_discard(zip_);
}

// Returns false so that callers can store the message and leave in one statement. Nothing here
// clears the text on a later success, so it has meaning only after a call that returned false.
bool PptxPresentation::fail(const QString& text)
{
    error_ = text;
    return false;
}

// Drops the attached archive and any unsaved changes, then builds a package with one master, one
// layout, one theme and no slide. Everything goes through put, because without a source archive
// Save can write only marked parts.
void PptxPresentation::New()
{
    if (zip_)
        zip_discard(zip_);
    zip_ = nullptr;
    entries_.clear();
    parts_.clear();
    written_.clear();
    put(QStringLiteral("[Content_Types].xml"), pptxContentTypes());
    // The package's own relationships, which lead a reader from the root to the main part.
    put(QStringLiteral("_rels/.rels"), pptxRels({{QStringLiteral("rId1"), QStringLiteral("officeDocument"), QStringLiteral("ppt/presentation.xml")}}));
    put(QStringLiteral("ppt/presentation.xml"), pptxNewPresentation());
    // The ids in these lists are tied to the XML written beside them: rId1 here is the master
    // named in pptxNewPresentation, and rId1 of the master is the layout named in pptxMaster.
    put(QStringLiteral("ppt/_rels/presentation.xml.rels"),
        pptxRels({{QStringLiteral("rId1"), QStringLiteral("slideMaster"), QStringLiteral("slideMasters/slideMaster1.xml")},
                  {QStringLiteral("rId2"), QStringLiteral("theme"), QStringLiteral("theme/theme1.xml")}}));
    put(QStringLiteral("ppt/slideMasters/slideMaster1.xml"), pptxMaster());
    put(QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
        pptxRels({{QStringLiteral("rId1"), QStringLiteral("slideLayout"), QStringLiteral("../slideLayouts/slideLayout1.xml")},
                  {QStringLiteral("rId2"), QStringLiteral("theme"), QStringLiteral("../theme/theme1.xml")}}));
    put(QStringLiteral("ppt/slideLayouts/slideLayout1.xml"), pptxLayout());
    put(QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"),
        pptxRels({{QStringLiteral("rId1"), QStringLiteral("slideMaster"), QStringLiteral("../slideMasters/slideMaster1.xml")}}));
    put(QStringLiteral("ppt/theme/theme1.xml"), pptxTheme());
}

// The file is opened here first so that an unreadable file and one over 1 GiB get messages of
// their own; whatever libzip then refuses is reported as no presentation.
bool PptxPresentation::Open(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("The file cannot be read"));
    if (file.size() > 1024LL * 1024 * 1024)
        return fail(QStringLiteral("The file is too large"));
    int err = 0;
    zip* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!archive)
        return fail(QStringLiteral("The file is no presentation"));
    return attach(archive);
}

bool PptxPresentation::OpenData(const QByteArray& data)
{
    // The source is created without taking over or copying the buffer (the 0 argument), so the
    // archive reads from data_ for as long as it is open. data_ must therefore not change while
    // zip_ uses it.
    data_ = data;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data_.constData(), zip_uint64_t(data_.size()), 0, &error);
    zip* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        // The archive takes over the source only when it opens; after a failure it is still ours
        // to free.
        if (source)
            zip_source_free(source);
        return fail(QStringLiteral("The file is no presentation"));
    }
    return attach(archive);
}

// Takes ownership of the archive whatever the result: even after a false return it sits in zip_,
// to be discarded by the next New or attach or by the destructor. Cached parts and unsaved changes
// of the earlier presentation are dropped, as they would otherwise hide the new archive's parts.
bool PptxPresentation::attach(zip* archive)
{
    if (zip_)
        zip_discard(zip_);
    zip_ = archive;
    entries_.clear();
    parts_.clear();
    written_.clear();
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    // Checked before the names are read, so that a huge directory does not fill entries_.
    if (count < 0 || count > kMaxEntries)
        return fail(QStringLiteral("The file is no presentation"));
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(zip_, zip_uint64_t(i), 0))
            entries_ << QString::fromUtf8(name);
    pugi::xml_document doc;
    // What makes a package a presentation here: a content types part, and a main part at the usual
    // name that parses and has the right root element.
    if (!has(QStringLiteral("[Content_Types].xml")) || !pptxParse(doc, part(QStringLiteral("ppt/presentation.xml"))) ||
        !pptxChild(doc, "presentation"))
        return fail(QStringLiteral("The file is no presentation"));
    return true;
}

// True for a part held in memory or listed in the source, so parts not yet read and parts not yet
// saved both count.
bool PptxPresentation::has(const QString& name) const { return parts_.contains(name) || entries_.contains(name); }

// Gives a part from memory if it is there, since that copy may be newer than the archive's, else
// reads and caches it. Caching does not mark the part as written. A missing, oversized or
// unreadable part gives an empty array and is not cached.
QByteArray PptxPresentation::part(const QString& name) const
{
    if (parts_.contains(name))
        return parts_.value(name);
    if (!zip_ || !entries_.contains(name))
        return QByteArray();
    QByteArray bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    const QByteArray utf8 = name.toUtf8();
    // The size is checked before the buffer is allocated; an entry without a known size is
    // refused.
    if (zip_stat(zip_, utf8.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(kMaxPartBytes))
        return QByteArray();
    zip_file_t* f = zip_fopen(zip_, utf8.constData(), 0);
    if (!f)
        return QByteArray();
    bytes.resize(qsizetype(st.size));
    const zip_int64_t got = st.size ? zip_fread(f, bytes.data(), st.size) : 0;
    zip_fclose(f);
    // A short or failed read (-1) counts as no part at all, so half a part is not cached.
    if (got != zip_int64_t(st.size))
        return QByteArray();
    parts_.insert(name, bytes);
    return bytes;
}

// The one way to change the package. The mark in written_ makes Save take the part from memory; a
// part merely put in parts_ would still be copied from the source archive.
void PptxPresentation::put(const QString& name, const QByteArray& data)
{
    parts_.insert(name, data);
    written_.insert(name, true);
}

// Fills gaps: with slide1 and slide3 present, the pattern gives slide2. The number in a part's
// name thus says nothing about the slide's position, which the presentation's slide list sets. The
// name is not reserved until the part is put.
QString PptxPresentation::freeName(const QString& pattern) const
{
    for (int n = 1;; ++n) {
        const QString name = pattern.arg(n);
        if (!has(name))
            return name;
    }
}

QString PptxPresentation::layoutForTitleOnly() const
{
    // The layouts of the first master, in its order: the title-only one, else the first.
    pugi::xml_document pres;
    // The result needs no test: a document that failed to parse has no masters to walk, and the
    // method returns an empty name.
    pptxParse(pres, part(QStringLiteral("ppt/presentation.xml")));
    const auto presRels = pptxRelations(QStringLiteral("ppt/presentation.xml"), part(QStringLiteral("ppt/_rels/presentation.xml.rels")));
    QString master;
    // Stops at the first entry whose relationship resolves; the prefixed "id" is the relationship
    // id, not the master's number.
    for (pugi::xml_node m = pptxChild(pptxChild(pres, "presentation"), "sldMasterIdLst").first_child(); m && master.isEmpty();
         m = m.next_sibling())
        master = presRels.value(pptxAttr(m, "id", true)).second;
    if (master.isEmpty())
        return QString();
    const auto masterRels = pptxRelations(master, part(pptxRelsOf(master)));
    pugi::xml_document md;
    pptxParse(md, part(master));
    QString first;
    for (pugi::xml_node l = pptxChild(pptxChild(md, "sldMaster"), "sldLayoutIdLst").first_child(); l; l = l.next_sibling()) {
        const QString layout = masterRels.value(pptxAttr(l, "id", true)).second;
        // An entry whose relationship is missing or whose part is absent is passed over, so the
        // fallback is a layout that exists.
        if (layout.isEmpty() || !has(layout))
            continue;
        if (first.isEmpty())
            first = layout;
        pugi::xml_document ld;
        if (pptxParse(ld, part(layout)) && pptxAttr(pptxChild(ld, "sldLayout"), "type") == QLatin1String("titleOnly"))
            return layout;
    }
    return first;
}

// Walks the slide list for the order, each slide's relationships for its charts, pictures and
// tags, and the top level of its shape tree for the contents. Shapes inside groups are not looked
// into.
QVector<PptxPresentation::Slide> PptxPresentation::Slides() const
{
    QVector<Slide> slides;
    pugi::xml_document pres;
    if (!pptxParse(pres, part(QStringLiteral("ppt/presentation.xml"))))
        return slides;
    const auto rels = pptxRelations(QStringLiteral("ppt/presentation.xml"), part(QStringLiteral("ppt/_rels/presentation.xml.rels")));
    for (pugi::xml_node s = pptxChild(pptxChild(pres, "presentation"), "sldIdLst").first_child(); s; s = s.next_sibling()) {
        Slide slide;
        slide.part = rels.value(pptxAttr(s, "id", true)).second;
        pugi::xml_document sd;
        if (slide.part.isEmpty() || !pptxParse(sd, part(slide.part))) {
            // An unreadable slide is kept as an empty entry, so that positions in the result still
            // match the slide list.
            slides << slide;
            continue;
        }
        const auto slideRels = pptxRelations(slide.part, part(pptxRelsOf(slide.part)));
        const pugi::xml_node tree = pptxChild(pptxChild(pptxChild(sd, "sld"), "cSld"), "spTree");
        for (pugi::xml_node n = tree.first_child(); n; n = n.next_sibling()) {
            if (pptxLocal(n) == QLatin1String("sp")) {
                const pugi::xml_node nvPr = pptxChild(pptxChild(n, "nvSpPr"), "nvPr");
                const QString type = pptxAttr(pptxChild(nvPr, "ph"), "type");
                // Only title placeholders are read from the text shapes; other text boxes are
                // skipped.
                if (type != QLatin1String("title") && type != QLatin1String("ctrTitle"))
                    continue;
                QStringList paragraphs;
                for (pugi::xml_node p = pptxChild(n, "txBody").first_child(); p; p = p.next_sibling()) {
                    if (pptxLocal(p) != QLatin1String("p"))
                        continue;
                    QString text;
                    // Collects the text of runs; other children of the paragraph, such as its
                    // properties, add nothing. A paragraph without runs still gives an empty line.
                    for (pugi::xml_node r = p.first_child(); r; r = r.next_sibling())
                        if (pptxLocal(r) == QLatin1String("r")) {
                            text += pptxText(pptxChild(r, "t").text().get());
                            const pugi::xml_node rPr = pptxChild(r, "rPr");
                            // The first run with a size of its own sets both size and weight for
                            // the title. Sizes are in hundredths of a point, so 1600 gives 16.
                            if (slide.titleSize == 0 && !pptxAttr(rPr, "sz").isEmpty()) {
                                slide.titleSize = pptxAttr(rPr, "sz").toDouble() / 100;
                                slide.titleBold = pptxAttr(rPr, "b") == QLatin1String("1");
                            }
                        }
                    paragraphs << text;
                }
                slide.title = paragraphs.join(QLatin1Char('\n'));
                const pugi::xml_node x = pptxChild(pptxChild(n, "spPr"), "xfrm");
                // A title that takes its place from the layout has no transform, and the slide's
                // fields then keep their initial values.
                if (x) {
                    slide.titleTop = pptxAttr(pptxChild(x, "off"), "y").toDouble() / kPptxEmu;
                    slide.titleHeight = pptxAttr(pptxChild(x, "ext"), "cy").toDouble() / kPptxEmu;
                }
                // The tags hang on the title shape: its custom data names a relationship, which
                // leads to a part of name and value pairs. This is the arrangement appendSlide
                // writes.
                const QString tagsPart = slideRels.value(pptxAttr(pptxChild(pptxChild(nvPr, "custDataLst"), "tags"), "id", true)).second;
                pugi::xml_document td;
                if (!tagsPart.isEmpty() && pptxParse(td, part(tagsPart)))
                    for (pugi::xml_node t = pptxChild(td, "tagLst").first_child(); t; t = t.next_sibling())
                        if (pptxLocal(t) == QLatin1String("tag"))
                            slide.tags.append({pptxAttr(t, "name"), pptxAttr(t, "val")});
            } else if (pptxLocal(n) == QLatin1String("graphicFrame")) {
                const pugi::xml_node ref = pptxChild(pptxChild(pptxChild(n, "graphic"), "graphicData"), "chart");
                const auto rel = slideRels.value(pptxAttr(ref, "id", true));
                // Compares just the end of the type, so the address before it may differ. Frames
                // holding something else, such as a table, have no chart reference and are skipped
                // here.
                if (rel.second.isEmpty() || !rel.first.endsWith(QLatin1String("/chart")))
                    continue;
                slide.charts << rel.second;
                // A graphic frame has its transform as a direct child, while a picture keeps it
                // under its shape properties.
                const pugi::xml_node x = pptxChild(n, "xfrm");
                // The first chart or picture with a transform sets the box; later ones leave it
                // alone.
                if (slide.graphicBox.isEmpty() && x)
                    slide.graphicBox = pptxBox(x);
            } else if (pptxLocal(n) == QLatin1String("pic")) {
                // A picture that is only linked to has no embedded relationship and so is not
                // listed.
                const QString image = slideRels.value(pptxAttr(pptxChild(pptxChild(n, "blipFill"), "blip"), "embed", true)).second;
                if (image.isEmpty())
                    continue;
                slide.pictures << image;
                const pugi::xml_node x = pptxChild(pptxChild(n, "spPr"), "xfrm");
                if (slide.graphicBox.isEmpty() && x)
                    slide.graphicBox = pptxBox(x);
            }
        }
        slides << slide;
    }
    return slides;
}

bool PptxPresentation::AppendTitleSlide(const QStringList& titleLines, const Picture& picture,
                                        const QVector<std::pair<QString, QString>>& tags)
{
    // Exactly one of the two pointers is set; appendSlide takes the chart whenever the picture is
    // null.
    return appendSlide(titleLines, &picture, nullptr, tags);
}

bool PptxPresentation::AppendTitleSlide(const QStringList& titleLines, const PptxChart& chart,
                                        const QVector<std::pair<QString, QString>>& tags)
{
    return appendSlide(titleLines, nullptr, &chart, tags);
}

// Adds a slide at the end with a title, one picture or chart, and tags if there are any.
// Precondition: just one of picture and chart is non-null. The checks that can fail come before
// the first put, so a false return leaves the package as it was.
bool PptxPresentation::appendSlide(const QStringList& titleLines, const Picture* picture, const PptxChart* chart,
                                   const QVector<std::pair<QString, QString>>& tags)
{
    const QString presName = QStringLiteral("ppt/presentation.xml");
    const QString presRelsName = QStringLiteral("ppt/_rels/presentation.xml.rels");
    pugi::xml_document pres, presRels, types;
    const QByteArray presRelsRaw = part(presRelsName);
    if (!pptxParse(pres, part(presName)) || !pptxParse(presRels, presRelsRaw) || !pptxParse(types, part(QStringLiteral("[Content_Types].xml"))) ||
        !pptxChild(pres, "presentation") || !pptxChild(presRels, "Relationships") || !pptxChild(types, "Types"))
        return fail(QStringLiteral("The file is no presentation"));
    const QString layout = layoutForTitleOnly();
    if (layout.isEmpty())
        return fail(QStringLiteral("The presentation has no slide layout"));

    pugi::xml_node root = pptxChild(pres, "presentation");
    // 720 points is the width of a 4:3 slide, used when the presentation gives no usable size.
    double slideWidth = 720;
    if (const pugi::xml_node size = pptxChild(root, "sldSz"))
        if (const double cx = pptxAttr(size, "cx").toDouble(); cx > 0)
            slideWidth = cx / kPptxEmu;

    // Names of the new parts and the presentation's relationship to the slide.
    const QString slidePart = freeName(QStringLiteral("ppt/slides/slide%1.xml"));
    // Both kinds of content get their names before anything is put; the name for the kind not in
    // use stays empty.
    const QString imagePart = picture ? freeName(QStringLiteral("ppt/media/image%1.png")) : QString();
    const QString chartPart = chart ? freeName(QStringLiteral("ppt/charts/chart%1.xml")) : QString();
    const QString tagsPart = freeName(QStringLiteral("ppt/tags/tag%1.xml"));
    const auto rels = pptxRelations(presName, presRelsRaw);
    const QString relId = pptxFreeRelId(rels, presRelsRaw);
    // mid(4) cuts "ppt/", because the target counts from the presentation's folder:
    // "ppt/slides/slide1.xml" becomes "slides/slide1.xml".
    pptxAddRel(pptxChild(presRels, "Relationships"), relId, QStringLiteral("slide"), slidePart.mid(4));

    pugi::xml_node list = pptxChild(root, "sldIdLst");
    if (!list) {
        // The format fixes the order of the children, and the slide list has to stand before the
        // slide size.
        pugi::xml_node before = pptxChild(root, "sldSz");
        list = before ? root.insert_child_before("p:sldIdLst", before) : root.append_child("p:sldIdLst");
    }
    // Slide ids start at 256 in the format and must be unique. The new one is one above the
    // highest in use: after 256 and 260 comes 261, and an empty list gives 256.
    qint64 nextId = 256;
    for (pugi::xml_node s = list.first_child(); s; s = s.next_sibling())
        nextId = std::max(nextId, pptxAttr(s, "id").toLongLong() + 1);
    auto id = list.append_child("p:sldId");
    id.append_attribute("id") = nextId;
    id.append_attribute("r:id") = pptxUtf8(relId).constData();

    // The slide.
    auto doc = pptxNewDoc();
    // The slide refers to its relationships by fixed ids: rId1 the layout, rId2 the picture or
    // chart, rId3 the tags. The list slideRels below has to keep to the same numbers.
    auto sld = doc.append_child("p:sld");
    pptxNamespaces(sld);
    auto tree = sld.append_child("p:cSld").append_child("p:spTree");
    pptxGroupHeader(tree);
    auto sp = tree.append_child("p:sp");
    auto nv = sp.append_child("p:nvSpPr");
    auto pr = nv.append_child("p:cNvPr");
    pr.append_attribute("id") = 2;
    pr.append_attribute("name") = "Title 1";
    nv.append_child("p:cNvSpPr").append_child("a:spLocks").append_attribute("noGrp") = 1;
    auto nvPr = nv.append_child("p:nvPr");
    nvPr.append_child("p:ph").append_attribute("type") = "title";
    if (!tags.isEmpty())
        nvPr.append_child("p:custDataLst").append_child("p:tags").append_attribute("r:id") = "rId3";
    // Leaves 36 points on either side: 648 wide on a 720-point slide, 888 on a 960-point one. The
    // floor of 72 keeps the width positive on a very narrow slide.
    pptxXfrm(sp.append_child("p:spPr"), 36, 30, std::max(72.0, slideWidth - 72), 80);
    auto body = sp.append_child("p:txBody");
    body.append_child("a:bodyPr").append_attribute("anchor") = "ctr";
    body.append_child("a:lstStyle");
    // One paragraph for each line, which Slides() joins again with line feeds.
    for (const QString& line : titleLines) {
        auto p = body.append_child("a:p");
        auto r = p.append_child("a:r");
        auto rPr = r.append_child("a:rPr");
        rPr.append_attribute("lang") = "en-GB";
        // Hundredths of a point, so 16 points. Set on the run itself, where Slides() looks for the
        // size.
        rPr.append_attribute("sz") = 1600;
        rPr.append_attribute("b") = 1;
        // pugixml escapes markup characters when saving but cannot make control characters valid,
        // so those are taken out first.
        r.append_child("a:t").text().set(pptxUtf8(pptxClean(line)).constData());
    }
    if (picture) {
        auto pic = tree.append_child("p:pic");
        auto nvPic = pic.append_child("p:nvPicPr");
        auto picPr = nvPic.append_child("p:cNvPr");
        picPr.append_attribute("id") = 3;
        picPr.append_attribute("name") = "Chart";
        nvPic.append_child("p:cNvPicPr").append_child("a:picLocks").append_attribute("noChangeAspect") = 1;
        nvPic.append_child("p:nvPr");
        auto fill = pic.append_child("p:blipFill");
        fill.append_child("a:blip").append_attribute("r:embed") = "rId2";
        fill.append_child("a:stretch").append_child("a:fillRect");
        auto picSp = pic.append_child("p:spPr");
        // The picture is stretched to fill this box, so the caller has to choose a width and
        // height that keep its proportions.
        pptxXfrm(picSp, picture->left, picture->top, picture->width, picture->height);
        picSp.append_child("a:prstGeom").append_attribute("prst") = "rect";
    } else {
        // The chart as a graphic frame naming the chart part.
        auto frame = tree.append_child("p:graphicFrame");
        auto nvFrame = frame.append_child("p:nvGraphicFramePr");
        auto framePr = nvFrame.append_child("p:cNvPr");
        framePr.append_attribute("id") = 3;
        framePr.append_attribute("name") = "Chart";
        nvFrame.append_child("p:cNvGraphicFramePr").append_child("a:graphicFrameLocks").append_attribute("noGrp") = 1;
        nvFrame.append_child("p:nvPr");
        // A graphic frame's transform is in the presentation namespace, hence the other element
        // name; the offsets inside it stay in the drawing one.
        pptxXfrm(frame, chart->left, chart->top, chart->width, chart->height, "p:xfrm");
        auto data = frame.append_child("a:graphic").append_child("a:graphicData");
        data.append_attribute("uri") = kPptxChartUri;
        auto ref = data.append_child("c:chart");
        // pptxNamespaces does not bind "c", so the prefix is declared on the one element that uses
        // it.
        ref.append_attribute("xmlns:c") = kPptxChartUri;
        ref.append_attribute("r:id") = "rId2";
    }
    sld.append_child("p:clrMapOvr").append_child("a:masterClrMapping");

    // Targets count from "ppt/slides/", so "ppt/" is replaced by "../": "ppt/media/image1.png"
    // becomes "../media/image1.png".
    QVector<std::array<QString, 3>> slideRels{{QStringLiteral("rId1"), QStringLiteral("slideLayout"), QStringLiteral("../") + layout.mid(4)}};
    if (picture)
        slideRels.append({QStringLiteral("rId2"), QStringLiteral("image"), QStringLiteral("../") + imagePart.mid(4)});
    else
        slideRels.append({QStringLiteral("rId2"), QStringLiteral("chart"), QStringLiteral("../") + chartPart.mid(4)});
    // Same condition as for the rId3 reference in the title, so that the reference and its
    // relationship exist together or not at all.
    if (!tags.isEmpty()) {
        slideRels.append({QStringLiteral("rId3"), QStringLiteral("tags"), QStringLiteral("../") + tagsPart.mid(4)});
        auto td = pptxNewDoc();
        auto lst = td.append_child("p:tagLst");
        pptxNamespaces(lst);
        for (const auto& [name, value] : tags) {
            auto t = lst.append_child("p:tag");
            t.append_attribute("name") = pptxUtf8(pptxClean(name)).constData();
            t.append_attribute("val") = pptxUtf8(pptxClean(value)).constData();
        }
        put(tagsPart, pptxWrite(td));
    }

    // Content types: the slide, the tags and the chart by name, pictures by their extension.
    pugi::xml_node typeRoot = pptxChild(types, "Types");
    // Starts as true for a chart, which needs no picture type; for a picture it becomes true if
    // the package already declares the extension, as a second default for it would be invalid.
    bool png = !picture;
    for (pugi::xml_node d = typeRoot.first_child(); d; d = d.next_sibling())
        if (pptxLocal(d) == QLatin1String("Default") && pptxAttr(d, "Extension").compare(QLatin1String("png"), Qt::CaseInsensitive) == 0)
            png = true;
    if (!png) {
        // Put at the front so that it comes ahead of the overrides.
        auto d = typeRoot.prepend_child("Default");
        d.append_attribute("Extension") = "png";
        d.append_attribute("ContentType") = "image/png";
    }
    auto o = typeRoot.append_child("Override");
    o.append_attribute("PartName") = pptxUtf8(QLatin1Char('/') + slidePart).constData();
    o.append_attribute("ContentType") = pptxUtf8(kPptxTypeBase + QStringLiteral("slide+xml")).constData();
    if (!tags.isEmpty()) {
        o = typeRoot.append_child("Override");
        o.append_attribute("PartName") = pptxUtf8(QLatin1Char('/') + tagsPart).constData();
        o.append_attribute("ContentType") = pptxUtf8(kPptxTypeBase + QStringLiteral("tags+xml")).constData();
    }

    // The new parts are stored first and the three shared ones last. The content types in
    // particular must wait, since the chart's override is still added below.
    put(slidePart, pptxWrite(doc));
    put(pptxRelsOf(slidePart), pptxRels(slideRels));
    if (picture) {
        put(imagePart, picture->png);
    } else {
        o = typeRoot.append_child("Override");
        o.append_attribute("PartName") = pptxUtf8(QLatin1Char('/') + chartPart).constData();
        o.append_attribute("ContentType") = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
        put(chartPart, chart->Xml());
    }
    put(QStringLiteral("[Content_Types].xml"), pptxWrite(types));
    put(presName, pptxWrite(pres));
    put(presRelsName, pptxWrite(presRels));
    return true;
}

// Builds the whole file under a temporary name and renames it at the end, so a failure on the way
// leaves an existing file at the path untouched. The in-memory state is not changed, so further
// slides can be added and saved afterwards.
bool PptxPresentation::Save(const QString& path)
{
    const QFileInfo target(path);
    // In the target's own folder, because a rename works only within one file system.
    // "report.pptx" is built as ".report.pptx." followed by six random characters.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    temp.setAutoRemove(true);
    if (!temp.open())
        return fail(QStringLiteral("The folder cannot be written"));
    // Closed so that libzip can open it by name; the file itself remains until the object goes.
    temp.close();
    int err = 0;
    // The temporary file exists but is empty, which is no valid archive; truncating makes libzip
    // start a new one.
    zip* out = zip_open(QFile::encodeName(temp.fileName()).constData(), ZIP_TRUNCATE, &err);
    if (!out)
        return fail(QStringLiteral("The file cannot be written"));
    bool ok = true;
    // The content types first, then every part of the source in its order, replaced where written,
    // then the new parts.
    QStringList order{QStringLiteral("[Content_Types].xml")};
    // A name is taken once, even if the source lists it twice, because adding the same name again
    // to the output would fail.
    for (const QString& e : entries_)
        if (!order.contains(e))
            order << e;
    for (auto it = written_.cbegin(); it != written_.cend(); ++it)
        if (!order.contains(it.key()))
            order << it.key();
    for (const QString& name : order) {
        zip_source_t* src = nullptr;
        if (written_.contains(name)) {
            // A reference and not a copy: libzip does not read the bytes until zip_close, so they
            // must stay in place in parts_ up to then. The same holds for zip_, from which the
            // unchanged entries are read.
            const QByteArray& bytes = parts_[name];
            src = zip_source_buffer(out, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        } else if (zip_) {
            const zip_int64_t index = zip_name_locate(zip_, name.toUtf8().constData(), 0);
            if (index >= 0)
                src = zip_source_zip(out, zip_, zip_uint64_t(index), 0, 0, -1);
        }
        if (!src) {
            // A name found nowhere, which can be the content types of an object with no package
            // loaded, is skipped. A known part that gives no source ends the save, as the file
            // would lack it.
            if (!has(name))
                continue;
            ok = false;
            break;
        }
        // On success the output archive owns the source; on failure it has to be freed here.
        if (zip_file_add(out, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            ok = false;
            break;
        }
    }
    // zip_close does the actual reading and writing, so errors in any part show up here. It is not
    // called once adding has failed.
    if (!ok || zip_close(out) != 0) {
        zip_discard(out);  // a failed close leaves the archive open
        return fail(QStringLiteral("The file cannot be written"));
    }
    // The permissions go with the file through the rename, so the saved file is readable and
    // writable by its owner alone, whatever the one it replaces allowed.
    QFile::setPermissions(temp.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QStringLiteral("The file cannot be written"));
    // Turned off only after the rename: every earlier return still removes the temporary file,
    // while from here on its name belongs to nothing this object should delete.
    temp.setAutoRemove(false);
    return true;
}

}  // namespace office
