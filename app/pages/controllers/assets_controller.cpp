#include "app/pages/controllers/assets_controller.h"

#include "app/shared/console.h"

QCoro::Task<std::optional<QString>> AssetsController::getFlagPath(const QString& flag) {
    const QString path = QStringLiteral("img\\flag\\") + flag;
    std::optional<QString> answer = co_await assetsModel.getAssetsFileByPath(path, assetsVersion);
    console::printLine(QStringLiteral("getFlagPath: ") + answer.value_or(QStringLiteral("null")));
    co_return answer;
}

QCoro::Task<std::optional<QString>> AssetsController::getImagePath(QString path) {
    if (path.startsWith(u'/')) {
        path.remove(0, 1);
    }
    co_return co_await assetsModel.getAssetsFileByPath(path, assetsVersion);
}
