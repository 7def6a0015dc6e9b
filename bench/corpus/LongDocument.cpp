/*
 * Writes a PDF by hand, object by object: the catalogue as object 1, the one shared content stream
 * as 2, the font as 3, then the page tree from id 4 on, pages first and the Pages nodes above them
 * level by level, root last. Each object's byte offset is noted as it is written, so the
 * cross-reference table and trailer can be put after the last object. Objects must go out in id
 * order, since the table's n-th entry is taken to be object n.
 */
#include "LongDocument.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>

namespace {

constexpr int kFanOut = 16;

struct Node {
    int id = 0;
    // The id of the node above it; 0 marks the root, as ids start at 4.
    int parent = 0;
    int count = 0;       // the pages below it (1 for a page)
    QList<int> kids;     // none for a page
};

// The nodes of a balanced tree over the pages, every level in order, the root last; the pages
// take the ids from `firstId` on, the nodes above them the ids after.
QList<Node> pageTree(int pageCount, int firstId)
{
    QList<Node> nodes;
    for (int page = 0; page < pageCount; ++page)
        nodes.append({firstId + page, 0, 1, {}});
    int levelStart = 0;
    int levelSize = pageCount;
    int nextId = firstId + pageCount;
    // The second test holds only on the first pass, while the list holds nothing but pages, so one
    // page still gets a root above it. With 40 pages from id 4: pages 4 to 43, then 44, 45 and 46
    // over 16, 16 and 8 pages, then the root 47 with a count of 40, after which one node is left
    // and the loop stops.
    while (levelSize > 1 || nodes.size() == levelSize) { // the root is a Pages node even over one page
        const int parentsStart = int(nodes.size());
        for (int first = 0; first < levelSize; first += kFanOut) {
            Node parent{nextId++, 0, 0, {}};
            for (int kid = first; kid < std::min(first + kFanOut, levelSize); ++kid) {
                Node &child = nodes[levelStart + kid];
                child.parent = parent.id;
                parent.count += child.count;
                parent.kids.append(child.id);
            }
            nodes.append(parent);
        }
        levelStart = parentsStart;
        levelSize = int(nodes.size()) - parentsStart;
    }
    return nodes;
}

QByteArray object(int id, const QByteArray &body) { return QByteArray::number(id) + " 0 obj\n" + body + "\nendobj\n"; }

QByteArray nodeBody(const Node &node)
{
    if (node.kids.isEmpty())
        return "<< /Type /Page /Parent " + QByteArray::number(node.parent) + " 0 R /Contents 2 0 R >>";
    QByteArray kids;
    for (const int kid : node.kids)
        kids += QByteArray::number(kid) + " 0 R ";
    QByteArray body = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(node.count);
    if (node.parent)
        body += " /Parent " + QByteArray::number(node.parent) + " 0 R";
    else // inherited by every page
        body += " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>";
    return body + " >>";
}

} // namespace

bool writeLongDocument(const QString &path, int pageCount)
{
    if (pageCount < 1)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QList<Node> tree = pageTree(pageCount, 4);
    const QByteArray content = "BT /F1 36 Tf 72 680 Td (A page of a long document) Tj ET\n"
                               "0.2 0.4 0.7 rg 72 400 468 220 re f\n"
                               "0.9 0.7 0.2 RG 8 w 120 120 m 492 360 l S\n";
    QList<qint64> offsets;
    qint64 written = 0;
    // The running offset counts every byte asked for, written or not; a short write is only
    // reported, through ok.
    const auto write = [&](const QByteArray &bytes) {
        written += bytes.size();
        return file.write(bytes) == bytes.size();
    };
    bool ok = write("%PDF-1.4\n");
    const auto add = [&](int id, const QByteArray &body) {
        offsets.append(written);
        // Holds because pageTree hands out ids in the order it lists the nodes.
        Q_ASSERT(offsets.size() == id);
        ok = ok && write(object(id, body));
    };
    // The last node of the tree is its root.
    add(1, "<< /Type /Catalog /Pages " + QByteArray::number(tree.last().id) + " 0 R >>");
    add(2, "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
    add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (const Node &node : tree)
        add(node.id, nodeBody(node));
    const qint64 table = written;
    // The table has one entry more than there are objects, the free entry for object 0. Every
    // entry is exactly 20 bytes: ten digits of offset, a space, five digits of generation, a
    // space, the type letter, a space and a newline.
    QByteArray xref = "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qint64 offset : offsets)
        xref += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    ok = ok && write(xref + "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
                     + QByteArray::number(table) + "\n%%EOF\n");
    return ok && file.flush();
}
