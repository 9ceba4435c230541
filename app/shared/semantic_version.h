#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A version in the semantic-version form the service publishes: dot-separated numbers, an
// optional pre-release after "-" and optional build metadata after "+". Only the first three
// numbers count (a missing minor or patch is 0); the build metadata never does.
class SemanticVersion {
public:
    // Answers nothing for text that is empty after trimming blanks, that does not have the
    // form, or whose major, minor or patch part is present but empty ("1..2", "1.").
    static std::optional<SemanticVersion> parse(const QString& text);

    // Precedence of Semantic Versioning 2.0.0: negative, 0 or positive as this version is lower
    // than, equal to or higher than the other.
    int compare(const SemanticVersion& other) const;

    friend bool operator<(const SemanticVersion& a, const SemanticVersion& b) {
        return a.compare(b) < 0;
    }
    friend bool operator==(const SemanticVersion& a, const SemanticVersion& b) {
        return a.compare(b) == 0;
    }

    // The numbers as digits without leading zeros, so any length compares by value.
    const QString& major() const { return major_; }
    const QString& minor() const { return minor_; }
    const QString& patch() const { return patch_; }
    const QStringList& preRelease() const { return preRelease_; }

private:
    QString major_;
    QString minor_;
    QString patch_;
    QStringList preRelease_;
};

// Whether the remote version is newer than the local one; nothing when either does not parse.
std::optional<bool> isNewerVersion(const QString& local, const QString& remote);
