// The installer library found beside the program: this test program lies in a folder of its own
// with the test stand-in of the library.
#include "app/shared/qiv_manager.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QLibrary>

namespace {
int installCount() {
    QLibrary library(qiv_manager::libraryPath());
    auto count = reinterpret_cast<int (*)()>(library.resolve("qivTestInstallCount"));
    return count != nullptr ? count() : -1;
}
}  // namespace

class InstallerTest : public QObject {
    Q_OBJECT
private slots:
    void runsTheExportOfTheLibraryBesideTheProgram() {
        QVERIFY(QFile::exists(qiv_manager::libraryPath()));
        const int before = installCount();
        QVERIFY(before >= 0);
        const qiv_manager::InstallOutcome outcome = qiv_manager::runInstall();
        QCOMPARE(outcome.result, qiv_manager::InstallResult::ran);
        QVERIFY(outcome.answer);
        QCOMPARE(installCount(), before + 1);
    }
};

ZENT_TEST_MAIN(InstallerTest)
#include "test_installer.moc"
