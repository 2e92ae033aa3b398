/*
 * Fills a template in two passes over its XML tree. read() parses the part and writes an index
 * into each field it counts; merge() copies that marked tree, lifts the body's content out and
 * puts back one copy per entry of the fills, finding the fields again by their marks. The index is
 * the position in instructions() and in each row of fills alike, so fills must be built from the
 * instructions of the same read(). The marks are removed before the result is written.
 */
#include "contacts/app/DocMergeXml.h"

#include <pugixml.hpp>
#include <sstream>
#include <unordered_set>

namespace Clientbook {

namespace {

// The XPath queries in merge() spell this name out, so a change here has to be made there as well.
const char* const kDocMergeMark = "cbmerge";  // the index of a field, on its simple field or begin and end runs

// Collects the fields of the body in order, marking each: a simple field carries the index itself; a
// field of marks carries it on its begin and end runs when both are runs of one paragraph (others are
// left as they are and not counted).
class DocMergeWalker : public pugi::xml_tree_walker {
public:
    // Borrowed, and must be set before the traversal starts. Its size is the index the next
    // counted field gets.
    QStringList* found = nullptr;

    // Relies on the traversal going in document order, so that begin, instruction, separate and
    // end arrive in sequence. Returning true keeps it going; a skipped node does not stop it.
    bool for_each(pugi::xml_node& node) override
    {
        const std::string name = node.name();
        // Only outermost fields count: what lies inside a counted simple field goes with it.
        for (pugi::xml_node up = node.parent(); up; up = up.parent())
            if (up.attribute(kDocMergeMark))
                return true;
        if (name == "w:fldSimple") {
            // A simple field inside an open field of marks belongs to that field's content and
            // gets no index of its own.
            if (depth_ > 0)
                return true;
            // A mark already in the template is dropped first, since appending would leave two
            // attributes of the same name and the lookup would find the old one.
            node.remove_attribute(kDocMergeMark);
            node.append_attribute(kDocMergeMark) = found->size();
            found->append(QString::fromUtf8(node.attribute("w:instr").value()).trimmed());
            return true;
        }
        if (name == "w:fldChar") {
            const std::string type = node.attribute("w:fldCharType").value();
            const pugi::xml_node run = node.parent();
            if (type == "begin") {
                // The depth tells nested fields from the outer one: begin, begin, end, end gives
                // 1, 2, 1, 0, and one field is recorded, at the return to 0.
                if (++depth_ == 1) {
                    begin_ = run;
                    instruction_.clear();
                    inInstruction_ = true;
                }
            } else if (type == "separate") {
                // What follows the outer field's separate mark is its displayed result, not
                // instruction text.
                if (depth_ == 1)
                    inInstruction_ = false;
            } else if (type == "end" && depth_ > 0) {
                if (--depth_ == 0) {
                    inInstruction_ = false;
                    // merge() removes such a field by walking from the begin run through its next
                    // siblings to the end run, so both must be distinct runs under the same
                    // parent.
                    if (begin_ && run && begin_ != run && begin_.parent() == run.parent() && std::string(begin_.name()) == "w:r" &&
                        std::string(run.name()) == "w:r") {
                        begin_.remove_attribute(kDocMergeMark);
                        begin_.append_attribute(kDocMergeMark) = found->size();
                        pugi::xml_node end = run;
                        end.remove_attribute(kDocMergeMark);
                        // The end run gets -1 minus the index, so that index 0 can be told apart
                        // too: field 0 is marked 0 and -1, field 2 is marked 2 and -3. The list
                        // may only grow after this line.
                        end.append_attribute(kDocMergeMark) = -1 - found->size();
                        found->append(instruction_.trimmed());
                    }
                    begin_ = pugi::xml_node();
                }
            }
            return true;
        }
        // One instruction can be split over several runs, so the pieces are joined. Those of
        // nested fields, at depth 2 or more, are left out.
        if (name == "w:instrText" && depth_ == 1 && inInstruction_)
            instruction_ += QString::fromUtf8(node.text().get());
        return true;
    }

private:
    int depth_ = 0;
    bool inInstruction_ = false;
    pugi::xml_node begin_;
    QString instruction_;
};

// Puts the text in a new run ahead of the given node, or at the end of the parent when that node
// is null.
pugi::xml_node docMergeRun(pugi::xml_node parent, pugi::xml_node before, const QString& text, bool bold)
{
    pugi::xml_node run = before ? parent.insert_child_before("w:r", before) : parent.append_child("w:r");
    // Run properties have to come before the run's content, so they are added first.
    if (bold)
        run.append_child("w:rPr").append_child("w:b");
    // Line breaks of the value become breaks of the run.
    const QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    // "a\r\nb" gives text, break, text. An empty value still gives one empty text element, because
    // the split returns one empty string.
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            run.append_child("w:br");
        pugi::xml_node t = run.append_child("w:t");
        // Without this, leading and trailing blanks of the value would be lost when the document
        // is opened.
        t.append_attribute("xml:space") = "preserve";
        t.text().set(lines[i].toUtf8().constData());
    }
    return run;
}

void docMergeTable(pugi::xml_node parent, pugi::xml_node after, const QList<QStringList>& rows)
{
    pugi::xml_node table = parent.insert_child_after("w:tbl", after);
    pugi::xml_node props = table.append_child("w:tblPr");
    pugi::xml_node width = props.append_child("w:tblW");
    width.append_attribute("w:w") = 0;
    width.append_attribute("w:type") = "auto";
    pugi::xml_node borders = props.append_child("w:tblBorders");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        pugi::xml_node b = borders.append_child(side);
        b.append_attribute("w:val") = "single";
        b.append_attribute("w:sz") = 4;
        b.append_attribute("w:space") = 0;
        b.append_attribute("w:color") = "auto";
    }
    // Starting at 1 keeps the divisions below from dividing by zero when there are no rows or only
    // empty ones.
    qsizetype columns = 1;
    for (const QStringList& row : rows)
        columns = std::max(columns, row.size());
    pugi::xml_node grid = table.append_child("w:tblGrid");
    // The width is split by integer division: 4 columns get 2250 each, 7 columns get 1285.
    for (qsizetype c = 0; c < columns; ++c)
        grid.append_child("w:gridCol").append_attribute("w:w") = int(9000 / columns);
    for (int r = 0; r < rows.size(); ++r) {
        pugi::xml_node tr = table.append_child("w:tr");
        // Every row gets the full number of cells; a row shorter than the longest is filled up
        // with empty ones.
        for (qsizetype c = 0; c < columns; ++c) {
            pugi::xml_node cell = tr.append_child("w:tc");
            pugi::xml_node cellWidth = cell.append_child("w:tcPr").append_child("w:tcW");
            cellWidth.append_attribute("w:w") = int(9000 / columns);
            cellWidth.append_attribute("w:type") = "dxa";
            // A table cell must contain a paragraph, even when it has no text.
            pugi::xml_node p = cell.append_child("w:p");
            docMergeRun(p, pugi::xml_node(), c < rows[r].size() ? rows[r][c] : QString(), r == 0);
        }
    }
}

// The paragraph that holds the node (the node itself when it is one).
pugi::xml_node docMergeParagraph(pugi::xml_node node)
{
    while (node && std::string(node.name()) != "w:p")
        node = node.parent();
    return node;
}

}  // namespace

// The document keeps the marks set by read(), and entry i of the instructions belongs to the field
// marked i.
struct DocMergeXml::Impl {
    pugi::xml_document doc;
    QStringList instructions;
};

DocMergeXml::DocMergeXml() : d(std::make_unique<Impl>()) {}
DocMergeXml::~DocMergeXml() = default;
// A moved-from object has no Impl. It can be assigned to, destroyed or given a new one by read(),
// but instructions() and merge() would dereference null.
DocMergeXml::DocMergeXml(DocMergeXml&&) noexcept = default;
DocMergeXml& DocMergeXml::operator=(DocMergeXml&&) noexcept = default;

bool DocMergeXml::read(const QByteArray& documentXml)
{
    // Starting afresh drops the fields of an earlier read, so indexes begin at 0 again.
    d = std::make_unique<Impl>();
    // Only the predefined entities are known; a document type declaration is refused.
    const pugi::xml_parse_result ok = d->doc.load_buffer(documentXml.constData(), size_t(documentXml.size()), pugi::parse_default);
    pugi::xml_node body = d->doc.child("w:document").child("w:body");
    if (!ok || !body || documentXml.contains("<!DOCTYPE")) {
        d = std::make_unique<Impl>();
        return false;
    }
    DocMergeWalker walker;
    walker.found = &d->instructions;
    body.traverse(walker);
    return true;
}

const QStringList& DocMergeXml::instructions() const { return d->instructions; }

QByteArray DocMergeXml::merge(const std::vector<std::vector<Fill>>& fills) const
{
    pugi::xml_document out;
    // Working on a copy leaves the marked tree as it was, so merge() can be called repeatedly
    // after one read().
    out.reset(d->doc);
    pugi::xml_node body = out.child("w:document").child("w:body");
    if (!body)
        return QByteArray();
    // The template's content, without the section properties that close the body.
    std::vector<pugi::xml_node> content;
    pugi::xml_node section;
    for (pugi::xml_node child = body.first_child(); child; child = child.next_sibling()) {
        // The section properties stay where they are, and the copies are inserted before them,
        // because they must remain the body's last element.
        if (std::string(child.name()) == "w:sectPr")
            section = child;
        else
            content.push_back(child);
    }
    pugi::xml_document templ;
    for (const pugi::xml_node& child : content) {
        // The copy has to be taken before the removal, which destroys the node. The children were
        // gathered beforehand, so removing them does not disturb the loop over them.
        templ.append_copy(child);
        body.remove_child(child);
    }

    for (size_t r = 0; r < fills.size(); ++r) {
        if (r > 0) {
            pugi::xml_node brk = section ? body.insert_child_before("w:p", section) : body.append_child("w:p");
            brk.append_child("w:r").append_child("w:br").append_attribute("w:type") = "page";
        }
        std::vector<pugi::xml_node> copies;
        for (pugi::xml_node child = templ.first_child(); child; child = child.next_sibling())
            copies.push_back(section ? body.insert_copy_before(child, section) : body.append_copy(child));
        // The marked nodes of this copy, gathered before any is changed.
        std::vector<pugi::xml_node> marked;
        for (const pugi::xml_node& copy : copies) {
            // The query below finds descendants only, so a copy that is itself marked is checked
            // separately.
            if (copy.attribute(kDocMergeMark))
                marked.push_back(copy);
            for (const pugi::xpath_node& x : copy.select_nodes(".//*[@cbmerge]"))
                marked.push_back(x.node());
        }
        // A marked node inside the nodes of a field handled before it went with them: it is passed over.
        std::unordered_set<const void*> gone;
        // Notes the node and the marked nodes inside it before they are destroyed. The addresses
        // serve only for comparison and are not followed afterwards.
        auto removeNode = [&gone](pugi::xml_node parent, pugi::xml_node n) {
            gone.insert(n.internal_object());
            for (const pugi::xpath_node& x : n.select_nodes(".//*[@cbmerge]"))
                gone.insert(x.node().internal_object());
            parent.remove_child(n);
        };
        for (pugi::xml_node node : marked) {
            if (gone.count(node.internal_object()))
                continue;
            const int mark = node.attribute(kDocMergeMark).as_int();
            if (mark < 0)
                continue;  // an end run: handled with its begin
            // A row of two fills leaves field 2 without an entry; the default Fill is Keep, so
            // that field stays.
            const Fill fill = r < fills.size() && size_t(mark) < fills[r].size() ? fills[r][size_t(mark)] : Fill();
            if (fill.kind == Fill::Keep)
                continue;
            pugi::xml_node parent = node.parent();
            // The field's place: a run where a value goes, the field's nodes gone.
            pugi::xml_node next;
            if (std::string(node.name()) == "w:fldSimple") {
                next = node.next_sibling();
                removeNode(parent, node);
            } else {
                pugi::xml_node n = node;
                while (n) {
                    // The sibling is fetched first, since removing n destroys it.
                    pugi::xml_node following = n.next_sibling();
                    // An unmarked run reads as 0 and the end value is -1 or lower, so plain runs
                    // between begin and end cannot be taken for the end.
                    const bool last = n.attribute(kDocMergeMark).as_int() == -1 - mark;
                    removeNode(parent, n);
                    n = following;
                    if (last)
                        break;
                }
                // The sibling after the end run, or null when the field closed its parent;
                // docMergeRun then appends.
                next = n;
            }
            if (fill.kind == Fill::Value) {
                docMergeRun(parent, next, fill.text, false);
            } else if (fill.kind == Fill::Table) {
                // A table cannot stand inside a paragraph, so it goes after the one that held the
                // field. That paragraph stays with whatever else it contains.
                const pugi::xml_node paragraph = docMergeParagraph(parent);
                if (paragraph && paragraph.parent())
                    docMergeTable(paragraph.parent(), paragraph, fill.rows);
            }
        }
    }
    // No mark stays behind.
    for (const pugi::xpath_node& x : body.select_nodes(".//*[@cbmerge]"))
        x.node().remove_attribute(kDocMergeMark);

    std::ostringstream stream;
    // Raw format adds no indentation or line breaks. Parsing with the default options left out the
    // XML declaration, and save writes a new one.
    out.save(stream, "", pugi::format_raw);
    const std::string text = stream.str();
    return QByteArray(text.data(), qsizetype(text.size()));
}

}  // namespace Clientbook
