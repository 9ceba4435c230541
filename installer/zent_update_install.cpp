// zent-update-install: the privileged half of a client update, run by pkexec as root with the
// package the user's side checked and the SHA-256 its offer named:
//   zent-update-install <absolute package path> <sha256 hex>
// Nothing the user's side checked is trusted here: the file may have been replaced, or a link
// planted at its name, while the password prompt waited. So the package is opened once without
// following links, must be a regular file of the user who asked, is copied into a fresh folder
// that only this program can write (mode 0700), and only that copy, when its SHA-256 is the one
// named, goes to `apt-get install -- <copy>`. The exit status says which of these held
// (install_protocol::HelperExit). No Qt: this runs as root and needs little.
#include "installer/install_protocol.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace install_protocol;

// Where the copies are made: a fresh mkdtemp folder below a sticky, world-writable folder is
// owned by this program's user and mode 0700, and nobody else can rename or remove it.
constexpr const char* kCopyTemplate = "/var/tmp/zent-update-XXXXXX";
constexpr const char* kCopyName = "update.deb";
constexpr const char* kDefaultPath = "/usr/sbin:/usr/bin:/sbin:/bin";

void complain(const std::string& what) {
    std::fprintf(stderr, "zent-update-install: %s\n", what.c_str());
}

bool isHashText(const std::string& text) {
    if (text.size() != 64) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The user who asked: pkexec names them; run without it, the real user.
uid_t requester() {
    const char* named = std::getenv("PKEXEC_UID");
    if (named != nullptr && *named != '\0') {
        char* end = nullptr;
        errno = 0;
        const unsigned long uid = std::strtoul(named, &end, 10);
        if (errno == 0 && *end == '\0') {
            return static_cast<uid_t>(uid);
        }
    }
    return getuid();
}

bool writeAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

std::string hexOf(const unsigned char* digest, unsigned int size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 0xf];
    }
    return text;
}

// Copies `source` into `target` (both open) and answers the copy's SHA-256 in hex; empty on a
// read or write failure or when the file grows beyond the bound while read.
std::string copyAndHash(int source, int target) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(),
                                                                 &EVP_MD_CTX_free);
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1) {
        return {};
    }
    std::unique_ptr<unsigned char[]> chunk(new unsigned char[1 << 20]);
    long long total = 0;
    for (;;) {
        const ssize_t got = read(source, chunk.get(), 1 << 20);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return {};
        }
        if (got == 0) {
            break;
        }
        total += got;
        if (total > kMaxPackageBytes || !writeAll(target, chunk.get(), static_cast<size_t>(got)) ||
            EVP_DigestUpdate(hash.get(), chunk.get(), static_cast<size_t>(got)) != 1) {
            return {};
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (fsync(target) != 0 || EVP_DigestFinal_ex(hash.get(), digest, &size) != 1) {
        return {};
    }
    return hexOf(digest, size);
}

// apt-get install -- <copy>, waited for. apt-get is not told to say yes: an update that would
// also install or remove other packages is not carried out unseen.
int runAptGet(const std::string& copy) {
    if (std::getenv("PATH") == nullptr) {
        setenv("PATH", kDefaultPath, 1);
    }
    const pid_t child = fork();
    if (child < 0) {
        complain(std::string("cannot start apt-get: ") + std::strerror(errno));
        return helperInstallerFailed;
    }
    if (child == 0) {
        const char* const argv[] = {"apt-get", "install", "--", copy.c_str(), nullptr};
        execvp(argv[0], const_cast<char* const*>(argv));
        std::fprintf(stderr, "zent-update-install: cannot run apt-get: %s\n", std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return helperInstallerFailed;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return helperInstalled;
    }
    complain("apt-get did not install the package");
    return helperInstallerFailed;
}

int installChecked(const std::string& path, const std::string& expected) {
    const int source =
        open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (source < 0) {
        complain("cannot open the package " + path + ": " + std::strerror(errno));
        return helperPackageUnreadable;
    }
    struct stat info {};
    if (fstat(source, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        info.st_size > kMaxPackageBytes || info.st_uid != requester()) {
        complain("the package is not a regular file of the user who asked: " + path);
        close(source);
        return helperPackageUnreadable;
    }
    std::string folder = kCopyTemplate;
    if (mkdtemp(folder.data()) == nullptr) {
        complain("cannot make a folder for the copy: " + std::string(std::strerror(errno)));
        close(source);
        return helperNoPlace;
    }
    const std::string copy = folder + "/" + kCopyName;
    const int target =
        open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    int result = helperNoPlace;
    if (target < 0) {
        complain("cannot make the copy: " + std::string(std::strerror(errno)));
    } else {
        const std::string hash = copyAndHash(source, target);
        close(target);
        if (hash.empty()) {
            complain("cannot copy the package " + path);
            result = helperPackageUnreadable;
        } else if (hash != expected) {
            complain("the package is not the one offered; nothing was installed");
            result = helperHashMismatch;
        } else {
            result = runAptGet(copy);
        }
        unlink(copy.c_str());
    }
    close(source);
    rmdir(folder.c_str());
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    umask(077);
    if (argc != 3 || argv[1][0] != '/' || !isHashText(lowered(argv[2]))) {
        complain("usage: zent-update-install <absolute package path> <sha256 hex>");
        return helperBadArguments;
    }
    return installChecked(argv[1], lowered(argv[2]));
}
