/*
 * Converts property lists in memory through libplist. toXml and relaidXml first check the size and
 * the nesting depth before libplist parses, then keep the result only when its top is a
 * dictionary; toBinary checks only the size. Each parsed tree is held by a Node, and render copies
 * libplist's output into a QByteArray and then frees libplist's buffer.
 */
#include "prefs/BinaryPlist.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace BinaryPlist {

namespace {

// Lets unique_ptr free a parsed tree with plist_free once its Node is gone, on every return path.
struct NodeFree {
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeFree>;

bool fits(const QByteArray &bytes)
{
    // libplist takes lengths as uint32_t, so empty input, or input longer than uint32_t can hold,
    // is refused before the casts below.
    return !bytes.isEmpty() && quint64(bytes.size()) <= std::numeric_limits<uint32_t>::max();
}

template <typename Write, typename Free>
std::optional<QByteArray> render(const Node &node, Write write, Free release)
{
    if (!node)
        return std::nullopt;
    char *out = nullptr;
    uint32_t length = 0;
    write(static_cast<plist_t>(node.get()), &out, &length);
    // A null buffer means libplist wrote nothing, and the result is empty.
    if (!out)
        return std::nullopt;
    // The bytes are copied before the buffer is released, so the result does not point into freed
    // memory.
    QByteArray result(out, qsizetype(length));
    release(out);
    return result;
}

// The document read as the store holds documents: a dictionary at the top. A UID at the top is
// written as a dictionary of one key in XML, which would make it one.
Node dictionaryOnly(plist_t parsed)
{
    Node node(parsed);
    if (!node || plist_get_node_type(parsed) != PLIST_DICT)
        return Node();
    return node;
}

} // namespace

std::optional<QByteArray> toXml(const QByteArray &binary, int maxNesting)
{
    if (!fits(binary) || !nestsWithin(binary, maxNesting))
        return std::nullopt;
    plist_t parsed = nullptr;
    // When the parse fails, parsed stays null, and dictionaryOnly then yields an empty Node, so
    // render returns nothing.
    plist_from_bin(binary.constData(), uint32_t(binary.size()), &parsed);
    return render(dictionaryOnly(parsed), plist_to_xml, plist_to_xml_free);
}

std::optional<QByteArray> toBinary(const QByteArray &xml)
{
    if (!fits(xml))
        return std::nullopt;
    plist_t parsed = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &parsed);
    return render(Node(parsed), plist_to_bin, plist_to_bin_free);
}

std::optional<QByteArray> relaidXml(const QByteArray &xml, int maxNesting)
{
    if (!fits(xml) || !xmlNestsWithin(xml, maxNesting))
        return std::nullopt;
    plist_t parsed = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &parsed);
    return render(dictionaryOnly(parsed), plist_to_xml, plist_to_xml_free);
}

} // namespace BinaryPlist
