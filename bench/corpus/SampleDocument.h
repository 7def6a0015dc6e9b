#pragma once

#include <QImage>
#include <QString>

// Writes a PDF document of pageCount A4 pages, each with a heading, paragraphs of text,
// a few vector shapes and the photo, so that rendering a page costs what a real one does.
bool writeSampleDocument(const QString &path, int pageCount, const QImage &photo);
