#pragma once
// A fixture that gives each test its own HOME and XDG folders, so that no test touches the
// real user's preferences or pictures. Pictures and Desktop exist, as on a usual desktop.
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class TempHome : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString home() const { return dir_.path(); }
    QString configDir() const;   // XDG_CONFIG_HOME: the Preferences folder
    QString picturesDir() const;
    QString desktopDir() const;
    // A path inside the temporary home; creates the parent folders.
    QString path(const QString &relative) const;
    // Writes a file (creating folders) and returns its absolute path.
    QString writeFile(const QString &relative, const QByteArray &bytes) const;

private:
    QTemporaryDir dir_;
    QByteArray savedHome_;
    QByteArray savedConfig_;
    QByteArray savedData_;
    QByteArray savedCache_;
};
