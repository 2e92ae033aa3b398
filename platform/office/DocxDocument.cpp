/*
 * Opens a word-processing package, reads its texts, fields and tables, runs a mail merge over it
 * and writes the result as .docx, plain text or HTML. Parts are parsed into trees on first use,
 * and reads and edits go to these trees. The package's own bytes stay old until flush() writes the
 * trees back, which must happen before the package is saved or copied. A merge leaves the
 * template's trees as they are: it builds a new document from a copy of the package and fills
 * copies of the body, one per record or one per page of labels.
 */
#include "platform/office/DocxDocument.h"

#include "platform/office/DocxDataSource.h"
#include "platform/office/DocxFieldCode.h"
#include "platform/office/DocxPackage.h"
#include "platform/office/DocxTable.h"
#include "platform/office/DocxText.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>
#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

namespace office {

namespace {

const QString kDocxDocumentSource = QStringLiteral("DocxDocument");
constexpr int kDocxMaxDepth = 256;
// The whitespace flag keeps a blank that is the whole content of an element, such as the single
// space of a run between two words, which the default flags would drop. The doctype flag keeps a
// document type declaration as a node, without which the test in tree() would find nothing to
// refuse.
constexpr unsigned kDocxParseFlags = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype;

struct DocxRelationship {
    QString id;
    QString type;
    QString target;  // the part's name in the package, or the address of an external target
    bool external = false;
};

QString docxRelsPartOf(const QString& part)
{
    // For word/document.xml this gives word/_rels/document.xml.rels. A name without a slash has
    // index -1, so the folder is empty and the whole name is kept.
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A relationship's target relative to the folder of its source part, as a part name.
QString docxResolveTarget(const QString& sourcePart, const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target).mid(1);
    const qsizetype slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    // The slash in front makes the path absolute for cleaning and is cut off again:
    // customXml/item1.xml comes from the source word/document.xml and the target
    // ../customXml/item1.xml.
    const QString joined = QDir::cleanPath(QStringLiteral("/") + sourcePart.left(slash + 1) + target);
    return joined.mid(1);
}

QByteArray docxSerialise(const pugi::xml_document& doc)
{
    std::ostringstream out;
    // Raw format adds no indentation or line breaks, which would put white space between the
    // elements. The XML declaration is not kept by the parse flags, so save() writes a new one.
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    const std::string s = out.str();
    return QByteArray(s.data(), qsizetype(s.size()));
}

QString docxHtmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        // HTML folds white space, so a tab becomes four non-breaking spaces. The vertical tab
        // below stands for a line break within a paragraph.
        case '\t': out += QLatin1String("&nbsp;&nbsp;&nbsp;&nbsp;"); break;
        case 0x0B: out += QLatin1String("<br>"); break;
        default: out += c;
        }
    }
    return out;
}

bool docxRunFlag(pugi::xml_node run, const char* flag)
{
    // Looks at the run's own properties only, not at its style. A flag without a value is on, so a
    // bare w:b means bold; the values 0, false and none switch it off, the last one being how an
    // underline is denied.
    pugi::xml_node f = run.child("w:rPr").child(flag);
    if (!f)
        return false;
    const char* val = f.attribute("w:val").value();
    return !(std::strcmp(val, "0") == 0 || std::strcmp(val, "false") == 0 || std::strcmp(val, "none") == 0);
}

}  // namespace

// The state behind a document. Once a part has a tree, the tree is the current version and the
// bytes in the package may be behind it. Code that changes a part must therefore go through
// tree(), or a later flush() overwrites the change with the older tree.
struct DocxDocument::Impl {
    DocxPackage package;
    QString path;
    QString mainPart;
    std::map<QString, std::unique_ptr<pugi::xml_document>> xml;  // lower-case part name -> tree
    std::shared_ptr<const DocxDataSource> dataSource;
    // Numbers the header and footer parts a merge adds. One counter serves the part names and the
    // relationship ids, so neither repeats within a result.
    int partSerial = 0;
    bool mergeSwitches = false;

    // Gives the one tree of a part, parsing it at the first call. Names are compared in lower
    // case, so two spellings of a part share a tree and no edit is lost between them. The
    // reference stays valid while other parts are loaded, since each tree is allocated on its own.
    pugi::xml_document& tree(const QString& part)
    {
        const QString key = part.toLower();
        auto it = xml.find(key);
        if (it != xml.end())
            return *it->second;
        auto doc = std::make_unique<pugi::xml_document>();
        const QByteArray bytes = package.part(part);
        // An empty part is not an error: it gets an empty tree, in which every child looked up is
        // a null node.
        if (!bytes.isEmpty()) {
            const pugi::xml_parse_result result = doc->load_buffer(bytes.constData(), std::size_t(bytes.size()), kDocxParseFlags);
            if (!result)
                rt::raise(errDocxUnreadable, kDocxDocumentSource, QStringLiteral("The document is damaged: the part %1 is no XML.").arg(part));
            // A document type declaration could define entities; the format has none.
            for (pugi::xml_node n : doc->children())
                if (n.type() == pugi::node_doctype)
                    rt::raise(errDocxUnreadable, kDocxDocumentSource,
                              QStringLiteral("The document is refused: the part %1 declares a document type.").arg(part));
            // The layer walks the tree recursively: nesting far beyond any real document is refused.
            struct DepthWalker : pugi::xml_tree_walker {
                int deepest = 0;
                bool for_each(pugi::xml_node&) override
                {
                    // Returning false ends the walk, so at the first node of depth 257 deepest is
                    // already above the limit and the rest of the part is not visited.
                    deepest = std::max(deepest, depth());
                    return deepest <= kDocxMaxDepth;
                }
            } walker;
            doc->traverse(walker);
            if (walker.deepest > kDocxMaxDepth)
                rt::raise(errDocxUnreadable, kDocxDocumentSource,
                          QStringLiteral("The document is refused: the part %1 is nested too deeply.").arg(part));
        }
        auto& ref = *doc;
        // The tree is stored only after all the checks; a refused part leaves no entry, and asking
        // for it again raises again.
        xml[key] = std::move(doc);
        return ref;
    }

    // Lists what a part refers to; an empty name stands for the package itself. The list is built
    // from the tree at each call, so relationships added to that tree show up without a flush. A
    // part without a relationships part has an empty list.
    std::vector<DocxRelationship> relationships(const QString& part)
    {
        std::vector<DocxRelationship> rels;
        const QString relsPart = part.isEmpty() ? QStringLiteral("_rels/.rels") : docxRelsPartOf(part);
        if (!package.hasPart(relsPart))
            return rels;
        for (pugi::xml_node r : tree(relsPart).child("Relationships").children("Relationship")) {
            DocxRelationship rel;
            rel.id = DocxText::utf8(r.attribute("Id").value());
            rel.type = DocxText::utf8(r.attribute("Type").value());
            rel.external = std::strcmp(r.attribute("TargetMode").value(), "External") == 0;
            const QString target = DocxText::utf8(r.attribute("Target").value());
            // An external target is an address outside the package and is kept as written;
            // resolving it as a path would spoil it.
            rel.target = rel.external ? target : docxResolveTarget(part, target);
            rels.push_back(rel);
        }
        return rels;
    }

    std::optional<DocxRelationship> relationship(const QString& part, const QString& id)
    {
        for (const auto& rel : relationships(part))
            if (rel.id == id)
                return rel;
        return std::nullopt;
    }

    QStringList storyParts(const char* kind)
    {
        QStringList parts;
        // Only the last segment of the type is compared, so the namespace in front of it does not
        // matter. The results keep the order of the relationships, which need not be the order of
        // the pages.
        const QString suffix = QLatin1Char('/') + QLatin1String(kind);
        for (const auto& rel : relationships(mainPart))
            if (!rel.external && rel.type.endsWith(suffix) && package.hasPart(rel.target))
                parts << rel.target;
        return parts;
    }

    // A missing element anywhere in this chain yields a null node, which attach() tests to refuse
    // a file that is no word-processing document.
    pugi::xml_node body() { return tree(mainPart).child("w:document").child("w:body"); }

    void flush()
    {
        // The map's keys are in lower case, so each tree is matched to the package's own spelling
        // of the name and written under that. A tree whose part the package does not have is left
        // out, so an empty tree made by a mere look-up adds no part.
        for (const auto& [key, doc] : xml)
            for (const QString& name : package.partNames())
                if (name.toLower() == key)
                    package.setPart(name, docxSerialise(*doc));
    }

    QString settingsPart()
    {
        for (const auto& rel : relationships(mainPart))
            if (!rel.external && rel.type.endsWith(QLatin1String("/settings")))
                return rel.target;
        return QString();
    }
};

DocxDocument::DocxDocument(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
DocxDocument::~DocxDocument() = default;

std::unique_ptr<DocxDocument> DocxDocument::open(const QString& path, const DocxLimits& limits)
{
    auto impl = std::make_unique<Impl>();
    impl->package = DocxPackage::fromFile(path, limits);
    // The absolute path is fixed at opening, so fullName() does not change with the current
    // folder.
    impl->path = QFileInfo(path).absoluteFilePath();
    return attach(std::move(impl));
}

std::unique_ptr<DocxDocument> DocxDocument::openData(const QByteArray& data, const QString& name, const DocxLimits& limits)
{
    auto impl = std::make_unique<Impl>();
    impl->package = DocxPackage::fromData(data, name, limits);
    impl->path = name;
    return attach(std::move(impl));
}

std::unique_ptr<DocxDocument> DocxDocument::attach(std::unique_ptr<Impl> impl)
{
    // The document owns the state before the checks begin, so an error raised below releases
    // everything.
    std::unique_ptr<DocxDocument> doc(new DocxDocument(std::move(impl)));
    Impl& d = *doc->d;
    // The main part is found through the package's relationships and not by a fixed name. Should
    // several match, the last one counts.
    for (const auto& rel : d.relationships(QString()))
        if (!rel.external && rel.type.endsWith(QLatin1String("/officeDocument")))
            d.mainPart = rel.target;
    if (d.mainPart.isEmpty() || !d.package.hasPart(d.mainPart) || !d.body())
        rt::raise(errDocxUnreadable, kDocxDocumentSource, QStringLiteral("The file is not a .docx document: %1").arg(d.path));
    // Headers, footers and settings are read now, so that a damaged part refuses the document.
    for (const char* kind : {"header", "footer"})
        for (const QString& part : d.storyParts(kind))
            d.tree(part);
    if (!d.settingsPart().isEmpty())
        d.tree(d.settingsPart());
    return doc;
}

QString DocxDocument::fullName() const { return d->path; }
QString DocxDocument::name() const { return QFileInfo(d->path).fileName(); }

QString DocxDocument::text() const { return DocxText::storyText(d->body(), false, d->mergeSwitches); }

void DocxDocument::setMergeSwitchesShown(bool shown) { d->mergeSwitches = shown; }

QStringList DocxDocument::headerTexts() const
{
    QStringList texts;
    for (const QString& part : d->storyParts("header"))
        texts << DocxText::storyText(d->tree(part).document_element());
    return texts;
}

QStringList DocxDocument::footerTexts() const
{
    QStringList texts;
    for (const QString& part : d->storyParts("footer"))
        texts << DocxText::storyText(d->tree(part).document_element());
    return texts;
}

QStringList DocxDocument::fieldCodes() const
{
    std::vector<DocxText::FieldSpan> spans;
    // The codes come in a fixed order: the body first, then the headers, then the footers.
    DocxText::collectFields(d->body(), spans);
    for (const char* kind : {"header", "footer"})
        for (const QString& part : d->storyParts(kind))
            DocxText::collectFields(d->tree(part).document_element(), spans);
    QStringList codes;
    for (const auto& span : spans)
        codes << span.instruction;
    return codes;
}

int DocxDocument::tableCount() const
{
    int n = 0;
    // Only tables directly in the body count, not those nested in cells; table() walks the same
    // children, so the two agree on the numbering.
    for (pugi::xml_node t : d->body().children("w:tbl")) {
        (void)t;
        ++n;
    }
    return n;
}

DocxTable DocxDocument::table(int index) const
{
    int n = 0;
    // The index is 1-based: the first table is 1, and 0 or a number beyond the last gives an empty
    // DocxTable. The table gets a pointer into this document's tree and must not be used after the
    // document is gone.
    for (pugi::xml_node t : d->body().children("w:tbl"))
        if (++n == index)
            return DocxTable(t.internal_object());
    return DocxTable();
}

int DocxDocument::mainDocumentType() const
{
    const QString part = d->settingsPart();
    if (part.isEmpty())
        return NotAMergeDocument;
    const pugi::xml_node merge = d->tree(part).child("w:settings").child("w:mailMerge");
    if (!merge)
        return NotAMergeDocument;
    // A missing or unknown type falls through the list and counts as no merge document. Envelopes,
    // email and fax are recognised here, but setMainDocumentType() does not accept them and
    // execute() does not merge them.
    const char* type = merge.child("w:mainDocumentType").attribute("w:val").value();
    static const std::pair<const char*, int> kTypes[] = {{"formLetters", 0}, {"mailingLabels", 1}, {"envelopes", 2},
                                                         {"catalog", 3}, {"email", 4}, {"fax", 5}};
    for (const auto& [name, value] : kTypes)
        if (std::strcmp(type, name) == 0)
            return value;
    return NotAMergeDocument;
}

// Changes the settings tree; the package follows at the next flush. A document without a settings
// part is left unchanged, with no error. Clearing the type removes the whole w:mailMerge element,
// with whatever else it holds.
void DocxDocument::setMainDocumentType(int type)
{
    const QString part = d->settingsPart();
    if (part.isEmpty())
        return;
    pugi::xml_node settings = d->tree(part).child("w:settings");
    pugi::xml_node merge = settings.child("w:mailMerge");
    if (type == NotAMergeDocument) {
        if (merge)
            settings.remove_child(merge);
        return;
    }
    const char* name = type == FormLetters ? "formLetters" : type == MailingLabels ? "mailingLabels" : type == Catalog ? "catalog" : nullptr;
    if (!name)
        rt::raise(5, kDocxDocumentSource, QStringLiteral("Invalid procedure call or argument"));
    if (!merge)
        merge = settings.append_child("w:mailMerge");
    pugi::xml_node main = merge.child("w:mainDocumentType");
    // The format wants the type as the first child of w:mailMerge, so it is put in front of the
    // settings already there.
    if (!main)
        main = merge.prepend_child("w:mainDocumentType");
    // Assigning to a missing attribute does nothing in pugixml, so the attribute has to exist
    // first.
    if (!main.attribute("w:val"))
        main.append_attribute("w:val");
    main.attribute("w:val") = name;
}

void DocxDocument::setDataSource(std::shared_ptr<const DocxDataSource> source) { d->dataSource = std::move(source); }
std::shared_ptr<const DocxDataSource> DocxDocument::dataSource() const { return d->dataSource; }

namespace {

// Fills the fields of a tree with one record (merge fields; NEXT fields vanish).
void docxFillRecord(pugi::xml_node root, const DocxDataSource& source, int record)
{
    // The fields are collected before the first one is replaced, as replacing changes the tree
    // being searched. NEXT does not move to another record here; only the label branch of
    // execute() counts with it.
    std::vector<DocxText::FieldSpan> spans;
    DocxText::collectFields(root, spans);
    for (const auto& span : spans) {
        const DocxFieldCode code = DocxFieldCode::parse(span.instruction);
        // A column the source does not have is filled with an empty text, the same as an empty
        // value.
        if (code.isMergeField())
            DocxText::replaceField(span, code.shape(source.value(record, code.argument).value_or(QString())));
        else if (code.isNext())
            DocxText::replaceField(span, QString());
    }
}

}  // namespace

// Merges all records into a new document and leaves this one's trees unchanged. It needs a data
// source and one of the types form letters, labels or catalog, and raises 5 otherwise.
std::unique_ptr<DocxDocument> DocxDocument::execute() const
{
    const int type = mainDocumentType();
    if (!d->dataSource || (type != FormLetters && type != MailingLabels && type != Catalog))
        rt::raise(5, kDocxDocumentSource, QStringLiteral("This document is no mail merge main document with a data source."));
    const DocxDataSource& source = *d->dataSource;
    // The package is copied next, and the copy must hold the edits made so far in the trees.
    d->flush();
    auto impl = std::make_unique<Impl>();
    impl->package = d->package;
    impl->path = QStringLiteral("Document1");
    impl->mainPart = d->mainPart;
    std::unique_ptr<DocxDocument> result(new DocxDocument(std::move(impl)));
    Impl& out = *result->d;
    // The result is finished text, so its settings lose the merge entry and it cannot be executed
    // again by itself.
    result->setMainDocumentType(NotAMergeDocument);

    pugi::xml_node templateBody = d->body();
    pugi::xml_node body = out.body();
    // The body's closing section must stay its last child. It is kept out of the template copies
    // and added separately, or it would stand between the records.
    pugi::xml_node finalSection = templateBody.child("w:sectPr");
    while (body.first_child())
        body.remove_child(body.first_child());
    auto appendTemplate = [&](pugi::xml_node into) {
        for (pugi::xml_node child : templateBody.children())
            if (child != finalSection)
                into.append_copy(child);
    };
    const int count = source.recordCount();

    // Catalog entries follow each other without a break and share one section.
    if (type == Catalog) {
        for (int record = 0; record < count; ++record) {
            pugi::xml_document piece;
            pugi::xml_node holder = piece.append_child("w:body");
            appendTemplate(holder);
            docxFillRecord(holder, source, record);
            for (pugi::xml_node child : holder.children())
                body.append_copy(child);
        }
    } else if (type == MailingLabels) {
        int record = 0;
        // One turn makes one page, and record moves on within it at each NEXT. With three labels
        // on a page and four records, the first page takes records 0 to 2; the second takes record
        // 3, and its two NEXT fields run to 4 and 5, so two cells are noted as blank.
        while (record < count) {
            pugi::xml_document page;
            pugi::xml_node holder = page.append_child("w:body");
            appendTemplate(holder);
            std::vector<DocxText::FieldSpan> spans;
            DocxText::collectFields(holder, spans);
            std::vector<pugi::xml_node> emptyCells;
            for (const auto& span : spans) {
                const DocxFieldCode code = DocxFieldCode::parse(span.instruction);
                if (code.isNext()) {
                    ++record;
                    if (record >= count) {
                        // A field is either one simple element or a run sequence with a begin
                        // mark; the nearest table cell around it is the label to blank. Clearing
                        // the fields alone would leave the label's fixed text standing. The cells
                        // are emptied after the loop, because later spans still point into them.
                        pugi::xml_node first = span.simple ? span.simple : span.begin;
                        for (pugi::xml_node n = first.parent(); n; n = n.parent())
                            if (std::strcmp(n.name(), "w:tc") == 0) {
                                emptyCells.push_back(n);
                                break;
                            }
                    }
                    DocxText::replaceField(span, QString());
                } else if (code.isMergeField()) {
                    DocxText::replaceField(span, code.shape(source.value(record, code.argument).value_or(QString())));
                }
            }
            // Labels beyond the last record stay blank.
            for (pugi::xml_node cell : emptyCells)
                DocxText::setBlockText(cell, QString());
            for (pugi::xml_node child : holder.children())
                body.append_copy(child);
            // The first label of a page has no NEXT, so the step to its record is made here.
            ++record;
        }
    } else {
        for (int record = 0; record < count; ++record) {
            pugi::xml_document piece;
            pugi::xml_node holder = piece.append_child("w:body");
            appendTemplate(holder);
            docxFillRecord(holder, source, record);
            for (pugi::xml_node child : holder.children())
                body.append_copy(child);
            // Each letter is a section of its own, on a new page, with its own headers and footers.
            pugi::xml_node section;
            // Every section but the last is held by the properties of a paragraph, the last by the
            // body itself. Three letters thus give two extra paragraphs with a section and one
            // section at the end.
            if (record + 1 < count) {
                pugi::xml_node p = body.append_child("w:p");
                pugi::xml_node pPr = p.append_child("w:pPr");
                section = finalSection ? pPr.append_copy(finalSection) : pPr.append_child("w:sectPr");
            } else {
                section = finalSection ? body.append_copy(finalSection) : body.append_child("w:sectPr");
            }
            pugi::xml_node kind = section.child("w:type");
            if (!kind) {
                // The section type follows the header, footer and note settings.
                pugi::xml_node after;
                for (pugi::xml_node n : section.children())
                    for (const char* before : {"w:headerReference", "w:footerReference", "w:footnotePr", "w:endnotePr"})
                        if (std::strcmp(n.name(), before) == 0)
                            after = n;
                kind = after ? section.insert_child_after("w:type", after) : section.prepend_child("w:type");
            }
            if (!kind.attribute("w:val"))
                kind.append_attribute("w:val");
            kind.attribute("w:val") = "nextPage";
            for (pugi::xml_node ref : section.children()) {
                if (std::strcmp(ref.name(), "w:headerReference") != 0 && std::strcmp(ref.name(), "w:footerReference") != 0)
                    continue;
                // The section was copied from the template, so its ids are looked up in the
                // template's relationships.
                const auto rel = d->relationship(d->mainPart, DocxText::utf8(ref.attribute("r:id").value()));
                if (!rel || rel->external || !d->package.hasPart(rel->target))
                    continue;
                pugi::xml_document& story = d->tree(rel->target);
                std::vector<DocxText::FieldSpan> spans;
                DocxText::collectFields(story.document_element(), spans);
                // A header or footer without fields reads the same in every letter and stays
                // shared; one with fields gets a copy for each record.
                if (spans.empty())
                    continue;
                pugi::xml_document copy;
                copy.reset(story);
                docxFillRecord(copy.document_element(), source, record);
                // The four characters cut off are the .xml ending: word/header1.xml becomes
                // word/header1_m1.xml, and the next copy of any header or footer gets _m2.
                const QString newPart = rel->target.left(rel->target.size() - 4) + QStringLiteral("_m%1.xml").arg(++out.partSerial);
                out.package.setPart(newPart, docxSerialise(copy));
                const QString newId = QStringLiteral("rIdMerge%1").arg(out.partSerial);
                // A new part has to be known in three places: a relationship from the main part,
                // an entry in the content types, and the id in the section's reference. Without
                // the content type it would count as plain XML and not as a header or footer.
                pugi::xml_node rels = out.tree(docxRelsPartOf(out.mainPart)).child("Relationships");
                pugi::xml_node r = rels.append_child("Relationship");
                r.append_attribute("Id") = newId.toUtf8().constData();
                r.append_attribute("Type") = rel->type.toUtf8().constData();
                const QString target = newPart.mid(newPart.lastIndexOf(QLatin1Char('/')) + 1);
                r.append_attribute("Target") = target.toUtf8().constData();
                pugi::xml_node types = out.tree(QStringLiteral("[Content_Types].xml")).child("Types");
                pugi::xml_node over = types.append_child("Override");
                over.append_attribute("PartName") = (QStringLiteral("/") + newPart).toUtf8().constData();
                const char* contentType = rel->type.endsWith(QLatin1String("/header"))
                                              ? "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"
                                              : "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml";
                over.append_attribute("ContentType") = contentType;
                ref.attribute("r:id") = newId.toUtf8().constData();
            }
        }
    }
    // The letters brought their own sections; labels and catalog get the single closing one here,
    // after all content.
    if (type != FormLetters && finalSection)
        body.append_copy(finalSection);
    // Body, settings, relationships and content types were changed as trees only; this brings the
    // result's package in line with them.
    out.flush();
    return result;
}

// Copies the first cell of the first table into all its other cells, each with a NEXT field in
// front. NEXT has to come before the merge fields, since execute() goes through the fields in
// order and must move on before it fills the label. The first cell gets none, so a repeated call
// does not pile them up.
void DocxDocument::propagateLabel()
{
    pugi::xml_node tbl = d->body().child("w:tbl");
    pugi::xml_node firstCell = tbl.child("w:tr").child("w:tc");
    if (!firstCell)
        return;
    bool first = true;
    for (pugi::xml_node tr : tbl.children("w:tr"))
        for (pugi::xml_node tc : tr.children("w:tc")) {
            if (first) {
                first = false;
                continue;
            }
            // The children are listed first and removed afterwards, because removing a node while
            // iterating over its siblings would break the loop. The cell's own properties, such as
            // its width, stay.
            std::vector<pugi::xml_node> remove;
            for (pugi::xml_node child : tc.children())
                if (std::strcmp(child.name(), "w:tcPr") != 0)
                    remove.push_back(child);
            for (pugi::xml_node child : remove)
                tc.remove_child(child);
            bool firstParagraph = true;
            for (pugi::xml_node child : firstCell.children()) {
                if (std::strcmp(child.name(), "w:tcPr") == 0)
                    continue;
                pugi::xml_node copy = tc.append_copy(child);
                if (firstParagraph && std::strcmp(copy.name(), "w:p") == 0) {
                    firstParagraph = false;
                    pugi::xml_node field = copy.insert_child_after("w:fldSimple", copy.child("w:pPr"));
                    // Without paragraph properties the insertion above has no anchor and returns a
                    // null node, so the field goes to the front. With them it must follow, as
                    // w:pPr has to be the first child.
                    if (!copy.child("w:pPr"))
                        field = copy.prepend_child("w:fldSimple");
                    field.append_attribute("w:instr") = " NEXT ";
                }
            }
        }
}

void DocxDocument::saveAsDocx(const QString& path) const
{
    // Saving writes the package's bytes, so the edits in the trees must be flushed first.
    d->flush();
    d->package.save(path);
}

void DocxDocument::saveAsText(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        rt::raise(75, kDocxDocumentSource, QStringLiteral("Path/File access error: %1").arg(path));
    file.write(DocxText::storyText(d->body(), true, d->mergeSwitches).toUtf8());
}

// Writes the body as one HTML page, with its pictures in a folder beside it: letters.html gets
// letters_files. The callbacks below append to one string while walkBlocks() runs, and the page is
// written at the end. Pictures are written during the walk, so they may already be there when the
// page itself raises 75.
void DocxDocument::saveAsHtml(const QString& path) const
{
    const QFileInfo info(path);
    const QString folderName = info.completeBaseName() + QStringLiteral("_files");
    const QString folder = info.absolutePath() + QLatin1Char('/') + folderName;
    std::map<QString, QString> pictureNames;  // part -> imageNNN.ext
    QString html;
    html += QStringLiteral("<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n<title>")
            + docxHtmlEscape(info.completeBaseName()) + QStringLiteral("</title>\r\n</head>\r\n<body>\r\n");
    DocxText::Sink sink;
    sink.mergeSwitches = d->mergeSwitches;
    sink.paragraph = [&](pugi::xml_node p, bool start) {
        if (start) {
            // A paragraph that carries a section, like those execute() puts between letters,
            // becomes a page break. Start and end test the same condition, so no p tag is left
            // open.
            if (p.child("w:pPr").child("w:sectPr"))
                return;
            html += QStringLiteral("<p>");
        } else if (p.child("w:pPr").child("w:sectPr")) {
            html += QStringLiteral("<br clear=all style=\"page-break-before:always\">\r\n");
        } else {
            html += QStringLiteral("</p>\r\n");
        }
    };
    sink.table = [&](const char* what, bool start) {
        if (std::strcmp(what, "table") == 0)
            html += start ? QStringLiteral("<table border=1 cellspacing=0 cellpadding=4>\r\n") : QStringLiteral("</table>\r\n");
        else if (std::strcmp(what, "row") == 0)
            html += start ? QStringLiteral("<tr>") : QStringLiteral("</tr>\r\n");
        else
            html += start ? QStringLiteral("<td>") : QStringLiteral("</td>");
    };
    sink.text = [&](const QString& text, pugi::xml_node run) {
        const bool bold = docxRunFlag(run, "w:b");
        const bool italic = docxRunFlag(run, "w:i");
        const bool underline = docxRunFlag(run, "w:u");
        // The tags close in reverse order, which keeps them properly nested.
        html += QString(bold ? "<b>" : "") + (italic ? "<i>" : "") + (underline ? "<u>" : "") + docxHtmlEscape(text)
                + (underline ? "</u>" : "") + (italic ? "</i>" : "") + (bold ? "</b>" : "");
    };
    sink.picture = [&](const QString& relId) {
        // Only pictures inside the package are written; an external target is never fetched.
        const auto rel = d->relationship(d->mainPart, relId);
        if (!rel || rel->external || !d->package.hasPart(rel->target))
            return;
        // A picture used several times is written once, and later uses point to the same file.
        auto it = pictureNames.find(rel->target.toLower());
        if (it == pictureNames.end()) {
            QString ext = QFileInfo(rel->target).suffix().toLower();
            // The ending comes from the document and goes into a file name and an HTML attribute,
            // so only letters and digits are kept.
            ext.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
            // The number is padded to three digits: the first picture, a PNG, becomes
            // image001.png.
            const QString file = QStringLiteral("image%1.%2").arg(int(pictureNames.size()) + 1, 3, 10, QLatin1Char('0')).arg(ext);
            it = pictureNames.emplace(rel->target.toLower(), file).first;
            // The folder is made only when there is a picture to put in it. A picture file that
            // cannot be opened raises no error, and the page still refers to it.
            QDir().mkpath(folder);
            QFile out(folder + QLatin1Char('/') + file);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(d->package.part(rel->target));
        }
        html += QStringLiteral("<img src=\"") + folderName + QLatin1Char('/') + it->second + QStringLiteral("\">");
    };
    DocxText::walkBlocks(d->body(), sink);
    html += QStringLiteral("</body>\r\n</html>\r\n");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        rt::raise(75, kDocxDocumentSource, QStringLiteral("Path/File access error: %1").arg(path));
    file.write(html.toUtf8());
}

}  // namespace office
