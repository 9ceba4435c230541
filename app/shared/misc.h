#pragma once

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

// Small shared helpers without widgets (those with widgets: app/theme/device_type.h).
namespace misc {

// Opens the URL with the URL launcher (browser or mail program) when the platform can open it,
// without waiting for the outcome; answers whether it was handed over.
bool launchUrl(const QString& url);
// The same, and answers once the launcher knows whether the link opened.
QCoro::Task<bool> openUrl(const QString& url);

// The file of a packaged asset named as the app names it ("assets/icon.webp"): below the data
// folder beside the program, a picture named ".webp" as the PNG it is packaged as
// ("data/assets/icon.png"). An absolute path stays as it is.
QString assetPath(const QString& name);

// The current wall time in microseconds since the Unix epoch (from the app's clock).
qint64 getCurrentTime();

}  // namespace misc

// Flag pictures from local files (the zone flags the assets controller stored).
class Base {
public:
    // Writes the debug line "flag addr: <path>" and reads the picture at path; a file that is
    // missing or no picture gives a null image.
    QImage getFlag(const QString& path) const;
};

// Two process-wide values.
struct GlobalStaticVariable {
    // "GLOBAL" on iOS, "CHINA" everywhere else; only a log line of the home page reads it.
    static const QString region;
    // No newer client version is known; the update check clears it when it finds one.
    static bool latestVersion;
};
