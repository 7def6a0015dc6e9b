// Test entry point: an offscreen QApplication around GoogleTest.
#include "engine/PictureLoader.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    Engine::allowLargePictures(); // as the program does at start
    return RUN_ALL_TESTS();
}
