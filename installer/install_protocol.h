#pragma once

// What the client and its installer library (libqiv_manager.so) agree on beyond the entry
// `bool RunInstall()`: how the client names the package to install, and how the library tells
// why it did not install it. Both exports are optional for the client: a library without them
// is only called through RunInstall.
namespace install_protocol {

// void ZentInstallRequest(const char* packagePath, const char* sha256Hex, const char* saveDir)
// The package the service downloaded, the SHA-256 the offer named for it (64 hex digits), and
// the user's own folder where the checked copy is kept. Strings are UTF-8 and copied.
inline constexpr const char* kRequestEntry = "ZentInstallRequest";
// int ZentInstallStatus(): the outcome of the last RunInstall, one of Status.
inline constexpr const char* kStatusEntry = "ZentInstallStatus";
// const char* ZentInstallSavedPackage(): the checked copy of the last RunInstall (UTF-8;
// empty when no copy was kept); valid until the next call into the library.
inline constexpr const char* kSavedPackageEntry = "ZentInstallSavedPackage";

enum Status : int {
    handedOver = 0,      // the checked copy was handed to the system's package installer
    noRequest = 1,       // RunInstall without a request
    packageMissing = 2,  // the package is not a readable regular file within the size bound
    hashMismatch = 3,    // the package is not the one the offer named: not handed over
    noInstaller = 4,     // checked and kept, but nothing here can install it
    badRequest = 5,      // the hash is not 64 hex digits, or the save folder cannot be made
};

// The largest package the library reads.
inline constexpr long long kMaxPackageBytes = 1024LL * 1024 * 1024;

}  // namespace install_protocol
