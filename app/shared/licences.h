#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The licences of what the app ships (its packaged fonts), as the app lists them. Each entry is
// added once at start-up and read only when the licences are first listed.
struct LicenceEntry {
    QStringList packages;
    QString text;
};

namespace licences {

// Adds a source of entries; it runs when the licences are listed, not before.
void addLicence(std::function<QList<LicenceEntry>()> collect);

// The entries of every source, in the order the sources were added.
QList<LicenceEntry> list();

// The licence of the packaged fonts: the text of assets/fonts/LICENSE.txt beside the program
// (none when the build packaged no fonts).
QList<LicenceEntry> packagedFonts();

}  // namespace licences
