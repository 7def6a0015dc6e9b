/*
 * Maps orientation tag values to Qt's transformation flags and applies them to a picture: mirror
 * or flip first, then a quarter turn.
 */
#include "engine/Orientation.h"

#include <QTransform>

namespace Engine {

QImageIOHandler::Transformations orientationTransformation(quint64 orientation)
{
    // Indexed by the tag value; entry 0 fills the slot that no tag uses.
    static constexpr QImageIOHandler::Transformation kByTag[] = {
        QImageIOHandler::TransformationNone,          QImageIOHandler::TransformationNone,
        QImageIOHandler::TransformationMirror,        QImageIOHandler::TransformationRotate180,
        QImageIOHandler::TransformationFlip,          QImageIOHandler::TransformationFlipAndRotate90,
        QImageIOHandler::TransformationRotate90,      QImageIOHandler::TransformationMirrorAndRotate90,
        QImageIOHandler::TransformationRotate270,
    };
    return orientation < std::size(kByTag) ? kByTag[orientation] : QImageIOHandler::TransformationNone;
}

QImage transformed(QImage picture, QImageIOHandler::Transformations transformation)
{
    const bool mirror = transformation.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = transformation.testFlag(QImageIOHandler::TransformationFlip);
    // Qt's Rotate180 is Mirror and Flip together, and Rotate270 adds Rotate90 to them. Tag 8
    // therefore mirrors and flips (a half turn), then turns 90 degrees, 270 in all.
    if (mirror || flip)
        picture = std::move(picture).mirrored(mirror, flip);
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        picture = picture.transformed(QTransform().rotate(90));
    return picture;
}

} // namespace Engine
