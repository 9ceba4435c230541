#pragma once

#include "engine/plugins.h"

#include <functional>

namespace host {

// Opens web and mail links with the desktop's browser or mail program. Only http, https and
// mailto links are opened: a link from a page or from the service could otherwise start any
// program that claims a scheme, or open a local file. Other links are refused with a warning
// that names the scheme (never the link, which may carry a secret).
class QtUrlLauncher final : public engine::UrlLauncher {
public:
    using Opener = std::function<bool(const QUrl&)>;
    explicit QtUrlLauncher(Opener opener = {});

    bool canLaunch(const QUrl& url) const override;
    bool launch(const QUrl& url) override;

private:
    Opener opener_;
};

}  // namespace host
