#pragma once

#include <QImage>
#include <QString>

// Writes a PDF document of pageCount A4 pages, each with a heading, paragraphs of text,
// a few vector shapes and the photo, so that rendering a page costs what a real one does.
bool writeSampleDocument(const QString &path, int pageCount, const QImage &photo);

// Writes a PDF book of pageCount pages of 489.6 x 734.4 points (6.8 x 10.2 inches), each a page
// of running text with a figure of its own (a different part of the photo on every page, as a
// book's figures are each stored once) and its caption, and a chapter heading every 16 pages.
bool writeSampleBook(const QString &path, int pageCount, const QImage &photo);
