#pragma once
// Which colour model a picture is written in, and which colour profile fits it. Qt's colour spaces
// have no colour model of their own (a grey ICC profile loads as an RGB colour space whose
// iccProfile() gives back the grey bytes), so the model is read from the profile's header.
#include <QByteArray>
#include <QImage>

namespace Engine {

// Whether a picture is written with one grey channel: 8-bit grey or a colour table of greys only
// (as Qt's JPEG writer decides), or a grey profile with every pixel grey (a grey source whose
// pixels were widened to RGB on the way).
bool writtenGrey(const QImage &image);

// The picture's ICC profile when it fits an output of that model (a "GRAY" profile for a grey
// output, an "RGB " one for a colour output); empty otherwise.
QByteArray fittingProfile(const QImage &image, bool grey);

} // namespace Engine
