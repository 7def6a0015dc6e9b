#pragma once

#include <QImage>

// A large picture that compresses like a photograph: smooth colour fields of a few sizes
// (sky, hills, foliage) under fine sensor grain. The same seed always gives the same pixels.
QImage makeNoisePhoto(int width, int height, quint32 seed);
