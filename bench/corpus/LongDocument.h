#pragma once

#include <QString>

// Writes a PDF document of pageCount letter pages that all draw one shared content stream (a
// heading and a few shapes), under a balanced page tree of up to 16 kids a node, as long
// generated documents (reports, catalogues) are made: the cost of a page is the same wherever it
// stands, so that a slowdown along the document is the reader's own.
bool writeLongDocument(const QString &path, int pageCount);
