#pragma once

// What the client and its installer library (libqiv_manager.so) agree on beyond the entry
// `bool RunInstall()`: how the client names the package to install, and how the library tells
// why it did not install it. Both exports are optional for the client: a library without them
// is only called through RunInstall. Also what the library and its privileged helper agree on.
namespace install_protocol {

// void ZentInstallRequest(const char* packagePath, const char* sha256Hex, const char* saveDir)
// The package the service downloaded, the SHA-256 the offer named for it (64 hex digits), and
// the user's own folder where the checked copy is kept (both absolute paths). Strings are UTF-8
// and copied.
inline constexpr const char* kRequestEntry = "ZentInstallRequest";
// int ZentInstallStatus(): the outcome of the last RunInstall, one of Status.
inline constexpr const char* kStatusEntry = "ZentInstallStatus";
// const char* ZentInstallSavedPackage(): the checked copy of the last RunInstall (UTF-8;
// empty when no copy was kept); valid until the next call into the library.
inline constexpr const char* kSavedPackageEntry = "ZentInstallSavedPackage";

enum Status : int {
    handedOver = 0,      // installed by the system's package installer (or handed to the desktop's
                         // opener, which gives no account)
    noRequest = 1,       // RunInstall without a request
    packageMissing = 2,  // the package is not a readable regular file within the size bound
    hashMismatch = 3,    // the package is not the one the offer named: not installed
    noInstaller = 4,     // checked and kept, but nothing here can install it
    badRequest = 5,      // the hash is not 64 hex digits, a path is not absolute, or the save
                         // folder cannot be made
    installRefused = 6,  // the administrator's authorisation was dismissed or refused
    installFailed = 7,   // the system's package installer ran and failed
};

// The largest package the library reads.
inline constexpr long long kMaxPackageBytes = 1024LL * 1024 * 1024;

// The privileged side: a program beside the library, run by pkexec as
//   zent-update-install <absolute package path> <sha256 hex>
// It opens the package once without following links, copies it into a fresh folder of its own
// (mode 0700), hashes that copy and installs only that copy when the hash is the one named.
inline constexpr const char* kHelperName = "zent-update-install";

// The helper's exit status. pkexec's own are 126 (the authorisation dialog was dismissed) and
// 127 (not authorised, or pkexec failed).
enum HelperExit : int {
    helperInstalled = 0,
    helperBadArguments = 2,
    helperPackageUnreadable = 3,  // not a regular file of the caller within the bound, or a link
    helperHashMismatch = 4,
    helperNoPlace = 5,          // its own folder or copy could not be made
    helperInstallerFailed = 6,  // apt-get did not install the package
};
inline constexpr int kPkexecDismissed = 126;
inline constexpr int kPkexecNotAuthorised = 127;

}  // namespace install_protocol
