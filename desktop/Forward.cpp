/*
 * Plays one shared sound effect, made on the first call and reused after that.
 */
#include "desktop/Forward.h"

#include <QSoundEffect>
#include <QUrl>

namespace Forward {

void Play(QObject &owner)
{
    // The object name finds the effect that an earlier call made.
    auto *sound = owner.findChild<QSoundEffect *>(QStringLiteral("Forward"), Qt::FindDirectChildrenOnly);
    if (!sound) {
        sound = new QSoundEffect(&owner);
        sound->setObjectName(QStringLiteral("Forward"));
        sound->setSource(QUrl(QStringLiteral("qrc:/forward.wav")));
    }
    sound->play();
}

} // namespace Forward
